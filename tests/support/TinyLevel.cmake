# The tiny level's writer, the program make_tiny_level: built with the
# tests and for `make game` (which builds no tests), so it stands outside
# the tests' folder list.
add_executable(make_tiny_level ${PROJECT_SOURCE_DIR}/tests/support/TinyLevelMain.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/TinyLevel.cpp)
target_compile_options(make_tiny_level PRIVATE ${PV_CP1251_FLAGS})
target_include_directories(make_tiny_level PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(make_tiny_level PRIVATE server_core engine_models engine_core)
set_target_properties(make_tiny_level PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
