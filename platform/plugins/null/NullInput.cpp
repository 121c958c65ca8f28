// The null input device: no keyboard, mouse or joystick is read, so every
// poll finds no events, no movement and no buttons held.
#include "PluginAlloc.h"
#include "plugins/InputDevice.h"

namespace {

// PluginObject supplies the reference count and frees the device, so this class holds no state and
// its answers are constants.
class NullInputDevice final : public PluginObject<InputDevice, NullInputDevice>
{
public:
    explicit NullInputDevice(const PluginServices* services) : PluginObject(services) {}

    bool Init(Kernel*, PluginLogFn log) override
    {
        if (log)
            log("null input: no devices are read");
        return true;
    }

    void Update() override {}

    bool NextKeyEvent(int* keyValue, uint8_t* scanCode, uint8_t* pressed, double* time, bool) override
    {
        // A caller may pass null for a value it does not want; the others are zeroed, so nothing
        // stale is left to read as an event.
        if (keyValue)
            *keyValue = 0;
        if (scanCode)
            *scanCode = 0;
        if (pressed)
            *pressed = 0;
        if (time)
            *time = 0.0;
        // False on the first call ends a loop that drains events until none is left.
        return false;
    }

    int GetMouseDeltaX() override { return 0; }
    int GetMouseDeltaY() override { return 0; }
    int GetWheelDelta() override { return 0; }
    bool IsButtonDown(int) override { return false; }
    uint32_t GetExtraButtons(int) override { return 0; }
    void SetActive(bool) override {}
    void ToggleLayout() override {}
    void Flush() override {}
};

}  // namespace

PLUGIN_EXPORT InputDevice* createIInput(Kernel*, const PluginServices* services)
{
    // Null when the services or their allocation callbacks are missing, or when the allocation
    // fails. The count starts at 0, so the first AddRef answers 1.
    return PluginCreate<InputDevice, NullInputDevice>(services, "null input: created");
}
