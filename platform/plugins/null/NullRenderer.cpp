// The null renderer: the recording render device with recording off. It
// draws nothing, but answers as a device does: resources get ids, locks
// hand out memory, so the engine runs its drawing code without a display.
#include "PluginAlloc.h"
#include "plugins/RecordingRenderDevice.h"

namespace {

class NullRenderDevice final : public RecordingRenderDevice
{
public:
    explicit NullRenderDevice(Kernel* kernel) : m_kernel(kernel) { SetRecording(false); }

    int AddRef() override { return ++m_refs; }

    int Release() override
    {
        int left = --m_refs;
        if (left <= 0)
            PluginDelete(m_kernel, this);
        return left > 0 ? left : 0;
    }

    bool CreateDevice(PluginLogFn log, Kernel* kernel) override
    {
        RecordingRenderDevice::CreateDevice(log, kernel);
        if (log)
            log("null renderer: nothing is drawn");
        return true;
    }

private:
    Kernel* m_kernel;
    int m_refs = 0;
};

}  // namespace

PLUGIN_EXPORT RenderDevice* createIRenderer(Kernel* kernel)
{
    RenderDevice* device = PluginNew<NullRenderDevice>(kernel);
    if (device)
        kernel->Printf("null renderer: created");
    return device;
}
