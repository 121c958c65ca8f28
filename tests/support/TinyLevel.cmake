# The generated levels' writers, the programs make_tiny_level and
# make_demo_level: built with the tests and for `make game` (which builds no
# tests), so they stand outside the tests' folder list.
set(PV_LEVEL_WRITER_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/LevelWriter.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/TinyLevel.cpp)
set(PV_DEMO_LEVEL_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/DemoLevel.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/DemoLevel_player.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/DemoLevel_bosses.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/DemoLevel_settlement.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/DemoLevel_wanderers.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/DemoLevel_world.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/DemoLevel_town.cpp)
foreach(writer tiny demo)
  if(writer STREQUAL "tiny")
    set(sources ${PROJECT_SOURCE_DIR}/tests/support/TinyLevelMain.cpp ${PV_LEVEL_WRITER_SOURCES})
  else()
    set(sources ${PROJECT_SOURCE_DIR}/tests/support/DemoLevelMain.cpp ${PV_LEVEL_WRITER_SOURCES} ${PV_DEMO_LEVEL_SOURCES})
  endif()
  add_executable(make_${writer}_level ${sources})
  target_compile_options(make_${writer}_level PRIVATE ${PV_CP1251_FLAGS})
  target_include_directories(make_${writer}_level PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(make_${writer}_level PRIVATE server_core engine_models engine_core)
  set_target_properties(make_${writer}_level PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endforeach()
