# What a program outside this tree needs to build against the installed library: a pkg-config
# file (vantor.pc) and a CMake package (find_package(VANTOR) -> VANTOR::VANTOR).
include(CMakePackageConfigHelpers)

set(VANTOR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VANTOR)

install(EXPORT VANTORTargets NAMESPACE VANTOR:: DESTINATION ${VANTOR_CMAKE_DIR} COMPONENT Development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VANTORConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/VANTORConfig.cmake
  INSTALL_DESTINATION ${VANTOR_CMAKE_DIR})
# The major version is the SONAME's: a program built against 1.x runs with any later 1.y.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/VANTORConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/VANTORConfig.cmake ${PROJECT_BINARY_DIR}/package/VANTORConfigVersion.cmake
  DESTINATION ${VANTOR_CMAKE_DIR} COMPONENT Development)

# pkg-config needs absolute paths, and the prefix is only known when installing: `cmake --install
# --prefix DIR` overrides the one given at configure time. So the template is filled in two
# passes, everything but the prefix now and the prefix by the install step itself.
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(VANTOR_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(VANTOR_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
set(VANTOR_PC_PREFIX "@VANTOR_PC_PREFIX@")
configure_file(${CMAKE_CURRENT_LIST_DIR}/vantor.pc.in ${PROJECT_BINARY_DIR}/package/vantor.pc.in @ONLY)
install(CODE "
  set(VANTOR_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/package/vantor.pc.in\" \"${PROJECT_BINARY_DIR}/package/vantor.pc\" @ONLY)
" COMPONENT Development)
install(FILES ${PROJECT_BINARY_DIR}/package/vantor.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT Development)
