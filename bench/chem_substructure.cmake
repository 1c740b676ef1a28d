# The peer chemistry toolkit (Debian's librdkit-dev) and the toolkit-written
# records of the chemistry test fixtures.
include(${CMAKE_CURRENT_SOURCE_DIR}/chem_rdkit.cmake)
vrk_link_rdkit(${name})
target_compile_definitions(${name} PRIVATE VRK_CHEM_FIXTURES="${PROJECT_SOURCE_DIR}/tests/chem/fixtures")
