# cmake -DFOLIO=… -DPSNR=… -DRECIPE=<name> -DCOOKBOOK=docs/cookbook -DPICTURES=docs/pictures/cookbook
#       -DFILM=<an mp4> -DSHIP=<an mp4 on green> -DWORK=<folder> [-DUPDATE=ON] -P cookbook_recipe.cmake
# Builds the recipe's book from a `folio new` book (its pictures, sounds, settings and remote page)
# with the recipe's scene as the start scene, plays the recipe's session, and compares the picture
# it takes with the one the docs show (PSNR of at least 30 dB). UPDATE=ON writes the docs' picture.
set(book ${WORK}/${RECIPE})
file(REMOVE_RECURSE ${book} ${WORK}/${RECIPE}-cache ${WORK}/${RECIPE}-out)
file(MAKE_DIRECTORY ${WORK} ${WORK}/${RECIPE}-out)
execute_process(COMMAND ${FOLIO} new ${RECIPE} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc
                OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "folio new exited ${rc}")
endif()
file(COPY_FILE ${COOKBOOK}/${RECIPE}.json ${book}/scenes/start.json)
file(MAKE_DIRECTORY ${book}/video)
file(COPY_FILE ${FILM} ${book}/video/film.mp4)
file(COPY_FILE ${SHIP} ${book}/video/ship.mp4)
execute_process(COMMAND ${FOLIO} run ${book} --script ${COOKBOOK}/${RECIPE}.session
                        --render 360x640 --cache ${WORK}/${RECIPE}-cache
                WORKING_DIRECTORY ${WORK}/${RECIPE}-out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the ${RECIPE} session exited ${rc}")
endif()
set(drawn ${WORK}/${RECIPE}-out/${RECIPE}.png)
if(UPDATE)
  file(COPY_FILE ${drawn} ${PICTURES}/${RECIPE}.png)
endif()
execute_process(COMMAND ${PSNR} 30 ${PICTURES}/${RECIPE}.png=${drawn} RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "${RECIPE}: the drawn picture ${drawn} is not the one the docs show")
endif()
