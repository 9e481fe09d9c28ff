# Plays a book twice with the same script and requires byte-identical screenshots.
# -D FOLIO=... BOOK=... SCRIPT=... PICTURE=... (the script's screenshot name) ARGS=...
foreach(run a b)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${run})
  execute_process(COMMAND ${FOLIO} run ${BOOK} --script ${SCRIPT} ${ARGS}
                  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${run} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "run ${run} exited ${rc}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files a/${PICTURE} b/${PICTURE} RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "two runs drew different pictures")
endif()
