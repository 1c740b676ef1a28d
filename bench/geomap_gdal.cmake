# GDAL itself reads the same map images beside the map control.
target_link_libraries(${name} PRIVATE GDAL::GDAL)
