#pragma once
// Level: the description of one level of the world: its folder and name,
// the files that make it up, its size and safe rectangle, sky, sun and
// water settings, a demo recording and its lighting colours. The world owns
// one (made by class name as "Level" and registered as "CurrentLevel"):
// it reads the description first when it loads a level and hands the
// values on to the landscape, the roads, the weather, the servers and the
// game server; a new level starts from InitDefaults.
//
// The description file is an options document (root "Ini", sections of
// named keys) read and written in the C locale. A missing or malformed key
// never fails a load: texts and numbers with a default take it, the float
// keys without one keep the value they had. Every number has a defined
// value from construction on. Load and save failures are logged and
// answered false; a failed save leaves the old file as it was.
#include "core/clazz.h"
#include "core/stringqel.h"

#include <cstdint>

class CameraProperties;
class IniOptions;
struct LevelKey;
struct ScriptMethodBinding;

class Level : public Object
{
    DECLARE_RTCLASS(Level)
public:
    static const ScriptMethodBinding s_scriptMethods[];

    Level();
    // A blank description, as newly constructed: nothing is copied.
    Object* Clone() override { return new Level; }

    // Reads the file through the data sources; the camera record (when
    // given) receives the start camera. Unless quiet, the application shows
    // its loading progress once. False (logged) when the file does not open
    // or parse; nothing is changed then.
    bool LoadDescription(const CStr& fileName, CameraProperties* camera, bool quiet);
    // Writes every member and the camera record (when given). False
    // (logged) when the file cannot be opened, written or closed; the old
    // file stays then.
    bool SaveDescription(const CStr& fileName, CameraProperties* camera);
    // The description of a new level of that size (in 128-unit cells) with
    // the default file set and start camera; also sets the environment cube
    // map. Always true.
    bool InitDefaults(CameraProperties* camera, int levelSize);
    // The level folder, "\" and name.
    CStr MakeFilePath(const CStr& name) const;

    // ---- members by key name (the description file's keys)
    // A text key's value as held; empty for a key that is no text.
    const CStr& GetText(const char* key) const;
    // The same with the On-load default of the key taken for an empty text
    // (what a load would have made of it).
    CStr GetTextOrDefault(const char* key) const;
    // A float or int key's value; 0 for a key that is neither.
    float GetNumber(const char* key) const;
    int GetInt(const char* key) const;
    // A colour key's 0xAARRGGBB value; 0 for a key that is no colour.
    uint32_t GetColor(const char* key) const;
    // Sets a float key; unknown keys and keys of other types are ignored.
    void SetNumber(const char* key, float value);
    void SetText(const char* key, const CStr& value);

    // Asked on every relink of a moving node: its key is found once.
    int GetLevelSize() const;
    const CStr& GetLevelName() const { return GetText("LEVELNAME"); }
    const CStr& GetPath() const { return GetText("PATH"); }

    // One held value; each key uses the field of its type.
    struct Value
    {
        CStr text;
        float number = 0;
        int integer = 0;
        uint32_t color = 0;
    };

private:
    Value* Find(const char* key, int type);
    const Value* Find(const char* key, int type) const;
    void ReadKey(IniOptions& options, const LevelKey& key);
    void WriteKey(IniOptions& options, const LevelKey& key) const;
    void ReadKeys(IniOptions& options, const char* const* names, int count);
    float LoadDefault(const LevelKey& key) const;
    void ShowProgress(bool quiet) const;
    bool Save(IniOptions& options, const CStr& fileName) const;

    static const int kKeyCount = 81;
    Value m_values[kKeyCount];
};

// Registers the "Level" class record with the kernel (the application does
// at start-up; tests do themselves).
void RegisterLevelClass();
