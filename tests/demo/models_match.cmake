# cmake -DTOOL=<make_demo_assets> -DBOOK=<the committed book> -DWORK=<folder> -P models_match.cmake
# Runs the tool into WORK and checks that every model it writes is the committed file, byte for
# byte: a change to the model code comes with its regenerated models.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${TOOL} ${WORK} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_demo_assets exited ${rc}")
endif()
file(GLOB_RECURSE models RELATIVE ${WORK} ${WORK}/*.glb)
if(NOT models)
  message(FATAL_ERROR "make_demo_assets wrote no models into ${WORK}")
endif()
set(stale "")
foreach(m IN LISTS models)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${m} ${BOOK}/${m}
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    list(APPEND stale ${m})
  endif()
endforeach()
if(stale)
  message(FATAL_ERROR "not what the model code makes (run make_demo_assets ${BOOK}): ${stale}")
endif()
