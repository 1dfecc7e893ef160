#!/usr/bin/env bash
# install_test.sh BUILD_DIR MIME_QUERY VERSION: installs into a temporary prefix and
# checks the installed programs and their names, the manual pages, the store
# metadata, the icons, the desktop entry, the MIME type and the thumbnailer
# from there.
set -euo pipefail
build=$1 mime_query=$2 version=$3
app_id=io.github.kelvra.Kelvra
work=$(mktemp -d /tmp/kelvra-install-XXXXXX)
cleanup() {
  [ -n "${viewer_pid:-}" ] && kill "$viewer_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
unset LD_LIBRARY_PATH

# The installed programs find their libraries through their run path.
# (Read whole before matching: grep -q stopping early would fail the pipeline.)
libraries=$(ldd "$prefix/bin/kelvra-render")
[[ $libraries == *"libkelvra.so.2 => $prefix/bin/../lib/"* ]] ||
  fail "kelvra-render does not load the installed libkelvra"
libraries=$(ldd "$prefix/bin/kelvra")
[[ $libraries == *"libkelvra-platform.so.2 => $prefix/bin/../lib/"* ]] ||
  fail "kelvra does not load the installed platform library"

# Installed, the viewer carries the project's name; the build tree's name stays there.
[ ! -e "$prefix/bin/viewer" ] || fail "bin/viewer is installed"
programs=(kelvra kelvra-render)
[ -x "$prefix/bin/kelvra-info" ] && programs+=(kelvra-info)
[[ $("$prefix/bin/kelvra" --version) == "kelvra "* ]] || fail "kelvra --version names another program"

# Every program's manual page renders without a warning, carries the version
# and names every option its --help names.
for program in "${programs[@]}"; do
  page=$prefix/share/man/man1/$program.1.gz
  [ -f "$page" ] || fail "no manual page for $program"
  warnings=$(zcat "$page" | groff -ww -man -z 2>&1) || fail "$program.1: groff failed"
  [ -z "$warnings" ] || fail "$program.1 warns: $warnings"
  if command -v man >/dev/null; then
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || true
    [ -z "$warnings" ] || fail "$program.1 warns under man: $warnings"
  fi
  text=$(zcat "$page" | groff -man -Tutf8 -P-cbou 2>/dev/null)
  [[ $text == *"Kelvra $version"* ]] || fail "$program.1 does not carry version $version"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
    [[ $text == *"$section"* ]] || fail "$program.1 has no $section"
  done
  help=$("$prefix/bin/$program" --help)
  for option in $(grep -oE -- '--[a-z][a-z-]*[a-z]' <<<"$help" | sort -u); do
    [[ $text == *"$option"* ]] || fail "$program.1 does not describe $option"
  done
done

# The store metadata is valid and names the desktop entry, the version and the MIME type.
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$work/validate.log" 2>&1 ||
  fail "metadata: $(cat "$work/validate.log")"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "metadata does not launch the desktop entry"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metadata has no release $version"
grep -q '<mediatype>model/stl</mediatype>' "$metainfo" || fail "metadata does not name model/stl"

# The logo at every fixed size of the icon theme, beside the scalable one.
icons=$prefix/share/icons/hicolor
[ -f "$icons/scalable/apps/$app_id.svg" ] || fail "no scalable icon"
for size in 16 24 32 48 64 128 256; do
  icon=$icons/${size}x${size}/apps/$app_id.png
  [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ] ||
    fail "no ${size}x${size} icon"
  # Drawn, not blank: the logo covers most of the picture.
  [ "$(convert "$icon" -alpha extract -format '%[fx:mean>0.5]' info:)" = 1 ] ||
    fail "the ${size}x${size} icon is nearly empty"
done

# The installed renderer draws the installed ship.
"$prefix/bin/kelvra-render" --size 320x240 "$prefix/share/kelvra/stl_models/ship.stla" \
  -o "$work/ship.png"
[ "$(identify -format '%wx%h' "$work/ship.png")" = 320x240 ] || fail "ship picture has the wrong size"
[ "$(convert "$work/ship.png" -format '%k' info:)" -gt 100 ] || fail "ship picture is nearly blank"

# The desktop entry is valid and opens files given to it.
entry=$prefix/share/applications/$app_id.desktop
desktop-file-validate "$entry"
grep -q '^Exec=kelvra %f$' "$entry" || fail "Exec line"
grep -q "^Icon=$app_id$" "$entry" || fail "Icon line"
grep -q '^TryExec=kelvra-render$' "$prefix/share/thumbnailers/kelvra.thumbnailer" ||
  fail "the thumbnailer's TryExec"

# The MIME type: ASCII by name and by content, binary by name.
update-mime-database "$prefix/share/mime" >/dev/null 2>&1
export XDG_DATA_DIRS="$prefix/share:/usr/share"
printf 'solid x\r\nendsolid x\r\n' > "$work/ascii-without-extension"
head -c 84 /dev/zero > "$work/part.stlb"
cp "$prefix/share/kelvra/stl_models/ship.stla" "$work/ship.stla"
types=$(QT_QPA_PLATFORM=offscreen "$mime_query" "$work/ship.stla" "$work/part.stlb" \
  "$work/ascii-without-extension" | tr '\n' ' ')
[ "$types" = "model/stl model/stl model/stl " ] || fail "MIME types: $types"
# The other kinds by name, and PLY and OFF, whose types are ours, by content too.
printf 'ply\nformat ascii 1.0\nend_header\n' | tee "$work/part.ply" > "$work/ply-without-extension"
printf 'OFF\n0 0 0\n' | tee "$work/part.off" > "$work/off-without-extension"
printf 'v 0 0 0\n' > "$work/part.obj"
head -c 30 /dev/zero > "$work/part.3mf"
types=$(QT_QPA_PLATFORM=offscreen "$mime_query" "$work/part.ply" "$work/ply-without-extension" \
  "$work/part.off" "$work/off-without-extension" "$work/part.obj" "$work/part.3mf" | tr '\n' ' ')
[ "$types" = "model/x-ply model/x-ply model/x-off model/x-off model/obj model/3mf " ] ||
  fail "MIME types: $types"
for type in model/stl model/3mf model/obj model/x-ply model/x-off; do
  grep -q "^MimeType=.*$type;" "$prefix/share/thumbnailers/kelvra.thumbnailer" ||
    fail "the thumbnailer does not name $type"
  grep -q "^MimeType=.*$type;" "$entry" || fail "the desktop entry does not name $type"
  grep -q "<mediatype>$type</mediatype>" "$metainfo" || fail "metadata does not name $type"
done

# The thumbnailer entry's command line, as a file manager fills it in.
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/thumbnailers/kelvra.thumbnailer")
command=${exec_line//%s/128}
command=${command//%i/$work/ship.stla}
command=${command//%o/$work/thumb.png}
PATH="$prefix/bin:$PATH" bash -c "$command"
[ "$(identify -format '%wx%h' "$work/thumb.png")" = 128x128 ] || fail "thumbnail size"

# The installed viewer starts under Xvfb, keeping its files per user.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  # A server that does not take clients (as seen while many start at once) is
  # replaced by another.
  for attempt in 1 2 3; do
    rm -f "$work/display"
    Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -noreset > "$work/display" 2>/dev/null &
    xvfb_pid=$!
    # A machine busy with the other tests may take a while to start either.
    for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -1 "$work/display")"
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    [ "$attempt" -lt 3 ] || fail "no Xvfb server took a client"
  done
  mkdir -m 700 "$work/runtime"
  find "$prefix" | sort > "$work/before"
  XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
    QT_QPA_PLATFORM=xcb "$prefix/bin/kelvra" >"$work/viewer.log" 2>&1 &
  viewer_pid=$!
  # The window may show before its title names the model: wait for the title.
  wait_for_title() {
    title=
    for _ in $(seq 300); do
      title=$(xdotool search --name '^Kelvra Demo' getwindowname 2>/dev/null | head -1) || true
      [ "$title" = "$1" ] && return 0
      sleep 0.1
    done
    fail "title: '$title', not '$1': $(cat "$work/viewer.log")"
  }
  wait_for_title "Kelvra Demo  v2.0   DLL v2.0     <Sphere>"
  [ -f "$work/data/kelvra/stl_models/ship.stla" ] && [ -f "$work/data/kelvra/bgimages/stars.jpg" ] ||
    fail "the per-user folders did not get the samples"
  find "$prefix" | sort | cmp -s - "$work/before" || fail "the viewer wrote into its prefix"
  kill "$viewer_pid"; wait "$viewer_pid" 2>/dev/null || true

  # A file given on the command line, as the desktop entry passes it.
  cp "$work/data/kelvra/stl_models/ship.stla" "$work/other.stl"
  (cd "$work" && XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config \
    XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=xcb "$prefix/bin/kelvra" other.stl \
    >"$work/viewer.log" 2>&1) &
  viewer_pid=$!
  wait_for_title "Kelvra Demo  v2.0   DLL v2.0     $work/other.stl"
fi
echo "desktop install: passed"
