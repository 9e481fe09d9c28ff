# folio_scene_test(NAME BOOK_DIR SCRIPT [ARGS ...]): a ctest that plays a book with a session script.
# The script's expect lines decide: `folio run` exits 0 only when every one held.
function(folio_scene_test name book script)
  if(NOT TARGET folio)
    return()
  endif()
  add_test(NAME scene.${name}
           COMMAND $<TARGET_FILE:folio> run ${book} --script ${script} ${ARGN}
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(scene.${name} PROPERTIES LABELS scene)
endfunction()
