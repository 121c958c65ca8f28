/*
 * Holds the values of one level description, answers for them by key name and fills them for a new
 * level. Each value sits in m_values at the position its key has in g_LevelKeys, so the accessors
 * look the name up there and check the key's type before they touch a field. InitDefaults walks
 * the same table and afterwards overrides the values that depend on the level's size. Two script
 * functions expose the size and the name through the class record.
 */
#include "level/Level.h"

#include "core/CameraProperties.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "level/LevelKeys.h"
#include "models/ModelTextures.h"
#include "script/ScriptContext.h"

namespace {

bool ScriptGetLandSize(IScriptContext& context)
{
    if (Object* self = context.GetObject(0, "Level"))
        context.PushInt(static_cast<Level*>(self)->GetLevelSize());
    return true;
}

bool ScriptGetLevelName(IScriptContext& context)
{
    if (Object* self = context.GetObject(0, "Level"))
        context.PushString(static_cast<Level*>(self)->GetLevelName().c_str());
    return true;
}

// A new level's start camera.
void SetStartCamera(CameraProperties* camera)
{
    if (!camera)
        return;
    camera->WorldOrigin = CVector(54.348f, 63.34f, 354.97f);
    camera->RotYaw = -3.934f;
    camera->RotPitch = 0.376f;
    camera->RotRoll = 0.0f;
}

const CStr& EmptyText()
{
    // Static, so that GetText can return a reference that outlives the call.
    static const CStr empty;
    return empty;
}

}  // namespace

const ScriptMethodBinding Level::s_scriptMethods[] = {
    {"GetLandSize", ScriptGetLandSize, "int", "", ""},
    {"GetLevelName", ScriptGetLevelName, "const char*", "", "returns current level name"},
    {},
};

IMPLEMENT_RTCLASS(Level, Object, Level::s_scriptMethods)

void RegisterLevelClass()
{
    if (g_Kernel && !g_Kernel->FindClass("Level"))
        g_Kernel->RegisterClass(Level::GetStaticClass());
}

Level::Level()
{
    // m_values is indexed with table positions, so both must have the same length.
    QEL_ASSERT(g_LevelKeyCount == kKeyCount);
    m_values[FindLevelKey("PASSMAPCELLSIZE")].integer = 1;
}

Level::Value* Level::Find(const char* key, int type)
{
    int index = FindLevelKey(key);
    // An unknown key and a key of another type both give null, so callers fall back instead of
    // reading a field the key does not use.
    return index >= 0 && g_LevelKeys[index].type == type ? &m_values[index] : nullptr;
}

const Level::Value* Level::Find(const char* key, int type) const
{
    return const_cast<Level*>(this)->Find(key, type);
}

const CStr& Level::GetText(const char* key) const
{
    const Value* value = Find(key, LEVEL_KEY_TEXT);
    return value ? value->text : EmptyText();
}

CStr Level::GetTextOrDefault(const char* key) const
{
    int index = FindLevelKey(key);
    if (index < 0 || g_LevelKeys[index].type != LEVEL_KEY_TEXT)
        return CStr();
    const CStr& text = m_values[index].text;
    // A held empty WATERBIGTEX gives "Water.tga" here, while GetText gives the empty text.
    return text.empty() ? CStr(g_LevelKeys[index].loadText) : text;
}

float Level::GetNumber(const char* key) const
{
    if (const Value* value = Find(key, LEVEL_KEY_FLOAT))
        return value->number;
    if (const Value* value = Find(key, LEVEL_KEY_INT))
        return static_cast<float>(value->integer);
    return 0.0f;
}

int Level::GetInt(const char* key) const
{
    const Value* value = Find(key, LEVEL_KEY_INT);
    return value ? value->integer : 0;
}

int Level::GetLevelSize() const
{
    // The position is the same for every Level because the table is constant, so one static serves
    // them all.
    static const int index = FindLevelKey("LEVELSIZE");
    return index >= 0 && g_LevelKeys[index].type == LEVEL_KEY_INT ? m_values[index].integer : 0;
}

uint32_t Level::GetColor(const char* key) const
{
    const Value* value = Find(key, LEVEL_KEY_COLOR);
    return value ? value->color : 0;
}

void Level::SetNumber(const char* key, float number)
{
    if (Value* value = Find(key, LEVEL_KEY_FLOAT))
        value->number = number;
}

void Level::SetText(const char* key, const CStr& text)
{
    if (Value* value = Find(key, LEVEL_KEY_TEXT))
        value->text = text;
}

CStr Level::MakeFilePath(const CStr& name) const
{
    return GetPath() + "\\" + name;
}

bool Level::InitDefaults(CameraProperties* camera, int levelSize)
{
    for (int i = 0; i < kKeyCount; ++i)
    {
        const LevelKey& key = g_LevelKeys[i];
        // The text keys skipped here have a null newText, which must not reach the assignment
        // below.
        if (key.flags & LEVEL_KEY_NOT_SET)
            continue;
        Value& value = m_values[i];
        switch (key.type)
        {
        case LEVEL_KEY_TEXT: value.text = key.newText; break;
        case LEVEL_KEY_INT: value.integer = static_cast<int>(key.newNumber); break;
        case LEVEL_KEY_FLOAT: value.number = static_cast<float>(key.newNumber); break;
        case LEVEL_KEY_COLOR: value.color = static_cast<uint32_t>(key.newNumber); break;
        }
    }
    // Has to follow the loop, which has just stored the table's 0 for this key.
    m_values[FindLevelKey("LEVELSIZE")].integer = levelSize;
    // A cell is 128 units and the margin 40, the same as MINSAFEX: size 8 gives 8 * 128 - 40 =
    // 984.
    float safeMax = static_cast<float>(levelSize) * 128.0f - 40.0f;
    SetNumber("MAXSAFEX", safeMax);
    SetNumber("MAXSAFEY", safeMax);
    SetStartCamera(camera);
    SetEnvironmentMap(GetText("CUBEMAP"));
    return true;
}
