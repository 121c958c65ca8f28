// Input translation and combination matching of the key bindings.
#include "impulses/GameImpulse.h"

#include "impulses/KeyNames.h"
#include "plugins/AppMessage.h"

namespace {

// Message types of the input layer.
enum
{
    MSG_KEY_DOWN = 7,
    MSG_KEY_UP = 8,
    MSG_MOUSE_MOVE = 9,
    MSG_LBUTTON = 10,
    MSG_RBUTTON = 11,
    MSG_MBUTTON = 12,
    MSG_WHEEL = 15,
    MSG_JOY_BUTTON_FIRST = 16,
    MSG_JOY_BUTTON_LAST = 25,
    MSG_UI_MOUSE_MOVE = 38,
};

// The folded modifiers: both side scan codes and the code reported.
struct FoldedModifier
{
    int m_left;
    int m_right;
    int m_folded;
};

const FoldedModifier s_folded[3] = {
    {KEYCODE_LSHIFT, KEYCODE_RSHIFT, KEYCODE_SHIFT},
    {KEYCODE_LALT, KEYCODE_RALT, KEYCODE_ALT},
    {KEYCODE_LCONTROL, KEYCODE_RCONTROL, KEYCODE_CONTROL},
};

KeySet Without(const KeySet& keys, int key)
{
    KeySet rest = keys;
    rest.erase(key);
    return rest;
}

// The message's 16-bit words: w0 and w1 are the halves of p1, w2 and w3
// those of p2. Read from the fields: the record's own accessors live in the
// plug-in library, which is built on the engine.
unsigned Word(const AppMessage& message, int index)
{
    uint32_t pair = static_cast<uint32_t>(index < 2 ? message.m_p1 : message.m_p2);
    return (index & 1) ? pair >> 16 : pair & 0xFFFF;
}

int WordPair(const AppMessage& message, int first)
{
    return static_cast<int>(Word(message, first) | (Word(message, first + 1) << 16));
}

}  // namespace

bool GameImpulse::TranslateMessage(const AppMessage& message, KeyInput& input) const
{
    int type = message.m_type;
    switch (type)
    {
    case MSG_KEY_DOWN:
    case MSG_KEY_UP:
        input.m_key = Word(message, 1) >> 8;
        input.m_pressed = type == MSG_KEY_DOWN;
        return true;
    case MSG_MOUSE_MOVE:
    case MSG_UI_MOUSE_MOVE:
        input.m_key = type == MSG_MOUSE_MOVE ? KEYCODE_MOUSE_MOVE : KEYCODE_MOUSE_MOVE_ON_UI;
        input.m_pressed = true;
        input.m_momentary = true;
        input.m_position = WordPair(message, 0);
        input.m_extra = WordPair(message, 2);
        return true;
    case MSG_LBUTTON:
    case MSG_RBUTTON:
    case MSG_MBUTTON:
        input.m_key = KEYCODE_LBUTTON + (type - MSG_LBUTTON);
        input.m_pressed = Word(message, 2) != 0;
        input.m_position = WordPair(message, 0);
        return true;
    case MSG_WHEEL:
        input.m_key = KEYCODE_MWHEEL;
        input.m_pressed = true;
        input.m_momentary = true;
        input.m_position = WordPair(message, 0);
        input.m_extra = static_cast<int16_t>(Word(message, 2));
        return true;
    default:
        if (type >= MSG_JOY_BUTTON_FIRST && type <= MSG_JOY_BUTTON_LAST)
        {
            input.m_key = KEYCODE_JOY_BUTTON_0 + (type - MSG_JOY_BUTTON_FIRST);
            input.m_pressed = Word(message, 2) != 0;
            return true;
        }
        return false;
    }
}

bool GameImpulse::FoldModifiers(KeyInput& input)
{
    for (int m = 0; m < 3; ++m)
    {
        const FoldedModifier& fold = s_folded[m];
        if (input.m_key != fold.m_left && input.m_key != fold.m_right)
            continue;
        bool* side = m_sideDown[m];
        bool before = side[0] || side[1];
        side[input.m_key == fold.m_right ? 1 : 0] = input.m_pressed;
        bool after = side[0] || side[1];
        if (before == after)
            return true;
        input.m_key = fold.m_folded;
        input.m_pressed = after;
        return false;
    }
    return false;
}

int GameImpulse::ProcessMessage(const AppMessage& message, WndStation* context)
{
    if (!m_inited)
        return 0;
    int mode = m_host ? m_host->GetGameMode() : -1;
    auto it = m_modes.find(mode);
    if (it == m_modes.end())
        return 0;
    KeyInput input;
    if (!TranslateMessage(message, input))
        return 1;
    if (FoldModifiers(input))
        return 1;
    ProcessKey(it->second, mode, input, context);
    return 1;
}

void GameImpulse::ProcessKey(ModeBindings& bindings, int mode, const KeyInput& input, WndStation* context)
{
    int key = input.m_key;
    if (input.m_pressed)
    {
        if (m_heldKeys.count(key))
            return;
        m_heldKeys.insert(key);
        KeySet found;
        int impulse = FindImpulse(bindings, m_heldKeys, key, found);
        if (impulse != -1)
        {
            // The impulses of the combination's other keys end first.
            FireCombinations(bindings, mode, Without(found, key), false, context);
            ImpulseEvent(ImpulseEventRecord(impulse, true, mode, input.m_position, input.m_extra), context);
        }
        if (!input.m_momentary)
            return;
    }
    if (!m_heldKeys.count(key))
        return;
    KeySet found;
    int impulse = FindImpulse(bindings, m_heldKeys, key, found);
    if (impulse != -1)
    {
        ImpulseEvent(ImpulseEventRecord(impulse, false, mode, input.m_position, input.m_extra), context);
        // What the other keys of the combination still hold starts again.
        FireCombinations(bindings, mode, Without(found, key), true, context);
    }
    m_heldKeys.erase(key);
}

int GameImpulse::FindImpulse(const ModeBindings& bindings, const KeySet& keys, int key, KeySet& found) const
{
    std::set<KeySet> failed;
    if (key != -1)
    {
        const ImpulseEntry* entry = FindCombination(bindings, Without(keys, key), key, found, failed);
        return entry ? entry->m_impulse : -1;
    }
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
    {
        failed.clear();
        if (const ImpulseEntry* entry = FindCombination(bindings, Without(keys, *it), *it, found, failed))
            return entry->m_impulse;
    }
    return -1;
}

// The combination that key completes among others. Sets of held keys that
// found nothing are remembered in failed: the search tries every subset in a
// fixed order, and without the memory many held keys would make it
// factorial.
const ImpulseEntry* GameImpulse::FindCombination(const ModeBindings& bindings, const KeySet& others, int key,
                                                 KeySet& found, std::set<KeySet>& failed) const
{
    int size = static_cast<int>(others.size());
    int maxKeys = bindings.m_maxKeys;
    if (size <= maxKeys)
    {
        KeySet all = others;
        all.insert(key);
        if (size <= 1)
        {
            if (const ImpulseEntry* entry = bindings.FindEntry(all))
            {
                found = all;
                return entry;
            }
            KeySet single;
            single.insert(key);
            if (const ImpulseEntry* entry = bindings.FindEntry(single))
            {
                found = single;
                return entry;
            }
            return nullptr;
        }
        // The whole set first, so that a combination fires when its last
        // key goes down.
        if (size + 1 <= maxKeys)
            if (const ImpulseEntry* entry = bindings.FindEntry(all))
            {
                found = all;
                return entry;
            }
    }
    if (failed.count(others))
        return nullptr;
    for (int x : others)
        if (const ImpulseEntry* entry = FindCombination(bindings, Without(others, x), key, found, failed))
            return entry;
    failed.insert(others);
    return nullptr;
}

void GameImpulse::FireCombinations(const ModeBindings& bindings, int mode, KeySet keys, bool pressed,
                                   WndStation* context)
{
    while (!keys.empty())
    {
        KeySet found;
        int impulse = FindImpulse(bindings, keys, -1, found);
        if (impulse == -1)
            return;
        ImpulseEvent(ImpulseEventRecord(impulse, pressed, mode, 0, 0), context);
        for (int k : found)
            keys.erase(k);
    }
}
