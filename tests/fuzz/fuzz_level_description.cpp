// A level description from arbitrary bytes: whatever loads is saved, the
// saved file must load again and give the same values (numbers to the
// three decimals the file keeps, colours with their alpha made opaque).
#include "FuzzSupport.h"
#include "core/CameraProperties.h"
#include "core/NumberText.h"
#include "level/Level.h"
#include "level/LevelKeys.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Fixed(float value)
{
    char text[128];
    FormatFixed(text, sizeof text, value, 3);
    return text;
}

std::string Camera(const CameraProperties& c)
{
    return Fixed(c.WorldOrigin.x) + " " + Fixed(c.WorldOrigin.y) + " " + Fixed(c.WorldOrigin.z) + " " +
           Fixed(c.RotYaw) + " " + Fixed(c.RotPitch) + " " + Fixed(c.RotRoll);
}

// What the file's three decimals give back: a speed written as zero reads
// as 1, as any zero speed does.
std::string ExpectedBack(const LevelKey& key, float value)
{
    std::string text = Fixed(value);
    float written = 0;
    if ((key.flags & LEVEL_KEY_ZERO_IS_ONE) && ScanFloat(text.c_str(), written) == 1 && written == 0.0f)
        return Fixed(1.0f);
    return text;
}

// The first key whose value differs, or null.
const char* Differs(const Level& first, const Level& second)
{
    for (int i = 0; i < g_LevelKeyCount; ++i)
    {
        const LevelKey& key = g_LevelKeys[i];
        if (key.flags & LEVEL_KEY_NOT_READ)
            continue;
        bool same = true;
        switch (key.type)
        {
        case LEVEL_KEY_TEXT: same = first.GetText(key.name) == second.GetText(key.name); break;
        case LEVEL_KEY_INT: same = first.GetInt(key.name) == second.GetInt(key.name); break;
        case LEVEL_KEY_FLOAT: same = ExpectedBack(key, first.GetNumber(key.name)) == Fixed(second.GetNumber(key.name)); break;
        case LEVEL_KEY_COLOR: same = (first.GetColor(key.name) | 0xFF000000u) == second.GetColor(key.name); break;
        }
        if (!same)
            return key.name;
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static const bool registered = [] {
        RegisterLevelClass();
        return true;
    }();
    (void)registered;
    const std::string& input = FuzzFile("level");
    const std::string saved = input + "-saved.xml";
    WriteFuzzFile(input, data, size);

    Level first;
    CameraProperties camera;
    if (!first.LoadDescription(input.c_str(), &camera, true))
        return 0;
    if (!first.SaveDescription(saved.c_str(), &camera))
    {
        fprintf(stderr, "a loaded level description did not save\n");
        abort();
    }
    Level second;
    CameraProperties again;
    if (!second.LoadDescription(saved.c_str(), &again, true))
    {
        fprintf(stderr, "a saved level description did not load\n");
        abort();
    }
    if (const char* key = Differs(first, second))
    {
        fprintf(stderr, "the saved level description read back a different %s\n", key);
        abort();
    }
    if (Camera(camera) != Camera(again))
    {
        fprintf(stderr, "the saved level description read back a different camera\n");
        abort();
    }
    return 0;
}
