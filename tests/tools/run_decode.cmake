# Runs a real command-line tool (kestivo-decode, kestivo-convert) once and
# checks its exit status and output.
#   cmake -DPROGRAM=<path> [-DARGS=a|b] [-DSTDIN=<file>] [-DSHELL_TAIL=<sh words>]
#         -DEXPECT_STATUS=<n> [-DEXPECT_OUT=<regex>] [-DEXPECT_ERR=<regex>]
#         -P run_decode.cmake
# ARGS separates arguments with "|". SHELL_TAIL is put after the command in sh:
# redirections ("<&-" closes standard input) or words that a list cannot carry
# (an empty argument, ''). Without EXPECT_ERR standard error must be empty;
# with a nonzero status it must be exactly one line.
string(REPLACE "|" ";" arguments "${ARGS}")
set(input)
if(DEFINED STDIN)
  set(input INPUT_FILE "${STDIN}")
endif()
set(command "${PROGRAM}" ${arguments})
if(DEFINED SHELL_TAIL)
  set(command sh -c "exec \"$0\" \"$@\" ${SHELL_TAIL}" ${command})
endif()
execute_process(COMMAND ${command} ${input}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)

if(NOT status STREQUAL EXPECT_STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_STATUS}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(DEFINED EXPECT_OUT AND NOT out MATCHES "${EXPECT_OUT}")
  message(FATAL_ERROR "stdout does not match '${EXPECT_OUT}':\n${out}")
endif()
if(DEFINED EXPECT_ERR)
  if(NOT err MATCHES "${EXPECT_ERR}")
    message(FATAL_ERROR "stderr does not match '${EXPECT_ERR}':\n${err}")
  endif()
elseif(NOT err STREQUAL "")
  message(FATAL_ERROR "unexpected stderr:\n${err}")
endif()
if(NOT status EQUAL 0 AND NOT err MATCHES "^kestivo-decode: [^\n]+\n$")
  message(FATAL_ERROR "stderr is not one line:\n${err}")
endif()
