# kestivo_gtest_suites(<target> LABELS <label>): one CTest test per Google Test
# suite of <target>, named "<target>.<suite>" and running
# `<target> --gtest_filter=<suite>.*`. The suites are listed after each build
# of <target> (gtest_suites_list.cmake writes them), as gtest_discover_tests
# lists the cases.
#
# Why not one test per case: starting a test program takes 20 to 40 ms on the
# build machines, and with a process per case that was a fifth of the unit
# tests' time. A failing suite's output still names every failing case
# ("[  FAILED  ] Suite.Case"), and `--gtest_filter=Suite.Case` reruns one.
set(KESTIVO_GTEST_SUITES_LIST ${CMAKE_CURRENT_LIST_DIR}/gtest_suites_list.cmake)

function(kestivo_gtest_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABELS" "")
  if(NOT arg_LABELS)
    message(FATAL_ERROR "kestivo_gtest_suites(${target}): LABELS missing")
  endif()
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DTARGET=${target}
            -DLABELS=${arg_LABELS} -DOUT=${list_file} -P ${KESTIVO_GTEST_SUITES_LIST}
    BYPRODUCTS ${list_file}
    VERBATIM)
  # Before the first build there is no list: a test that fails says so.
  file(WRITE ${include_file}
    "if(EXISTS \"${list_file}\")\n"
    "  include(\"${list_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "  set_tests_properties(${target}_NOT_BUILT PROPERTIES LABELS ${arg_LABELS})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
