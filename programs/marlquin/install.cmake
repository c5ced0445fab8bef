# Installs Marlquin's desktop entry and icons (component Runtime) for the desktop's menus and the
# hicolor icon theme. Paths are taken from this file's folder, so it may be included from any
# CMakeLists.txt. The PNGs are committed: scripts/render-icons.sh renders them again from
# icons/marlquin.svg.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/marlquin.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT Runtime)
foreach(marlquin_px IN ITEMS 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/${marlquin_px}/marlquin.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${marlquin_px}x${marlquin_px}/apps
          COMPONENT Runtime)
endforeach()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/marlquin.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT Runtime)
