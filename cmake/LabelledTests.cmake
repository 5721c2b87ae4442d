# Lists the test cases of a GoogleTest binary for CTest, each labelled with its layer (unit,
# script, display, desktop, network, e2e) so that `ctest -L unit` runs only the fast ones.
# The binary names each case's source file (`--gtest_output=json` beside the listing); the
# layer is that of the first pattern of LAYERS (pattern;label;pattern;label...) that matches
# "<source path>#<Suite>.<Case>", else DEFAULT_LAYER. Run after each build of the binary:
#   cmake -D TEST_EXECUTABLE=... -D OUTPUT=... -D LAYERS=... -D DEFAULT_LAYER=unit
#         -D TIMEOUT=300 -P LabelledTests.cmake

set(listing "${OUTPUT}.json")
execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests "--gtest_output=json:${listing}"
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}): ${error}")
endif()
file(READ "${listing}" json)

# The layer of one case, from "<source path>#<Suite>.<Case>".
function(layer_of file out)
  set(pairs ${LAYERS})
  while(pairs)
    list(POP_FRONT pairs pattern label)
    if(file MATCHES "${pattern}")
      set(${out} ${label} PARENT_SCOPE)
      return()
    endif()
  endwhile()
  set(${out} ${DEFAULT_LAYER} PARENT_SCOPE)
endfunction()

set(script "")
string(JSON suites GET "${json}" testsuites)
string(JSON suite_count LENGTH "${suites}")
math(EXPR last_suite "${suite_count} - 1")
foreach(s RANGE ${last_suite})
  # Each suite is taken out whole once, so the cases are read from a small text.
  string(JSON suite GET "${suites}" ${s})
  string(JSON suite_name GET "${suite}" name)
  string(JSON cases GET "${suite}" testsuite)
  string(JSON case_count LENGTH "${cases}")
  if(case_count EQUAL 0)
    continue()
  endif()
  math(EXPR last_case "${case_count} - 1")
  foreach(c RANGE ${last_case})
    string(JSON case GET "${cases}" ${c})
    string(JSON case_name GET "${case}" name)
    string(JSON file GET "${case}" file)
    set(name "${suite_name}.${case_name}")
    layer_of("${file}#${name}" layer)
    string(APPEND script
      "add_test([=[${name}]=] [==[${TEST_EXECUTABLE}]==] [=[--gtest_filter=${name}]=])\n"
      "set_tests_properties([=[${name}]=] PROPERTIES LABELS ${layer} TIMEOUT ${TIMEOUT}"
      " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
    if(case_name MATCHES "^DISABLED_" OR suite_name MATCHES "^DISABLED_")
      string(APPEND script " DISABLED TRUE")
    endif()
    string(APPEND script ")\n")
  endforeach()
endforeach()
file(WRITE "${OUTPUT}" "${script}")
