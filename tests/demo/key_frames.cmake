# cmake -DFOLIO=… -DPSNR=… -DBOOK=<packed demo book> -DSCRIPT=… -DREFERENCE=<folder> -DWORK=<folder>
#       [-DUPDATE=ON] -P key_frames.cmake
# Draws the key frames at 320x180 with an empty content cache and compares each with its
# reference picture (PSNR of at least 35 dB). UPDATE=ON writes the drawn frames as the references.
set(frames cover shore mill album)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${FOLIO} run ${BOOK} --script ${SCRIPT} --render 320x180 --dt 0.05
                        --cache ${WORK}/cache
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the key-frame run exited ${rc}")
endif()
set(pairs "")
foreach(f IN LISTS frames)
  if(UPDATE)
    file(COPY_FILE ${WORK}/${f}.png ${REFERENCE}/${f}.png)
  endif()
  list(APPEND pairs ${REFERENCE}/${f}.png=${WORK}/${f}.png)
endforeach()
execute_process(COMMAND ${PSNR} 35 ${pairs} RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "key frames differ from their references (drawn ones in ${WORK})")
endif()
