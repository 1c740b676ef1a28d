# The peer the report list's XML load and save are compared with: Qt's
# streaming XML reader and writer over the same content.
target_link_libraries(${name} PRIVATE Qt6::Core)
