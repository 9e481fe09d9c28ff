# cmake -DFOLIO=… -DSOURCE=books/demo -DBOOK=<copy> -DCACHE=<cache root> -P prepare_demo.cmake
# Copies the demo book, packs its content into the copy's content/ (where book.json points),
# empties the content cache, and writes tour_camera.session: the tour without its scripted camera
# reports, for runs where the tracker makes them.
file(REMOVE_RECURSE ${BOOK} ${CACHE})
file(COPY ${SOURCE}/ DESTINATION ${BOOK} PATTERN content EXCLUDE)
execute_process(COMMAND ${FOLIO} pack ${BOOK}/content-src --out ${BOOK}/content --version 1
                RESULT_VARIABLE packed OUTPUT_QUIET)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "folio pack failed (${packed})")
endif()

file(STRINGS ${SOURCE}/sessions/tour.session lines ENCODING UTF-8)
set(camera_lines "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^at [0-9.]+ (found|lost|press|release) ")
    string(APPEND camera_lines "${line}\n")
  endif()
endforeach()
file(WRITE ${BOOK}/tour_camera.session "${camera_lines}")
