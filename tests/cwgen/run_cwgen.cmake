# Runs kestivo-cwgen once and checks its exit status, its standard error and
# the files it was to write.
#   cmake -DPROGRAM=<path> -DARGS=a|b -DEXPECT_STATUS=<n> [-DEXPECT_ERR=<regex>]
#         [-DEXPECT_FILES=f|g] -P run_cwgen.cmake
# The files of EXPECT_FILES are removed first and must exist afterwards; with
# a nonzero status none of them may exist (nothing half-written is left).
string(REPLACE "|" ";" arguments "${ARGS}")
string(REPLACE "|" ";" files "${EXPECT_FILES}")
foreach(file IN LISTS files)
  file(REMOVE "${file}" "${file}.part")
endforeach()
execute_process(COMMAND "${PROGRAM}" ${arguments}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL EXPECT_STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_STATUS}\nstderr:\n${err}")
endif()
if(DEFINED EXPECT_ERR AND NOT err MATCHES "${EXPECT_ERR}")
  message(FATAL_ERROR "stderr does not match '${EXPECT_ERR}':\n${err}")
endif()
if(NOT DEFINED EXPECT_ERR AND NOT err STREQUAL "")
  message(FATAL_ERROR "unexpected stderr:\n${err}")
endif()
foreach(file IN LISTS files)
  if(status EQUAL 0)
    file(SIZE "${file}" size)
    if(NOT size GREATER 0)
      message(FATAL_ERROR "${file} is empty")
    endif()
  elseif(EXISTS "${file}" OR EXISTS "${file}.part")
    message(FATAL_ERROR "${file} was left after a failure")
  endif()
endforeach()
