// UI text at scale: 1k, 10k and 100k characters of mixed Latin and Cyrillic
// text (code page 1251) wrapped in a client rectangle 400 units wide and
// drawn line by line in a DejaVu font through the quad batch into a device
// that records nothing (the null renderer), per word and per character,
// against FreeType loading and rendering each of the same characters raw;
// prints the ratios (target: at least 20x faster than the raw render at 10k,
// growing linearly).
#include "BenchTiming.h"
#include "RawFreeType.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "plugins/RecordingRenderDevice.h"
#include "ui/GfxServer.h"
#include "core/QuadBatch.h"
#include "ui/TextDraw.h"
#include "ui/TextLayout.h"
#include "ui/TextWrap.h"
#include "ui/UiHost.h"
#include "ui/WndRect.h"
#include "win32/CodePage.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using bench::Best;

class BenchHost : public UiHost
{
public:
    BenchHost() { render.SetRecording(false); }
    RenderDevice* GetRenderDevice() override { return &render; }
    SoundDevice* GetSoundDevice() override { return nullptr; }
    float GetScreenWidth() override { return 1024.0f; }
    float GetScreenHeight() override { return 768.0f; }
    int GetCodePage() override { return 1251; }
    QuadBatch* GetQuadBatch() override { return &batch; }
    RecordingRenderDevice render;
    QuadBatch batch{&render};
};

// Words of Latin and of Cyrillic (1251 bytes) in turn, one space apart.
std::string Text(size_t characters)
{
    static const char* kWords[] = {"armour", "\xE1\xF0\xEE\xED\xFF", "convoy", "\xE4\xEE\xF0\xE3\xE0",
                                   "wasteland", "\xEC\xE0\xF8\xE8\xED\xE0", "Raider", "\xC3\xEE\xF0\xEE\xE4"};
    std::string s;
    for (size_t i = 0; s.size() < characters; ++i)
    {
        s += kWords[i % 8];
        s += ' ';
    }
    s.resize(characters);
    return s;
}

}  // namespace

int main()
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    BenchHost host;
    g_Kernel->GetClient()->ui_pathToFrames.SetFromString(BENCH_UI_DATA "/no_such_theme.xml", true);
    GfxServer server;
    server.SetHost(&host);
    server.SetCreated();
    if (server.Create(BENCH_UI_DATA "/schema_stdfonts.xml") != 1)
    {
        fprintf(stderr, "the UI server did not start\n");
        return 1;
    }
    g_GfxServer = &server;
    // 12 virtual units on 768 lines are an em of 12 pixels.
    if (!server.SetFont("DejaVu Sans", 12.0f, 0, 0, 1251))
    {
        fprintf(stderr, "no DejaVu Sans font\n");
        return 1;
    }
    // The client rectangle is tall enough for every line of 100k characters,
    // so no line is left out for lying below it.
    WndDrawContext ctx;
    ctx.screenClientRect = WndRect(10.0f, 10.0f, 400.0f, 1.0e7f);
    ctx.screenRect = ctx.clipRect = ctx.clientClipRect = ctx.screenClientRect;
    const float origin[2] = {10.0f, 10.0f};
    printf("Wrap + draw vs FreeType load + render of each character (best of 9)\n");
    bool met = true;
    for (int mode : {2, 1})
    {
        printf("%s:\n", mode == 1 ? "per character" : "per word");
        double perChar10k = 0;
        for (size_t characters : {1000u, 10000u, 100000u})
        {
            const std::string bytes = Text(characters);
            const CStr text(bytes.c_str());
            std::vector<char32_t> codePoints;
            for (unsigned char c : bytes)
                codePoints.push_back(Cp1251ToUnicode(c));
            // The lines drawn, and the widest, to show the wrap did its work.
            TextLineList lines;
            WrapText(lines, origin, text, ctx, mode, 1);
            float widest = 0;
            for (const TextLine& line : lines)
            {
                float size[2] = {0, 0};
                LayoutText(line.m_text, size);
                widest = size[0] > widest ? size[0] : widest;
            }
            double ours = Best(9, [&] { DrawTextBlock(origin, text, ctx, mode, 1); });
            int rendered = 0;
            double raw =
                Best(9, [&] { rendered = rawft::RenderAll(rawft::DejaVuPath("DejaVuSans.ttf"), 12, codePoints); });
            double ratio = raw / ours;
            if (characters == 10000u)
            {
                perChar10k = ours / characters;
                met = met && ratio >= 20.0;
            }
            const bool wrapped = lines.size() > characters / 100 && widest <= 400.01f;
            printf("%7zu characters, %5zu lines: ours %9.3f ms (%.4f us a character), FreeType %9.3f ms, %.1fx "
                   "faster%s\n",
                   characters, lines.size(), ours, ours * 1000.0 / characters, raw, ratio,
                   wrapped && rendered == int(characters) ? "" : " (FAILED)");
            if (characters == 100000u)
                printf("growth: a character at 100k costs %.2f times one at 10k\n",
                       (ours / characters) / perChar10k);
        }
    }
    printf("target (20x at 10k): %s\n", met ? "met" : "NOT met");
    g_GfxServer = nullptr;
    return 0;
}
