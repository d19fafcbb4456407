#!/usr/bin/env bash
# Holds the sources to .clang-format. Builds everything and passes the tests (the layout check,
# the golden references, the consumer project, a seeded stress of the API and a few seconds of
# fuzzing among them, and configurations that are to stop or say what they leave out); builds
# everything again with Clang and passes the tests; builds yaml-cpp and GoogleTest with Clang
# against libc++ once, from the sources of the versions installed (scripts/libcxx-deps.sh: the
# packaged ones are built for libstdc++), into build-libcxx-deps/prefix/, which a rerun reuses,
# then the library, the tool and the tests against libc++, and passes the tests there too (a
# source that cannot be had fails the phase, naming it), each Clang phase failing on any
# warning; then builds and runs the tests again under AddressSanitizer (with leak detection) and
# UndefinedBehaviorSanitizer. GCC's `undefined` leaves out float-to-integer overflow, float
# division by zero and the strict bounds of trailing arrays: those are asked for by name;
# libstdc++'s own assertions (indices of vectors and strings, fronts and backs of empty ones)
# are on as well. Each phase has its own build folder and configures it itself, every option
# set, so an earlier run (scripts/run.sh among them) changes nothing here; a phase that finds
# no tests fails. The tests run with LOCPATH at locales this script compiles (build-locale/):
# one with a decimal comma and one whose decimal point is two bytes, for the tests that read and
# write numbers under them, and a Latin-1 one, for the test of module paths under one.
set -euo pipefail
cd "$(dirname "$0")/.."
phase() { printf '\n== %s\n' "$*"; }

phase "Installing what the build and the tests need, where it is missing (scripts/deps.sh --test)"
scripts/deps.sh --test

# The sources as .clang-format writes them, by Debian's clang-format (the package's version: the
# output of another can differ), so that their form does not drift.
phase "Format of src/, include/ and tools/ against .clang-format (clang-format --dry-run --Werror)"
if ! find src include tools \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
  xargs -0 clang-format --dry-run --Werror; then
  echo "These sources differ from .clang-format (above): clang-format -i FILE... writes them so"
  exit 1
fi

# Build and test jobs: CMAKE_BUILD_PARALLEL_LEVEL where it is set (CMake's own setting, which
# the consumer project's builds inside the tests take too), else one a core.
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
all=(-DPICTUREBOOK_TOOL=ON -DPICTUREBOOK_TESTS=ON -DPICTUREBOOK_INSTALL=ON)
# Builds the folder $1, failing where the compiler warns (its output kept in $1/build.log).
quiet_build() {
  cmake --build "$1" -j"$jobs" 2>&1 | tee "$1/build.log"
  if grep -q "warning:" "$1/build.log"; then
    printf '\nThe compiler warned (%s/build.log):\n' "$1"
    grep "warning:" "$1/build.log"
    return 1
  fi
}

# A locale whose decimal point is a comma, one whose point is two bytes (U+066B), for the tests
# that read and write numbers under them, and a Latin-1 one, for the test of module paths under
# one: compiled into a build folder (LOCPATH), the system's locales left as they are.
phase "Locales for the tests: a decimal comma, a decimal point of two bytes and Latin-1 (build-locale/de_DE.UTF-8, ps_AF.UTF-8, de_DE.ISO-8859-1)"
mkdir -p build-locale
localedef -i de_DE -f UTF-8 build-locale/de_DE.UTF-8 || [ -d build-locale/de_DE.UTF-8 ]
localedef -i ps_AF -f UTF-8 build-locale/ps_AF.UTF-8 || [ -d build-locale/ps_AF.UTF-8 ]
localedef -i de_DE -f ISO-8859-1 build-locale/de_DE.ISO-8859-1 || [ -d build-locale/de_DE.ISO-8859-1 ]
locales="$PWD/build-locale"

phase "Release build of the library, the tool, the tests and the benchmarks (build-test/)"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release "${all[@]}" -DPICTUREBOOK_BENCH=ON -DCMAKE_CXX_FLAGS= >/dev/null
cmake --build build-test -j"$jobs"
phase "Tests (Release): unit tests, the layout check, the tool, the golden references, the configurations that stop, the consumer project built three ways, with the library shared and in a shared object, what it exports and its unloading"
(cd build-test && LOCPATH="$locales" ctest --output-on-failure --no-tests=error -j"$jobs")

# Numbers are read there by fast_float's from_chars, as a libc++ build reads them (below),
# though libstdc++ has its own, which the GCC builds use.
phase "Clang build with libstdc++ of the library, the tool and the tests, numbers read by fast_float, no warning allowed (build-clang/)"
cmake -S . -B build-clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release "${all[@]}" \
  -DPICTUREBOOK_BENCH=OFF -DCMAKE_CXX_FLAGS= -DPB_STD_FROM_CHARS_DOUBLE=OFF >/dev/null
quiet_build build-clang
phase "Tests (Clang)"
(cd build-clang && LOCPATH="$locales" ctest --output-on-failure --no-tests=error -j"$jobs")

# Against libc++ (the standard library of the phones' toolchains), where hash orders, number
# formatting, <charconv> and the standard's unspecified orders are libc++'s: yaml-cpp and
# GoogleTest built for it once (Debian's are libstdc++'s), then the library, the tool and the
# tests, which pass there as they do above; the build makes its own compiler of descriptions,
# whose forms are to be the GCC build's byte for byte. CMake and pkg-config find the two by the
# environment, the consumer project's builds inside the tests as well.
phase "yaml-cpp and GoogleTest built with Clang against libc++ from the sources of the versions installed, once (build-libcxx-deps/prefix/, scripts/libcxx-deps.sh)"
scripts/libcxx-deps.sh build-libcxx-deps
libcxx_env=(CMAKE_PREFIX_PATH="$PWD/build-libcxx-deps/prefix" PKG_CONFIG_PATH="$PWD/build-libcxx-deps/prefix/lib/pkgconfig")
phase "Clang against libc++ of the library, the tool and the tests, numbers read by fast_float, no warning allowed (build-libcxx/)"
env "${libcxx_env[@]}" cmake -S . -B build-libcxx -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release "${all[@]}" \
  -DPICTUREBOOK_BENCH=OFF -DPICTUREBOOK_COMPILE_ONLY=OFF -DPICTUREBOOK_COMPILE_EXECUTABLE= \
  -DCMAKE_CXX_FLAGS=-stdlib=libc++ >/dev/null
quiet_build build-libcxx
for program in build-libcxx/picturebook build-libcxx/picturebook_tests; do
  libraries="$(ldd "$program")"
  if [[ "$libraries" != *libc++.so* || "$libraries" == *libstdc++* ]]; then
    echo "$program is not linked against libc++ alone"
    exit 1
  fi
done
if ! diff -r build-test/res build-libcxx/res; then
  echo "The compiled-in descriptions made under libc++ (build-libcxx/res/) are not those made under libstdc++ (build-test/res/)"
  exit 1
fi
phase "Tests (libc++)"
(cd build-libcxx && env "${libcxx_env[@]}" LOCPATH="$locales" ctest --output-on-failure --no-tests=error -j"$jobs")

# The sanitizers are asked for in the build type's flags alone (CMake's own for RelWithDebInfo
# first), as a build may choose them for one configuration: the builds the tests configure of
# their own (the consumer project's among them) take them from there too.
phase "Sanitizer build: AddressSanitizer and UndefinedBehaviorSanitizer, in the build type's flags (build-sanitize/)"
sanitize="address,undefined,float-cast-overflow,float-divide-by-zero,bounds-strict"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo "${all[@]}" -DPICTUREBOOK_BENCH=OFF \
  -DCMAKE_CXX_FLAGS= -DCMAKE_EXE_LINKER_FLAGS= \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g -DNDEBUG -fsanitize=$sanitize -fno-omit-frame-pointer -fno-sanitize-recover=all -D_GLIBCXX_ASSERTIONS" >/dev/null
cmake --build build-sanitize -j"$jobs"
phase "Tests (sanitizers)"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
(cd build-sanitize && LOCPATH="$locales" ctest --output-on-failure --no-tests=error -j"$jobs")
phase "All tests passed; the benchmarks are build-test/picturebook_bench"
