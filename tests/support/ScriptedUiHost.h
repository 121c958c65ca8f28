#pragma once
// A UI host over the recording devices whose main loop is a script.
//
// PostMessage appends to a ring of 5000 (dropped when full), SendMessage
// dispatches at once. Run dispatches the posted messages oldest first, then
// takes the next scripted step (an input message or an action), until
// RequestStop; a script that runs dry ends the run and fails the test, so
// no modal test can hang.

#include "plugins/AppMessage.h"
#include "plugins/RecordingRenderDevice.h"
#include "plugins/RecordingSoundDevice.h"
#include "ui/UiHost.h"

#include <deque>
#include <functional>
#include <vector>

class WndStation;

namespace test {

class ScriptedUiHost : public UiHost
{
public:
    RenderDevice* GetRenderDevice() override { return &render; }
    SoundDevice* GetSoundDevice() override { return &sound; }
    float GetScreenWidth() override { return 1024.0f; }
    float GetScreenHeight() override { return 768.0f; }
    int GetCodePage() override { return 1251; }

    void PostMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam& param) override;
    int SendMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam& param) override;
    void Run() override;
    void RequestStop() override { m_stop = true; }
    float GetMouseX() override { return mouseX; }
    float GetMouseY() override { return mouseY; }
    bool IsWindowedCursor() override { return windowedCursor; }
    int OnInput(const AppMessage& message, Wnd* window) override;
    void BeforeMessageBox() override { ++beforeMessageBox; }
    void AfterMessageBox() override { ++afterMessageBox; }

    // Script steps.
    void Input(const AppMessage& message);
    void Do(const std::function<void()>& action);
    void Press(int type, float x, float y, int down);
    void Key(int keyWord, bool down = true);
    // Dispatches every posted message (outside a run).
    void Pump();
    size_t Posted() const { return m_ring.size(); }
    const std::deque<AppMessage>& Ring() const { return m_ring; }
    void DropPosted() { m_ring.clear(); }

    WndStation* station = nullptr;
    RecordingRenderDevice render;
    RecordingSoundDevice sound;
    float mouseX = 100.0f;
    float mouseY = 100.0f;
    bool windowedCursor = false;
    // The windows OnInput received, and the run depth reached.
    std::vector<Wnd*> inputWindows;
    int runDepth = 0;
    // Calls of the message-box hooks.
    int beforeMessageBox = 0;
    int afterMessageBox = 0;

private:
    void DispatchOldest();
    std::deque<AppMessage> m_ring;
    std::deque<std::function<void()>> m_script;
    bool m_stop = false;
};

}  // namespace test
