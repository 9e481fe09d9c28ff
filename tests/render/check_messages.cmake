# Runs `folio check BOOK`, requires exit status 2 and every line of EXPECTED (a file) in its output.
execute_process(COMMAND ${FOLIO} check ${BOOK} OUTPUT_VARIABLE out ERROR_VARIABLE out
                RESULT_VARIABLE rc)
message("${out}")
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "folio check exited ${rc}, expected 2")
endif()
file(STRINGS ${EXPECTED} lines)
foreach(line IN LISTS lines)
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from the report: ${line}")
  endif()
endforeach()
