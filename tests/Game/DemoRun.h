#pragma once
// The demo level played whole by the game executable, once for every test
// of the program that asks: made by make_demo_level in a folder of its own,
// run headless at a fixed step of 20 ms, the whole game saved at shut-down.
#include "GameRun.h"

#include <string>

namespace test {

// Frames the demo plays: 3000 (a minute of game time); the environment's
// PV_DEMO_FRAMES sets fewer while a section is being written.
int DemoFrames();

struct DemoRun
{
    bool made = false;   // make_demo_level wrote the level, and the run its video
    std::string folder;  // the working folder
    GameRun run;         // the game's exit status, errors and log
    std::string save;    // the saved game's text; empty when none was written
};

// The one play of the demo level; the first call plays it.
const DemoRun& PlayDemoOnce();
// Plays the demo level again in a fresh folder named by suffix (for a
// second run to compare).
DemoRun PlayDemo(const std::string& suffix);

}  // namespace test
