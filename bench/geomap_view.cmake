# Qt draws and decodes the same maps beside the map control; libjpeg writes
# the large generated map row by row.
target_link_libraries(${name} PRIVATE Qt6::Gui JPEG::JPEG)
