#!/usr/bin/env bash
# package_test.sh BUILD_DIR VERSION: makes the Debian package from the build's install
# rules and checks its name, control fields, dependencies and contents.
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
[ -f "$deb" ] || fail "no $(basename "$deb") in: $(ls "$work")"
"$(dirname "$0")/../../scripts/finish-deb" "$deb"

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
for file in bin/kelvra bin/kelvra-render bin/kelvra-info lib/libkelvra.so.2 lib/libkelvra-platform.so.2 \
  share/man/man1/kelvra.1.gz share/man/man1/kelvra-render.1.gz share/man/man1/kelvra-info.1.gz \
  share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
  share/icons/hicolor/scalable/apps/$app_id.svg share/icons/hicolor/256x256/apps/$app_id.png \
  share/icons/hicolor/16x16/apps/$app_id.png share/mime/packages/kelvra-stl.xml share/mime/packages/kelvra-models.xml \
  share/thumbnailers/kelvra.thumbnailer share/kelvra/help/index.html \
  share/kelvra/stl_models/ship.stla share/kelvra/bgimages/stars.jpg; do
  grep -qx "\./usr/$file" <<<"$contents" || fail "the package lacks /usr/$file"
done
! grep -q -e '/bin/viewer$' -e '_test$' -e '/tests/' <<<"$contents" || fail "build-tree files packed"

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
