#pragma once
// The input plug-in's interface ("input_di8.dll", factory "createIInput").
//
// The application polls it once a frame: Update first, then the buffered
// key events, the relative mouse movement, the wheel and the buttons, and
// turns what it reads into engine messages (plugins/AppMessage.h). The
// plug-in defines the bits of its key values beyond the ones the engine
// names there. Lifetime as every plug-in interface (plugins/PluginTypes.h).

#include "plugins/PluginTypes.h"

#include <cstdint>

class InputDevice
{
public:
    // References; Release answers the count left and destroys the device at 0.
    virtual int AddRef() = 0;
    virtual int Release() = 0;

    // The application ignores the answer.
    virtual bool Init(Kernel* kernel, PluginLogFn log) = 0;
    // Called at the start of every input poll.
    virtual void Update() = 0;
    // The next buffered key event: the key value (low 16 bits: key code and
    // modifier bits), the keyboard scan code, whether it was pressed, and
    // its time in seconds. False when none is left; the application always
    // removes what it reads.
    virtual bool NextKeyEvent(int* keyValue, uint8_t* scanCode, uint8_t* pressed, double* time, bool remove) = 0;
    // Relative movement since the last poll.
    virtual int GetMouseDeltaX() = 0;
    virtual int GetMouseDeltaY() = 0;
    // Wheel movement since the last poll, in multiples of 120.
    virtual int GetWheelDelta() = 0;
    // Buttons 0 (left), 1 (right) and 2 (middle).
    virtual bool IsButtonDown(int button) = 0;
    // Bit i is extra (joystick) button i, for the first count buttons.
    virtual uint32_t GetExtraButtons(int count) = 0;
    virtual void SetActive(bool active) = 0;
    // Switches between the base and the additional keyboard layout.
    virtual void ToggleLayout() = 0;
    // Drops every buffered event.
    virtual void Flush() = 0;

protected:
    ~InputDevice() {}
};
