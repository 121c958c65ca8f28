# Every fuzz target also builds into the sanitized test build as a replay of
# its stored corpus (ReplayMain.cpp), linked against the libraries the tests
# already built; the libFuzzer build of tests/fuzz/CMakeLists.txt is the
# mutation run (`make fuzz`).
file(GLOB PV_FUZZ_TARGET_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_*.cpp)
foreach(source ${PV_FUZZ_TARGET_SOURCES})
  get_filename_component(target ${source} NAME_WE)
  string(REGEX REPLACE "^fuzz_" "" name ${target})
  add_executable(replay_${name} ${source} ${CMAKE_CURRENT_LIST_DIR}/ReplayMain.cpp)
  target_compile_options(replay_${name} PRIVATE ${PV_CP1251_FLAGS})
  target_link_libraries(replay_${name} PRIVATE engine_cinematic server_core engine_world engine_level engine_weather engine_video engine_ui engine_landscape engine_scene engine_particles engine_models
    engine_gsmodel engine_core plugins_recording)
  add_test(NAME fuzz_replay_${name} COMMAND replay_${name} ${CMAKE_CURRENT_LIST_DIR}/corpus/${name})
  set_tests_properties(fuzz_replay_${name} PROPERTIES
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
endforeach()
