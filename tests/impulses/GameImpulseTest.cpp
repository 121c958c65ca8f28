/*
 * Checks how key, mouse and button messages become impulse events for the game. The tests bind
 * named keys to named impulses in a game mode, feed messages through the fixture and compare the
 * events that come out, written as the impulse's name with + for a press and - for a release.
 * Taking the events empties the record, so each expectation covers only what happened since the
 * last one. Impulses and modes are also addressed by number: Fire is 0, Brake 1, Accel 2, Copy 3,
 * and Drive is mode 0, Menu mode 1. The last test works without the fixture, because it needs an
 * object that is not initialised yet.
 */
#include "ImpulseFixture.h"
#include "core/Kernel.h"

namespace {

using test::ImpulseTest;
using test::KeyMessage;
using test::MouseMessage;
typedef std::vector<std::string> Events;

// Keyboard scan codes. The enum is unscoped so that its values turn into int and can be negated:
// -W is -17, the release of W.
enum Scan
{
    W = 17,
    C = 46,
    V = 47,
    LCTRL = 29,
    RCTRL = 157,
    LSHIFT = 42,
    RSHIFT = 54,
    LALT = 56,
};

// A key that repeats while held gives no further press, and a second release gives nothing. Accel
// is impulse 2.
TEST_F(ImpulseTest, PressAndReleaseGiveOneEventEach)
{
    ASSERT_EQ(1, m_impulses.BindKey1("Drive", "KEY_W", "Accel"));
    Keys({W, W, W});
    EXPECT_EQ(Events({"Accel+"}), m_impulses.Take());
    EXPECT_TRUE(m_impulses.IsImpulseActive(2));
    Keys({-W, -W});
    EXPECT_EQ(Events({"Accel-"}), m_impulses.Take());
    EXPECT_FALSE(m_impulses.IsImpulseActive(2));
}

// Bindings as (keys..., impulse); key presses as scan codes (negative:
// release); the impulses the game hears.
struct ComboCase
{
    const char* what;
    // The last name in each inner list is the impulse, so lists of 2, 3 and 4 names are bindings
    // of one, two and three keys.
    std::vector<std::vector<const char*>> bindings;
    std::vector<int> keys;
    Events expected;
};

// Among the bindings whose keys are all held, the one with the most keys wins: control and C give
// Copy and not Fire. When the winner loses a key the rest is matched again, so releasing control
// with C still down ends Copy and starts Fire. Held keys that belong to no binding do not get in
// the way. Left and right modifiers count as one key, which is why a binding to a side code is
// never met.
TEST_F(ImpulseTest, CombinationsAndFoldedModifiers)
{
    const std::vector<const char*> ctrlC = {"KEY_CONTROL", "KEY_C", "Copy"};
    const std::vector<const char*> cAlone = {"KEY_C", "Fire"};
    const ComboCase cases[] = {
        {"control then C fires the pair", {ctrlC, cAlone}, {LCTRL, C}, {"Copy+"}},
        {"right control folds too", {ctrlC, cAlone}, {RCTRL, C}, {"Copy+"}},
        {"C alone fires its own impulse", {ctrlC, cAlone}, {C}, {"Fire+"}},
        {"control held, only C bound", {cAlone}, {LCTRL, C}, {"Fire+"}},
        {"releasing C ends the pair, then control ends nothing", {ctrlC, cAlone}, {LCTRL, C, -C, -LCTRL}, {"Copy+", "Copy-"}},
        {"releasing control ends the pair and C alone starts", {ctrlC, cAlone}, {LCTRL, C, -LCTRL, -C},
         {"Copy+", "Copy-", "Fire+", "Fire-"}},
        {"C first, then control: C's impulse ends, the pair starts", {ctrlC, cAlone}, {C, LCTRL},
         {"Fire+", "Fire-", "Copy+"}},
        {"a side code never reaches the matching", {{"KEY_LCONTROL", "KEY_C", "Copy"}}, {LCTRL, C}, {}},
        {"both shift keys are one key", {{"KEY_SHIFT", "Brake"}}, {LSHIFT, RSHIFT, -LSHIFT, -RSHIFT},
         {"Brake+", "Brake-"}},
        {"a three-key combination fires with its third key",
         {ctrlC, {"KEY_CONTROL", "KEY_SHIFT", "KEY_C", "Zoom"}}, {LCTRL, LSHIFT, C}, {"Zoom+"}},
        {"the three-key combination ends with any of its keys",
         {{"KEY_CONTROL", "KEY_ALT", "KEY_C", "Zoom"}}, {LALT, LCTRL, C, -LALT}, {"Zoom+", "Zoom-"}},
        {"two separate keys stay separate", {cAlone, {"KEY_W", "Accel"}}, {C, W, -C, -W},
         {"Fire+", "Accel+", "Fire-", "Accel-"}},
    };
    for (const ComboCase& c : cases)
    {
        // The cases share one object, so bindings and impulse states left by the case before must
        // go first.
        m_impulses.UnbindAll();
        m_impulses.ResetImpulses(true);
        for (const std::vector<const char*>& b : c.bindings)
        {
            int done = b.size() == 2   ? m_impulses.BindKey1("Drive", b[0], b[1])
                       : b.size() == 3 ? m_impulses.BindKey2("Drive", b[0], b[1], b[2])
                                       : m_impulses.BindKey3("Drive", b[0], b[1], b[2], b[3]);
            ASSERT_EQ(1, done) << c.what;
        }
        // Drops whatever the clearing and binding above delivered, so that only this case's keys
        // are compared.
        m_impulses.m_received.clear();
        for (int key : c.keys)
            Keys({key});
        EXPECT_EQ(c.expected, m_impulses.Take()) << c.what;
        // Leave no key held for the next case.
        for (int key : {int(LCTRL), int(RCTRL), int(LSHIFT), int(RSHIFT), int(LALT), int(C), int(W)})
            Keys({-key});
    }
}

// Wheel and movement have no release of their own, so one message delivers a press and then a
// release with the same data, and no key stays held.
TEST_F(ImpulseTest, MomentaryInputsPressAndReleaseAtOnce)
{
    m_impulses.BindKey1("Drive", "KEY_MWHEEL", "Wheel");
    m_impulses.BindKey1("Drive", "KEY_MOUSE_MOVE", "Look");
    m_impulses.ProcessMessage(MouseMessage(AM_WHEEL, 10, 20, -3, 0), nullptr);
    ASSERT_EQ(2u, m_impulses.m_received.size());
    for (int i = 0; i < 2; ++i)
    {
        const ImpulseEventRecord& r = m_impulses.m_received[i].record;
        EXPECT_EQ(5, r.m_impulse);
        EXPECT_EQ(i == 0, r.m_pressed);
        // The wheel's amount is passed on as it is, not packed into halves like a movement.
        EXPECT_EQ(-3, r.m_extra);
        // y is in the high 16 bits and x in the low ones: (10, 20) becomes 20 * 65536 + 10 =
        // 1310730.
        EXPECT_EQ((20 << 16) | 10, r.m_position);
        EXPECT_EQ(0, r.m_gameMode);
    }
    m_impulses.m_received.clear();
    m_impulses.ProcessMessage(MouseMessage(AM_MOUSE_MOVE, 300, 200, 5, -7), nullptr);
    ASSERT_EQ(2u, m_impulses.m_received.size());
    EXPECT_EQ((200 << 16) | 300, m_impulses.m_received[0].record.m_position);
    // The movement is packed the same way, with negative parts cut to 16 bits: -7 becomes 0xFFF9
    // in the high half and 5 stays in the low half.
    EXPECT_EQ(static_cast<int>((0xFFF9u << 16) | 5u), m_impulses.m_received[0].record.m_extra);
    EXPECT_FALSE(m_impulses.m_received[1].record.m_pressed);
    EXPECT_TRUE(m_impulses.GetHeldKeys().empty());
}

TEST_F(ImpulseTest, ButtonsFollowTheirStateWord)
{
    m_impulses.BindKey1("Drive", "KEY_RBUTTON", "Fire");
    m_impulses.BindKey1("Drive", "JOY_BUTTON_3", "Brake");
    m_impulses.ProcessMessage(MouseMessage(AM_RBUTTON, 7, 8, 1, 0), nullptr);
    m_impulses.ProcessMessage(MouseMessage(AM_EXTRA_BUTTON + 3, 0, 0, 1, 0), nullptr);
    m_impulses.ProcessMessage(MouseMessage(AM_RBUTTON, 9, 9, 0, 0), nullptr);
    m_impulses.ProcessMessage(MouseMessage(AM_EXTRA_BUTTON + 3, 0, 0, 0, 0), nullptr);
    // Looked at before Take, which empties the list.
    EXPECT_EQ((8 << 16) | 7, m_impulses.m_received[0].record.m_position);
    EXPECT_EQ(Events({"Fire+", "Brake+", "Fire-", "Brake-"}), m_impulses.Take());
}

TEST_F(ImpulseTest, OnlyTheCurrentModesBindingsAnswer)
{
    m_impulses.BindKey1("Menu", "KEY_W", "Fire");
    EXPECT_EQ(0, m_impulses.ProcessMessage(KeyMessage(W, true), nullptr));  // mode Drive has none
    m_host.m_mode = 1;
    // The press that found no binding in Drive does not block this one: the same key, pressed
    // again without a release, fires once the mode has a binding for it.
    EXPECT_EQ(1, m_impulses.ProcessMessage(KeyMessage(W, true), nullptr));
    // Losing the focus is answered with 1 but sends no release, as the single event below shows.
    EXPECT_EQ(1, m_impulses.ProcessMessage(MouseMessage(AM_FOCUS_LOST, 0, 0, 0, 0), nullptr));
    EXPECT_EQ(Events({"Fire+"}), m_impulses.Take());
}

TEST_F(ImpulseTest, BindingChangesPostMessage46)
{
    // Forgets what was posted during setup, so the counts below start at zero.
    m_host.m_posted.clear();
    m_impulses.BindKey1("Drive", "KEY_W", "Accel");
    m_impulses.UnbindKey1("Drive", "KEY_W", "Accel");
    m_impulses.UnbindAll();
    ASSERT_EQ(3u, m_host.m_posted.size());
    EXPECT_EQ(46, m_host.m_posted[0].type);
    // The parameter is the number of the impulse whose keys changed, 2 for Accel; -1 stands for
    // all of them, as after UnbindAll.
    EXPECT_EQ(2, m_host.m_posted[0].p1);
    EXPECT_EQ(2, m_host.m_posted[1].p1);
    EXPECT_EQ(46, m_host.m_posted[2].type);
    EXPECT_EQ(-1, m_host.m_posted[2].p1);
    // A refused binding posts nothing.
    m_impulses.BindKey1("Drive", "KEY_NOPE", "Accel");
    EXPECT_EQ(3u, m_host.m_posted.size());
}

// A combination is a set of keys within a mode, and the order they are named in does not matter.
// Binding it to another impulse takes it away from the first, while binding it to the same impulse
// again adds a second listing.
TEST_F(ImpulseTest, CombinationsMoveBetweenImpulsesAndMayRepeat)
{
    m_impulses.BindKey2("Drive", "KEY_CONTROL", "KEY_C", "Copy");
    m_impulses.BindKey2("Drive", "KEY_C", "KEY_CONTROL", "Fire");
    EXPECT_TRUE(m_impulses.GetKeysForImpulse(3, 0).empty());
    // 46 is C and 261 the folded control key. The repeated 46 is ignored, so this still finds
    // Fire.
    EXPECT_EQ(0, m_impulses.GetImpulseForKeys({46, 261, 46}, 0));
    m_impulses.BindKey2("Drive", "KEY_C", "KEY_CONTROL", "Fire");
    KeyCombinationList keys = m_impulses.GetKeysForImpulse(0, 0);
    ASSERT_EQ(2u, keys.size());
    EXPECT_EQ(KeyCodeList({46, 261}), keys[1]);
    // Unbinding removes one listing; unbinding what is not bound changes nothing.
    EXPECT_EQ(1, m_impulses.UnbindKey2("Drive", "KEY_C", "KEY_CONTROL", "Fire"));
    EXPECT_EQ(1, m_impulses.UnbindKey1("Drive", "KEY_Q", "Fire"));
    EXPECT_EQ(1u, m_impulses.GetKeysForImpulse(0, 0).size());
    // The lookup wants the whole combination: C alone is not enough, and the full pair is unknown
    // in mode 1.
    EXPECT_EQ(-1, m_impulses.GetImpulseForKeys({46}, 0));
    EXPECT_EQ(-1, m_impulses.GetImpulseForKeys({46, 261}, 1));
}

struct RefusalCase
{
    const char* mode;
    const char* key1;
    const char* key2;
    const char* impulse;
    int result;
    // Null when the case expects no particular message; the log is then not checked.
    const char* logged;
};

// An unknown mode or impulse refuses the binding, but an unknown key is only dropped, and the
// binding fails when no key is left. Key names are case-sensitive, so "key_w" counts as unknown.
TEST_F(ImpulseTest, BadNamesAreRefusedOrDropped)
{
    const RefusalCase cases[] = {
        {"Fly", "KEY_W", "", "Fire", 0, "UnbindKey failed because invalid game mode was specified: Fly"},
        {"Drive", "KEY_NOPE", "key_w", "Fire", 0,
         "UnbindKey failed because not any valid keys were specified: KEY_NOPE key_w "},
        {"Drive", "KEY_W", "", "Jump", 0, "UnbindKey failed because invalid impulse was specified: Jump"},
        {"Drive", "KEY_W", "KEY_NOPE", "Fire", 1, nullptr},
    };
    for (const RefusalCase& c : cases)
    {
        // A new log for each case, so a message from an earlier one cannot satisfy the check.
        test::KernelLog log;
        EXPECT_EQ(c.result, m_impulses.BindKey2(c.mode, c.key1, c.key2, c.impulse)) << c.impulse;
        if (c.logged)
        {
            EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
        }
    }
    // Only the last case left a binding, and it holds W alone because KEY_NOPE was dropped.
    EXPECT_EQ(KeyCombinationList({KeyCodeList({17})}), m_impulses.GetKeysForImpulse(0, 0));
}

// Asking is not free of effects here: the first IsImpulseActive after ActivateImpulse answers true
// and sends the release, the next answers false. The order of queries and Takes therefore matters.
// The impulse is bound first because only a bound one has a state.
TEST_F(ImpulseTest, OneShotImpulsesReadPressedOnce)
{
    m_impulses.BindKey1("Drive", "KEY_W", "Fire");
    m_impulses.ActivateImpulse(ImpulseEventRecord(0, false, -1, 0, 0));
    EXPECT_EQ(Events({"Fire+"}), m_impulses.Take());
    EXPECT_TRUE(m_impulses.IsImpulseActive(0));
    EXPECT_EQ(Events({"Fire-"}), m_impulses.Take());
    EXPECT_FALSE(m_impulses.IsImpulseActive(0));
    EXPECT_TRUE(m_impulses.Take().empty());
    // An impulse never bound has no state: nothing happens.
    m_impulses.ActivateImpulse(ImpulseEventRecord(4, true, -1, 0, 0));
    EXPECT_FALSE(m_impulses.IsImpulseActive(4));
    EXPECT_TRUE(m_impulses.Take().empty());
}

TEST_F(ImpulseTest, ConsumeReleasesAndClearIsSilent)
{
    m_impulses.BindKey1("Drive", "KEY_W", "Fire");
    m_impulses.BindKey1("Drive", "KEY_C", "Brake");
    Keys({W, C});
    m_impulses.Take();
    // Consuming answers true once and sends the release, so the second call finds nothing.
    // ClearImpulse below ends Brake without any event.
    EXPECT_TRUE(m_impulses.ConsumeImpulse(0));
    EXPECT_EQ(Events({"Fire-"}), m_impulses.Take());
    EXPECT_FALSE(m_impulses.ConsumeImpulse(0));
    m_impulses.ClearImpulse(1);
    EXPECT_FALSE(m_impulses.IsImpulseActive(1));
    EXPECT_TRUE(m_impulses.Take().empty());
    // Still held: a release finds the key and the states are already released.
    Keys({-C, -W});
    EXPECT_TRUE(m_impulses.Take().empty());
}

// The station is chosen when each event is delivered: the press still carries the host's, while
// the release, sent after the modal window opened, carries null.
TEST_F(ImpulseTest, ModalWindowHidesTheStationFromTheGame)
{
    m_impulses.BindKey1("Drive", "KEY_W", "Fire");
    m_impulses.ActivateImpulse(ImpulseEventRecord(0, true, -1, 0, 0));
    m_host.m_modal = true;
    // Called only for its side effect, the release event of a one-shot impulse.
    m_impulses.IsImpulseActive(0);
    ASSERT_EQ(2u, m_impulses.m_received.size());
    EXPECT_EQ(m_host.m_station, m_impulses.m_received[0].station);
    EXPECT_EQ(nullptr, m_impulses.m_received[1].station);
}

// Before Init every call is refused with 0 or false and the kernel does not know the object. Init
// makes it findable as "IMPULSES", and a second Init is refused without undoing the first.
TEST(GameImpulseLifetime, RefusesEverythingUntilInitialised)
{
    test::FakeImpulseHost host;
    test::TestImpulses impulses(&host);
    test::KernelLog log;
    EXPECT_EQ(0, impulses.BindKey1("Drive", "KEY_W", "Fire"));
    EXPECT_TRUE(log.Contains("Key bindings: error bind key cause impulses were not inited"));
    EXPECT_EQ(0, impulses.BindKey3("Drive", "KEY_W", "", "", "Fire"));
    EXPECT_TRUE(log.Contains("Key bindings: error unbind key cause impulses were not inited"));
    EXPECT_EQ(0, impulses.ProcessMessage(test::KeyMessage(W, true), nullptr));
    EXPECT_FALSE(impulses.LoadFromFile("whatever.lua"));
    EXPECT_EQ(0, impulses.SaveToDefaults());
    EXPECT_EQ(nullptr, g_Kernel->FindObject("IMPULSES"));

    EXPECT_EQ(1, impulses.Init());
    EXPECT_EQ(static_cast<Object*>(&impulses), g_Kernel->FindObject("IMPULSES"));
    EXPECT_EQ(0, impulses.Init());
    EXPECT_TRUE(log.Contains("Key bindings: fail to init because already is inited"));
    impulses.BindKey1("Drive", "KEY_W", "Fire");
    // Done takes the object out of the kernel, drops the bindings and posts the same message 46
    // with -1 as UnbindAll.
    EXPECT_EQ(1, impulses.Done());
    EXPECT_EQ(nullptr, g_Kernel->FindObject("IMPULSES"));
    EXPECT_TRUE(impulses.GetKeysForImpulse(0, 0).empty());
    EXPECT_TRUE(host.m_posted.back().type == 46 && host.m_posted.back().p1 == -1);
}

}  // namespace
