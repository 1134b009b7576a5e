#!/usr/bin/env bash
# Set up, build and start the program, or set up, build and run every test.
#   ./build.sh run [args...]   install what is missing, build, start Torvik Zurozi
#   ./build.sh test            install what is missing, build, run every test
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev libqt6serialport6 qt6-qpa-plugins
  libqcustomplot-dev libqcustomplot2.1-qt6 libxlsxwriter-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-openpyxl poppler-utils fonts-dejavu-core)

setup() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

build() {
  local gen=()
  command -v ninja >/dev/null && gen=(-G Ninja)
  [ -f build/CMakeCache.txt ] || cmake -S . -B build "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j "$(nproc)"
}

cmd="${1:-run}"
shift || true
case "$cmd" in
  run)
    setup
    build
    exec ./build/torvik-zurozi "$@"
    ;;
  test)
    setup
    build
    cd build
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 300
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
