# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on its staging tree, after the install and before the
# package is made: adds the files only a Debian package has and compresses the man pages.
if(NOT CPACK_INSTALL_PREFIX STREQUAL "/usr")
  # The pkg-config file, the library folder and the run paths are fixed when the tree is
  # configured; a package made from a /usr/local tree would install into /usr/local.
  message(FATAL_ERROR "The Debian package installs into /usr, this build tree into "
                      "${CPACK_INSTALL_PREFIX}: configure it with -DCMAKE_INSTALL_PREFIX=/usr "
                      "(scripts/package-deb.sh does).")
endif()
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr")
if(NOT IS_DIRECTORY "${root}")
  message(FATAL_ERROR "CPack's staging tree ${root} does not exist")
endif()

set(file_mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(dir_mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Folders and files with Debian's modes whatever the umask of the one who packs.
function(make_folder relative)
  set(path "${root}")
  string(REPLACE "/" ";" parts "${relative}")
  foreach(part IN LISTS parts)
    string(APPEND path "/${part}")
    if(NOT IS_DIRECTORY "${path}")
      file(MAKE_DIRECTORY "${path}")
      file(CHMOD "${path}" PERMISSIONS ${dir_mode})
    endif()
  endforeach()
endfunction()

# -9 and -n as Debian wants them: the most compression, and no name or time in the file, so that
# the same source gives the same package.
function(gzip_to source target)
  execute_process(COMMAND gzip -9 -n -c "${source}" OUTPUT_FILE "${target}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip ${source}: ${result}")
  endif()
  file(CHMOD "${target}" PERMISSIONS ${file_mode})
endfunction()

make_folder("${CPACK_VANTOR_DOCDIR}")
file(COPY_FILE "${CPACK_VANTOR_DEBIAN_DIR}/copyright" "${root}/${CPACK_VANTOR_DOCDIR}/copyright")
file(CHMOD "${root}/${CPACK_VANTOR_DOCDIR}/copyright" PERMISSIONS ${file_mode})
# NEWS.md as a Debian changelog (lintian reads a native package's changelog.gz as one).
get_filename_component(work "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" DIRECTORY)
execute_process(
  COMMAND sh "${CPACK_VANTOR_DEBIAN_DIR}/changelog.sh" "${CPACK_VANTOR_NEWS}"
          "${CPACK_DEBIAN_PACKAGE_NAME}" "${CPACK_PACKAGE_VERSION}" "${CPACK_PACKAGE_CONTACT}"
  OUTPUT_FILE "${work}/changelog" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "changelog.sh: ${result}")
endif()
gzip_to("${work}/changelog" "${root}/${CPACK_VANTOR_DOCDIR}/changelog.gz")

make_folder("${CPACK_VANTOR_DATADIR}/lintian/overrides")
file(COPY_FILE "${CPACK_VANTOR_DEBIAN_DIR}/lintian-overrides"
     "${root}/${CPACK_VANTOR_DATADIR}/lintian/overrides/${CPACK_DEBIAN_PACKAGE_NAME}")
file(CHMOD "${root}/${CPACK_VANTOR_DATADIR}/lintian/overrides/${CPACK_DEBIAN_PACKAGE_NAME}"
     PERMISSIONS ${file_mode})

file(GLOB_RECURSE pages "${root}/${CPACK_VANTOR_MANDIR}/*")
list(FILTER pages EXCLUDE REGEX "\\.gz$")
foreach(page IN LISTS pages)
  gzip_to("${page}" "${page}.gz")
  file(REMOVE "${page}")
endforeach()
