#!/usr/bin/env bash
# Set up, build and start the program, or set up, build and run every test.
#   ./build.sh run [args...]   install what is missing, build, start Torvik Zurozi
#   ./build.sh test            install what is missing, build, run every test
#   ./build.sh fuzz [seconds]  install clang, build the fuzz targets with libFuzzer
#                              and the sanitizers into build-fuzz/, fuzz each
#                              target for the given time (20 s by default)
#                              from a fixed seed (ZUROZI_FUZZ_SEED=0: a new one)
#   ./build.sh sanitize        the same tests in build-asan/, built with the
#                              address and undefined-behaviour sanitizers
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev libqt6serialport6 qt6-qpa-plugins
  libqcustomplot-dev libqcustomplot2.1-qt6 libxlsxwriter-dev zlib1g-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-openpyxl poppler-utils fonts-dejavu-core libreoffice-calc-nogui
  xvfb openbox x11-utils xdotool)

# Installs those of the given Debian packages that are missing.
install_missing() {
  local missing=()
  for p in "$@"; do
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

setup() { install_missing "${PACKAGES[@]}"; }

build() {
  local gen=()
  command -v ninja >/dev/null && gen=(-G Ninja)
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  [ -f build/CMakeCache.txt ] || cmake -S . -B build "${gen[@]}" "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j "$(nproc)"
}

# Fuzzing needs clang and its libFuzzer runtime.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

fuzz_setup() { install_missing "${FUZZ_PACKAGES[@]}"; }

# Builds every fuzz target (tests/fuzz) with libFuzzer, AddressSanitizer and
# UBSan, then fuzzes each for `seconds`, starting from its corpus in
# tests/fuzz/corpus/<target>/. New inputs go to build-fuzz/corpus/<target>/
# (the repository's corpus is only read); a crash, a sanitizer report or a
# broken round trip stops with the input saved in build-fuzz/findings/.
fuzz() {
  local seconds="${1:-20}"
  local gen=()
  command -v ninja >/dev/null && gen=(-G Ninja)
  [ -f build-fuzz/CMakeCache.txt ] || cmake -S . -B build-fuzz "${gen[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DZUROZI_FUZZ=ON -DZUROZI_BUILD_BENCH=OFF
  cmake --build build-fuzz -j "$(nproc)" --target zurozi_fuzz_targets
  mkdir -p build-fuzz/findings
  local failed=()
  for dir in tests/fuzz/corpus/*/; do
    local name
    name="$(basename "$dir")"
    mkdir -p "build-fuzz/corpus/$name"
    echo "== fuzzing $name for ${seconds}s"
    if ! ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
        "build-fuzz/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -seed="${ZUROZI_FUZZ_SEED:-1}" -timeout=25 -rss_limit_mb=2048 \
        -print_final_stats=0 -artifact_prefix="build-fuzz/findings/$name-" \
        "build-fuzz/corpus/$name" "$dir" >"build-fuzz/fuzz-$name.log" 2>&1; then
      tail -n 40 "build-fuzz/fuzz-$name.log"
      failed+=("$name")
    fi
  done
  if ((${#failed[@]})); then
    echo "fuzzing found faults in: ${failed[*]} (inputs in build-fuzz/findings/)" >&2
    return 1
  fi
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
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 300
    ;;
  fuzz)
    fuzz_setup
    fuzz "$@"
    ;;
  sanitize)
    setup
    sanitize
    ;;
  *)
    echo "usage: $0 run|test|sanitize|fuzz [seconds]" >&2
    exit 2
    ;;
esac
