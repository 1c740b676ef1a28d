# Eigen writes the same projection as the display's own loop.
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
target_include_directories(${name} SYSTEM PRIVATE ${EIGEN3_INCLUDE_DIRS})
