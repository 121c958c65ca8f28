# Every fuzz target also builds into the test builds as a replay of its
# stored corpus, linked against the libraries the tests already built; the
# libFuzzer build of tests/fuzz/CMakeLists.txt is the mutation run
# (`make fuzz`). All targets share one program (ReplayMain.cpp picks the
# target by name): one program per target cost a full static link of the
# engine each, in disk and in link time.
file(GLOB PV_FUZZ_TARGET_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fuzz_*.cpp)
set(PV_FUZZ_DECLARATIONS "")
set(PV_FUZZ_ENTRIES "")
set(PV_FUZZ_NAMES "")
foreach(source ${PV_FUZZ_TARGET_SOURCES})
  get_filename_component(target ${source} NAME_WE)
  string(REGEX REPLACE "^fuzz_" "" name ${target})
  list(APPEND PV_FUZZ_NAMES ${name})
  # Each target keeps libFuzzer's entry point in its source; here it is
  # renamed so that all of them can live in one program.
  set_source_files_properties(${source} PROPERTIES
    COMPILE_DEFINITIONS "LLVMFuzzerTestOneInput=FuzzReplayEntry_${name}")
  string(APPEND PV_FUZZ_DECLARATIONS
    "extern \"C\" int FuzzReplayEntry_${name}(const unsigned char* data, size_t size);\n")
  string(APPEND PV_FUZZ_ENTRIES "    {\"${name}\", &FuzzReplayEntry_${name}},\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/fuzz_replay_targets/FuzzReplayTargets.inc
  CONTENT "// Written by tests/fuzz/Replay.cmake: one entry per fuzz target.\n${PV_FUZZ_DECLARATIONS}\nconst FuzzReplayTarget kFuzzReplayTargets[] = {\n${PV_FUZZ_ENTRIES}};\n")

add_executable(fuzz_replay ${CMAKE_CURRENT_LIST_DIR}/ReplayMain.cpp ${PV_FUZZ_TARGET_SOURCES})
# The targets are separate programs in the mutation build: their file-local
# helpers share names, so each one compiles alone.
set_target_properties(fuzz_replay PROPERTIES UNITY_BUILD OFF)
target_include_directories(fuzz_replay PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/fuzz_replay_targets)
target_compile_options(fuzz_replay PRIVATE ${PV_CP1251_FLAGS})
target_link_libraries(fuzz_replay PRIVATE engine_app engine_cinematic server_core engine_world engine_level engine_weather engine_video engine_ui engine_landscape engine_scene engine_particles engine_models
  engine_gsmodel engine_core plugins_recording)
foreach(name ${PV_FUZZ_NAMES})
  add_test(NAME fuzz_replay_${name} COMMAND fuzz_replay ${name} ${CMAKE_CURRENT_LIST_DIR}/corpus/${name})
  set_tests_properties(fuzz_replay_${name} PROPERTIES
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
endforeach()
