#pragma once
// An input device whose readings the test sets: queued key events, the
// mouse movement, wheel and buttons of the next poll, and the extra
// buttons; what the application asked of it is counted.
#include "plugins/InputDevice.h"

#include <deque>
#include <functional>

namespace test {

class ScriptedInputDevice : public InputDevice
{
public:
    struct KeyEvent
    {
        int keyValue;
        uint8_t scanCode;
        bool pressed;
        double time;
    };

    // The movement, wheel and buttons are read once: Update clears the
    // movement and wheel of the poll before.
    void Key(int keyValue, uint8_t scanCode, bool pressed, double time = 0.0)
    {
        m_keys.push_back({keyValue, scanCode, pressed, time});
    }
    void Move(int dx, int dy) { m_nextDx = dx, m_nextDy = dy; }
    void Wheel(int delta) { m_nextWheel = delta; }
    void Button(int index, bool down) { m_buttons[index] = down; }
    void Extra(uint32_t bits) { m_extra = bits; }

    int updates = 0;
    // Runs at every poll (the fixture's guard against a loop that never
    // ends).
    std::function<void()> onUpdate;
    int layoutToggles = 0;
    int flushes = 0;
    int activeCalls = 0;
    bool active = false;

    int AddRef() override { return ++m_refs; }
    int Release() override { return --m_refs; }
    bool Init(Kernel*, PluginLogFn) override { return true; }
    void Update() override
    {
        ++updates;
        if (onUpdate)
            onUpdate();
        m_dx = m_nextDx, m_dy = m_nextDy, m_wheel = m_nextWheel;
        m_nextDx = m_nextDy = m_nextWheel = 0;
    }
    bool NextKeyEvent(int* keyValue, uint8_t* scanCode, uint8_t* pressed, double* time, bool remove) override
    {
        if (m_keys.empty())
            return false;
        KeyEvent e = m_keys.front();
        if (remove)
            m_keys.pop_front();
        *keyValue = e.keyValue;
        *scanCode = e.scanCode;
        *pressed = e.pressed ? 1 : 0;
        *time = e.time;
        return true;
    }
    int GetMouseDeltaX() override { return m_dx; }
    int GetMouseDeltaY() override { return m_dy; }
    int GetWheelDelta() override { return m_wheel; }
    bool IsButtonDown(int button) override { return button >= 0 && button < 3 && m_buttons[button]; }
    uint32_t GetExtraButtons(int count) override { return m_extra & ((1u << count) - 1); }
    void SetActive(bool on) override { ++activeCalls, active = on; }
    void ToggleLayout() override { ++layoutToggles; }
    void Flush() override
    {
        ++flushes;
        m_keys.clear();
    }

private:
    std::deque<KeyEvent> m_keys;
    int m_refs = 1;
    int m_nextDx = 0, m_nextDy = 0, m_nextWheel = 0;
    int m_dx = 0, m_dy = 0, m_wheel = 0;
    bool m_buttons[3] = {};
    uint32_t m_extra = 0;
};

}  // namespace test
