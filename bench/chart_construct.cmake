# The chart alone beside the peer plot library (see chart_items.cmake): the
# other layers stay out of this program's link and build.
find_path(QCUSTOMPLOT_INCLUDE_DIR qcustomplot.h REQUIRED)
find_library(QCUSTOMPLOT_QT6_LIBRARY NAMES QCustomPlotQt6 REQUIRED)
target_include_directories(${name} PRIVATE ${QCUSTOMPLOT_INCLUDE_DIR})
target_compile_definitions(${name} PRIVATE QCUSTOMPLOT_USE_LIBRARY)
set_property(TARGET ${name} PROPERTY LINK_LIBRARIES benchmark::benchmark vrkchartkit
             ${QCUSTOMPLOT_QT6_LIBRARY} Qt6::Widgets Qt6::PrintSupport)
