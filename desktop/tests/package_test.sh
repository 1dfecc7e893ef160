#!/usr/bin/env bash
# package_test.sh BUILD_DIR VERSION: makes the Debian packages from the build's install
# rules and checks their names, control fields, dependencies and contents: kelvra
# with the programs and the libraries in the multiarch folder, kelvra-dev with the
# header, kelvra.pc and the unversioned library link.
# Skipped (77) where dpkg-deb is not installed.
set -euo pipefail
build=$1 version=$2
command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null || {
  echo "dpkg-deb or dpkg-shlibdeps is not installed"
  exit 77
}
work=$(mktemp -d /tmp/kelvra-package-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# As scripts/build-deb makes it.
(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || fail "cpack: $(cat "$work/cpack.log")"
deb=$work/kelvra_${version}_$(dpkg --print-architecture).deb
dev=$work/kelvra-dev_${version}_$(dpkg --print-architecture).deb
for package in "$deb" "$dev"; do
  [ -f "$package" ] || fail "no $(basename "$package") in: $(ls "$work")"
  "$(dirname "$0")/../../scripts/finish-deb" "$package"
done
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kelvra ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = graphics ] || fail "Section: $(field Section)"
[[ $(field Description) == *"STL"* ]] || fail "Description: $(field Description)"
# Worked out from the binaries: each library they link, and the SVG icon engine.
depends=$(field Depends)
for package in libc6 libstdc++6 libpng16-16 libjpeg62-turbo libgif7 libzip4 libexpat1 \
  libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6; do
  [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] ||
    fail "Depends lacks $package: $depends"
done
# No version spelled out by hand: dpkg-shlibdeps gives the minimum each binary needs.
[[ $depends == *"libqt6widgets6 (>= "* ]] || fail "Depends without versions: $depends"

# Everything lies under /usr, the programs by their installed names.
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
outside=$(grep -v '^\./usr/' <<<"$contents" | grep -v '^\./$' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
app_id=io.github.kelvra.Kelvra
for file in bin/kelvra bin/kelvra-render bin/kelvra-info lib/$multiarch/libkelvra.so.2 \
  lib/$multiarch/libkelvra-platform.so.2 \
  share/man/man1/kelvra.1.gz share/man/man1/kelvra-render.1.gz share/man/man1/kelvra-info.1.gz \
  share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
  share/icons/hicolor/scalable/apps/$app_id.svg share/icons/hicolor/256x256/apps/$app_id.png \
  share/icons/hicolor/16x16/apps/$app_id.png share/mime/packages/kelvra-stl.xml share/mime/packages/kelvra-models.xml \
  share/thumbnailers/kelvra.thumbnailer share/kelvra/help/index.html \
  share/kelvra/stl_models/ship.stla share/kelvra/bgimages/stars.jpg; do
  grep -qx "\./usr/$file" <<<"$contents" || fail "the package lacks /usr/$file"
done
! grep -q -e '/bin/viewer$' -e '_test$' -e '/tests/' <<<"$contents" || fail "build-tree files packed"
# What programs are built against is kelvra-dev's.
! grep -q -e '/include/' -e '\.pc$' -e '\.so$' <<<"$contents" || fail "development files in kelvra"

# kelvra-dev: the header, kelvra.pc and the links, for exactly this kelvra.
[ "$(dpkg-deb -f "$dev" Package)" = kelvra-dev ] || fail "Package: $(dpkg-deb -f "$dev" Package)"
[ "$(dpkg-deb -f "$dev" Section)" = libdevel ] || fail "kelvra-dev Section: $(dpkg-deb -f "$dev" Section)"
[ "$(dpkg-deb -f "$dev" Depends)" = "kelvra (= $version)" ] ||
  fail "kelvra-dev Depends: $(dpkg-deb -f "$dev" Depends)"
dev_contents=$(dpkg-deb -c "$dev" | awk '{print $6}')
for file in include/kelvra/kelvra.h include/kelvra/extensions.h include/kelvra/platform.h lib/$multiarch/pkgconfig/kelvra.pc \
  lib/$multiarch/libkelvra.so lib/$multiarch/libkelvra-platform.so; do
  grep -qx "\./usr/$file" <<<"$dev_contents" || fail "kelvra-dev lacks /usr/$file"
done
! grep -q -e '\.so\.' -e '/bin/' <<<"$dev_contents" || fail "kelvra's files in kelvra-dev"
# kelvra.pc finds the header and the library from where it lies.
dpkg-deb -x "$dev" "$work/dev"
pc_libdir=$(PKG_CONFIG_PATH="$work/dev/usr/lib/$multiarch/pkgconfig" pkg-config --variable=libdir kelvra)
[ "$(realpath -m "$pc_libdir")" = "$work/dev/usr/lib/$multiarch" ] || fail "kelvra.pc libdir: $pc_libdir"

# The triggers of shared-mime-info, desktop-file-utils, hicolor-icon-theme and
# man-db register what the package puts in their folders, and ldconfig's
# trigger its libraries: no maintainer scripts, which would keep the package
# known to dpkg after `apt remove`.
dpkg-deb -e "$deb" "$work/control"
for script in preinst prerm postinst postrm; do
  [ ! -e "$work/control/$script" ] || fail "the package has a $script script"
done
grep -qx 'activate-noawait ldconfig' "$work/control/triggers" || fail "no ldconfig trigger"
echo "package: passed"
