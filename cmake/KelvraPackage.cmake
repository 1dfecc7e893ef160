# The Debian packages, made by `cpack -G DEB` from the install rules
# (scripts/build-deb): kelvra, the programs and their libraries, and
# kelvra-dev beside it, the header, kelvra.pc and the unversioned library
# link for building against the engine. Dependencies are worked out from the
# binaries by dpkg-shlibdeps. The MIME type, desktop entry, icons, metadata and manual
# pages are registered by the triggers that shared-mime-info,
# desktop-file-utils, hicolor-icon-theme, appstream and man-db hold on their
# folders, so the package carries no maintainer scripts of its own.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kelvra")
set(CPACK_PACKAGE_CONTACT "Kelvra developers <kelvra@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION
  "Kelvra shows triangle meshes stored as STL files, ASCII or binary, as points,
wire-frame triangles or shaded surfaces, coloured by height. Models of
millions of facets load quickly and turn smoothly.
.
The package holds the desktop viewer (kelvra), a headless renderer that also
makes STL thumbnails for file managers (kelvra-render), a mesh report of STL
files for the command line (kelvra-info), the engine library libkelvra.so.2,
and the desktop entry, MIME type and icons.")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL kelvra dev)
set(CPACK_DEBIAN_KELVRA_PACKAGE_NAME kelvra)
# Each package's first line is its summary.
set(CPACK_DEBIAN_KELVRA_DESCRIPTION
  "lightweight STL viewer and thumbnailer\n${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME kelvra-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "kelvra (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DEV_DESCRIPTION
  "Kelvra engine: development files\nThe header kelvra/kelvra.h, the pkg-config file kelvra.pc and the link
libkelvra.so, for building programs against the engine of the kelvra
package.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # kelvra_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/kelvra/kelvra")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, out of dpkg-shlibdeps' sight: the toolbar's SVG icons
# need the SVG icon engine.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
# The package's own libraries: dpkg-shlibdeps finds them in the build, and
# ldconfig's trigger (as debhelper does) takes the place of the maintainer
# scripts cpack adds, which scripts/finish-deb takes out: they would keep the
# package known to dpkg after `apt remove`.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_KELVRA_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/desktop/deb/triggers)
set(CPACK_STRIP_FILES ON)
include(CPack)
