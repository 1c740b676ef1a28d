# Qt draws the same picture beside the map control.
target_link_libraries(${name} PRIVATE Qt6::Gui)
