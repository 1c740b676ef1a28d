# The peer: a k-d tree of the header-only nanoflann library, asked for the same neighbours.
find_path(NANOFLANN_INCLUDE_DIR nanoflann.hpp REQUIRED)
target_include_directories(${name} PRIVATE ${NANOFLANN_INCLUDE_DIR})
