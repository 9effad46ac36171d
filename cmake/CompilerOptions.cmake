# Warnings, floating-point rules and sanitizers for every target of the tree.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Paths are hashed relative to the source folder, so a second clone in another folder hits the
  # first one's cache.
  set(orb_ccache ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${orb_ccache})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${orb_ccache})
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

add_compile_options(-Wall -Wextra)
# Pixel kernels must truncate exactly where their scalar definitions do:
# no fused multiply-add contraction and no fast-math anywhere.
add_compile_options(-ffp-contract=off -fno-fast-math)

if(ORB_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Debug information goes into .dwo files beside the objects: links and the executables stay small
# (every test program would otherwise carry a copy of the whole tree's debug information), and
# gdb still finds it all through the paths the executables keep.
# The optimised build keeps line tables only (backtraces and profiles name file and line); full
# debug information (types and variables) makes every compile about a third slower and is what the
# Debug builds (the sanitizer preset) are for. ORB_DEBUG_INFO=full brings it back.
set(ORB_DEBUG_INFO "lines" CACHE STRING "Debug information of the optimised build: lines or full")
set_property(CACHE ORB_DEBUG_INFO PROPERTY STRINGS lines full)
if(ORB_DEBUG_INFO STREQUAL "lines")
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
endif()

# Test code (the test files, their fixtures and programs) is compiled for a quick build rather
# than speed: the code under test lives in the libraries, built as above, and the tests' own loops
# are small. -Og keeps what a debugger needs and halves the compile time of a test file at -O2.
set(ORB_TEST_COMPILE_OPTIONS $<$<CONFIG:RelWithDebInfo,Release>:-Og>)

option(ORB_SPLIT_DWARF "Keep debug information out of objects and executables (-gsplit-dwarf)" ON)
if(ORB_SPLIT_DWARF)
  add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-gsplit-dwarf>)
endif()

# lld links the tree's executables in a fraction of the time of the default linker.
set(ORB_LINKER "lld" CACHE STRING "Linker for -fuse-ld= (empty: the compiler's default)")
if(ORB_LINKER)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=${ORB_LINKER} ORB_HAVE_LINKER_${ORB_LINKER})
  if(ORB_HAVE_LINKER_${ORB_LINKER})
    add_link_options(-fuse-ld=${ORB_LINKER})
  else()
    message(STATUS "Linker ${ORB_LINKER} not usable; linking with the compiler's default")
  endif()
endif()
