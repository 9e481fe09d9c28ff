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

# folio_scene_fails(NAME BOOK_DIR SCRIPT CODE MESSAGE): the run must exit with CODE and print MESSAGE.
function(folio_scene_fails name book script code message)
  if(NOT TARGET folio)
    return()
  endif()
  add_test(NAME scene.${name}
           COMMAND sh -c "out=$(\"$1\" run \"$2\" --script \"$3\" 2>&1); rc=$?; echo \"$out\"; \
                          [ $rc -eq $4 ] && echo \"$out\" | grep -qF \"$5\""
                   sh $<TARGET_FILE:folio> ${book} ${script} ${code} ${message}
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(scene.${name} PROPERTIES LABELS scene)
endfunction()

# folio_check_fails(NAME BOOK_DIR MESSAGE): `folio check` must refuse the book, printing MESSAGE.
function(folio_check_fails name book message)
  if(NOT TARGET folio)
    return()
  endif()
  add_test(NAME scene.${name}
           COMMAND sh -c "out=$(\"$1\" check \"$2\" 2>&1); rc=$?; echo \"$out\"; \
                          [ $rc -eq 2 ] && echo \"$out\" | grep -qF \"$3\""
                   sh $<TARGET_FILE:folio> ${book} ${message}
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(scene.${name} PROPERTIES LABELS scene)
endfunction()
