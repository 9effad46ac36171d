# Helpers that keep the per-folder CMakeLists short and alike.

option(ORB_UNITY_BUILD "Compile each folder library's files in batches (unity build)" ON)
# A batch parses the headers its files share once; sixteen files keep a batch's compile within a
# minute and its memory within a gigabyte or two. 0 puts each target's files in one batch, which
# shows every clash of file-local names within a folder at once.
set(ORB_UNITY_BATCH_SIZE 16 CACHE STRING "Files per unity batch (0: one batch per target)")

# orb_add_gtest(<name> SOURCES <files...> LIBS <targets...> [PROPERTIES <ctest properties...>])
# One GoogleTest program; every test suite of it is a ctest test of its own, run in a process of
# its own (see OrbSuiteTests.cmake, which lists the suites when ctest starts, after each build of
# the program). Tests run through test-env.sh (see cmake/test-env.sh.in) with their home,
# settings, cache and data folders inside the build tree, so no test ever touches the user's own
# files, and GUI tests draw offscreen.
function(orb_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/test-env.sh)
  # The sanitizer build runs the same tests several times slower: the exhaustive ones and the
  # camera roads need the time its test preset gives.
  if(ORB_SANITIZE)
    set(timeout 600)
  else()
    set(timeout 120)
  endif()
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${name})
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT
"if(EXISTS [==[$<TARGET_FILE:${name}>]==])
  if(NOT EXISTS [==[${base}_suites.cmake]==] OR
     NOT [==[${base}_suites.cmake]==] IS_NEWER_THAN [==[$<TARGET_FILE:${name}>]==] OR
     NOT [==[${base}_suites.cmake]==] IS_NEWER_THAN \${CMAKE_CURRENT_LIST_FILE})
    set(ORB_TEST_PROGRAM [==[$<TARGET_FILE:${name}>]==])
    set(ORB_TEST_EMULATOR [==[${CMAKE_BINARY_DIR}/test-env.sh]==])
    set(ORB_TEST_TIMEOUT ${timeout})
    set(ORB_TEST_PROPERTIES [==[${T_PROPERTIES}]==])
    set(ORB_TEST_WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
    set(ORB_CTEST_FILE [==[${base}_suites.cmake]==])
    set(ORB_DISCOVERY_TIMEOUT 60)
    include([==[${CMAKE_SOURCE_DIR}/cmake/OrbSuiteTests.cmake]==])
  endif()
  include([==[${base}_suites.cmake]==])
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

# orb_test_units(<out-var> PREFIX <prefix> FILES <test files...> LIBS <targets...>
#                [ALONE <files...>])
# The test files are compiled in unity batches (ORB_UNITY_BATCH_SIZE files each): most of a test
# file's compile time goes to the headers it shares with its neighbours (GoogleTest, Qt, the panes
# under test), so a batch parses them once for all its files. A file keeps an object library of its own, <prefix>_<file name>
# (app_test_StartupRoad), when the calling list file names that library (to add a definition, a
# source or a library to that file alone; a name matches every file it begins: db_test_LiveUi),
# when it sets its code generation by #pragma GCC, or when it is listed after ALONE (its
# file-local names clash with a batch neighbour's). The names of the object libraries are stored
# in <out-var>, for the program that links them.
function(orb_test_units out)
  cmake_parse_arguments(U "" "PREFIX" "FILES;LIBS;ALONE" ${ARGN})
  file(STRINGS ${CMAKE_CURRENT_LIST_FILE} named REGEX "${U_PREFIX}_test_[A-Za-z0-9_]+")
  string(REGEX MATCHALL "${U_PREFIX}_test_[A-Za-z0-9_]+" named "${named}")
  set(units)
  set(batched)
  foreach(t IN LISTS U_FILES)
    get_filename_component(base ${t} NAME_WE)
    get_filename_component(name ${t} NAME)
    set(own OFF)
    if(name IN_LIST U_ALONE)
      set(own ON)
    else()
      orb_sets_code_generation(${t} own)
    endif()
    foreach(n IN LISTS named)
      string(FIND "${U_PREFIX}_${base}" "${n}" at)
      if(at EQUAL 0)
        set(own ON)
      endif()
    endforeach()
    if(own)
      orb_test_unit(${U_PREFIX}_${base} "${t}" "${U_LIBS}")
      list(APPEND units ${U_PREFIX}_${base})
    else()
      list(APPEND batched ${t})
    endif()
  endforeach()
  if(batched)
    orb_test_unit(${U_PREFIX}_${out} "${batched}" "${U_LIBS}")
    set_target_properties(${U_PREFIX}_${out} PROPERTIES
      UNITY_BUILD ${ORB_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE ${ORB_UNITY_BATCH_SIZE})
    # A fixture class in a file's anonymous namespace is, inside a batch, one in an included file,
    # which GCC would warn about for every test of it.
    if(ORB_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${U_PREFIX}_${out} PRIVATE -Wno-subobject-linkage)
    endif()
    list(APPEND units ${U_PREFIX}_${out})
  endif()
  set(${out} ${units} PARENT_SCOPE)
endfunction()

# orb_test_unit(<name> <files> <libs>): one object library of test code. It only ever goes into a
# program: compiled as a program's code (-fPIE, where an object library would get -fPIC), in the
# place of the flag, so the objects stay the same as a program's own and the compiler cache of
# earlier builds still serves them.
function(orb_test_unit name files libs)
  add_library(${name} OBJECT ${files})
  target_link_libraries(${name} PUBLIC ${libs} GTest::gtest GTest::gmock)
  get_target_property(options ${name} COMPILE_OPTIONS)
  if(NOT options)
    set(options)
  endif()
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF
    COMPILE_OPTIONS "${CMAKE_CXX_COMPILE_OPTIONS_PIE};${options}")
endfunction()

if(ORB_BUILD_TESTS)
  set(ORB_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/test-env.sh.in ${CMAKE_BINARY_DIR}/test-env.sh
                 @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-home/run)
  file(CHMOD ${CMAKE_BINARY_DIR}/test-home/run DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endif()

# orb_sets_code_generation(<file> <out-var>): whether <file>, or a header of the tree it includes
# ("folder/Header.h"), has a #pragma GCC target, optimize or push_options line. A header's answer
# is kept for the rest of the configure run.
set(orb_pragma_regex "^[ \t]*#[ \t]*pragma[ \t]+GCC[ \t]+(target|optimize|push_options)")
function(orb_sets_code_generation file out)
  file(STRINGS ${file} lines REGEX "(${orb_pragma_regex})|(^[ \t]*#[ \t]*include[ \t]+\"[^\"]+\")")
  foreach(line IN LISTS lines)
    if(line MATCHES "${orb_pragma_regex}")
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
    if(NOT line MATCHES "include[ \t]+\"([^\"]+)\"")
      continue()
    endif()
    set(header ${CMAKE_SOURCE_DIR}/${CMAKE_MATCH_1})
    if(EXISTS ${header} AND NOT IS_DIRECTORY ${header})
      get_property(known GLOBAL PROPERTY "orb_pragma:${header}" SET)
      if(NOT known)
        file(STRINGS ${header} pragma REGEX "${orb_pragma_regex}" LIMIT_COUNT 1)
        if(pragma)
          set_property(GLOBAL PROPERTY "orb_pragma:${header}" ON)
        else()
          set_property(GLOBAL PROPERTY "orb_pragma:${header}" OFF)
        endif()
      endif()
      get_property(sets GLOBAL PROPERTY "orb_pragma:${header}")
      if(sets)
        set(${out} ON PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${out} OFF PARENT_SCOPE)
endfunction()

# orb_folder_library(<name> [RECURSE] [EXCLUDE <files...>] [ALONE <files...>] LIBS <targets...>)
# The static library of one subsystem folder: every .cpp and .c file of the
# folder (and of its sub-folders with RECURSE). Includes are written from the
# source root ("image/PackedDib.h"), so the root is the public include path.
# ALONE names files that are compiled on their own, outside the unity batches
# (their file-local names or macros clash with a neighbour's).
function(orb_folder_library name)
  cmake_parse_arguments(L "RECURSE" "" "LIBS;EXCLUDE;ALONE" ${ARGN})
  set(here ${CMAKE_CURRENT_SOURCE_DIR})
  if(L_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${here}/*.cpp ${here}/*.c)
    # A sub-folder with a CMakeLists.txt of its own is a library of its own.
    file(GLOB_RECURSE own RELATIVE ${here} CONFIGURE_DEPENDS ${here}/*/CMakeLists.txt)
    foreach(list_file IN LISTS own)
      get_filename_component(sub ${list_file} DIRECTORY)
      list(FILTER srcs EXCLUDE REGEX "^${here}/${sub}/")
    endforeach()
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${here}/*.cpp ${here}/*.c)
  endif()
  foreach(ex IN LISTS L_EXCLUDE)
    list(REMOVE_ITEM srcs ${here}/${ex})
  endforeach()
  add_library(${name} STATIC ${srcs})
  # A folder's files share most of their headers: compiled in batches, the headers are parsed and
  # their inline code emitted once per batch instead of once per file.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${ORB_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE ${ORB_UNITY_BATCH_SIZE})
  # A file that sets its instruction set or optimisation by #pragma, itself or through a header it
  # includes, would pass it on to the files after it in its batch (and the functions before it
  # would be compiled without it), so it is always compiled on its own.
  set(alone_files)
  foreach(alone IN LISTS L_ALONE)
    list(APPEND alone_files ${here}/${alone})
  endforeach()
  foreach(src IN LISTS srcs)
    orb_sets_code_generation(${src} sets)
    if(sets)
      list(APPEND alone_files ${src})
    endif()
  endforeach()
  if(alone_files)
    set_source_files_properties(${alone_files} TARGET_DIRECTORY ${name} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()

# orb_folder_tests(LIBS <targets...> [ALONE <test files...>])
# All tests of a tests/ folder are one GoogleTest program, <prefix>_tests, where the prefix is the
# folder's path below tests/ with "_" for "/" (measure/shapes: measure_shapes_tests). A program
# links the tree's libraries once, so a program per folder rather than per file keeps the test
# build short and its folder small. The test_*.cpp files are compiled in batches (see
# orb_test_units); the folder's other .cpp files are its shared fixtures, compiled once. Test
# files of one folder share one program and often one batch, so a helper a file keeps to itself
# goes into an anonymous namespace under a name no other file of the folder uses.
function(orb_folder_tests)
  cmake_parse_arguments(T "" "" "LIBS;ALONE" ${ARGN})
  set(here ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB tests CONFIGURE_DEPENDS ${here}/test_*.cpp)
  file(GLOB all CONFIGURE_DEPENDS ${here}/*.cpp)
  set(shared ${all})
  if(tests)
    list(REMOVE_ITEM shared ${tests})
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${here})
  string(REPLACE "/" "_" prefix "${rel}")
  # The shared fixtures are compiled once for the folder, not once for each test file.
  set(fixtures)
  if(shared)
    add_library(${prefix}_fixtures OBJECT ${shared})
    target_link_libraries(${prefix}_fixtures PUBLIC ${T_LIBS} GTest::gtest GTest::gmock)
    set(fixtures ${prefix}_fixtures)
  endif()
  orb_test_units(units PREFIX ${prefix} FILES ${tests} LIBS ${T_LIBS} ALONE ${T_ALONE})
  orb_add_gtest(${prefix}_tests LIBS ${fixtures} ${units} ${T_LIBS})
endfunction()
