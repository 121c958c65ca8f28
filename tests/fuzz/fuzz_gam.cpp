// GAM model files from arbitrary bytes, loaded with the null device. A model
// that loads is bound to an instance, animated, saved and read back: what
// the writer makes of a loaded model must load again.
#include "models/AnimatedModel.h"
#include "models/AnimatedModelInstance.h"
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
    const std::string& path = FuzzFile("gam");
    WriteFuzzFile(path, data, size);
    AnimatedModel* model = new AnimatedModel;
    if (model->LoadGAM(path.c_str(), size & 1))
    {
        AnimatedModelInstance* instance = new AnimatedModelInstance;
        instance->Init(model);
        model->AnimateInstance(*instance, false, nullptr);
        SkinSelection selection;
        selection.skinNumber = static_cast<uint32_t>(size * 2654435761u);
        model->SelectSkin(selection);
        model->CollectSkinMeshes(selection);
        delete instance;
        const std::string saved = path + ".saved";
        if (model->SaveGAM(saved.c_str()))
        {
            AnimatedModel* again = new AnimatedModel;
            if (!again->LoadGAM(saved.c_str(), false))
                abort();  // the writer made a file its own reader refuses
            delete again;
        }
    }
    delete model;
    if (device->GetLiveMeshBufferCount() != 0 || device->GetLiveTextureCount() != 0)
        abort();  // a model left a device resource behind
    return 0;
}
