// Draft model files from arbitrary bytes, read once without render
// resources and once with the recording device. A model that loads is saved
// and read back: what the writer makes of a loaded model must load again.
#include "models/AnimatedModel.h"
#include "FuzzSupport.h"
#include "plugins/RecordingRenderDevice.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static RecordingRenderDevice* device = [] {
        RecordingRenderDevice* d = new RecordingRenderDevice();
        d->SetRecording(false);
        AnimatedModel::SetRenderDevice(d);
        return d;
    }();
    const std::string& path = FuzzFile("sam");
    WriteFuzzFile(path, data, size);
    for (int resources = 0; resources < 2; ++resources)
    {
        AnimatedModel* model = new AnimatedModel;
        model->m_noRenderResources = resources == 0;
        model->m_keepAnimated = (size & 2) != 0;
        if (model->LoadFromDraft(path.c_str(), size & 1))
        {
            const std::string saved = path + ".saved";
            if (model->Save(saved.c_str()))
            {
                AnimatedModel* again = new AnimatedModel;
                again->m_noRenderResources = true;
                again->m_keepAnimated = model->m_keepAnimated;
                if (!again->LoadFromDraft(saved.c_str(), false))
                    abort();  // the writer made a file its own reader refuses
                delete again;
            }
        }
        delete model;
    }
    if (device->GetLiveMeshBufferCount() != 0 || device->GetLiveTextureCount() != 0)
        abort();  // a model left a device resource behind
    return 0;
}
