// The null renderer: the recording render device with recording off. It
// draws nothing, but answers as a device does: resources get ids, locks
// hand out memory, so the engine runs its drawing code without a display.
#include "PluginAlloc.h"
#include "plugins/RecordingRenderDevice.h"

namespace {

class NullRenderDevice final : public PluginObject<RecordingRenderDevice, NullRenderDevice>
{
public:
    explicit NullRenderDevice(const PluginServices* services) : PluginObject(services) { SetRecording(false); }

    bool CreateDevice(PluginLogFn log, Kernel* kernel) override
    {
        RecordingRenderDevice::CreateDevice(log, kernel);
        if (log)
            log("null renderer: nothing is drawn");
        return true;
    }
};

}  // namespace

PLUGIN_EXPORT RenderDevice* createIRenderer(Kernel*, const PluginServices* services)
{
    return PluginCreate<RenderDevice, NullRenderDevice>(services, "null renderer: created");
}
