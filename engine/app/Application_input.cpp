// The input poll: the input plug-in's keys, mouse, wheel and extra buttons
// become messages in the ring.
#include "app/Application.h"

#include "plugins/InputDevice.h"

#include <algorithm>

// Turns what the input plug-in reports into messages for the ring, which DispatchMessages empties
// later in the frame. Key events keep their own times, while mouse and extra-button messages go
// through PostMessage and are stamped there. The cursor moves before the buttons are compared, so
// a click is built from this poll's position. The last button states are kept between polls, and
// only changes are queued.
void Application::Queue(AppMessage& message) { m_ring.Push(message); }

void Application::QueueMouse(int type, int value, int valueY)
{
    AppMessage m;
    AppMessage::MakeMouse(m, type, m_cursorX, m_cursorY, value, valueY, 0.0);
    PostMessage(type, m.m_p1, m.m_p2);
}

void Application::PollKeys()
{
    int key = 0;
    uint8_t scan = 0;
    uint8_t pressed = 0;
    double time = 0.0;
    while (m_input->NextKeyEvent(&key, &scan, &pressed, &time, true))
    {
        int word = key & 0xFFFF;
        // Both Enter keys read alike.
        if ((word & 0xFF) == 0 && scan == SCANCODE_NUMPAD_ENTER)
            word |= APPKEY_ENTER;
        AppMessage m;
        AppMessage::MakeKey(m, pressed ? AM_KEY_DOWN : AM_KEY_UP, word, scan, time);
        Queue(m);
    }
}

void Application::PollCursor(int& dx, int& dy)
{
    if (m_windowedCursor)
    {
        // PumpWindowMessages zeroes the tracker's deltas before it pumps, so these cover one pump.
        m_cursorX = m_trackerX;
        m_cursorY = m_trackerY;
        dx = m_trackerDx;
        dy = m_trackerDy;
        return;
    }
    dx = m_input->GetMouseDeltaX();
    dy = m_input->GetMouseDeltaY();
    if (!dx && !dy)
        return;
    m_cursorX += dx;
    m_cursorY += dy;
    if (m_renderDevice)
    {
        RenderViewport v;
        m_renderDevice->GetViewport(&v);
        // At x 0 and width 1024 the cursor stays within 0 to 1023; dx keeps the unclamped
        // movement.
        m_cursorX = std::max(v.x, std::min(m_cursorX, v.x + v.width - 1));
        m_cursorY = std::max(v.y, std::min(m_cursorY, v.y + v.height - 1));
    }
}

void Application::PollButtons()
{
    static const int kButtonTypes[3] = {AM_LBUTTON, AM_RBUTTON, AM_MBUTTON};
    uint32_t buttons = 0;
    for (int i = 0; i < 3; ++i)
    {
        bool down = m_input->IsButtonDown(i);
        if (down)
            buttons |= 1u << i;
        if (down != ((m_lastButtons >> i) & 1u))
            QueueMouse(kButtonTypes[i], down ? 1 : 0, 0);
    }
    m_lastButtons = buttons;
}

int Application::PollInput()
{
    if (!m_input)
        return 1;
    m_input->Update();
    PollKeys();
    int dx = 0, dy = 0;
    PollCursor(dx, dy);
    if (dx || dy)
        QueueMouse(AM_MOUSE_MOVE, dx, dy);
    PollButtons();
    // The division drops the remainder: -240 gives -2, and 60 queues a 0.
    if (int wheel = m_input->GetWheelDelta())
        QueueMouse(AM_WHEEL, static_cast<int16_t>(wheel / 120), 0);
    uint32_t extra = m_input->GetExtraButtons(10);
    if (extra != m_lastExtraButtons)
    {
        for (int i = 0; i < 10; ++i)
        {
            uint32_t bit = 1u << i;
            // The XOR leaves the changed bits: from binary 0101 to 0110, button 0 posts 0 and
            // button 1 posts 1.
            if ((extra ^ m_lastExtraButtons) & bit)
                PostMessage(AM_EXTRA_BUTTON + i, 0, (extra & bit) ? 1 : 0);
        }
        m_lastExtraButtons = extra;
    }
    return 1;
}
