#pragma once
// The window tests: a fake real-time clock behind the kernel timer, a
// station that records the messages handed to the game, and a fixture that
// runs the station over the scripted host.

#include "ScriptedUiHost.h"
#include "support/FakeClock.h"
#include "support/TestSupport.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "ui/ModalWnd.h"
#include "ui/WndStation.h"

#include <gtest/gtest.h>

#include <vector>

namespace wndtest {

using test::FakeClock;

class TestStation : public WndStation
{
public:
    int OnUserMessage(const AppMessage& message) override
    {
        userTypes.push_back(message.m_type);
        return 7;
    }
    std::vector<int> userTypes;
};

// A window that records its notifications.
class NotifyLog : public Wnd
{
public:
    struct Entry
    {
        Wnd* sender;
        int id;
        int code;
        float x, y;
    };
    int OnNotify(Wnd* sender, int senderId, int code, const AIParam& param) override;
    // The entries of the code.
    size_t Count(int code) const;
    std::vector<Entry> entries;
};

class WndFixture : public ::testing::Test
{
protected:
    WndFixture();
    ~WndFixture() override;

    // A created window (style with WS_VISIBLE), linked under parent (the
    // station when null), owned by the tree.
    template <class T = Wnd>
    T* Make(Wnd* parent, const WndRect& rect, uint32_t style, int id = 0)
    {
        T* w = new T;
        w->Create("", style, rect, id);
        if (parent != reinterpret_cast<Wnd*>(-1))
            (parent ? parent : static_cast<Wnd*>(&station))->AddChild(w);
        return w;
    }
    void Mouse(int type, float x, float y, int down = 0);
    void Key(int keyWord, bool down = true);

    FakeClock clock;
    test::ScriptedUiHost host;
    TestStation station;
};

}  // namespace wndtest
