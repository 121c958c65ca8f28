// The null sound device: the recording sound device with recording off. It
// plays nothing; sounds and voices get ids and handles as on a real device.
#include "PluginAlloc.h"
#include "plugins/RecordingSoundDevice.h"

namespace {

class NullSoundDevice final : public PluginObject<RecordingSoundDevice, NullSoundDevice>
{
public:
    explicit NullSoundDevice(const PluginServices* services) : PluginObject(services) { SetRecording(false); }

    bool Init(PluginLogFn log, int sampleRate, int bitsPerSample, int maxSounds, const char* soundGroupsFile) override
    {
        bool ok = RecordingSoundDevice::Init(log, sampleRate, bitsPerSample, maxSounds, soundGroupsFile);
        if (ok && log)
            log("null sound: nothing is played");
        return ok;
    }
};

}  // namespace

PLUGIN_EXPORT SoundDevice* createISound(Kernel*, const PluginServices* services)
{
    return PluginCreate<SoundDevice, NullSoundDevice>(services, "null sound: created");
}
