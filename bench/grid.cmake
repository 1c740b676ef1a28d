# The peer the grid benchmark draws beside: Qt's own table view over a model
# of the same size.
target_link_libraries(${name} PRIVATE Qt6::Widgets)
