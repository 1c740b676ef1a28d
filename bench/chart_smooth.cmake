# The peer plot library the smooth chart benchmark draws beside: Debian's build
# against Qt 6 (libqcustomplot-dev ships no pkg-config or CMake package).
find_path(QCUSTOMPLOT_INCLUDE_DIR qcustomplot.h REQUIRED)
find_library(QCUSTOMPLOT_QT6_LIBRARY NAMES QCustomPlotQt6 REQUIRED)
target_include_directories(${name} PRIVATE ${QCUSTOMPLOT_INCLUDE_DIR})
target_compile_definitions(${name} PRIVATE QCUSTOMPLOT_USE_LIBRARY)
target_link_libraries(${name} PRIVATE ${QCUSTOMPLOT_QT6_LIBRARY} Qt6::Widgets Qt6::PrintSupport)
