// The null input device: no keyboard, mouse or joystick is read, so every
// poll finds no events, no movement and no buttons held.
#include "PluginAlloc.h"
#include "plugins/InputDevice.h"

namespace {

class NullInputDevice final : public InputDevice
{
public:
    explicit NullInputDevice(Kernel* kernel) : m_kernel(kernel) {}

    int AddRef() override { return ++m_refs; }

    int Release() override
    {
        int left = --m_refs;
        if (left <= 0)
            PluginDelete(m_kernel, this);
        return left > 0 ? left : 0;
    }

    bool Init(Kernel*, PluginLogFn log) override
    {
        if (log)
            log("null input: no devices are read");
        return true;
    }

    void Update() override {}

    bool NextKeyEvent(int* keyValue, uint8_t* scanCode, uint8_t* pressed, double* time, bool) override
    {
        if (keyValue)
            *keyValue = 0;
        if (scanCode)
            *scanCode = 0;
        if (pressed)
            *pressed = 0;
        if (time)
            *time = 0.0;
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

private:
    Kernel* m_kernel;
    int m_refs = 0;
};

}  // namespace

PLUGIN_EXPORT InputDevice* createIInput(Kernel* kernel)
{
    InputDevice* device = PluginNew<NullInputDevice>(kernel);
    if (device)
        kernel->Printf("null input: created");
    return device;
}
