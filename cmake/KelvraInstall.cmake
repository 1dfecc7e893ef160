# Installing: programs in bin/ (the viewer as `kelvra`), libraries in the
# multiarch folder lib/<triplet>/ with a run path relative to the programs,
# the public headers and a pkg-config file, the manual pages, and the desktop
# integration (icons, desktop entry, store metadata, MIME type, thumbnailer),
# the help page and the sample content under share/.
#
# Two components, the packages scripts/build-deb makes: `kelvra`, what users
# run (the programs, libkelvra.so.2 and the rest), and `dev`, what programs
# are built against (the header, kelvra.pc and the unversioned library link).
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME kelvra)

# GNUInstallDirs gives the multiarch folder only for the prefix /usr; a
# Debian system keeps libraries there under every prefix, as its pkg-config
# and loader look for them, and the package is made from a tree for another.
set(KELVRA_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR})
if(CMAKE_LIBRARY_ARCHITECTURE AND CMAKE_INSTALL_LIBDIR STREQUAL "lib")
  set(KELVRA_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()

file(RELATIVE_PATH _kelvra_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_PREFIX}/${KELVRA_INSTALL_LIBDIR})
set_target_properties(kelvra_viewer_installed kelvra-render kelvra-info PROPERTIES
  INSTALL_RPATH "$ORIGIN/${_kelvra_bin_to_lib}")
set_target_properties(kelvra kelvra_platform PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS kelvra_viewer_installed kelvra-render kelvra-info RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS kelvra kelvra_platform LIBRARY DESTINATION ${KELVRA_INSTALL_LIBDIR}
  COMPONENT kelvra NAMELINK_COMPONENT dev)
install(FILES engine/include/kelvra/kelvra.h engine/include/kelvra/extensions.h
  platform/include/kelvra/platform.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kelvra COMPONENT dev)
# The prefix from the file's own place, so that it holds wherever the tree is
# installed (the package's /usr as well as the configured prefix).
file(RELATIVE_PATH KELVRA_PC_TO_PREFIX ${CMAKE_INSTALL_PREFIX}/${KELVRA_INSTALL_LIBDIR}/pkgconfig
  ${CMAKE_INSTALL_PREFIX})
configure_file(cmake/kelvra.pc.in ${CMAKE_BINARY_DIR}/kelvra.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/kelvra.pc DESTINATION ${KELVRA_INSTALL_LIBDIR}/pkgconfig
  COMPONENT dev)

set(_kelvra_share ${CMAKE_INSTALL_DATADIR}/kelvra)
install(FILES ${CMAKE_BINARY_DIR}/bin/help/index.html DESTINATION ${_kelvra_share}/help)
install(FILES ${CMAKE_BINARY_DIR}/bin/stl_models/ship.stla DESTINATION ${_kelvra_share}/stl_models)
install(FILES ${CMAKE_BINARY_DIR}/bin/bgimages/stars.jpg DESTINATION ${_kelvra_share}/bgimages)

# Made in the build tree by desktop/: the compressed manual pages, and the
# logo drawn at the icon theme's fixed sizes.
set(_kelvra_desktop ${CMAKE_BINARY_DIR}/desktop)
install(DIRECTORY ${_kelvra_desktop}/man1/ DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES viewer/icons/logo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${KELVRA_APP_ID}.svg)
install(DIRECTORY ${_kelvra_desktop}/hicolor/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES desktop/${KELVRA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES desktop/${KELVRA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES desktop/kelvra-stl.xml desktop/kelvra-models.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES desktop/kelvra.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
