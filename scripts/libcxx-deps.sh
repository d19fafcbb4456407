#!/usr/bin/env bash
# Builds yaml-cpp and GoogleTest with Clang against libc++ into DIR/prefix, from the sources of
# the versions installed here, for the libc++ phase of scripts/test.sh:
#   scripts/libcxx-deps.sh DIR
# Debian's packages of both are built against libstdc++, which a program built against libc++
# cannot link with. GoogleTest's sources are those of Debian's package googletest
# (/usr/src/googletest); yaml-cpp's are Debian's source package of the version of
# libyaml-cpp-dev installed, fetched by apt from the archives this machine's apt already uses:
# their deb-src form is written under DIR/apt/, with apt's lists and cache there too, so that the
# machine's own apt set-up stays as it is. apt checks what it fetches against the archive's
# signed index as it does for any package. Both are built static and position-independent (the
# library links into shared objects), in Release, with as many jobs as CMAKE_BUILD_PARALLEL_LEVEL
# says, else one a core. Once built, a rerun reuses the prefix as long as the versions, the
# compiler and the prefix's place are the same (DIR/prefix/built-from says which); otherwise it
# builds them again. Where a source cannot be had, it fails, naming what it could not get.
set -euo pipefail
dir="${1:?usage: scripts/libcxx-deps.sh DIR}"
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
prefix="$dir/prefix"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
fail() {
  printf 'scripts/libcxx-deps.sh: %s\n' "$*" >&2
  exit 1
}

# The field $2 of the installed package $1; fails where it is not installed.
field_of() {
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ] &&
    dpkg-query -W -f="\${$2}" "$1"
}
yaml_package="$(field_of libyaml-cpp-dev source:Package)" ||
  fail "libyaml-cpp-dev is not installed, so there is no version of yaml-cpp to build for libc++ (scripts/deps.sh installs it)"
yaml_version="$(field_of libyaml-cpp-dev source:Version)"
gtest_source=/usr/src/googletest
if ! gtest_version="$(field_of googletest Version)" || [ ! -f "$gtest_source/CMakeLists.txt" ]; then
  fail "no GoogleTest sources in $gtest_source (Debian's package googletest; scripts/deps.sh --test installs it)"
fi
stamp="yaml-cpp $yaml_version and googletest $gtest_version, by $(clang++ --version | head -n 1), in $prefix"
if [ "$(cat "$prefix/built-from" 2>/dev/null)" = "$stamp" ]; then
  echo "Built already: $stamp"
  exit 0
fi
rm -rf "$prefix" "$dir/build" "$dir/src" "$dir/apt"

# The deb-src entries of the archives the machine's apt uses, from its own sources lists: the
# one-line form's `deb` lines, and the deb822 form's stanzas with their Types made deb-src
# (their keyrings, suites and components as they are).
apt_dir="$dir/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
eval "$(apt-config shell source_list Dir::Etc::sourcelist/f source_parts Dir::Etc::sourceparts/d)"
for f in "$source_list" "$source_parts"*.list; do
  if [ -f "$f" ]; then sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f"; fi
done >"$apt_dir/sources.list"
for f in "$source_parts"*.sources; do
  if [ -f "$f" ]; then sed -E 's/^Types:.*/Types: deb-src/I' "$f" >"$apt_dir/sources.list.d/${f##*/}"; fi
done
if ! grep -qs . "$apt_dir/sources.list" "$apt_dir/sources.list.d/"*; then
  fail "the machine's apt sources ($source_list, $source_parts) name no archive to fetch the source of yaml-cpp $yaml_version from"
fi
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
echo "Fetching the index of source packages of the machine's archives (deb-src entries in $apt_dir)"
apt-get -q "${apt_options[@]}" update --error-on=any ||
  fail "apt could not fetch the index of source packages from the archives the machine uses (the deb-src entries in $apt_dir)"
# Fetched by apt's unprivileged user where apt runs as root, as apt fetches packages: into a
# folder of that user's.
mkdir -p "$dir/src"
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$dir/src"; fi
(cd "$dir/src" && apt-get -qq "${apt_options[@]}" source --download-only "$yaml_package=$yaml_version") ||
  fail "apt could not fetch Debian's source package $yaml_package $yaml_version (the installed libyaml-cpp-dev's) from the archives the machine uses"
fetched=("$dir/src"/*)
echo "Fetched Debian's source package $yaml_package $yaml_version into $dir/src: ${fetched[*]##*/}"
# dpkg-source checks the files against the .dsc once more and applies Debian's patches; without
# Debian's keyring of uploaders it says it cannot check the .dsc's own signature, which apt's
# check of the archive's signed index stands for.
command -v dpkg-source >/dev/null || fail "no dpkg-source to unpack Debian's source package of yaml-cpp (Debian's package dpkg-dev)"
yaml_source="$dir/src/yaml-cpp"
dpkg-source -x "$dir/src/${yaml_package}_${yaml_version#*:}.dsc" "$yaml_source" >"$dir/src/unpack.log" 2>&1 || {
  cat "$dir/src/unpack.log"
  fail "could not unpack Debian's source package $yaml_package $yaml_version ($dir/src)"
}

# Both built with the compiler and the standard library of the libc++ build.
build() {
  local name="$1" source="$2"
  shift 2
  echo "Building $name for libc++ ($dir/build/$name)"
  cmake -S "$source" -B "$dir/build/$name" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-stdlib=libc++ \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$dir/build/$name.log" 2>&1 &&
    cmake --build "$dir/build/$name" -j"$jobs" >>"$dir/build/$name.log" 2>&1 &&
    cmake --install "$dir/build/$name" >>"$dir/build/$name.log" 2>&1 || {
    tail -n 40 "$dir/build/$name.log"
    fail "building $name for libc++ failed ($dir/build/$name.log)"
  }
}
mkdir -p "$dir/build"
build yaml-cpp "$yaml_source" -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF -DYAML_BUILD_SHARED_LIBS=OFF
build googletest "$gtest_source" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
echo "$stamp" >"$prefix/built-from"
echo "Built: $stamp"
