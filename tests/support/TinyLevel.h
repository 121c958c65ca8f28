#pragma once
// The tiny level: the smallest working folder the game runs in, written
// from the formats' own rules: the configuration, the data sources' list,
// the UI strings and schema, the model textures, the start-up, server and
// key-binding scripts, the global properties with the files they name, a
// decision matrix, the prototypes and a level folder of LEVELSIZE 2 (flat
// height map, colour map, tiles, servers, weather, roads with one node, one
// camera path, the scene of game objects). Free of the test framework, so
// the small program make_tiny_level and the tests share it.
#include <string>

namespace test {

// The level folder under the working folder, as the game's "-level" takes it.
extern const char* const kTinyLevelName;  // "data\levels\tiny"
// Where the team heads for, in world units (x, z).
extern const float kTinyGoal[2];

// What a tiny level holds besides its player and the convoy.
struct TinyLevelOptions
{
    // Non-empty: a second level of this map name beside the tiny one. Each
    // level has an exit location whose passage goes to the other level's
    // location "arrival".
    std::string target;
    // The level's start drives the player's car into the exit location,
    // towing a trailer with cargo; a team of two cars escorts it, one of
    // them under a motion controller. On arrival from the other level the
    // car stops.
    bool drives = false;
};

// The names the passage pair's objects have on the first level; on the
// second level the escort's names end in "2".
extern const char* const kTinyExitName;      // "exit"
extern const char* const kTinyArrivalName;   // "arrival"
extern const float kTinyArrival[2];          // the arrival location (x, z)

// Writes the tiny level into folder (made when missing; existing files are
// replaced). False with the reason in error when a file cannot be written.
bool WriteTinyLevel(const std::string& folder, std::string& error, const TinyLevelOptions& options = {});

}  // namespace test
