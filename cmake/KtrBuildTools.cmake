# Faster builds that build the same thing: the compiler cache and a faster linker, each where it
# is installed. Included by the main project and by fuzz/ before their first target.
#   -DKTR_CCACHE=OFF        compile without the cache
#   -DKTR_LINKER=default    link with the compiler's own linker instead of mold
include_guard(GLOBAL)

option(KTR_CCACHE "Compile through ccache where it is installed" ON)
set(KTR_LINKER auto CACHE STRING "auto (mold where it links this build), mold or default")

# The cache is the user's own (ccache's default, ~/.cache/ccache), shared by every build folder
# and clone. Paths under the source tree are hashed relative to the build folder, and the folder
# a compile runs in is left out, so the same compile in build/release and in another clone's
# build/release is one entry.
if(KTR_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(KTR_CCACHE_PROGRAM ccache)
  if(KTR_CCACHE_PROGRAM)
    get_filename_component(_ktr_tree ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
    set(_ktr_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${_ktr_tree} CCACHE_NOHASHDIR=1
      ${KTR_CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_ktr_launcher})
    set(CMAKE_C_COMPILER_LAUNCHER ${_ktr_launcher})
  endif()
endif()

# mold links the sanitizer builds' sixty test programs several times faster than ld.bfd. It
# makes ELF only: the Windows cross build keeps the mingw linker.
if(NOT KTR_LINKER STREQUAL "default" AND NOT WIN32)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=mold KTR_LINKER_MOLD_WORKS)
  if(KTR_LINKER_MOLD_WORKS)
    add_link_options(-fuse-ld=mold)
  elseif(KTR_LINKER STREQUAL "mold")
    message(FATAL_ERROR "KTR_LINKER=mold, but the compiler cannot link with mold")
  endif()
endif()
