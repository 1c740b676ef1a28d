# vrk_add_library(<target> <folder> <alias> [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# One shared library per source folder; every .cpp of the folder is a unit of it.
# Unresolved symbols fail the link, so a call into a higher layer cannot slip in.
set(VRK_LIBRARY_TARGETS "" CACHE INTERNAL "")

function(vrk_add_library target folder alias)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
  file(GLOB headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.h")
  if(NOT sources)
    return()
  endif()
  file(GLOB resources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.qrc")
  if(resources)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${resources})
    qt_add_resources(sources ${resources})
  endif()
  add_library(${target} SHARED ${sources} ${headers})
  add_library(${alias} ALIAS ${target})
  string(REPLACE "vrk::" "" export_name "${alias}")
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${export_name}
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/vrk>)
  # Calls inside a library bind to its own functions, so small accessors
  # (a matrix's bounds check, a vector's element) inline across its sources,
  # and calls between its sources skip the dynamic linker's lookup by name,
  # which a program pays on the first call of each (its first chart).
  target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,-Bsymbolic-functions)
  target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  foreach(dep IN LISTS ARG_PUBLIC_DEPS)
    if(TARGET ${dep})
      target_link_libraries(${target} PUBLIC ${dep})
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE ${ARG_PRIVATE_DEPS})
  if(folder STREQUAL "platform")
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
  # The standard headers most sources include are parsed once per library, into its
  # precompiled header. It is not shared between libraries: each defines its own export
  # macro, and the compiler refuses a header made under other definitions. No Qt header
  # goes in, so that a layer above platform/ still cannot reach Qt.
  target_precompile_headers(${target} PRIVATE
    <algorithm> <array> <cmath> <cstdint> <cstring> <functional> <limits> <memory> <string>
    <string_view> <utility> <vector>)
  install(TARGETS ${target} EXPORT vrkTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Headers ending in _p.h are the layer's own (they may include Qt) and are not installed.
  set(public_headers ${headers})
  list(FILTER public_headers EXCLUDE REGEX "_p\\.h$")
  install(FILES ${public_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vrk/${folder})
  set(VRK_LIBRARY_TARGETS ${VRK_LIBRARY_TARGETS} ${target} CACHE INTERNAL "")
  set_property(GLOBAL APPEND PROPERTY VRK_FOLDER_${folder} ${target})
endfunction()

# vrk_share_precompiled_header(TARGETS <target>... HEADERS <header>...)
# Targets compiled alike (same flags, same kind of code) share one precompiled
# header, made by the first of them: each of them parsed these headers anew.
function(vrk_share_precompiled_header)
  cmake_parse_arguments(ARG "" "" "TARGETS;HEADERS" ${ARGN})
  if(NOT ARG_TARGETS)
    return()
  endif()
  list(POP_FRONT ARG_TARGETS first)
  target_precompile_headers(${first} PRIVATE ${ARG_HEADERS})
  foreach(target IN LISTS ARG_TARGETS)
    target_precompile_headers(${target} REUSE_FROM ${first})
  endforeach()
endfunction()
