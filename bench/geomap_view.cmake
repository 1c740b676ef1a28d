# Qt's image reader decodes the same map file beside the map control's load.
target_link_libraries(${name} PRIVATE Qt6::Gui)
