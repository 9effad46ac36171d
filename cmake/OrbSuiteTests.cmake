# Run by ctest before the tests (see orb_add_gtest in OrbTargets.cmake): lists the tests of one
# GoogleTest program and writes ORB_CTEST_FILE, which adds one ctest test per test suite, run as
# "<program> --gtest_filter=<suite>.*". A process per suite rather than per test: most of a
# short test's time is the start of its program (the dynamic loader binds a few hundred shared
# libraries, the fixtures make their application), paid once per suite this way.
#
# Set by the caller: ORB_TEST_PROGRAM, ORB_TEST_EMULATOR (the wrapper that runs it),
# ORB_TEST_TIMEOUT (seconds for one test), ORB_TEST_PROPERTIES (further ctest properties, as
# name;value pairs), ORB_TEST_WORKING_DIR, ORB_CTEST_FILE, ORB_DISCOVERY_TIMEOUT.

execute_process(
  COMMAND ${ORB_TEST_EMULATOR} ${ORB_TEST_PROGRAM} --gtest_list_tests
  WORKING_DIRECTORY ${ORB_TEST_WORKING_DIR}
  TIMEOUT ${ORB_DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${ORB_TEST_PROGRAM} failed (${listed}):\n"
                      "${listing}${listing_errors}")
endif()

# "Suite." starts a suite (a comment may follow: "Typed/0.  # TypeParam = int"); its tests
# follow indented.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(counts)
set(current "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(current "${CMAKE_MATCH_1}")
    if(current MATCHES "^DISABLED_")
      set(current "")
    else()
      list(APPEND suites "${current}")
      set(count_${current} 0)
    endif()
  elseif(line MATCHES "^  ([^ ]+)" AND NOT current STREQUAL "")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR count_${current} "${count_${current}} + 1")
    endif()
  endif()
endforeach()

set(out "")
foreach(suite IN LISTS suites)
  if(count_${suite} EQUAL 0)
    continue()
  endif()
  # A suite gets the time of its tests, up to five of them: a hung test is still found in a
  # bounded time, and a long suite is not cut short.
  set(n ${count_${suite}})
  if(n GREATER 5)
    set(n 5)
  endif()
  math(EXPR timeout "${ORB_TEST_TIMEOUT} * ${n}")
  string(APPEND out
    "add_test([==[${suite}]==] ${ORB_TEST_EMULATOR} [==[${ORB_TEST_PROGRAM}]==]"
    " [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES TIMEOUT ${timeout}"
    " WORKING_DIRECTORY [==[${ORB_TEST_WORKING_DIR}]==]")
  set(name "")
  foreach(item IN LISTS ORB_TEST_PROPERTIES)
    if(name STREQUAL "")
      set(name "${item}")
    else()
      string(APPEND out " ${name} [==[${item}]==]")
      set(name "")
    endif()
  endforeach()
  string(APPEND out ")\n")
endforeach()
file(WRITE ${ORB_CTEST_FILE} "${out}")
