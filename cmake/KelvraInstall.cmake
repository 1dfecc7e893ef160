# Installing: programs in bin/, libraries in lib/ with a run path relative to
# the programs, the public headers and a pkg-config file, and the desktop
# integration (icon, desktop entry, MIME type, thumbnailer), the help page and
# the sample content under share/.
include(GNUInstallDirs)

file(RELATIVE_PATH _kelvra_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(viewer kelvra-render kelvra-info PROPERTIES INSTALL_RPATH "$ORIGIN/${_kelvra_bin_to_lib}")
set_target_properties(kelvra kelvra_platform PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS viewer kelvra-render kelvra-info RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS kelvra kelvra_platform LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES engine/include/kelvra/kelvra.h platform/include/kelvra/platform.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kelvra)
configure_file(cmake/kelvra.pc.in ${CMAKE_BINARY_DIR}/kelvra.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/kelvra.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set(_kelvra_share ${CMAKE_INSTALL_DATADIR}/kelvra)
install(FILES ${CMAKE_BINARY_DIR}/bin/help/index.html DESTINATION ${_kelvra_share}/help)
install(FILES ${CMAKE_BINARY_DIR}/bin/stl_models/ship.stla DESTINATION ${_kelvra_share}/stl_models)
install(FILES ${CMAKE_BINARY_DIR}/bin/bgimages/stars.jpg DESTINATION ${_kelvra_share}/bgimages)

install(FILES viewer/icons/logo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME kelvra.svg)
install(FILES desktop/kelvra-viewer.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES desktop/kelvra-stl.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES desktop/kelvra.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
