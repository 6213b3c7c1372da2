#!/usr/bin/env bash
# Installs what the build needs (only what is missing), builds, then starts
# the wallet or runs the tests.
#   tools/build.sh start   build and start the wallet
#   tools/build.sh test    check the include layers, build and run the tests
#                          (normal, default Release, sanitizer and thread-sanitizer
#                          builds, fuzzing)
set -euo pipefail

cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates dpkg-dev
  clang libclang-rt-14-dev
  libssl-dev libsecp256k1-dev libcurl4-openssl-dev libicu-dev
  libsdl2-dev libgl-dev libfreetype-dev libqrencode-dev libzxing-dev libpng-dev libjpeg-dev
  fonts-noto-core fonts-symbola fonts-unifont fonts-noto-color-emoji
  zenity
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev nlohmann-json3-dev valgrind libsimdjson-dev
  xvfb xauth x11-utils imagemagick xdotool
  python3
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing_packages() {
  local missing=()
  for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed'; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  if [ -x tools/fetch-imgui.sh ]; then
    bash tools/fetch-imgui.sh
  fi
}

configure_and_build() {  # build-dir, then extra CMake arguments
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs"
}

run_tests() {  # build-dir
  (cd "$1" && ctest --output-on-failure -j "$jobs" --timeout 900)
}

run_fuzzers() {
  local dir=build/fuzz
  mkdir -p build
  CC=clang CXX=clang++ configure_and_build "$dir" -DORBANITE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
  for fuzzer in "$dir"/fuzz/*_fuzz; do
    [ -x "$fuzzer" ] || continue
    local name corpus
    name=$(basename "$fuzzer")
    corpus="$dir/corpus-$name"
    mkdir -p "$corpus"
    echo "Fuzzing $name for 60 seconds"
    "$fuzzer" -max_total_time=60 -rss_limit_mb=4096 -timeout=10 -print_final_stats=0 \
      "$corpus" "$root/fuzz/seeds/${name%_fuzz}" 2> "$dir/$name.log" \
      || { tail -n 60 "$dir/$name.log"; return 1; }
    tail -n 1 "$dir/$name.log"
  done
}

command=${1:-}
case "$command" in
  start)
    install_missing_packages
    mkdir -p build
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DORBANITE_BUILD_TESTS=OFF -DORBANITE_BUILD_BENCH=OFF
    exec build/release/desktop/orbanite-wallet
    ;;
  test)
    bash tools/check-layers.sh
    install_missing_packages
    mkdir -p build
    configure_and_build build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBANITE_WERROR=ON
    run_tests build/test
    # The packager's build: Release with every other option at its default.
    configure_and_build build/release-default -DCMAKE_BUILD_TYPE=Release
    run_tests build/release-default
    configure_and_build build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBANITE_SANITIZE=ON
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_tests build/sanitize
    configure_and_build build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBANITE_TSAN=ON
    run_tests build/tsan
    run_fuzzers
    ;;
  *)
    echo "usage: tools/build.sh start|test" >&2
    exit 2
    ;;
esac
