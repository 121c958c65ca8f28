#pragma once
// Game impulses: named game actions (accelerate, fire, ...) bound per game
// mode to key combinations of one to three keys.
//
// GameImpulse owns the bindings of every game mode, the pressed state of
// every impulse ever bound or unbound, the one-shot flags and the set of held
// keys. It turns the application's input messages into key codes (the table
// of impulses/KeyNames.h), finds the combination a key completes and reports
// impulse presses and releases to the game through OnImpulse. Scripts reach
// it as the named object "IMPULSES"; the whole binding set is saved as, and
// loaded from, a key-bindings file (a Lua script run in a sandbox, see
// KeyBindingsFile.h).
//
// The class is abstract: a game's subclass supplies the impulse and game-mode
// names and ids, the reaction to an impulse and the profile folder. The
// application is reached through ImpulseHost (game mode, message ring,
// window station); without a host the mode is -1 and nothing is posted.
//
// Lifetimes: Init makes the object usable and registers it as "IMPULSES";
// Done (also run by the destructor) removes every binding and the name.
// While not initialised every operation refuses: it answers 0, false, -1 or
// an empty text, with a log line where one is given. Nothing is thrown.

#include "core/KernelAlloc.h"
#include "core/clazz.h"
#include "core/stringqel.h"

#include <map>
#include <set>
#include <vector>

class AppMessage;
class FileObject;
class WndStation;

// What the game receives for every change of an impulse.
struct ImpulseEventRecord
{
    ImpulseEventRecord(int impulse, bool pressed, int gameMode, int position, int extra)
        : m_impulse(impulse), m_pressed(pressed), m_gameMode(gameMode), m_position(position), m_extra(extra)
    {
    }

    int m_impulse;
    bool m_pressed;
    int m_gameMode;  // -1 when none is given
    int m_position;  // pointer y in the high 16 bits, x in the low 16; 0 when not from the mouse
    int m_extra;     // mouse move: the second word pair; wheel: its delta; else 0
};

// The part of the application the key bindings use.
class ImpulseHost
{
public:
    virtual int GetGameMode() = 0;
    // Posts an engine message with four integer parameters, an empty text
    // and an empty value.
    virtual void PostMessage(int type, int p1, int p2, int p3, int p4) = 0;
    virtual WndStation* GetWndStation() = 0;
    virtual bool HasModalWindow() = 0;

protected:
    ~ImpulseHost() {}
};

// The optional companion told of every AddRef and Release.
class ImpulseCompanion
{
public:
    virtual void OnAddRef() = 0;
    virtual void OnRelease() = 0;
    virtual int Query(int what) = 0;

protected:
    ~ImpulseCompanion() {}
};

typedef std::set<int, std::less<int>, KernelAllocator<int>> KeySet;
typedef std::vector<int, KernelAllocator<int>> KeyCodeList;
typedef std::vector<KeyCodeList, KernelAllocator<KeyCodeList>> KeyCombinationList;

// The key combinations bound to one impulse, in binding order.
struct ImpulseEntry
{
    int m_impulse = -1;
    std::vector<KeySet, KernelAllocator<KeySet>> m_combinations;
};

// The bindings of one game mode.
struct ModeBindings
{
    std::vector<ImpulseEntry, KernelAllocator<ImpulseEntry>> m_entries;  // in order of creation
    int m_maxKeys = 0;  // the largest combination ever bound here; never lowered

    // The first entry, in list order, that lists a set equal to keys.
    const ImpulseEntry* FindEntry(const KeySet& keys) const;
    ImpulseEntry* FindImpulse(int impulse);
};

// The pure interface of the key bindings.
class IGameImpulse
{
public:
    virtual ~IGameImpulse() {}
    virtual int BindKey1(const CStr& mode, const CStr& key, const CStr& impulse) = 0;
    virtual int BindKey2(const CStr& mode, const CStr& key1, const CStr& key2, const CStr& impulse) = 0;
    virtual int BindKey3(const CStr& mode, const CStr& key1, const CStr& key2, const CStr& key3,
                         const CStr& impulse) = 0;
    virtual int UnbindKey1(const CStr& mode, const CStr& key, const CStr& impulse) = 0;
    virtual int UnbindKey2(const CStr& mode, const CStr& key1, const CStr& key2, const CStr& impulse) = 0;
    virtual int UnbindKey3(const CStr& mode, const CStr& key1, const CStr& key2, const CStr& key3,
                           const CStr& impulse) = 0;
    virtual void UnbindAll() = 0;
    virtual int Init() = 0;
    virtual int Done() = 0;
    virtual int LoadFromDefaults() = 0;
    virtual int LoadFromProfile() = 0;
    virtual int SaveToDefaults() = 0;
    virtual int SaveToProfile() = 0;
    virtual int ImpulseEvent(const ImpulseEventRecord& record, WndStation* station) = 0;
    virtual bool IsImpulseActive(int impulse) = 0;
    virtual bool ConsumeImpulse(int impulse) = 0;
    virtual void ClearImpulse(int impulse) = 0;
    virtual void ResetImpulses(bool clearHeldKeys) = 0;
    virtual void ActivateImpulse(const ImpulseEventRecord& record) = 0;
    virtual int ProcessMessage(const AppMessage& message, WndStation* context) = 0;
    virtual int KeyNameToCode(const CStr& name) = 0;
    virtual CStr KeyCodeToName(int code) = 0;
    virtual int ImpulseNameToId(const CStr& name) = 0;
    virtual CStr ImpulseIdToName(int impulse) = 0;
    virtual int GameModeNameToId(const CStr& name) = 0;
    virtual CStr GameModeIdToName(int mode) = 0;
    virtual KeyCombinationList GetKeysForImpulse(int impulse, int mode) = 0;
    virtual int GetImpulseForKeys(const KeyCodeList& codes, int mode) = 0;
};

class GameImpulse : public IGameImpulse, public Object
{
public:
    static rtClass s_rtClass;
    static rtClass* GetStaticClass() { return &s_rtClass; }
    rtClass* GetClass() const override { return GetScriptClass(); }

    explicit GameImpulse(ImpulseHost* host = nullptr);
    ~GameImpulse() override;

    void SetHost(ImpulseHost* host) { m_host = host; }
    ImpulseHost* GetHost() const { return m_host; }
    void SetCompanion(ImpulseCompanion* companion) { m_companion = companion; }

    int BindKey1(const CStr& mode, const CStr& key, const CStr& impulse) override;
    int BindKey2(const CStr& mode, const CStr& key1, const CStr& key2, const CStr& impulse) override;
    int BindKey3(const CStr& mode, const CStr& key1, const CStr& key2, const CStr& key3,
                 const CStr& impulse) override;
    int UnbindKey1(const CStr& mode, const CStr& key, const CStr& impulse) override;
    int UnbindKey2(const CStr& mode, const CStr& key1, const CStr& key2, const CStr& impulse) override;
    int UnbindKey3(const CStr& mode, const CStr& key1, const CStr& key2, const CStr& key3,
                   const CStr& impulse) override;
    void UnbindAll() override;
    int Init() override;
    int Done() override;
    int LoadFromDefaults() override;
    int LoadFromProfile() override;
    int SaveToDefaults() override;
    int SaveToProfile() override;
    int ImpulseEvent(const ImpulseEventRecord& record, WndStation* station) override;
    bool IsImpulseActive(int impulse) override;
    bool ConsumeImpulse(int impulse) override;
    void ClearImpulse(int impulse) override;
    void ResetImpulses(bool clearHeldKeys) override;
    void ActivateImpulse(const ImpulseEventRecord& record) override;
    int ProcessMessage(const AppMessage& message, WndStation* context) override;
    int KeyNameToCode(const CStr& name) override;
    CStr KeyCodeToName(int code) override;
    KeyCombinationList GetKeysForImpulse(int impulse, int mode) override;
    int GetImpulseForKeys(const KeyCodeList& codes, int mode) override;

    // The binding object's own count (not the Object part's): Release
    // deletes the object at 0 or below and answers the new count.
    virtual int Release();
    virtual int AddRef();
    virtual int QueryCompanion(int what);
    virtual int OnImpulse(const ImpulseEventRecord& record, WndStation* station) = 0;
    virtual CStr GetProfileFolder() = 0;
    virtual rtClass* GetScriptClass() const { return &s_rtClass; }

    // Runs a key-bindings file, replacing the current bindings; true when
    // the whole file ran.
    bool LoadFromFile(const CStr& fileName);
    // Writes the current bindings as a key-bindings file.
    bool SaveToFile(const CStr& fileName);

    bool IsInited() const { return m_inited != 0; }
    bool IsChanged() const { return m_changed != 0; }
    const KeySet& GetHeldKeys() const { return m_heldKeys; }
    // The default file: the console variable pathToDefaultKeyBindings.
    CStr GetDefaultsFileName() const;
    CStr GetProfileFileName();

    static const char* const kScriptObjectName;  // "IMPULSES"

private:
    struct KeyInput
    {
        int m_key = -1;
        bool m_pressed = false;
        bool m_momentary = false;
        int m_position = 0;
        int m_extra = 0;
    };

    int ChangeBinding(bool bind, const CStr& mode, const CStr& key1, const CStr& key2, const CStr& key3,
                      const CStr& impulse);
    void Bind(ModeBindings& bindings, const KeySet& keys, int impulse);
    void Unbind(ModeBindings& bindings, int impulse, const KeySet& keys);
    void SetReleased(int impulse);
    void PostChanged(int impulse);
    WndStation* CurrentStation();

    bool TranslateMessage(const AppMessage& message, KeyInput& input) const;
    bool FoldModifiers(KeyInput& input);
    void ProcessKey(ModeBindings& bindings, int mode, const KeyInput& input, WndStation* context);
    int FindImpulse(const ModeBindings& bindings, const KeySet& keys, int key, KeySet& found) const;
    const ImpulseEntry* FindCombination(const ModeBindings& bindings, const KeySet& others, int key, KeySet& found,
                                        std::set<KeySet>& failed) const;
    void FireCombinations(const ModeBindings& bindings, int mode, KeySet keys, bool pressed, WndStation* context);

    bool WriteBindings(FileObject& file);

    typedef std::map<int, ModeBindings, std::less<int>, KernelAllocator<std::pair<const int, ModeBindings>>> ModeMap;
    typedef std::map<int, bool, std::less<int>, KernelAllocator<std::pair<const int, bool>>> FlagMap;

    // Deliberately its own count beside the Object part's: the binding
    // object is counted through IGameImpulse users, the Object part by
    // scripts and the named-object table.
    int m_refCount = 0;
    ImpulseCompanion* m_companion = nullptr;
    unsigned char m_inited = 0;
    unsigned char m_changed = 0;
    unsigned char m_loading = 0;
    ModeMap m_modes;
    FlagMap m_states;
    FlagMap m_oneShot;
    KeySet m_heldKeys;
    CStr m_profileFileName;
    ImpulseHost* m_host = nullptr;
    // Which side of each folded modifier is down: shift, alt, control.
    bool m_sideDown[3][2] = {};
};
