#pragma once
// The tiny level: the smallest working folder the game runs in, written
// from the formats' own rules: the configuration, the data sources' list,
// the UI strings and schema, the model textures, the start-up, server and
// key-binding scripts, the global properties with the files they name, a
// decision matrix, the prototypes and a level folder of LEVELSIZE 2 (flat
// height map, colour map, tiles, servers, weather, roads with one node, one
// camera path, the scene of game objects). Free of the test framework, so
// the small program make_tiny_level and the tests share it.
#include "support/LevelWriter.h"

#include <string>
#include <utility>
#include <vector>

namespace test {

// The level folder under the working folder, as the game's "-level" takes it.
extern const char* const kTinyLevelName;  // "data\levels\tiny"
// Where the team heads for, in world units (x, z).
extern const float kTinyGoal[2];

// A box model a level adds: its id in the model lists, its file name in
// data/models/cars, its half sizes and its bones (the first the root, the
// others load points).
struct LevelModel
{
    std::string id;
    std::string file;
    CVector half;
    std::vector<BoxBone> bones = {{"root", CVector(0, 0, 0)}};
};

// What a level built on the tiny one adds to it. Each text is spliced into
// its file as it stands; files are written after the level's own, so one of
// the same path replaces the tiny level's.
struct LevelContent
{
    std::string prototypes;     // <Prototype> elements of prototypes.xml
    std::string scene;          // <Object> elements of the dynamic scene
    std::string script;         // Lua text after server.lua's own
    std::string initPlayer;     // Lua lines InitPlayer runs
    std::string triggers;       // <trigger> elements of triggers.xml
    std::string cinemaTriggers; // <trigger> elements of cinemaTriggers.xml
    std::string cameraPaths;    // <Path> elements of camera_paths.xml
    std::string externalPaths;  // <Path> elements of external_paths.xml
    std::string quests;         // elements of quests.xml
    std::string resourceTypes;  // <Type> elements of resourcetypes.xml
    std::string roadNodes;      // <RoadNode> elements of roadMap.xml
    std::string videos;         // the start-up videos' keys of game.cfg
    std::string destroyNames;   // names for destroy quests' targets, one space between
    std::vector<LevelModel> models;
    std::vector<std::pair<std::string, std::string>> files;  // path below the folder, bytes

    LevelContent& operator+=(const LevelContent& more);
};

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
    // The level's folder name below data/levels.
    std::string name = "tiny";
    // LEVELSIZE: the map is 128 units a side for each.
    int levelSize = 2;
    // False: the scene holds none of the tiny level's own objects (the
    // player, the convoy, the lamp), only the content's.
    bool tinyScene = true;
    // Added to every file of the level; null adds nothing.
    const LevelContent* content = nullptr;
};

// The names the passage pair's objects have on the first level; on the
// second level the escort's names end in "2".
extern const char* const kTinyExitName;      // "exit"
extern const char* const kTinyArrivalName;   // "arrival"
extern const float kTinyArrival[2];          // the arrival location (x, z)

// The decision matrix of a team that drives where it is sent (command 1):
// it searches a path, follows it, then runs the native AI function arrival
// names, when one does (e.g. "TeamAIOnTargetReached").
std::string TeamPathMatrix(const std::string& arrival = "");

// The tiny level's car of that name as a prototype: a chassis with a cabin
// on it (and the basket named, when one is), four wheels on the tiny level's
// wheel, two of them steered; attributes (each with its trailing space) go
// before the car's own.
std::string TinyCarPrototype(const std::string& name, const std::string& basket, const std::string& attributes = "");

// Writes the tiny level into folder (made when missing; existing files are
// replaced). False with the reason in error when a file cannot be written.
bool WriteTinyLevel(const std::string& folder, std::string& error, const TinyLevelOptions& options = {});

}  // namespace test
