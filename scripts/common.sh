# Shared by ./run, ./test and .ci/run: install what is missing, then build.
# Sourced, not run.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What a bare Debian 12 lacks to build, test and run Kelvra.
KELVRA_PACKAGES=(
  g++ make cmake ninja-build pkg-config
  libgtest-dev libgmock-dev
  libpng-dev libjpeg-dev libgif-dev
  libzip-dev libexpat1-dev
  qt6-base-dev qt6-svg-dev
  xvfb xauth xdotool xclip imagemagick fonts-dejavu-core
  desktop-file-utils shared-mime-info xdg-utils
  groff-base appstream dpkg-dev file
)
# Only the sanitizer and fuzzing build needs these.
KELVRA_CI_PACKAGES=(clang libclang-rt-14-dev libomp-dev)
# scripts/check-format.
KELVRA_FORMAT_PACKAGES=(clang-format)

say() { printf '%s\n' "$*" >&2; }

# install_packages NAME...: installs the ones not yet installed, through sudo
# when not root. Quiet when nothing is missing.
install_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null | grep -q '^install ok installed$'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { say "Installing ${missing[*]} needs root or sudo."; return 1; }
    sudo=(sudo)
  fi
  say "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# build_tree DIR [CMAKE OPTION...]: configures once, then builds.
build_tree() {
  local dir=$1; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  fi
  cmake --build "$dir" -- --quiet
}
