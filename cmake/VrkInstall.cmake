include(CMakePackageConfigHelpers)

set(VRK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vrk)
if(TARGET vrkwidgets)
  set(VRK_PACKAGE_WIDGETS ON)
else()
  set(VRK_PACKAGE_WIDGETS OFF)
endif()
install(EXPORT vrkTargets NAMESPACE vrk:: DESTINATION ${VRK_CMAKE_DIR})
configure_package_config_file(cmake/vrkConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vrkConfig.cmake INSTALL_DESTINATION ${VRK_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vrkConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vrkConfig.cmake ${PROJECT_BINARY_DIR}/vrkConfigVersion.cmake
  DESTINATION ${VRK_CMAKE_DIR})

# From lib/pkgconfig back up to the prefix, for the .pc files.
file(RELATIVE_PATH VRK_PC_UP ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" VRK_PC_UP "${VRK_PC_UP}")
list(JOIN VRK_LIBRARY_TARGETS " -l" VRK_PC_LIBS)
if(VRK_PC_LIBS)
  set(VRK_PC_LIBS "-l${VRK_PC_LIBS}")
endif()
configure_file(cmake/vrk.pc.in ${PROJECT_BINARY_DIR}/vrk.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vrk.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(VRK_PACKAGE_WIDGETS)
  configure_file(cmake/vrk-widgets.pc.in ${PROJECT_BINARY_DIR}/vrk-widgets.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/vrk-widgets.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
