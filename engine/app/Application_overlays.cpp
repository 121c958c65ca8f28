// The frame's debugging overlays, each switched by its console command:
// the statistics graphs, engine memory, the profiler groups, the named
// counters with the frame's text lines, the console, and the render
// device's memory and frame statistics. Their texts, places and colours are
// what the developers read, so they stay as they are.
//
// Sections: the overlay pass; graphs; memory, profilers and counters; the
// device's figures.
#include "app/Application.h"
#include "app/AppLookups.h"

#include "console/IConsole.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/MemoryPool.h"
#include "core/Timer.h"
#include "plugins/SoundDevice.h"

#include <climits>
#include <cstring>

using applookup::kWhite;

namespace {

// A 64-bit figure in a "%10d" field.
int ClampToInt(uint64_t value) { return value > uint64_t(INT_MAX) ? INT_MAX : int(value); }

uint64_t MemoryUsed() { return g_Kernel ? g_Kernel->GetMemoryUsed() : 0; }
uint64_t MemoryOverhead() { return g_Kernel ? g_Kernel->GetMemoryOverhead() : 0; }
// This chunk count is the figure behind both the "mem allocated" line and the "memAlloc" graph.
uint64_t MemoryChunks() { return g_Kernel && g_Kernel->m_pool ? g_Kernel->m_pool->GetChunkCount() : 0; }

Timer* FrameTimer() { return g_Kernel ? g_Kernel->GetTimer() : nullptr; }

}  // namespace

// ---- the overlay pass

void Application::DrawOverlays()
{
    SelectOverlayFont();
    if (m_commands.GetFlag(AppCommands::FLAG_GRAPHICAL_STATS))
        DrawGraphicalStats();
    // The text column is handed from one part to the next: each starts where the one before ended,
    // and a part switched off takes no room. With memory statistics and no sound device, the
    // profilers start at 85 instead of 30.
    float y = 30.0f;
    if (m_commands.GetFlag(AppCommands::FLAG_MEMORY_STATS))
        y = DrawMemoryStats();
    if (m_commands.GetFlag(AppCommands::FLAG_PROFILERS))
        y = DrawProfilers(y);
    if (m_commands.GetFlag(AppCommands::FLAG_COUNTERS))
        DrawCounters(y);
    // The lines are the frame's, shown or not.
    m_counters.ResetLines();
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    // The console needs no flag here. It is drawn after the text column and before the device's
    // figures, so it covers the first and is covered by the second where they meet.
    if (IConsole* console = client ? client->GetConsole() : nullptr)
        console->Draw();
    if (m_commands.GetFlag(AppCommands::FLAG_DEVICE_MEMORY_STATS))
        DrawDeviceMemoryStats();
    if (m_commands.GetFlag(AppCommands::FLAG_RENDER_STATS))
        DrawDeviceStats();
}

void Application::SelectOverlayFont() { SelectUIFont(CStr("Lucida Console"), 10.0f, 1, unsigned(m_codePage)); }

// ---- graphs

namespace {

// The "GraphStats" resource: the axes' strip and the grid's lines in the
// first 25 vertices, then 1000 per graph. Seven graphs fill it exactly.
const int kGraphHeader = 25;
const int kGraphVertices = kGraphHeader + Application::kStatsGraphs * FrameTimeGraph::kSamples;
// Colours belong to the graph's slot, not to its value: with fps switched off, the next value
// moves up and takes the first colour.
const uint32_t kGraphColors[Application::kStatsGraphs] = {0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF00FFu,
                                                           0xFF00FFFFu, 0xFFFFFF00u, 0xFF888888u};

// GRAPH_FPS is sampled apart, by FpsSample; in GraphSample it would fall to the default and read
// 0.
enum GraphValue
{
    GRAPH_FPS,
    GRAPH_DIP,
    GRAPH_DP,
    GRAPH_TRIS,
    GRAPH_PIXELS,
    GRAPH_MEM_USED,
    GRAPH_MEM_ALLOC,
    GRAPH_MEM_OVERHEAD,
};

struct GraphEntry
{
    // A pointer to a member lets the constant table name a setting before any client exists;
    // SampleGraphs applies it to the current client.
    ConsoleVar Client::*var;
    const char* label;
    GraphValue value;
};

// The order decides which graph a value gets. There are eight entries for seven graphs, so with
// all switched on "memOverh" is the one left out.
const GraphEntry kGraphEntries[] = {
    {&Client::r_graphicalStats_Fps, "fps", GRAPH_FPS},
    {&Client::r_graphicalStats_Dip, "dip/f", GRAPH_DIP},
    {&Client::r_graphicalStats_Dp, "dp/f", GRAPH_DP},
    {&Client::r_graphicalStats_Tris, "tris/f", GRAPH_TRIS},
    {&Client::r_graphicalStats_Fillrate, "pixs/f", GRAPH_PIXELS},
    {&Client::r_graphicalStats_MemUsed, "memUsed", GRAPH_MEM_USED},
    {&Client::r_graphicalStats_MemAlloc, "memAlloc", GRAPH_MEM_ALLOC},
    {&Client::r_graphicalStats_MemOverhead, "memOverh", GRAPH_MEM_OVERHEAD},
};

float GraphSample(GraphValue value, const RenderFrameStats& stats)
{
    switch (value)
    {
    case GRAPH_DIP:
        return float(stats.indexedDraws);
    case GRAPH_DP:
        return float(stats.draws);
    case GRAPH_TRIS:
        return float(stats.triangles);
    case GRAPH_PIXELS:
        return float(stats.pixels);
    case GRAPH_MEM_USED:
        return float(MemoryUsed());
    case GRAPH_MEM_ALLOC:
        return float(MemoryChunks());
    case GRAPH_MEM_OVERHEAD:
        return float(MemoryOverhead());
    default:
        return 0.0f;
    }
}

float FpsSample()
{
    Timer* timer = FrameTimer();
    uint32_t ms = timer ? timer->m_frameDelta : 0;
    // A frame of 16 ms gives 62.5. A delta of 0, or no timer, gives 1000 and avoids the division
    // by zero.
    return ms ? 1000.0f / float(ms) : 1000.0f;
}

void SetGraphVertex(ScreenColouredVertex& v, float x, float y, uint32_t colour)
{
    v = ScreenColouredVertex{x, y, 0.0f, 0.1f, colour};
}

}  // namespace

void Application::DrawGraphicalStats()
{
    // Made on first use. The graphs' array marks that this was done, so a failed resource is not
    // asked for again on each frame; DrawGraphLines then draws nothing, while the labels still
    // appear.
    if (!m_graphs)
    {
        m_graphResource = m_renderDevice->CreateResource(RENDER_FORMAT_SCREEN_COLOURED, kGraphVertices,
                                                         CStr("GraphStats"), 512);
        m_graphs.reset(new FrameTimeGraph[kStatsGraphs]);
    }
    int used = 0;
    uint32_t colours[kStatsGraphs];
    SampleGraphs(&used, colours);
    DrawGraphLines(used, colours);
    for (int g = 0; g < used; ++g)
        for (int i = 1; i <= 9; ++i)
            DrawString(18.0f, 700.0f - 70.0f * i + 10.0f * g, colours[g],
                       StrFormat("%.3f", i * m_graphs[g].GetScale() * 0.2f), 0, -1);
}

// Each switched-on value, in table order, samples the next graph and draws
// its label. There are seven graphs and room for seven in the resource: a
// value past the seventh is left out rather than written beyond it.
void Application::SampleGraphs(int* used, uint32_t* colours)
{
    RenderFrameStats stats = {};
    m_renderDevice->GetDrawStats(&stats);
    SelectOverlayFont();
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    for (const GraphEntry& entry : kGraphEntries)
    {
        // Skipped entries do not advance the count, so the graphs in use stay packed from 0 and
        // the drawing code can loop up to it.
        if (*used == kStatsGraphs || !client || !(client->*entry.var).GetBool())
            continue;
        FrameTimeGraph& graph = m_graphs[*used];
        if (entry.value == GRAPH_FPS)
            graph.AddAveragedSample(FpsSample(), 50);
        else
            graph.AddSample(GraphSample(entry.value, stats));
        colours[*used] = kGraphColors[*used];
        DrawString(20.0f + 70.0f * *used, 700.0f, colours[*used], CStr(entry.label), 0, -1);
        ++*used;
    }
}

void Application::DrawGraphLines(int used, const uint32_t* colours)
{
    if (m_graphResource < 0)
        return;
    // Only the part in use is locked: two graphs of 1000 samples need 2025 vertices. The lock sets
    // where they begin in the buffer, and so every draw below adds that offset.
    const int count = kGraphHeader + used * FrameTimeGraph::kSamples;
    int first = 0;
    ScreenColouredVertex* v =
        static_cast<ScreenColouredVertex*>(m_renderDevice->LockVertexBuffer(m_graphResource, count, &first, 0));
    if (!v)
        return;
    // Three vertices make both axes as one strip: down the left side, then along the bottom.
    SetGraphVertex(v[0], 10.0f, 20.0f, kWhite);
    SetGraphVertex(v[1], 10.0f, 700.0f, kWhite);
    SetGraphVertex(v[2], 1015.0f, 700.0f, kWhite);
    // Nine pairs fill vertices 3 to 20, from y 630 up to y 70.
    for (int j = 0; j < 9; ++j)
    {
        const float y = 630.0f - 70.0f * j;
        SetGraphVertex(v[3 + 2 * j], 10.0f, y, 0xFF777777u);
        SetGraphVertex(v[4 + 2 * j], 1000.0f, y, 0xFF777777u);
    }
    // No draw call uses vertices 21 to 24; they are filled so that the locked range holds no stale
    // data.
    for (int k = 21; k < kGraphHeader; ++k)
        SetGraphVertex(v[k], 0.0f, 0.0f, 0);
    // One pixel per sample, so 1000 samples run from x 12 to x 1011. A sample of 0 lies on the
    // axis at 700, and 0.5 at 525.
    for (int g = 0; g < used; ++g)
        for (int k = 0; k < FrameTimeGraph::kSamples; ++k)
            SetGraphVertex(v[kGraphHeader + g * FrameTimeGraph::kSamples + k], 12.0f + k,
                           700.0f - m_graphs[g].GetSample(k) * 350.0f, colours[g]);
    // The buffer must be unlocked before the device draws from it.
    m_renderDevice->UnlockBuffer(m_graphResource);
    m_renderDevice->SetVertexBuffer(m_graphResource);
    // The last argument counts lines, not vertices: 3 strip vertices make 2 lines, and the 18 list
    // vertices make 9.
    m_renderDevice->DrawPrimitive(RENDER_LINE_STRIP, first, 2);
    m_renderDevice->DrawPrimitive(RENDER_LINE_LIST, first + 3, 9);
    // Each graph is a strip of its own; a single strip would join the end of one graph to the
    // start of the next.
    for (int g = 0; g < used; ++g)
        m_renderDevice->DrawPrimitive(RENDER_LINE_STRIP, first + kGraphHeader + g * FrameTimeGraph::kSamples,
                                      FrameTimeGraph::kSamples - 1);
}

// ---- memory, profilers and counters (screen pixels)

// The running text position after the lines.
float Application::DrawMemoryStats()
{
    DrawString(0.5f, 30.0f, kWhite, StrFormat("mem used:          %10d", ClampToInt(MemoryUsed())), 0, -1);
    DrawString(0.5f, 45.0f, kWhite, StrFormat("mem allocated:     %10d", ClampToInt(MemoryChunks())), 0, -1);
    DrawString(0.5f, 60.0f, kWhite, StrFormat("mem overhead:      %10d", ClampToInt(MemoryOverhead())), 0, -1);
    // Both results lie 25 below the last line written, at 60 or 75, which leaves a gap before
    // whatever follows.
    if (!m_sound)
        return 85.0f;
    DrawString(0.5f, 75.0f, kWhite, StrFormat("mem used by sound: %10d", m_sound->GetMemoryUsed()), 0, -1);
    return 100.0f;
}

float Application::DrawProfilers(float y)
{
    for (uint32_t i = 0; i < m_profilers.GetCount(); ++i)
    {
        const StatGroup* group = m_profilers.GetGroup(i);
        // Ticks over ticks per second, times 1000, gives milliseconds: 3,000,000 ticks at
        // 3,000,000,000 a second print as 1.0000. An unknown clock of 0 prints 0.
        const double ms = m_cpuClock ? double(group->GetAverageTicks()) / double(m_cpuClock) * 1000.0 : 0.0;
        DrawString(0.5f, y, kWhite, StrFormat("%s: %.04f", group->GetName().c_str(), ms), 0, -1);
        y += 15.0f;
    }
    return y;
}

namespace {

CStr CounterValueText(const StatCounter& counter)
{
    switch (counter.kind)
    {
    case STAT_COUNTER_INT:
        return StrFormat("%d", int32_t(counter.value));
    case STAT_COUNTER_FLOAT:
    {
        float value = 0.0f;
        static_assert(sizeof value == sizeof counter.value, "the float's bits");
        // The field holds the float's bit pattern, so it is copied, not converted: 0x3F800000
        // prints as 1.0000.
        memcpy(&value, &counter.value, sizeof value);
        return StrFormat("%.04f", value);
    }
    case STAT_COUNTER_BOOL:
        // Only the low byte counts: 0x100 reads as false.
        return CStr((counter.value & 0xFF) ? "true" : "false");
    default:
        return counter.text;
    }
}

}  // namespace

void Application::DrawCounters(float y)
{
    // Leaves an empty line after the profilers; drawn alone, the counters start at 45.
    y += 15.0f;
    for (uint32_t i = 0; i < m_counters.GetCount(); ++i)
    {
        const StatCounter* counter = m_counters.GetCounter(i);
        // A missing counter takes no line, so the list closes up.
        if (!counter)
            continue;
        DrawString(0.5f, y, kWhite, counter->name + ": " + CounterValueText(*counter), 0, -1);
        y += 15.0f;
    }
    for (int i = 0; i < m_counters.GetLineCount(); ++i)
    {
        DrawString(0.5f, y, kWhite, m_counters.GetLine(i), 0, -1);
        y += 15.0f;
    }
}

// ---- the device's figures (virtual units)

namespace {

float Kb(uint64_t bytes) { return float(bytes) * (1.0f / 1024.0f); }

}  // namespace

void Application::DrawDeviceMemoryStats()
{
    RenderMemoryStats m = {};
    m_renderDevice->GetMemoryStats(&m);
    // The casts make the sums 64-bit, so large byte counts do not wrap.
    const uint64_t tex = uint64_t(m.dynamicTextureBytes) + m.staticTextureBytes;
    const uint64_t vb = uint64_t(m.dynamicVertexBytes) + m.staticVertexBytes + m.vertexPoolBytes;
    const uint64_t ib = uint64_t(m.dynamicIndexBytes) + m.staticIndexBytes + m.indexPoolBytes;
    // The other bytes have no line of their own, so the total can be larger than the three group
    // totals together.
    const uint64_t total = tex + vb + ib + m.otherBytes;
    const CStr lines[] = {
        StrFormat("DynTex count:    %7d", m.dynamicTextures),
        StrFormat("DynTex size:%#05.3fKb", Kb(m.dynamicTextureBytes)),
        StrFormat("StatTex count:   %7d", m.staticTextures),
        StrFormat("StatTex size:%#05.3fKb", Kb(m.staticTextureBytes)),
        StrFormat("TotalTex size:%#05.3fKb", Kb(tex)),
        StrFormat("DynVB count:     %7d", m.dynamicVertexBuffers),
        StrFormat("DynVB size: %5.3fKb", Kb(m.dynamicVertexBytes)),
        StrFormat("StatVB count:    %7d", m.staticVertexBuffers),
        StrFormat("StatVB size:%5.3fKb", Kb(m.staticVertexBytes)),
        StrFormat("VBpool size:%5.3fKb", Kb(m.vertexPoolBytes)),
        StrFormat("TotalVB size:%5.3fKb", Kb(vb)),
        StrFormat("DynIB count:     %7d", m.dynamicIndexBuffers),
        StrFormat("DynIB size: %5.3fKb", Kb(m.dynamicIndexBytes)),
        StrFormat("StatIB count:    %7d", m.staticIndexBuffers),
        StrFormat("StatIB size:%5.3fKb", Kb(m.staticIndexBytes)),
        StrFormat("IBpool size:%5.3fKb", Kb(m.indexPoolBytes)),
        StrFormat("TotalIB size:%5.3fKb", Kb(ib)),
    };
    // Three groups of 5, 6 and 6 lines, 12 apart with 20 between groups.
    const int groupEnds[3] = {5, 11, 17};
    float y = 200.0f;
    int line = 0;
    for (int end : groupEnds)
    {
        for (; line < end; ++line, y += 12.0f)
            DrawText(774.0f, y, kWhite, lines[line], 0, -1);
        // The inner loop has already moved down 12, so 8 more make the gap of 20. The groups start
        // at 200, 268 and 348, and the last line is at 408, which puts the total at 428. A line
        // added above needs the group ends and that 428 changed too.
        y += 20.0f - 12.0f;
    }
    DrawText(724.0f, 428.0f, kWhite,
             StrFormat("Total size:%5.3fKb(%5.3fMb)", Kb(total), float(total) * (1.0f / 1048576.0f)), 0, -1);
}

void Application::DrawDeviceStats()
{
    // Aligned to the right edge at 9 units a character: 20 characters start at 844.
    DrawText(1024.0f - 9.0f * m_frameInfo.length(), 0.5f, kWhite, m_frameInfo, 0, -1);
    RenderFrameStats s = {};
    m_renderDevice->GetDrawStats(&s);
    Timer* timer = FrameTimer();
    const float fps = timer ? timer->m_fps : 0.0f;
    const struct
    {
        const char* label;
        int value;
    } lines[] = {
        {"t/f:", s.triangles},
        {"t/sec:", int(float(s.triangles) * fps)},
        {"dip/f:", s.indexedDraws},
        {"dp/f:", s.draws},
        {"tex/f:", s.textureChanges},
        {"rs/f:", s.renderStates},
        {"vs/f:", s.vertexShaderChanges},
        {"ps/f:", s.pixelShaderChanges},
        {"stageS/f:", s.stageStates},
        {"samplerS/f:", s.samplerStates},
        {"xform/f:", s.transforms},
        {"rt/f:", s.renderTargets},
    };
    float y = 24.0f;
    for (const auto& line : lines)
    {
        DrawText(824.0f, y, kWhite, StrFormat("%-12s %8d", line.label, line.value), 0, -1);
        y += 12.0f;
    }
}
