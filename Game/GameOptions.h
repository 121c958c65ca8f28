#pragma once
// GameOptions: the game executable's own options, taken out of its command
// line before the rest reaches the application's init:
//   -headless        the window facade without a display
//   -frames N        the quit path runs after N frames
//   -fixedstep ms    the kernel's timer moves by ms once a frame
//   -level folder    the level to load (its description "level.xml" there)
//   -save file       the whole game is saved there at shut-down
//   -load file       the level starts from the game saved there
//   -report N        every N frames a line to standard output: the frame,
//                    the live objects and the kernel pool's high-water mark
#include <string>
#include <vector>

struct GameOptions
{
    bool headless = false;
    int frames = -1;          // -1: until the window closes
    int fixedStepMs = 0;      // 0: the system clocks
    int reportEvery = 0;      // 0: no report lines
    std::string level = "data\\levels\\tiny";
    std::string saveFile;     // empty: nothing is saved
    std::string loadFile;     // empty: the level starts anew
    std::string commandLine;  // what is left, for init
    std::string error;        // why Parse failed

    // False (with the reason in error) for an option without its value or
    // with a value that is no number where one is wanted.
    bool Parse(const std::vector<std::string>& arguments);
    // The level's description file.
    std::string LevelFile() const { return level + "\\level.xml"; }
};
