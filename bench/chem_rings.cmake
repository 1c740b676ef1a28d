# The peer chemistry toolkit (Debian's librdkit-dev), which also makes the
# benchmark's molecules (chem_molecules.h).
include(${CMAKE_CURRENT_SOURCE_DIR}/chem_rdkit.cmake)
vrk_link_rdkit(${name})
