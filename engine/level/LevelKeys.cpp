/*
 * Defines the table that drives reading, writing and defaulting of a level description, and the
 * search that turns a key name into a table position. Level keeps its values in an array parallel
 * to this table, so a position found here also selects the value there. The flags of a row decide
 * whether a load, a save or a new level touches the key. The order of rows does not set the order
 * of reading or writing, which the load and save code keeps in lists of names.
 */
#include "level/LevelKeys.h"

#include <cstring>

namespace {

// Short names for the sections and types keep each key on one row of the table.
const char* const L = "LEVEL";
const char* const I = "ILLUMINATION";
const char* const D = "DEMO";
const int TEXT = LEVEL_KEY_TEXT;
const int INT = LEVEL_KEY_INT;
const int FLOAT = LEVEL_KEY_FLOAT;
const int COLOR = LEVEL_KEY_COLOR;
// With this flag the row's loadNumber is not used: a missing ENV_SKY_SCALE_S keeps the number held
// before the load, not the 0 in its row.
const int NONE = LEVEL_KEY_NO_LOAD_DEFAULT;
// Such keys are saved, but ReadKey returns before touching them, so a load leaves the held values
// alone.
const int NOT_READ = LEVEL_KEY_NOT_READ;
// InitDefaults passes over these rows. A text row may leave newText null only with this flag,
// because the null would otherwise be assigned to a text.
const int NOT_SET = LEVEL_KEY_NOT_SET;
// These keys depend on the SKYTYPE held at that moment, so a load must read SKYTYPE before them. A
// new level keeps whatever backdrop texts it had.
const int BDROP = LEVEL_KEY_BACKDROP | LEVEL_KEY_NOT_SET;
// The two flags act one after the other: a missing key first keeps the held number, then a 0
// becomes 1. A newly constructed Level therefore ends with 1 for a missing ENV_SKY_ROTATE_SPEED,
// while one that held 2 from InitDefaults keeps 2.
const int SPEED = LEVEL_KEY_NO_LOAD_DEFAULT | LEVEL_KEY_ZERO_IS_ONE;

}  // namespace

// The maxima of the safe rectangle and BASEWATERLEVEL take their load
// defaults from keys read before them, and a new level's LEVELSIZE and
// maxima come from its size (Level.cpp); their numbers here are unused.
const LevelKey g_LevelKeys[] = {
    {"WEATHERDETAIL", L, TEXT, "WeatherDetail.xml", 0, "WeatherDetail.xml", 0, 0},
    {"WEATHERTYPE", L, TEXT, "", 0, "0", 0, 0},
    {"CURRENTDAYTIME", L, INT, nullptr, 0, nullptr, 0, 0},
    {"PATH", L, TEXT, "", 0, "data\\editor", 0, 0},
    {"LEVELNAME", L, TEXT, "", 0, "Untitled", 0, 0},
    {"HIGHMAP", L, TEXT, "", 0, "displace.bin", 0, 0},
    {"DETMAP", L, TEXT, "", 0, "water.raw", 0, 0},
    {"CAMERAMAP", L, TEXT, "cameraMap.raw", 0, "cameramap.raw", 0, 0},
    {"COLORMAP", L, TEXT, "colormap.raw", 0, "colormap.raw", 0, 0},
    {"CLIFFSET", L, TEXT, "", 0, "Cliffs.xml", 0, 0},
    {"CLIFFMAP", L, TEXT, "level.cliff", 0, "level.cliff", 0, 0},
    {"ROADSET", L, TEXT, "Roads.xml", 0, "Roads.xml", 0, 0},
    {"ROADMAP", L, TEXT, "roadMap.xml", 0, "LevelRoads.xml", 0, 0},
    {"WAYPOINTS", L, TEXT, "Ways.xml", 0, "ways.xml", 0, 0},
    {"BEACHSETS", L, TEXT, "Beachsets.xml", 0, "Beachsets.xml", 0, 0},
    {"SHORELINE", L, TEXT, "ShoreLine.bin", 0, "ShoreLine.bin", 0, 0},
    {"NORMALMAP", L, TEXT, "NormalMap.bin", 0, "NormalMap.bin", 0, 0},
    {"CUBEMAP", L, TEXT, "data/models/textures/lobbycube.dds", 0, "data/models/textures/lobbycube.dds", 0, 0},
    {"SERVERDYN", L, TEXT, "", 0, "DynamicScene.xml", 0, 0},
    {"SERVERQUESTSTATES", L, TEXT, "", 0, "QuestStates.xml", 0, 0},
    {"SERVEREXTERNALPATHS", L, TEXT, "external_paths.xml", 0, "external_paths.xml", 0, 0},
    {"STATICOBSTACLES", L, TEXT, "static_obstacles.xml", 0, "static_obstacles.xml", 0, 0},
    {"PLAYERPASSMAP", L, TEXT, "player_passmap.bin", 0, "player_passmap.bin", 0, 0},
    {"MODELNAMES", L, TEXT, "data\\if\\diz\\model_names.xml", 0, "data\\if\\diz\\model_names.xml", 0, 0},
    {"OBJECTNAMES", L, TEXT, "object_names.xml", 0, "object_names.xml", 0, 0},
    {"SERVERS", L, TEXT, "", 0, "data\\models\\servers.xml", 0, 0},
    {"STATICSERVERS", L, TEXT, "", 0, "data\\models\\commonservers.xml", 0, 0},
    {"PASSMAP", L, TEXT, "", 0, "passmap.raw", 0, 0},
    {"PASSMAPCELLSIZE", L, INT, nullptr, 0, nullptr, 16, 0},
    {"TRIGGERSNAME", L, TEXT, "", 0, "triggers.xml", 0, 0},
    {"CINEMATRIGGERSNAME", L, TEXT, "", 0, "cinemaTriggers.xml", 0, 0},
    {"DLGSTRINGS", L, TEXT, "", 0, "strings.xml", 0, 0},
    {"LEVELSIZE", L, INT, nullptr, 0, nullptr, 0, 0},
    {"MINSAFEX", L, FLOAT, nullptr, 40, nullptr, 40, 0},
    {"MINSAFEY", L, FLOAT, nullptr, 40, nullptr, 40, 0},
    {"MAXSAFEX", L, FLOAT, nullptr, 0, nullptr, 0, 0},
    {"MAXSAFEY", L, FLOAT, nullptr, 0, nullptr, 0, 0},
    {"SKYTYPE", L, INT, nullptr, 0, nullptr, 1, 0},
    {"ENV_SKY_X_POS", L, TEXT, "", 0, "data\\env\\day4.right.tga", 0, 0},
    {"ENV_SKY_X_NEG", L, TEXT, "", 0, "data\\env\\day4.left.tga", 0, 0},
    {"ENV_SKY_Y_POS", L, TEXT, "", 0, "data\\env\\day4.up.tga", 0, 0},
    {"ENV_SKY_Y_NEG", L, TEXT, "", 0, "", 0, 0},
    {"ENV_SKY_Z_POS", L, TEXT, "", 0, "data\\env\\day4.front.tga", 0, 0},
    {"ENV_SKY_Z_NEG", L, TEXT, "", 0, "data\\env\\day4.back.tga", 0, 0},
    {"ENV_BDROP_X_POS", L, TEXT, "", 0, nullptr, 0, BDROP},
    {"ENV_BDROP_X_NEG", L, TEXT, "", 0, nullptr, 0, BDROP},
    {"ENV_BDROP_Y_POS", L, TEXT, "", 0, nullptr, 0, BDROP},
    {"ENV_BDROP_Y_NEG", L, TEXT, "", 0, nullptr, 0, BDROP},
    {"ENV_BDROP_Z_POS", L, TEXT, "", 0, nullptr, 0, BDROP},
    {"ENV_BDROP_Z_NEG", L, TEXT, "", 0, nullptr, 0, BDROP},
    {"ENV_SKY_SCALE_S", L, FLOAT, nullptr, 0, nullptr, 0.8, NONE},
    {"ENV_SKY_SCALE_T", L, FLOAT, nullptr, 0, nullptr, 0.4, NONE},
    {"ENV_SKY_SCROLL_SPEED", L, FLOAT, nullptr, 0, nullptr, 1, SPEED},
    {"ENV_SKY_ROTATE_SPEED", L, FLOAT, nullptr, 0, nullptr, 2, SPEED},
    {"ENV_SKY_CLOUDS_ENABLE", L, INT, nullptr, 0, nullptr, 1, 0},
    {"SUN_AZIMUTH_SPEED", L, FLOAT, nullptr, 0, nullptr, 0, NONE},
    {"SUN_AZIMUTH", L, FLOAT, nullptr, 45, nullptr, 45, 0},
    {"SUN_DAY_ASCENTION", L, FLOAT, nullptr, 90, nullptr, 90, 0},
    {"SUN_RISE_ASCENTION", L, FLOAT, nullptr, 53, nullptr, 53, 0},
    {"SUN_SET_ASCENTION", L, FLOAT, nullptr, 127, nullptr, 127, 0},
    {"FOG_COLOR", I, COLOR, nullptr, 0, nullptr, 0, NOT_READ},
    {"SKY_COLOR", I, COLOR, nullptr, 0, nullptr, 0, NOT_READ},
    {"WATERLEVEL", L, FLOAT, nullptr, 0, nullptr, 0, NONE},
    {"BASEWATERLEVEL", L, FLOAT, nullptr, 0, nullptr, 0, 0},
    {"SKYDOMEDIVIDER", L, FLOAT, nullptr, 8, nullptr, 8, 0},
    {"REFLECTIONTINT", L, COLOR, nullptr, 0xFFFFFFFF, nullptr, 0xFFFFFFFF, 0},
    {"REFRACTIONTINT", L, COLOR, nullptr, 0xFFFFFFFF, nullptr, 0xFFFFFFFF, 0},
    {"WATERABSRED", L, FLOAT, nullptr, 0, nullptr, 0, NONE | NOT_SET},
    {"WATERABSGREEN", L, FLOAT, nullptr, 0, nullptr, 0, NONE | NOT_SET},
    {"WATERABSBLUE", L, FLOAT, nullptr, 0, nullptr, 0, NONE | NOT_SET},
    {"WATERSMALLTEX", L, TEXT, "WaterSm.tga", 0, nullptr, 0, NOT_SET},
    {"WATERBIGTEX", L, TEXT, "Water.tga", 0, nullptr, 0, NOT_SET},
    {"STARTUP", D, INT, nullptr, 0, nullptr, 0, 0},
    {"FILE", D, TEXT, "", 0, "demo.rec", 0, 0},
    {"TILES", L, TEXT, "", 0, "level.tile", 0, 0},
    {"MAXHEIGHT", L, FLOAT, nullptr, 2500, nullptr, 2500, 0},
    {"MODEL_AMBIENT", I, COLOR, nullptr, 0, nullptr, 0, NOT_READ | NOT_SET},
    {"MODEL_DIFFUSE", I, COLOR, nullptr, 0, nullptr, 0, NOT_READ | NOT_SET},
    {"LS_COLOR", I, COLOR, nullptr, 0, nullptr, 0, NOT_READ | NOT_SET},
    {"LS_DIFFUSE", I, COLOR, nullptr, 0, nullptr, 0, NOT_READ | NOT_SET},
    {"LS_TFACTOR", I, FLOAT, nullptr, 0, nullptr, 0, NOT_READ | NOT_SET},
};

const int g_LevelKeyCount = static_cast<int>(sizeof g_LevelKeys / sizeof g_LevelKeys[0]);
// The 81 repeats Level::kKeyCount, which is private to Level. Adding or removing a row means
// changing both numbers; the Level constructor asserts that they agree.
static_assert(sizeof g_LevelKeys / sizeof g_LevelKeys[0] == 81, "Level holds one value a key");

// Compares names exactly, including case: "PATH" gives 3 and "path" gives -1. The search is linear
// over the whole table, which is why GetLevelSize, called often, remembers its position. Callers
// that index with the result must rule out -1 or use a name known to be in the table.
int FindLevelKey(const char* name)
{
    // strcmp must not be given a null pointer, so a null name counts as unknown.
    if (!name)
        return -1;
    // The section is not compared, so a name has to be unique across all sections; of two rows
    // with one name the second would never be found.
    for (int i = 0; i < g_LevelKeyCount; ++i)
        if (strcmp(g_LevelKeys[i].name, name) == 0)
            return i;
    return -1;
}
