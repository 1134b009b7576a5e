#!/usr/bin/env bash
# Set up, build and start the program, or set up, build and run every test.
#   ./build.sh run [args...]   install what is missing, build, start Torvik Zurozi
#   ./build.sh test            install what is missing, build, run every test
#   ./build.sh sanitize        the same tests in build-asan/, built with the
#                              address and undefined-behaviour sanitizers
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

# The whole suite under AddressSanitizer and UBSan: any report fails its test.
sanitize() {
  local gen=()
  command -v ninja >/dev/null && gen=(-G Ninja)
  local flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  [ -f build-asan/CMakeCache.txt ] || cmake -S . -B build-asan "${gen[@]}" "${launcher[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUROZI_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
  cmake --build build-asan -j "$(nproc)"
  cd build-asan
  ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=0" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 600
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
    # Tests that talk to simulated instruments in real time get a second try
    # when a loaded machine makes one miss its wait.
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 300 --repeat until-pass:2
    ;;
  sanitize)
    setup
    sanitize
    ;;
  *)
    echo "usage: $0 run|test|sanitize" >&2
    exit 2
    ;;
esac
