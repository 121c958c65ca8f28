#pragma once
// The keys of a level description, in the order the Level holds them: the
// section, the type, the value a load takes for a missing or empty key and
// the value of a new level.
#include <cstdint>

enum LevelKeyType
{
    LEVEL_KEY_TEXT,
    LEVEL_KEY_INT,
    LEVEL_KEY_FLOAT,
    LEVEL_KEY_COLOR,
};

enum LevelKeyFlags
{
    LEVEL_KEY_NO_LOAD_DEFAULT = 1,  // a float without a default: missing keeps the value
    LEVEL_KEY_NOT_READ = 2,         // written, never read back
    LEVEL_KEY_NOT_SET = 4,          // a new level keeps the value
    LEVEL_KEY_BACKDROP = 8,         // read and written only with SKYTYPE 0
    LEVEL_KEY_ZERO_IS_ONE = 16,     // a speed that reads as 0 becomes 1
};

struct LevelKey
{
    const char* name;
    const char* section;
    int type;
    // On load: the text of a text key, the number of an int, float or
    // colour key, for a missing or empty key.
    const char* loadText;
    double loadNumber;
    // New level.
    const char* newText;
    double newNumber;
    int flags;
};

extern const LevelKey g_LevelKeys[];
extern const int g_LevelKeyCount;
// The position of a key in g_LevelKeys; -1 for none.
int FindLevelKey(const char* name);
