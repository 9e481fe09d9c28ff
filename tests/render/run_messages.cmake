# Runs `folio run BOOK --script SCRIPT ARGS`, requires exit status 1 (a check failed) and a line
# of its output matching each line of EXPECTED (a file of regular expressions).
execute_process(COMMAND ${FOLIO} run ${BOOK} --script ${SCRIPT} ${ARGS} OUTPUT_VARIABLE out
                ERROR_VARIABLE out RESULT_VARIABLE rc)
message("${out}")
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "folio run exited ${rc}, expected 1")
endif()
file(STRINGS ${EXPECTED} lines)
foreach(line IN LISTS lines)
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "missing from the output: ${line}")
  endif()
endforeach()
