# The peer projection library the calibration benchmark compares against.
find_package(PROJ CONFIG REQUIRED)
target_link_libraries(${name} PRIVATE PROJ::proj)
