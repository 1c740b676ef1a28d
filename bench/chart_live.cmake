# The same peer plot library as the smooth chart benchmark.
include(${CMAKE_CURRENT_SOURCE_DIR}/chart_smooth.cmake)
