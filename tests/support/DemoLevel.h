#pragma once
// The demo level: one level that holds every kind of game object the
// server's factory places, built on the tiny level's folder (LEVELSIZE 4, a
// 512-unit map), so that the game's frame runs the classes where they meet.
// Each part of the world is written by its own section (DemoLevelSections.h)
// and stands in its own region of the map. Deterministic: the same bytes on
// every run. Free of the test framework, so the small program
// make_demo_level and the tests share it.
#include <string>

namespace test {

// The level folder under the working folder, as the game's "-level" takes it.
extern const char* const kDemoLevelName;  // "data\levels\demo"

// Writes the demo level into folder (made when missing; existing files are
// replaced). False with the reason in error when a file cannot be written.
bool WriteDemoLevel(const std::string& folder, std::string& error);

}  // namespace test
