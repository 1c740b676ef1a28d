# The peer is a Python program beside this file (pandas), started by the benchmark.
target_compile_definitions(${name} PRIVATE VRK_BENCH_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
