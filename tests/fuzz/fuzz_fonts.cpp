// Arbitrary bytes as the character dictionary and as the fonts file: the
// dictionary's characters then drive every per-symbol loop of the fonts
// loaded, scaled and saved from it. Everything loaded must be given back.
#include "FuzzSupport.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "plugins/RecordingRenderDevice.h"
#include "ui/CharDictionary.h"
#include "ui/Font.h"
#include "ui/FontManager.h"
#include "ui/UiHost.h"

#include <cstdlib>
#include <string>

namespace {

// Recording is off, but the device still counts live textures, which is what the leak check reads.
// The device is public for that reason.
class FuzzHost : public UiHost
{
public:
    FuzzHost() { render.SetRecording(false); }
    RenderDevice* GetRenderDevice() override { return &render; }
    SoundDevice* GetSoundDevice() override { return nullptr; }
    float GetScreenWidth() override { return 1024.0f; }
    float GetScreenHeight() override { return 768.0f; }
    int GetCodePage() override { return 1251; }

    RecordingRenderDevice render;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const std::string& path = FuzzFile("fonts");
    WriteFuzzFile(path, data, size);
    g_Kernel->GetClient()->ui_pathToFonts.SetFromString(path.c_str(), true);
    // The dictionary is shared by the whole process, so it starts from the defaults before the
    // input is read over them. The same file serves as dictionary and as fonts file.
    GetCharDictionary().SetDefaults();
    GetCharDictionary().LoadFromFile(path.c_str());
    FuzzHost host;
    {
        FontManager manager(&host);
        manager.LoadFonts();
        // Read once, so fonts that the FindFont calls may add are not visited in turn.
        int count = manager.GetFontCount();
        for (int i = 0; i < count; ++i)
        {
            Font* font = manager.GetFontByIndex(i);
            manager.FindFont(font->m_key, 7.0f, true, false);
            manager.FindFont(font->m_key, 30.0f, false, false);
            font->SaveTextureGrids();
        }
        // Deliberately past the end: with three fonts this is (2, 4), and with none it is (-1, 1).
        manager.PlaceFontAt(count - 1, count + 1);
        manager.Clear();
        // Checked while the manager still exists, so Clear alone must have released the textures,
        // without help from the destructor.
        if (host.render.GetLiveTextureCount() != 0)
        {
            fprintf(stderr, "the fonts left %zu textures\n", host.render.GetLiveTextureCount());
            abort();
        }
    }
    GetCharDictionary().SetDefaults();
    return 0;
}
