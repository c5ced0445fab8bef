# The Debian package: `cpack -G DEB` in a build tree configured with CMAKE_INSTALL_PREFIX=/usr
# (scripts/package-deb.sh sees to that) makes packages/vantor_<version>_amd64.deb from the same
# install rules as `cmake --install`, so the package holds what an install holds and nothing is
# listed twice. The prefix matters at configure time: GNUInstallDirs only chooses the multiarch
# library folder (lib/x86_64-linux-gnu) for /usr.

set(VANTOR_DEB_NAME vantor)
set(VANTOR_DEB_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${VANTOR_DEB_NAME})

# What only a Debian package carries (the copyright file, NEWS.md as the compressed changelog,
# lintian's overrides) and the man page compressed as Debian keeps it: added to CPack's staging
# tree before it is packed, so that `cmake --install` stays exactly what tests/install expects.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/debian_files.cmake)
set(CPACK_VANTOR_DEBIAN_DIR ${CMAKE_CURRENT_LIST_DIR}/debian)
set(CPACK_VANTOR_NEWS ${PROJECT_SOURCE_DIR}/NEWS.md)
set(CPACK_VANTOR_DOCDIR ${VANTOR_DEB_DOCDIR})
set(CPACK_VANTOR_DATADIR ${CMAKE_INSTALL_DATADIR})
set(CPACK_VANTOR_MANDIR ${CMAKE_INSTALL_MANDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VANTOR_DEB_NAME})
set(CPACK_PACKAGE_CONTACT "VANTOR maintainers <maintainers@users.noreply.c-seed-380ee02f.example>")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
# The version is the project's (CPack's default); no Debian revision, as the package is built
# from this tree and nowhere else (a native package: the changelog is changelog.gz).
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME ${VANTOR_DEB_NAME})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# No Homepage field: the project publishes no web page of its own yet.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MSP430 flash programmer through the serial bootstrap loader")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
Programs, verifies, reads and erases the flash of MSP430 microcontrollers
through their ROM serial bootstrap loader, reached through a bootloader
adapter or a DTR/RTS cable on a serial port. Reads TI-TXT and Intel HEX
images.
.
This package holds the shared library libVANTOR with its C headers,
pkg-config file and CMake package; the command-line programmer vantor for
production and scripts; the dialog programs marlquin (service tool),
tessmoor (write and verify) and drovelin (one-button production writer);
and vantor-sim, a simulated adapter and target on a pseudo-terminal.")

# Dependencies as dpkg-shlibdeps finds them in the binaries, and a shlibs file (with the ldconfig
# trigger) so that packages built against libVANTOR.so.1 depend on this version or later.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# ldconfig runs through libc6's trigger, as Debian wants (lintian: lacks-ldconfig-trigger,
# maintscript-calls-ldconfig). CPack would write postinst and postrm scripts that call it instead,
# unless the extra control files name a postinst and a postrm of their own: these two names are
# given without files (CPack warns that it skips them), so that the package has no maintainer
# scripts at all.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers
  ${CMAKE_CURRENT_LIST_DIR}/debian/no-script/postinst ${CMAKE_CURRENT_LIST_DIR}/debian/no-script/postrm)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The release build keeps its debugging information; the package does not (install/strip).
set(CPACK_STRIP_FILES ON)
# Folders as Debian wants them whatever the umask of the one who packs.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Installed with DESTDIR and the real prefix (/usr), so that the prefix written into vantor.pc at
# install time is /usr and not CPack's staging folder.
set(CPACK_SET_DESTDIR ON)

# lintian's warnings that stay (package-name-doesnt-match-sonames and
# link-to-shared-library-in-wrong-package: one package for library, headers and programs;
# no-manual-page for vantor-sim and the dialog programs) are overridden in
# debian/lintian-overrides, each with its reason; scripts/package-deb.sh fails on any other.
include(CPack)
