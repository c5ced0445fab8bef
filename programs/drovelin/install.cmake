# Installs Drovelin's desktop entry and icons (component Runtime) for the desktop's menus and the
# hicolor icon theme. Paths are taken from this file's folder, so it may be included from any
# CMakeLists.txt. The PNGs are committed: scripts/render-icons.sh renders them again from
# icons/drovelin.svg.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/drovelin.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT Runtime)
foreach(drovelin_px IN ITEMS 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/${drovelin_px}/drovelin.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${drovelin_px}x${drovelin_px}/apps
          COMPONENT Runtime)
endforeach()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/drovelin.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT Runtime)
