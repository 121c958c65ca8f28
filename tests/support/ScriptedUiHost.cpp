/*
 * Feeds one window station from two queues, the posted messages and the script's steps. A step is
 * taken only once the ring is empty, so whatever a step posts is handled before the next step. A
 * handler or step may start a nested run, which goes on with the same two queues.
 */
#include "ScriptedUiHost.h"

#include "core/Kernel.h"
#include "core/Timer.h"
#include "ui/WndStation.h"

#include <gtest/gtest.h>

namespace test {

void ScriptedUiHost::PostMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam& param)
{
    if (m_ring.size() >= 5000)
        return;
    m_ring.emplace_back();
    AppMessage& m = m_ring.back();
    m.m_time = g_Kernel->GetTimer()->GetTime() * 0.001;
    m.m_type = type;
    m.m_p1 = p1;
    m.m_p2 = p2;
    m.m_p3 = p3;
    m.m_p4 = p4;
    m.m_text = text;
    m.m_param = param;
}

int ScriptedUiHost::SendMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam& param)
{
    AppMessage m;
    m.m_type = type;
    m.m_p1 = p1;
    m.m_p2 = p2;
    m.m_p3 = p3;
    m.m_p4 = p4;
    m.m_text = text;
    m.m_param = param;
    return station ? station->Dispatch(m) : 0;
}

void ScriptedUiHost::DispatchOldest()
{
    AppMessage m;
    // The message leaves the ring before its dispatch, so a handler that posts, pumps or starts a
    // nested run does not meet it again.
    m.Assign(m_ring.front());
    m_ring.pop_front();
    if (station)
        station->Dispatch(m);
}

void ScriptedUiHost::Run()
{
    m_stop = false;
    ++runDepth;
    while (!m_stop)
    {
        if (!m_ring.empty())
        {
            DispatchOldest();
            continue;
        }
        if (m_script.empty())
        {
            ADD_FAILURE() << "the script ran dry inside a run";
            break;
        }
        std::function<void()> step = m_script.front();
        // Popped before it runs: a step that calls Run would otherwise be taken again by the
        // nested loop.
        m_script.pop_front();
        step();
    }
    --runDepth;
    // Clears the stop that ended this run, or an outer run would end with it.
    m_stop = false;
}

void ScriptedUiHost::Pump()
{
    while (!m_ring.empty())
        DispatchOldest();
}

int ScriptedUiHost::OnInput(const AppMessage&, Wnd* window)
{
    inputWindows.push_back(window);
    return 0;
}

void ScriptedUiHost::Input(const AppMessage& message)
{
    AppMessage copy;
    copy.Assign(message);
    // The station is looked up when the step runs, so it may be set after the script is written.
    m_script.push_back([this, copy]() {
        if (station)
            station->Dispatch(copy);
    });
}

void ScriptedUiHost::Do(const std::function<void()>& action)
{
    m_script.push_back(action);
}

void ScriptedUiHost::Press(int type, float x, float y, int down)
{
    AppMessage m;
    AppMessage::MakeMouse(m, type, static_cast<int>(x), static_cast<int>(y), down, 0, 0.0);
    Input(m);
}

void ScriptedUiHost::Key(int keyWord, bool down)
{
    AppMessage m;
    AppMessage::MakeKey(m, down ? AM_KEY_DOWN : AM_KEY_UP, keyWord, 0, 0.0);
    Input(m);
}

}  // namespace test
