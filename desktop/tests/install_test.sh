#!/usr/bin/env bash
# install_test.sh BUILD_DIR MIME_QUERY: installs into a temporary prefix and
# checks the installed programs, the desktop entry, the MIME type and the
# thumbnailer from there.
set -euo pipefail
build=$1 mime_query=$2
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
libraries=$(ldd "$prefix/bin/viewer")
[[ $libraries == *"libkelvra-platform.so.2 => $prefix/bin/../lib/"* ]] ||
  fail "viewer does not load the installed platform library"

# The installed renderer draws the installed ship.
"$prefix/bin/kelvra-render" --size 320x240 "$prefix/share/kelvra/stl_models/ship.stla" \
  -o "$work/ship.png"
[ "$(identify -format '%wx%h' "$work/ship.png")" = 320x240 ] || fail "ship picture has the wrong size"
[ "$(convert "$work/ship.png" -format '%k' info:)" -gt 100 ] || fail "ship picture is nearly blank"

# The desktop entry is valid and opens files given to it.
desktop-file-validate "$prefix/share/applications/kelvra-viewer.desktop"
grep -q '^Exec=viewer %f$' "$prefix/share/applications/kelvra-viewer.desktop" || fail "Exec line"

# The MIME type: ASCII by name and by content, binary by name.
update-mime-database "$prefix/share/mime" >/dev/null 2>&1
export XDG_DATA_DIRS="$prefix/share:/usr/share"
printf 'solid x\r\nendsolid x\r\n' > "$work/ascii-without-extension"
head -c 84 /dev/zero > "$work/part.stlb"
cp "$prefix/share/kelvra/stl_models/ship.stla" "$work/ship.stla"
types=$(QT_QPA_PLATFORM=offscreen "$mime_query" "$work/ship.stla" "$work/part.stlb" \
  "$work/ascii-without-extension" | tr '\n' ' ')
[ "$types" = "model/stl model/stl model/stl " ] || fail "MIME types: $types"

# The thumbnailer entry's command line, as a file manager fills it in.
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/thumbnailers/kelvra.thumbnailer")
command=${exec_line//%s/128}
command=${command//%i/$work/ship.stla}
command=${command//%o/$work/thumb.png}
PATH="$prefix/bin:$PATH" bash -c "$command"
[ "$(identify -format '%wx%h' "$work/thumb.png")" = 128x128 ] || fail "thumbnail size"

# The installed viewer starts under Xvfb, keeping its files per user.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp > "$work/display" 2>/dev/null &
  xvfb_pid=$!
  # A machine busy with the other tests may take a while to start either.
  for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -1 "$work/display")"
  mkdir -m 700 "$work/runtime"
  find "$prefix" | sort > "$work/before"
  XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
    QT_QPA_PLATFORM=xcb "$prefix/bin/viewer" >"$work/viewer.log" 2>&1 &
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
    XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=xcb "$prefix/bin/viewer" other.stl \
    >"$work/viewer.log" 2>&1) &
  viewer_pid=$!
  wait_for_title "Kelvra Demo  v2.0   DLL v2.0     $work/other.stl"
fi
echo "desktop install: passed"
