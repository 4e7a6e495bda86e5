# Writes the CTest file of one Google Test program: a test per suite (see
# kestivo_gtest_suites in gtest_suites.cmake).
#   cmake -DPROGRAM=<test program> -DTARGET=<name> -DLABELS=<label> -DOUT=<file>
#         -P gtest_suites_list.cmake
cmake_policy(VERSION 3.20)
execute_process(COMMAND ${PROGRAM} --gtest_list_tests
                RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests: status ${status}\n${listing}${err}")
endif()

# Suites start at the line's first column ("Suite.", then perhaps
# "  # TypeParam = ..."); their cases are indented below them.
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
set(suites 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND content
      "add_test([==[${TARGET}.${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${TARGET}.${suite}]==] PROPERTIES LABELS ${LABELS})\n")
    math(EXPR suites "${suites} + 1")
  endif()
endforeach()
if(suites EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} lists no test suite:\n${listing}")
endif()
file(WRITE ${OUT} "${content}")
