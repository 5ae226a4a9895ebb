# shellcheck shell=bash
# Sourced by the scripts: the build folders they share under build/, each configured one way
# only, so that one script never reconfigures another's folder and every build reuses the last.
#
#   build_configure NAME           configure build/NAME (quietly)
#   build_folder NAME [TARGET...]  configure and build it, the whole or the targets named
#
#   asan     Debug, AddressSanitizer + UBSan: the tests without threads (and the quick loop)
#   tsan     Debug, ThreadSanitizer: the threaded tests (CTest label "threaded")
#   win      Release for Windows (mingw-w64): ktr_ldr.exe, ktr_ldr_cli.exe, dbfview.exe, tests
#   release  Release with the benchmarks: the soak test, the screenshots, the demo, the .deb
#   fuzz     the libFuzzer targets (fuzz/, a project of its own) with clang: scripts/fuzz
# Each compiles through ccache and links with mold where they are installed
# (cmake/KtrBuildTools.cmake).

build_jobs=${build_jobs:-$(nproc)}

build_flags() {
  case $1 in
    asan) echo -DCMAKE_BUILD_TYPE=Debug -DKTR_SANITIZE=address -DKTR_BUILD_BENCH=OFF ;;
    tsan) echo -DCMAKE_BUILD_TYPE=Debug -DKTR_SANITIZE=thread -DKTR_BUILD_BENCH=OFF ;;
    win) echo -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
      -DKTR_WITH_QT=OFF -DKTR_BUILD_TESTS=ON -DKTR_BUILD_BENCH=OFF ;;
    release) echo -DCMAKE_BUILD_TYPE=Release -DKTR_BUILD_TESTS=ON -DKTR_BUILD_BENCH=ON ;;
    fuzz) echo -DCMAKE_CXX_COMPILER=clang++ ;;
    *) echo "no build folder '$1'" >&2; return 64 ;;
  esac
}

# The fuzzers' project builds the main tree as its subproject.
build_source() {
  case $1 in
    fuzz) echo fuzz ;;
    *) echo . ;;
  esac
}

build_configure() {
  local flags
  flags=$(build_flags "$1") || return
  # shellcheck disable=SC2086 # the flags are words
  cmake -S "$(build_source "$1")" -B "build/$1" $flags >/dev/null
}

build_folder() {
  local name=$1
  shift
  build_configure "$name" || return
  if [ $# -gt 0 ]; then
    cmake --build "build/$name" -j"$build_jobs" --target "$@"
  else
    cmake --build "build/$name" -j"$build_jobs"
  fi
}
