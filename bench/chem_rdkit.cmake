# vrk_link_rdkit(<target>): the peer chemistry toolkit from Debian's
# librdkit-dev, which ships neither a CMake package nor pkg-config files.
include_guard(GLOBAL)
find_path(RDKIT_INCLUDE_DIR GraphMol/ROMol.h PATH_SUFFIXES rdkit REQUIRED)
find_package(Boost REQUIRED)
set(RDKIT_LIBRARIES "")
foreach(lib RDKitFileParsers RDKitDepictor RDKitSmilesParse RDKitSubstructMatch RDKitGraphMol RDKitRDGeometryLib
            RDKitDataStructs RDKitRDGeneral)
  find_library(RDKIT_${lib}_LIBRARY ${lib} REQUIRED)
  list(APPEND RDKIT_LIBRARIES ${RDKIT_${lib}_LIBRARY})
endforeach()
function(vrk_link_rdkit target)
  target_include_directories(${target} SYSTEM PRIVATE ${RDKIT_INCLUDE_DIR} ${Boost_INCLUDE_DIRS})
  target_link_libraries(${target} PRIVATE ${RDKIT_LIBRARIES})
endfunction()
