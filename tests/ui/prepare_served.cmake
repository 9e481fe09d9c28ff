# cmake -DFOLIO=… -DSOURCE=<book> -DBOOK=<copy> -DCACHE=<cache> -P prepare_served.cmake
# Copies a book into the build tree and packs its content-src there, with an empty cache.
file(REMOVE_RECURSE ${BOOK} ${CACHE})
file(COPY ${SOURCE}/ DESTINATION ${BOOK} PATTERN content-src EXCLUDE)
execute_process(COMMAND ${FOLIO} pack ${SOURCE}/content-src --out ${BOOK}/content --version 1
                RESULT_VARIABLE packed OUTPUT_QUIET)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "folio pack failed (${packed})")
endif()
