#pragma once
// A game's key bindings in miniature: two game modes, a handful of
// impulses, a host that records the posted messages and a game that records
// every impulse it is told of.

#include "impulses/GameImpulse.h"
#include "plugins/AppMessage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test {

struct PostedMessage
{
    int type, p1, p2, p3, p4;
};

class FakeImpulseHost : public ImpulseHost
{
public:
    int GetGameMode() override { return m_mode; }
    void PostMessage(int type, int p1, int p2, int p3, int p4) override
    {
        m_posted.push_back({type, p1, p2, p3, p4});
    }
    WndStation* GetWndStation() override { return m_station; }
    bool HasModalWindow() override { return m_modal; }

    int m_mode = 0;
    WndStation* m_station = reinterpret_cast<WndStation*>(0x1000);
    bool m_modal = false;
    std::vector<PostedMessage> m_posted;
};

struct ReceivedImpulse
{
    ImpulseEventRecord record;
    WndStation* station;
};

// Modes "Drive" (0) and "Menu" (1); impulses "Fire" (0) to "Zoom" (6).
class TestImpulses : public GameImpulse
{
public:
    explicit TestImpulses(ImpulseHost* host) : GameImpulse(host) {}

    int ImpulseNameToId(const CStr& name) override { return IndexOf(kImpulses, 7, name); }
    CStr ImpulseIdToName(int id) override { return id >= 0 && id < 7 ? kImpulses[id] : ""; }
    int GameModeNameToId(const CStr& name) override { return IndexOf(kModes, 2, name); }
    CStr GameModeIdToName(int id) override { return id >= 0 && id < 2 ? kModes[id] : ""; }
    int OnImpulse(const ImpulseEventRecord& record, WndStation* station) override
    {
        m_received.push_back({record, station});
        return 1;
    }
    CStr GetProfileFolder() override { return m_profileFolder.c_str(); }

    // The impulses received since the last call, as "Fire+" / "Fire-".
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        for (const ReceivedImpulse& r : m_received)
            out.push_back(std::string(ImpulseIdToName(r.record.m_impulse).c_str()) + (r.record.m_pressed ? "+" : "-"));
        m_received.clear();
        return out;
    }

    std::vector<ReceivedImpulse> m_received;
    std::string m_profileFolder;

    static constexpr const char* kImpulses[7] = {"Fire", "Brake", "Accel", "Copy", "Look", "Wheel", "Zoom"};
    static constexpr const char* kModes[2] = {"Drive", "Menu"};

private:
    static int IndexOf(const char* const* names, int count, const CStr& name)
    {
        for (int i = 0; i < count; ++i)
            if (name == names[i])
                return i;
        return -1;
    }
};

inline AppMessage KeyMessage(int scanCode, bool down)
{
    AppMessage m;
    AppMessage::MakeKey(m, down ? AM_KEY_DOWN : AM_KEY_UP, 0, scanCode, 0.0);
    return m;
}

inline AppMessage MouseMessage(int type, int x, int y, int value, int valueY)
{
    AppMessage m;
    AppMessage::MakeMouse(m, type, x, y, value, valueY, 0.0);
    return m;
}

// A fresh, initialised binding object per test.
class ImpulseTest : public ::testing::Test
{
protected:
    ImpulseTest() : m_impulses(&m_host) { m_impulses.Init(); }

    // Presses (positive) or releases (negative) scan codes in order.
    void Keys(std::initializer_list<int> codes)
    {
        for (int code : codes)
            m_impulses.ProcessMessage(KeyMessage(code < 0 ? -code : code, code > 0), nullptr);
    }

    FakeImpulseHost m_host;
    TestImpulses m_impulses;
};

}  // namespace test
