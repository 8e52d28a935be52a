#!/usr/bin/env bash
# One entry point for newcomers and CI: installs the Debian packages the
# project needs, configures, builds, and then runs the program or the tests.
#
#   bash build.sh run     install, build and start the program
#   bash build.sh test    install, build (the reports in bench/ too) and run
#                         the whole test suite
#   bash build.sh build   install and build only
#
# BUILD_DIR, BUILD_TYPE and CMAKE_ARGS may be set to change the build;
# BUILD_TARGETS (space-separated) builds only those targets and what they need.
set -euo pipefail
cd "$(dirname "$0")"

# qt6-declarative-dev: Qt TextToSpeech's CMake package needs its QmlIntegration,
# which qt6-speech-dev does not pull in.
PACKAGES=(build-essential cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  qt6-base-dev libqcustomplot-dev libgl-dev xvfb xauth xdotool imagemagick locales desktop-file-utils appstream man-db
  datamash strace libxcb1-dev ccache qt6-multimedia-dev qt6-speech-dev qt6-speech-flite-plugin
  qt6-declarative-dev libmuparser-dev)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  # The tests record a log under a comma locale to prove numbers keep their point.
  if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
  fi
}

BUILD_DIR=${BUILD_DIR:-build}
BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo}

# A second build of the same sources (another tree, a fresh clone, the
# sanitizer trees of CI) takes its objects from the compiler cache. Paths are
# hashed relative to the checkout so that clones in other folders share it.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-12G}

# Arguments are CMake options of the mode, before CMAKE_ARGS so that those win.
build() {
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # shellcheck disable=SC2086
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" "${launcher[@]}" "$@" ${CMAKE_ARGS:-}
  local targets=()
  for t in ${BUILD_TARGETS:-}; do targets+=(--target "$t"); done
  cmake --build "$BUILD_DIR" --parallel "$(nproc)" "${targets[@]}"
}

case "${1:-}" in
  run)
    install_packages
    build
    exec "$BUILD_DIR/app/vorneth"
    ;;
  test)
    install_packages
    # The reports are built with the tests, so that one that no longer
    # compiles is noticed; CMAKE_ARGS may still turn them off.
    build -DVORNETH_BENCH=ON
    ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" --timeout 600
    ;;
  build)
    install_packages
    build
    ;;
  *)
    echo "usage: bash build.sh run|test|build" >&2
    exit 2
    ;;
esac
