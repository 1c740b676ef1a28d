# Qt's own JPEG reading and image scaling are the yardstick for thumbnail decoding.
target_link_libraries(${name} PRIVATE Qt6::Gui)
