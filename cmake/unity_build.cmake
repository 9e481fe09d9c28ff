# A unity build (-DCMAKE_UNITY_BUILD=ON, as CI's scripts/test.sh and scripts/fuzz.sh configure)
# compiles each target's sources eight to a file: the headers they share are read once per batch,
# not once per source. A source whose file-local names (anonymous namespace, static) meet the same
# names in another source of its target is compiled on its own, listed here as `target source`;
# such a meeting fails the build as a redefinition in a Unity/unity_N_cxx.cxx.
set(FOLIO_UNITY_OWN_FILES
    folio_app src/app/field_access.cpp
    folio_app src/app/scene_names.cpp
    folio_app src/app/web_icon.cpp
    folio_scene_data src/scene_data/mp4_probe.cpp
    folio_tracking src/tracking/target_rating.cpp
    content_tests tests/content/page_player_test.cpp
    effects_tests tests/effects/scale_model_click_test.cpp
    media_tests tests/media/mixer_test.cpp
    scene_data_tests tests/scene_data/broken_book_test.cpp
    tracking_tests tests/tracking/one_euro_filter_test.cpp
    ui_tests tests/ui/pointer_test.cpp)
# Targets of small tools whose sources all share helpers' names.
set(FOLIO_UNITY_OWN_TARGETS make_demo_assets)

list(LENGTH FOLIO_UNITY_OWN_FILES count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET FOLIO_UNITY_OWN_FILES ${i} target)
  list(GET FOLIO_UNITY_OWN_FILES ${j} source)
  if(TARGET ${target})
    set_source_files_properties(${PROJECT_SOURCE_DIR}/${source} TARGET_DIRECTORY ${target}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endforeach()
foreach(target IN LISTS FOLIO_UNITY_OWN_TARGETS)
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  endif()
endforeach()
