#!/usr/bin/env bash
# Installs what the build needs (Debian packages), where it is missing; with --test, also what
# the phases of scripts/test.sh need besides: Clang with the libc++ of its own version,
# clang-format (which holds the sources to .clang-format), fast_float, pkg-config, the locale
# definitions (the tests compile two of them), Ninja (the tests configure folders of several
# configurations with Ninja Multi-Config), and for building yaml-cpp and GoogleTest against
# libc++ (scripts/libcxx-deps.sh) GoogleTest's sources and dpkg-dev, which unpacks Debian's
# source package of yaml-cpp.
set -euo pipefail
install_missing() {
  local missing=()
  for p in "$@"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] && return
  local sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
}
install_missing g++ cmake make libyaml-cpp-dev nlohmann-json3-dev libgtest-dev libgmock-dev \
  libbenchmark-dev
if [ "${1:-}" = --test ]; then
  install_missing clang clang-format libfast-float-dev pkg-config locales ninja-build googletest \
    dpkg-dev
  clang_major="$(clang++ -dumpversion | cut -d. -f1)"
  install_missing "libc++-$clang_major-dev" "libc++abi-$clang_major-dev"
fi
