// The description file: reading, with the defaults of missing keys, and
// writing in the order the file keeps.
#include "level/Level.h"

#include "core/Assert.h"
#include "core/CameraProperties.h"
#include "core/ConsoleVar.h"
#include "core/DataSources.h"
#include "core/IniOptions.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/NumberText.h"
#include "core/ref_ptr.h"
#include "file/FileObject.h"
#include "level/LevelKeys.h"
#include "models/ModelTextures.h"
#include "scene/servers/ServerHost.h"

#include <cstring>
#include <memory>

namespace {

// The keys after PATH and LEVELNAME, in the order a load reads them; the
// defaults that depend on other keys are applied after the whole read
// (they only look back at keys read before them).
const char* const kLoadOrder[] = {
    "HIGHMAP", "DETMAP", "CAMERAMAP", "COLORMAP", "CLIFFMAP", "CLIFFSET", "ROADMAP", "ROADSET", "WAYPOINTS",
    "BEACHSETS", "SHORELINE", "NORMALMAP", "CUBEMAP",
    // the environment cube map is set here
    "LEVELSIZE", "MAXHEIGHT", "MINSAFEX", "MINSAFEY", "MAXSAFEX", "MAXSAFEY", "WATERLEVEL", "BASEWATERLEVEL",
    "SKYDOMEDIVIDER", "REFLECTIONTINT", "REFRACTIONTINT", "WATERSMALLTEX", "WATERBIGTEX", "WATERABSRED",
    "WATERABSGREEN", "WATERABSBLUE", "SERVERDYN", "SERVERQUESTSTATES", "SERVEREXTERNALPATHS", "PLAYERPASSMAP",
    "MODELNAMES", "OBJECTNAMES", "STATICOBSTACLES", "SERVERS", "STATICSERVERS", "PASSMAP", "PASSMAPCELLSIZE",
    "TRIGGERSNAME", "CINEMATRIGGERSNAME", "DLGSTRINGS", "TILES", "SKYTYPE", "ENV_SKY_X_POS", "ENV_SKY_X_NEG",
    "ENV_SKY_Y_POS", "ENV_SKY_Y_NEG", "ENV_SKY_Z_POS", "ENV_SKY_Z_NEG", "ENV_BDROP_X_POS", "ENV_BDROP_X_NEG",
    "ENV_BDROP_Y_POS", "ENV_BDROP_Y_NEG", "ENV_BDROP_Z_POS", "ENV_BDROP_Z_NEG", "ENV_SKY_SCALE_S", "ENV_SKY_SCALE_T",
    "ENV_SKY_SCROLL_SPEED", "ENV_SKY_ROTATE_SPEED", "ENV_SKY_CLOUDS_ENABLE", "SUN_AZIMUTH_SPEED", "SUN_AZIMUTH",
    "SUN_DAY_ASCENTION", "SUN_RISE_ASCENTION", "SUN_SET_ASCENTION", "WEATHERDETAIL", "WEATHERTYPE",
    "CURRENTDAYTIME",
};

// The keys of LEVEL before the camera, in the file's order.
const char* const kSaveOrder[] = {
    "WEATHERDETAIL", "WEATHERTYPE", "CURRENTDAYTIME", "PATH", "LEVELNAME", "HIGHMAP", "DETMAP", "CAMERAMAP",
    "COLORMAP", "CLIFFMAP", "CLIFFSET", "ROADMAP", "ROADSET", "WAYPOINTS", "BEACHSETS", "SHORELINE", "NORMALMAP",
    "CUBEMAP", "LEVELSIZE", "MAXHEIGHT", "WATERLEVEL", "BASEWATERLEVEL", "REFLECTIONTINT", "REFRACTIONTINT",
    "SKYDOMEDIVIDER", "WATERSMALLTEX", "WATERBIGTEX", "WATERABSRED", "WATERABSGREEN", "WATERABSBLUE", "MINSAFEX",
    "MINSAFEY", "MAXSAFEX", "MAXSAFEY", "SERVERDYN", "SERVERQUESTSTATES", "MODELNAMES", "OBJECTNAMES",
    "SERVEREXTERNALPATHS", "STATICOBSTACLES", "PLAYERPASSMAP", "SERVERS", "STATICSERVERS", "PASSMAP",
    "PASSMAPCELLSIZE", "TRIGGERSNAME", "CINEMATRIGGERSNAME", "DLGSTRINGS", "SKYTYPE", "ENV_SKY_Z_POS",
    "ENV_SKY_Z_NEG", "ENV_SKY_Y_POS", "ENV_SKY_Y_NEG", "ENV_SKY_X_POS", "ENV_SKY_X_NEG", "ENV_BDROP_Z_POS",
    "ENV_BDROP_Z_NEG", "ENV_BDROP_Y_POS", "ENV_BDROP_Y_NEG", "ENV_BDROP_X_POS", "ENV_BDROP_X_NEG",
    "ENV_SKY_SCALE_S", "ENV_SKY_SCALE_T", "ENV_SKY_SCROLL_SPEED", "ENV_SKY_ROTATE_SPEED", "ENV_SKY_CLOUDS_ENABLE",
    "SUN_AZIMUTH_SPEED", "SUN_AZIMUTH", "SUN_DAY_ASCENTION", "SUN_RISE_ASCENTION", "SUN_SET_ASCENTION",
};

// After the camera and the demo.
const char* const kSaveTail[] = {
    "TILES", "MODEL_AMBIENT", "MODEL_DIFFUSE", "LS_COLOR", "LS_DIFFUSE", "LS_TFACTOR", "SKY_COLOR", "FOG_COLOR",
};

const char* const kCameraSection = "CAMERA";

// Deduces the length from the array's type, so the lists can grow without a separate count. A
// plain pointer does not match the parameter.
template <int N>
constexpr int Count(const char* const (&)[N])
{
    return N;
}

// Level floats and camera numbers are both written through here, so they share one text format.
CStr Fixed(float value)
{
    char buffer[64];
    FormatFixed(buffer, sizeof buffer, value, 3);
    return CStr(buffer);
}

// The key's number when its text reads as one; out stays otherwise.
bool ReadFloat(IniOptions& options, const char* section, const char* key, float& out)
{
    return ScanFloat(options.GetString(section, key), out) == 1;
}

// Describes one camera number of the file by where it lives: either a pointer to an angle member,
// or a component of WorldOrigin when that pointer is null.
struct CameraKey
{
    const char* name;
    float CameraProperties::*angle;
    int component;  // of WorldOrigin, -1 for an angle
};

// Loading and saving both walk this table, so a name is always tied to the same field in both
// directions.
const CameraKey kCameraKeys[] = {
    {"X", nullptr, 0},
    {"Y", nullptr, 1},
    {"Z", nullptr, 2},
    {"A", &CameraProperties::RotYaw, -1},
    {"B", &CameraProperties::RotPitch, -1},
    {"G", &CameraProperties::RotRoll, -1},
};

// Returns a reference so that a load can write through it and a save can read. "Y" has no angle
// pointer and component 1, giving WorldOrigin.y; "B" gives RotPitch.
float& CameraField(CameraProperties& camera, const CameraKey& key)
{
    if (key.angle)
        return camera.*key.angle;
    return key.component == 0 ? camera.WorldOrigin.x : key.component == 1 ? camera.WorldOrigin.y : camera.WorldOrigin.z;
}

}  // namespace

// Supplies the number for a float key whose text did not read. Two of the defaults come from other
// keys, so LEVELSIZE must be read before the maxima and WATERLEVEL before BASEWATERLEVEL, as
// kLoadOrder does. With LEVELSIZE 16 a missing MAXSAFEX becomes 16 * 128 - 40 = 2008.
float Level::LoadDefault(const LevelKey& key) const
{
    if (std::strcmp(key.name, "MAXSAFEX") == 0 || std::strcmp(key.name, "MAXSAFEY") == 0)
        return static_cast<float>(GetLevelSize()) * 128.0f - 40.0f;
    if (std::strcmp(key.name, "BASEWATERLEVEL") == 0)
        return GetNumber("WATERLEVEL");
    return static_cast<float>(key.loadNumber);
}

void Level::ReadKey(IniOptions& options, const LevelKey& key)
{
    if (key.flags & LEVEL_KEY_NOT_READ)
        return;
    // Tests the SKYTYPE already read from this file, because kLoadOrder places it ahead of the
    // backdrop keys. With any other sky type the held backdrop texts stay as they are.
    if ((key.flags & LEVEL_KEY_BACKDROP) && GetInt("SKYTYPE") != 0)
        return;
    // The subtraction yields the position only for a reference into g_LevelKeys itself; a copied
    // LevelKey must not be passed. WriteKey relies on the same rule.
    Value& value = m_values[&key - g_LevelKeys];
    const char* text = options.GetString(key.section, key.name);
    switch (key.type)
    {
    case LEVEL_KEY_TEXT:
        // An empty text and a missing key are treated alike: without a ROADSET the value becomes
        // "Roads.xml".
        value.text = *text ? text : key.loadText;
        break;
    case LEVEL_KEY_INT:
        // The table's loadNumber is not consulted for ints. It is 0 in every int row, and another
        // number there would have no effect.
        value.integer = StringToInt(text);
        break;
    case LEVEL_KEY_FLOAT:
        // A key without a default keeps its value when it does not read.
        if (ScanFloat(text, value.number) != 1 && !(key.flags & LEVEL_KEY_NO_LOAD_DEFAULT))
            value.number = LoadDefault(key);
        // Comes after the default handling, so it also catches a 0 that was merely kept, not just
        // one read from the file.
        if ((key.flags & LEVEL_KEY_ZERO_IS_ONE) && value.number == 0.0f)
            value.number = 1.0f;
        break;
    case LEVEL_KEY_COLOR:
        // The fallback colour is fixed here rather than taken from the row; it equals the
        // loadNumber of the two tints, the only colours in the load order.
        value.color = ParseColorString(text, 0xFFFFFFFFu);
        break;
    }
}

// Reads the keys strictly in the order given, since some defaults and the backdrop test look at
// values stored by earlier names.
void Level::ReadKeys(IniOptions& options, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
    {
        int index = FindLevelKey(names[i]);
        QEL_ASSERT(index >= 0);
        // Keeps a -1 from indexing the table; an unknown name is skipped and the rest are still
        // read.
        if (index < 0)
            continue;
        ReadKey(options, g_LevelKeys[index]);
        // Models loaded from here on show the level's cube map.
        if (std::strcmp(names[i], "CUBEMAP") == 0)
            SetEnvironmentMap(GetText("CUBEMAP"));
    }
}

// Stores one value in the options, not yet in a file. LEVEL_KEY_NOT_READ is not tested, so those
// keys are written too.
void Level::WriteKey(IniOptions& options, const LevelKey& key) const
{
    if ((key.flags & LEVEL_KEY_BACKDROP) && GetInt("SKYTYPE") != 0)
        return;
    const Value& value = m_values[&key - g_LevelKeys];
    switch (key.type)
    {
    case LEVEL_KEY_TEXT:
        options.SetString(key.section, key.name, value.text);
        break;
    case LEVEL_KEY_INT:
        options.SetInt(key.section, key.name, value.integer);
        break;
    case LEVEL_KEY_FLOAT:
        options.SetString(key.section, key.name, Fixed(value.number));
        break;
    // For example 0xFF204060 is written as "32 64 96".
    case LEVEL_KEY_COLOR:
        // The alpha is not written: it reads back as 255.
        options.SetString(key.section, key.name,
                          StrFormat("%d %d %d", int((value.color >> 16) & 0xFF), int((value.color >> 8) & 0xFF),
                                    int(value.color & 0xFF)));
        break;
    }
}

void Level::ShowProgress(bool quiet) const
{
    ServerHost* host = GetServerHost();
    if (!quiet && host)
        host->Progress(0, host->GetString("LoadingDots").c_str());
}

// Every step that can fail comes before the first ReadKeys call, which is what leaves the members
// and the camera untouched when the answer is false.
bool Level::LoadDescription(const CStr& fileName, CameraProperties* camera, bool quiet)
{
    // Without a kernel both the options and the file stay null, and the test below reports it like
    // a file that does not open.
    ref_ptr<IniOptions> options(g_Kernel ? g_Kernel->CreateOptions() : nullptr);
    DataSources* sources = g_Kernel ? g_Kernel->GetDataSources() : nullptr;
    std::unique_ptr<FileProxy> file(sources ? sources->CreateFile() : nullptr);
    if (!options || !file || !file->Open(fileName.c_str(), FILE_MODE_READ))
    {
        KLOG(LOG_LEVEL_INFO, CStr("Error: could't open ") + fileName + " file");
        return false;
    }
    bool parsed = options->LoadFromFile(file.get());
    // Closed before the result is examined, so the failure path has nothing left to close.
    file->Close();
    const char* error = options->GetErrorText();
    // Either sign counts as a failure: a false result, or an error text even when the result was
    // true.
    if (!parsed || (error && *error))
    {
        KLOG(LOG_LEVEL_INFO, CStr("Error: Parse error file ") + fileName + " err " + (error ? error : ""));
        return false;
    }
    // Read on their own so that the new folder and name are already held when the progress call is
    // made.
    const char* const head[] = {"PATH", "LEVELNAME"};
    ReadKeys(*options, head, Count(head));
    ShowProgress(quiet);
    ReadKeys(*options, kLoadOrder, Count(kLoadOrder));
    // ReadFloat's result is ignored on purpose of the rule that a missing or malformed camera
    // number leaves the caller's value in that field.
    if (camera)
        for (const CameraKey& key : kCameraKeys)
            ReadFloat(*options, kCameraSection, key.name, CameraField(*camera, key));
    const char* const demo[] = {"STARTUP", "FILE"};
    ReadKeys(*options, demo, Count(demo));
    return true;
}

// Collects the whole description in the options first and opens the file only in Save, so no file
// is touched while values are still being gathered.
bool Level::SaveDescription(const CStr& fileName, CameraProperties* camera)
{
    ref_ptr<IniOptions> options(g_Kernel ? g_Kernel->CreateOptions() : nullptr);
    if (!options)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Error: could't open") + fileName + " file");
        return false;
    }
    // The position is used without a test, so every name in the save lists must exist in
    // g_LevelKeys.
    for (const char* name : kSaveOrder)
        WriteKey(*options, g_LevelKeys[FindLevelKey(name)]);
    // Without a camera the section is still written, from a default-constructed record.
    CameraProperties none;
    CameraProperties& record = camera ? *camera : none;
    for (const CameraKey& key : kCameraKeys)
        options->SetString(kCameraSection, key.name, Fixed(CameraField(record, key)));
    WriteKey(*options, g_LevelKeys[FindLevelKey("STARTUP")]);
    WriteKey(*options, g_LevelKeys[FindLevelKey("FILE")]);
    for (const char* name : kSaveTail)
        WriteKey(*options, g_LevelKeys[FindLevelKey(name)]);
    return Save(*options, fileName);
}

bool Level::Save(IniOptions& options, const CStr& fileName) const
{
    // The kernel needs no test: SaveDescription gets here only with options, and those come from
    // the kernel.
    DataSources* sources = g_Kernel->GetDataSources();
    std::unique_ptr<FileProxy> file(sources ? sources->CreateFile() : nullptr);
    if (!file || !file->Open(fileName.c_str(), FILE_MODE_WRITE))
    {
        KLOG(LOG_LEVEL_INFO, CStr("Error: could't open") + fileName + " file");
        return false;
    }
    // The file replaces the old one only when the close finds every write
    // done; otherwise the old file stays.
    if (!options.SaveToFile(file.get()))
    {
        // Must precede Close, which would otherwise put the incomplete file in place of the old
        // one.
        file->Discard();
        file->Close();
        KLOG(LOG_LEVEL_INFO, CStr("Error: could't write ") + fileName + " file");
        return false;
    }
    // The new file takes effect only at this point, so a non-zero result is a failed save even
    // though all the data was handed over.
    if (file->Close() != 0)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Error: could't close ") + fileName + " file");
        return false;
    }
    return true;
}
