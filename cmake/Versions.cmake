# Every version the build hands out comes from here: the project's (project() in CMakeLists.txt)
# for the library file and its SONAME, the library's version text, the packages, the Windows zip
# and the man page; and the versions the dialog programs show in their About boxes, which are
# theirs, not the project's. C++ reads them from the generated project_version.h (target
# vantor_version), the scripts from CMakeCache.txt and CPackConfig.cmake.

# The dialog programs' own versions.
set(VANTOR_MARLQUIN_VERSION 1.3.0)
set(VANTOR_TESSMOOR_VERSION 1.2.0)
set(VANTOR_DROVELIN_VERSION 1.0)

# The library's version text (GetVersion_VANTOR): the project version, two digits a part, so that
# texts compare in the order of the versions (1.3.1 gives 01.03.01).
set(VANTOR_LIBRARY_VERSION_TEXT "")
foreach(part MAJOR MINOR PATCH)
  set(number ${PROJECT_VERSION_${part}})
  if(number LESS 10)
    set(number 0${number})
  endif()
  list(APPEND VANTOR_LIBRARY_VERSION_TEXT ${number})
endforeach()
list(JOIN VANTOR_LIBRARY_VERSION_TEXT "." VANTOR_LIBRARY_VERSION_TEXT)

configure_file(${CMAKE_CURRENT_LIST_DIR}/project_version.h.in ${PROJECT_BINARY_DIR}/generated/project_version.h @ONLY)
add_library(vantor_version INTERFACE)
target_include_directories(vantor_version INTERFACE ${PROJECT_BINARY_DIR}/generated)

# The man page with the project's version in its title line.
configure_file(${PROJECT_SOURCE_DIR}/docs/vantor.1 ${PROJECT_BINARY_DIR}/docs/vantor.1 @ONLY)
set(VANTOR_MAN_PAGE ${PROJECT_BINARY_DIR}/docs/vantor.1)
