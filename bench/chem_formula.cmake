# The peer chemistry toolkit: Debian's librdkit-dev (no CMake package; its
# headers need Boost's).
include(${CMAKE_CURRENT_SOURCE_DIR}/chem_rdkit.cmake)
vrk_link_rdkit(${name})
