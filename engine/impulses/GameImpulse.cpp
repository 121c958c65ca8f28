/*
 * Keeps, per game mode, which key combinations trigger which impulse, and tracks whether each
 * impulse is currently pressed. Bind and unbind calls all end in ChangeBinding, which turns names
 * into ids, edits the mode's entries and gives the impulse a released state. That state entry is
 * what makes ImpulseEvent accept the impulse, so an impulse must have gone through ChangeBinding
 * before it can be pressed. Init has to run first, because nearly all the calls that change or
 * poll state refuse to work until m_inited is set.
 */
#include "impulses/GameImpulse.h"

#include "core/Kernel.h"
#include "core/Log.h"
#include "impulses/KeyNames.h"

const char* const GameImpulse::kScriptObjectName = "IMPULSES";

namespace {

const int kMessageBindingsChanged = 46;

// Slots holding KEYCODE_NONE are left out, so (a, NONE, NONE) gives a set of one code. The result
// is empty when no slot holds a key, which ChangeBinding rejects.
KeySet MakeKeySet(int a, int b, int c)
{
    KeySet keys;
    for (int code : {a, b, c})
        if (code != KEYCODE_NONE)
            keys.insert(code);
    return keys;
}

}  // namespace

// Matches whole combinations only: held keys {a, b} do not find an entry bound to {a} alone. The
// first matching entry wins.
const ImpulseEntry* ModeBindings::FindEntry(const KeySet& keys) const
{
    for (const ImpulseEntry& entry : m_entries)
        for (const KeySet& combination : entry.m_combinations)
            if (combination == keys)
                return &entry;
    return nullptr;
}

// The pointer leads into m_entries, so do not keep it across a change to that list.
ImpulseEntry* ModeBindings::FindImpulse(int impulse)
{
    for (ImpulseEntry& entry : m_entries)
        if (entry.m_impulse == impulse)
            return &entry;
    return nullptr;
}

GameImpulse::GameImpulse(ImpulseHost* host) : m_profileFileName("KeyBindings.lua"), m_host(host) {}

GameImpulse::~GameImpulse()
{
    // Also runs for an object that was never initialised; UnbindAll then returns at once and a
    // registration held by another object stays.
    Done();
}

int GameImpulse::Init()
{
    if (m_inited)
    {
        KLOG(LOG_LEVEL_INFO, "Key bindings: fail to init because already is inited");
        return 0;
    }
    // Whatever held the name before is displaced. Its own Done will later see a different object
    // under the name and leave this registration alone.
    g_Kernel->UnregisterObject(kScriptObjectName);
    g_Kernel->RegisterObject(static_cast<Object*>(this), kScriptObjectName);
    m_inited = 1;
    KLOG(LOG_LEVEL_INFO, "Key bindings: were inited successfully");
    return 1;
}

int GameImpulse::Done()
{
    // Must come before m_inited is cleared, since UnbindAll does nothing on an uninitialised
    // object.
    UnbindAll();
    // Only our own registration goes: another binding object may hold the
    // name while this one was never initialised.
    if (g_Kernel->FindObject(kScriptObjectName) == static_cast<Object*>(this))
        g_Kernel->UnregisterObject(kScriptObjectName);
    m_inited = 0;
    KLOG(LOG_LEVEL_INFO, "Key bindings: is done");
    return 1;
}

int GameImpulse::AddRef()
{
    if (m_companion)
        m_companion->OnAddRef();
    return ++m_refCount;
}

int GameImpulse::Release()
{
    // The count is kept in a local because the object may be gone by the return. The companion is
    // told while this object still exists.
    int count = --m_refCount;
    if (m_companion)
        m_companion->OnRelease();
    if (count <= 0)
        delete this;
    return count;
}

int GameImpulse::QueryCompanion(int what)
{
    return m_companion ? m_companion->Query(what) : 0;
}

void GameImpulse::PostChanged(int impulse)
{
    if (m_host)
        m_host->PostMessage(kMessageBindingsChanged, impulse, 0, 0, 0);
}

// Null while a modal window is up or without a host. Impulse events are still processed then, just
// with a null station.
WndStation* GameImpulse::CurrentStation()
{
    if (!m_host || m_host->HasModalWindow())
        return nullptr;
    return m_host->GetWndStation();
}

// ---- binding ----

int GameImpulse::BindKey1(const CStr& mode, const CStr& key, const CStr& impulse)
{
    if (!m_inited)
    {
        KLOG(LOG_LEVEL_INFO, "Key bindings: error bind key cause impulses were not inited");
        return 0;
    }
    // Empty names become KEYCODE_NONE in KeyNameToCode and drop out in MakeKeySet, so the
    // combination holds just the one key.
    return BindKey3(mode, key, CStr(), CStr(), impulse);
}

int GameImpulse::BindKey2(const CStr& mode, const CStr& key1, const CStr& key2, const CStr& impulse)
{
    if (!m_inited)
    {
        KLOG(LOG_LEVEL_INFO, "Key bindings: error bind key cause impulses were not inited");
        return 0;
    }
    return BindKey3(mode, key1, key2, CStr(), impulse);
}

int GameImpulse::BindKey3(const CStr& mode, const CStr& key1, const CStr& key2, const CStr& key3,
                          const CStr& impulse)
{
    return ChangeBinding(true, mode, key1, key2, key3, impulse);
}

int GameImpulse::UnbindKey1(const CStr& mode, const CStr& key, const CStr& impulse)
{
    if (!m_inited)
    {
        KLOG(LOG_LEVEL_INFO, "Key bindings: error bind key cause impulses were not inited");
        return 0;
    }
    return UnbindKey3(mode, key, CStr(), CStr(), impulse);
}

int GameImpulse::UnbindKey2(const CStr& mode, const CStr& key1, const CStr& key2, const CStr& impulse)
{
    if (!m_inited)
    {
        KLOG(LOG_LEVEL_INFO, "Key bindings: error bind key cause impulses were not inited");
        return 0;
    }
    return UnbindKey3(mode, key1, key2, CStr(), impulse);
}

int GameImpulse::UnbindKey3(const CStr& mode, const CStr& key1, const CStr& key2, const CStr& key3,
                            const CStr& impulse)
{
    return ChangeBinding(false, mode, key1, key2, key3, impulse);
}

// Everything is validated before anything is touched: an unknown mode, a combination without keys
// or an unknown impulse returns 0 and leaves the bindings and states as they were.
int GameImpulse::ChangeBinding(bool bind, const CStr& mode, const CStr& key1, const CStr& key2, const CStr& key3,
                               const CStr& impulse)
{
    if (!m_inited)
    {
        KLOG(LOG_LEVEL_INFO, "Key bindings: error unbind key cause impulses were not inited");
        return 0;
    }
    int modeId = GameModeNameToId(mode);
    if (modeId == -1)
    {
        KLOG(LOG_LEVEL_INFO, CStr("UnbindKey failed because invalid game mode was specified: ") + mode);
        return 0;
    }
    KeySet keys = MakeKeySet(KeyNameToCode(key1), KeyNameToCode(key2), KeyNameToCode(key3));
    if (keys.empty())
    {
        KLOG(LOG_LEVEL_INFO, CStr("UnbindKey failed because not any valid keys were specified: ") + key1 + " " +
                                 key2 + " " + key3);
        return 0;
    }
    int impulseId = ImpulseNameToId(impulse);
    if (impulseId == -1)
    {
        KLOG(LOG_LEVEL_INFO, CStr("UnbindKey failed because invalid impulse was specified: ") + impulse);
        return 0;
    }
    // Notifications are held back while m_loading is set.
    if (!m_loading)
        PostChanged(impulseId);
    // Creates the mode's bindings on first use, unlike the lookups below, which use find and add
    // nothing.
    ModeBindings& bindings = m_modes[modeId];
    if (bind)
    {
        Bind(bindings, keys, impulseId);
        SetReleased(impulseId);
        m_changed = 1;
    }
    else
    {
        Unbind(bindings, impulseId, keys);
        SetReleased(impulseId);
    }
    return 1;
}

// Example: if {a} belongs to impulse 4 and is bound to 7, entry 4 loses {a} and entry 7 gains it,
// being created if needed. Entry 4 stays in the list even when it has no combinations left.
void GameImpulse::Bind(ModeBindings& bindings, const KeySet& keys, int impulse)
{
    // A combination belongs to one impulse at a time: it moves.
    for (ImpulseEntry& entry : bindings.m_entries)
    {
        if (entry.m_impulse == impulse)
            continue;
        for (auto it = entry.m_combinations.begin(); it != entry.m_combinations.end(); ++it)
            if (*it == keys)
            {
                entry.m_combinations.erase(it);
                // The erase invalidates the iterator, so the loop must not continue with it.
                break;
            }
    }
    ImpulseEntry* entry = bindings.FindImpulse(impulse);
    if (!entry)
    {
        bindings.m_entries.emplace_back();
        entry = &bindings.m_entries.back();
        entry->m_impulse = impulse;
    }
    entry->m_combinations.push_back(keys);
    // m_maxKeys only grows here; Unbind does not lower it, so it is an upper bound on the
    // combination sizes.
    if (static_cast<int>(keys.size()) > bindings.m_maxKeys)
        bindings.m_maxKeys = static_cast<int>(keys.size());
}

void GameImpulse::Unbind(ModeBindings& bindings, int impulse, const KeySet& keys)
{
    ImpulseEntry* entry = bindings.FindImpulse(impulse);
    if (!entry)
        return;
    for (auto it = entry->m_combinations.begin(); it != entry->m_combinations.end(); ++it)
        if (*it == keys)
        {
            entry->m_combinations.erase(it);
            return;
        }
}

// Indexing creates the entries if they are missing, which is how an impulse becomes known to
// ImpulseEvent and ActivateImpulse. No release event is sent.
void GameImpulse::SetReleased(int impulse)
{
    m_states[impulse] = false;
    m_oneShot[impulse] = false;
}

void GameImpulse::UnbindAll()
{
    if (!m_inited)
        return;
    m_modes.clear();
    // With the states gone, events for every impulse are ignored until it is bound again.
    m_states.clear();
    m_oneShot.clear();
    m_heldKeys.clear();
    m_changed = 0;
    if (!m_loading)
        PostChanged(-1);
    KLOG(LOG_LEVEL_INFO, "Key bindings: unbind all is done");
}

// ---- impulse states ----

int GameImpulse::ImpulseEvent(const ImpulseEventRecord& record, WndStation* station)
{
    // Returns 0 for an impulse without a state entry and 1 for a repeat of the current state, so
    // OnImpulse runs only on real changes.
    if (!m_inited)
        return 0;
    auto it = m_states.find(record.m_impulse);
    if (it == m_states.end())
        return 0;
    if (it->second == record.m_pressed)
        return 1;
    // Stored before OnImpulse, so code it calls already sees the new state.
    it->second = record.m_pressed;
    return OnImpulse(record, station);
}

// Reading can change state. After ActivateImpulse the first call returns true and sends the
// release, and the second returns false; an impulse pressed by an ordinary event stays active
// across calls.
bool GameImpulse::IsImpulseActive(int impulse)
{
    if (!m_inited)
        return false;
    auto it = m_states.find(impulse);
    if (it == m_states.end())
        return false;
    // Copied first, because the release below overwrites the stored state.
    bool active = it->second;
    bool& oneShot = m_oneShot[impulse];
    if (oneShot)
    {
        // Cleared before the event, so a nested poll from OnImpulse does not enter this branch
        // again.
        oneShot = false;
        if (active)
            ImpulseEvent(ImpulseEventRecord(impulse, false, -1, 0, 0), CurrentStation());
    }
    return active;
}

bool GameImpulse::ConsumeImpulse(int impulse)
{
    if (!m_inited)
        return false;
    bool active = IsImpulseActive(impulse);
    // If the one-shot path has already released the impulse, this event matches the stored state
    // and does nothing.
    ImpulseEvent(ImpulseEventRecord(impulse, false, -1, 0, 0), CurrentStation());
    return active;
}

// Silent, unlike ConsumeImpulse: OnImpulse is not called.
void GameImpulse::ClearImpulse(int impulse)
{
    auto it = m_states.find(impulse);
    if (it != m_states.end())
        it->second = false;
}

// Sets values to false instead of clearing the maps, so the impulses stay known and can be pressed
// again. No release events go out.
void GameImpulse::ResetImpulses(bool clearHeldKeys)
{
    for (auto& state : m_states)
        state.second = false;
    for (auto& flag : m_oneShot)
        flag.second = false;
    if (clearHeldKeys)
        m_heldKeys.clear();
}

void GameImpulse::ActivateImpulse(const ImpulseEventRecord& record)
{
    if (!m_inited || !m_states.count(record.m_impulse))
        return;
    ImpulseEventRecord pressed = record;
    pressed.m_pressed = true;
    ImpulseEvent(pressed, CurrentStation());
    // Set after the press event, and even if the impulse was already down, so the next
    // IsImpulseActive releases it either way.
    m_oneShot[record.m_impulse] = true;
}

// ---- lookups ----

int GameImpulse::KeyNameToCode(const CStr& name)
{
    if (!m_inited || name.empty())
        return KEYCODE_NONE;
    return FindKeyCode(name.c_str());
}

CStr GameImpulse::KeyCodeToName(int code)
{
    if (!m_inited || code == KEYCODE_NONE)
        return CStr();
    const char* name = FindKeyName(code);
    return name ? CStr(name) : CStr();
}

KeyCombinationList GameImpulse::GetKeysForImpulse(int impulse, int mode)
{
    KeyCombinationList result;
    auto it = m_modes.find(mode);
    if (it == m_modes.end())
        return result;
    if (const ImpulseEntry* entry = it->second.FindImpulse(impulse))
        for (const KeySet& keys : entry->m_combinations)
            result.push_back(KeyCodeList(keys.begin(), keys.end()));
    return result;
}

int GameImpulse::GetImpulseForKeys(const KeyCodeList& codes, int mode)
{
    auto it = m_modes.find(mode);
    if (it == m_modes.end())
        return -1;
    // An empty code list gives an empty set, which no stored combination equals, so the result is
    // -1.
    KeySet keys(codes.begin(), codes.end());
    const ImpulseEntry* entry = it->second.FindEntry(keys);
    return entry ? entry->m_impulse : -1;
}
