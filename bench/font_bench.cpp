// Renders the glyph pages of DejaVuSans at virtual height 12 on 768 lines,
// regular and bold, and FreeType's own renders of the same 224 glyphs at
// the same size, and prints the time ratios (target: within 1.5x).
#include "RawFreeType.h"
#include "core/Kernel.h"
#include "plugins/RecordingRenderDevice.h"
#include "ui/CharDictionary.h"
#include "ui/Font.h"
#include "ui/UiHost.h"
#include "win32/CodePage.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

class BenchHost : public UiHost
{
public:
    BenchHost() { render.SetRecording(false); }
    RenderDevice* GetRenderDevice() override { return &render; }
    SoundDevice* GetSoundDevice() override { return nullptr; }
    float GetScreenWidth() override { return 1024.0f; }
    float GetScreenHeight() override { return 768.0f; }
    int GetCodePage() override { return 1251; }
    RecordingRenderDevice render;
};

template <class F>
double Best(F f)
{
    double best = 1e9;
    for (int i = 0; i < 7; ++i)
    {
        auto t0 = std::chrono::steady_clock::now();
        f();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = s < best ? s : best;
    }
    return best;
}

}  // namespace

int main()
{
    BenchHost host;
    std::vector<char32_t> codePoints;
    const CStr& chars = GetCharDictionary().m_chars;
    for (int i = 0; i < chars.length(); ++i)
        codePoints.push_back(Cp1251ToUnicode(static_cast<unsigned char>(chars[i])));
    // 12 virtual units on 768 lines are 9 pixels, an em of 12 at 96 dpi.
    const int em = 12;
    const char* files[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
    for (unsigned style = 0; style < 2; ++style)
    {
        double ours = Best([&] {
            Font font(&host);
            if (!font.Generate("DejaVu Sans", 12.0f, style, 204))
                fprintf(stderr, "generate failed\n");
        });
        double raw = Best([&] {
            if (rawft::RenderAll(rawft::DejaVuPath(files[style]), em, codePoints) != int(codePoints.size()))
                fprintf(stderr, "raw render failed\n");
        });
        printf("Font::Generate style %u: %.2f ms, FreeType %.2f ms, ratio %.2f\n", style, ours * 1e3, raw * 1e3,
               ours / raw);
    }
    return 0;
}
