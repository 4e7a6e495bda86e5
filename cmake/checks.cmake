# Guards that keep a target from building without the project's warnings and
# a test from running without a label (`ctest -L unit` would never see it).

# The labels a test carries, one each; the test command runs them all.
#   unit     fast and self-contained: the core, tools, settings, corpus
#            replays, stand-in servers inside the test process (seconds)
#   window   Qt Test windows on the offscreen platform
#   system   starts a server or other programs, or plays audio in real time
#            through a sound server: PostgreSQL, PulseAudio, fldigi
#   e2e      the real program under Xvfb
#   install  the installed tree and the Debian package
set(KESTIVO_TEST_LABELS unit window system e2e install)

# kestivo_label_tests(<label>): every test of the calling folder that has no
# LABELS of its own gets <label> once the folder is read (also after an early
# return()). The tests of a Google Test program (kestivo_gtest_suites in
# gtest_suites.cmake) name their label in its LABELS, since they exist only
# at test time.
function(kestivo_label_tests label)
  if(NOT label IN_LIST KESTIVO_TEST_LABELS)
    message(FATAL_ERROR "kestivo_label_tests(${label}): not one of ${KESTIVO_TEST_LABELS}")
  endif()
  set_property(DIRECTORY PROPERTY KESTIVO_TEST_LABEL ${label})
  cmake_language(DEFER CALL _kestivo_label_unlabelled_tests)
endfunction()

function(_kestivo_label_unlabelled_tests)
  get_property(label DIRECTORY PROPERTY KESTIVO_TEST_LABEL)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} LABELS labels)
    if(NOT labels)
      set_tests_properties(${test} PROPERTIES LABELS ${label})
      continue()
    endif()
    # A label of its own must be one of the table's, or no labelled run
    # would pick the test up.
    foreach(one IN LISTS labels)
      if(NOT one IN_LIST KESTIVO_TEST_LABELS)
        message(FATAL_ERROR "test ${test} has the label ${one}, not one of ${KESTIVO_TEST_LABELS}")
      endif()
    endforeach()
  endforeach()
endfunction()

# Walks the folders under <dir> and fails the configuration (a warning
# unless KESTIVO_WERROR) for a compiled target that does not link
# kestivo::warnings and for a folder with tests that gave no label.
function(kestivo_check_targets_and_tests dir)
  set(faults)
  set(folders ${dir})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})

    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        get_target_property(links ${target} LINK_LIBRARIES)
        if(NOT "kestivo::warnings" IN_LIST links AND NOT "kestivo_warnings" IN_LIST links)
          list(APPEND faults "target ${target} does not link kestivo::warnings")
        endif()
      endif()
    endforeach()

    get_property(tests DIRECTORY ${folder} PROPERTY TESTS)
    get_property(label DIRECTORY ${folder} PROPERTY KESTIVO_TEST_LABEL)
    if(tests AND NOT label)
      list(APPEND faults "${folder} adds tests but calls no kestivo_label_tests()")
    endif()
  endwhile()
  if(faults)
    list(JOIN faults "\n  " text)
    if(KESTIVO_WERROR)
      message(FATAL_ERROR "Build rules:\n  ${text}")
    else()
      message(WARNING "Build rules:\n  ${text}")
    endif()
  endif()
endfunction()

# kestivo_fail_skipped_benchmarks(<test>...): a benchmark's smoke run fails
# where the benchmark measured nothing but ended with status 0: a Google
# Benchmark case that skipped with an error ("ERROR OCCURRED"), a filter
# that matched no case, a Qt Test benchmark that skipped ("SKIP   : ...").
# A non-zero status fails it as before.
function(kestivo_fail_skipped_benchmarks)
  set_tests_properties(${ARGN} PROPERTIES FAIL_REGULAR_EXPRESSION
    "ERROR OCCURRED;Failed to match any benchmarks;SKIP +: ")
endfunction()
