# cmake -DFOLIO=… -DSOURCE=books/demo -DBOOK=<copy> -DCACHE=<cache root> -P prepare_demo.cmake
# Copies the demo book, packs its content into the copy's content/ (where book.json points) and
# empties the content cache.
file(REMOVE_RECURSE ${BOOK} ${CACHE})
file(COPY ${SOURCE}/ DESTINATION ${BOOK} PATTERN content EXCLUDE)
execute_process(COMMAND ${FOLIO} pack ${BOOK}/content-src --out ${BOOK}/content --version 1
                RESULT_VARIABLE packed OUTPUT_QUIET)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "folio pack failed (${packed})")
endif()
