// The null sound device: the recording sound device with recording off. It
// plays nothing; sounds and voices get ids and handles as on a real device.
#include "PluginAlloc.h"
#include "plugins/RecordingSoundDevice.h"

namespace {

class NullSoundDevice final : public RecordingSoundDevice
{
public:
    explicit NullSoundDevice(Kernel* kernel) : m_kernel(kernel) { SetRecording(false); }

    int AddRef() override { return ++m_refs; }

    int Release() override
    {
        int left = --m_refs;
        if (left <= 0)
            PluginDelete(m_kernel, this);
        return left > 0 ? left : 0;
    }

    bool Init(PluginLogFn log, int sampleRate, int bitsPerSample, int maxSounds, const char* soundGroupsFile) override
    {
        bool ok = RecordingSoundDevice::Init(log, sampleRate, bitsPerSample, maxSounds, soundGroupsFile);
        if (ok && log)
            log("null sound: nothing is played");
        return ok;
    }

private:
    Kernel* m_kernel;
    int m_refs = 0;
};

}  // namespace

PLUGIN_EXPORT SoundDevice* createISound(Kernel* kernel)
{
    SoundDevice* device = PluginNew<NullSoundDevice>(kernel);
    if (device)
        kernel->Printf("null sound: created");
    return device;
}
