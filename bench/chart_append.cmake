# The same peer and link as the chart program.
include(${CMAKE_CURRENT_SOURCE_DIR}/chart_items.cmake)
