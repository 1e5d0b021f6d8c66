# Registers one CTest test per GoogleTest suite of a test binary, after each build of it.
#
# Run as a post-build step:
#   cmake -D TEST_BINARY=... -D OUTPUT=... -D WORKING_DIRECTORY=... -D ENVIRONMENT=A=1|B=2 -P SuiteTests.cmake
# It lists the binary's tests and writes OUTPUT, a CTest include file with, for every suite,
#   add_test(<Suite> <binary> --gtest_filter=<Suite>.*)
# A parameterised suite "Prefix/Suite" is one test of that name. One process per suite keeps the
# start-up cost (a sanitised binary, SDL) from being paid once per case, while `ctest -R NAME`
# still picks suites by name and a failure's output is that suite's own.
execute_process(
    COMMAND ${TEST_BINARY} --gtest_list_tests
    WORKING_DIRECTORY ${WORKING_DIRECTORY}
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST_BINARY} --gtest_list_tests failed (${result})")
endif()
string(REPLACE "|" ";" ENVIRONMENT "${ENVIRONMENT}")
string(REPLACE "\n" ";" lines "${listing}")
set(content "# Generated from ${TEST_BINARY} --gtest_list_tests: one test per suite.\n")
foreach(line IN LISTS lines)
    # Suite lines start in column 0 and end with a dot; cases are indented below them.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        set(suite "${CMAKE_MATCH_1}")
        string(APPEND content "add_test([=[${suite}]=] [==[${TEST_BINARY}]==] [=[--gtest_filter=${suite}.*]=])\n")
        string(APPEND content "set_tests_properties([=[${suite}]=] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]")
        string(APPEND content " ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
    endif()
endforeach()
file(WRITE ${OUTPUT} "${content}")
