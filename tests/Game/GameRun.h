#pragma once
// The game executable run as a child process in a folder of the tiny level:
// its exit status, what it wrote to its error stream, its log and the
// files it saved.
#include <string>
#include <vector>

namespace test {

struct GameRun
{
    int status = -1;      // the exit status; -1 when it did not end normally
    std::string errors;   // the child's standard error
    std::string log;      // game.log of the working folder
};

// Writes the tiny level into folder with make_tiny_level and its options;
// false when the program failed.
bool MakeTinyLevel(const std::string& folder, const std::vector<std::string>& options = {});
// Writes the demo level into folder with make_demo_level; false when the
// program failed.
bool MakeDemoLevel(const std::string& folder);
// Runs the game in folder with the arguments, the environment given as
// NAME=value entries added to the test's own.
GameRun RunGame(const std::string& folder, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = {});
// The log's messages (without the level tag, source position and time),
// in order.
std::vector<std::string> LogMessages(const std::string& log);
// Whether the child's error stream holds a sanitizer's report.
bool HasSanitizerReport(const std::string& errors);
// The lines of a level-24 message.
std::vector<std::string> ErrorLines(const std::string& log);

}  // namespace test
