// The graphics benchmark. Sections: the mesh, the measurement loops, the
// fill-rate tests, the transform-and-lighting tests, the run.
#include "app/Benchmark.h"

#include "core/CMatrix.h"
#include "core/KernelAlloc.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "plugins/RenderDevice.h"
#include "win32/Process.h"

#include <cmath>
#include <cstring>

namespace {

const char kSource[] = "engine\\benchmark";
const int kDrawsPerFrame = 20;
// The least time for one measurement. With eight fill tests and four mesh tests, a run whose
// buffers are all ready takes at least 24 seconds.
const uint32_t kMeasureMs = 2000;
const int kQuadFormat = 6;
const int kMeshFormat = 7;
const int kStrip = 4;  // the device's primitive kind both loops draw with
const int kRows = 1201;
const int kRowVertices = 6;
// One draw has 1200 row gaps of 11 strip indices plus the first index, 13201 in all, hence 13199
// triangles. The figure must change together with kRows and kRowVertices.
const float kMeshMegaTriangles = 0.013199f;  // triangles per draw / 1000000

const char kDashes[] = "---------------------------------------------------------";  // 57
static_assert(sizeof(kDashes) == 58, "the headers' rules are 57 dashes");

// The line number comes from the caller as a fixed figure, not from __LINE__, so the positions in
// the log do not move when this code does. Without a kernel or a log the text is dropped.
void LogAt(int line, const CStr& text)
{
    if (g_Kernel && g_Kernel->m_Log)
        g_Kernel->m_Log->WriteAt(kSource, line, text, LOG_LEVEL_INFO);
}

void LogFigure(int line, const char* label, float figure, const char* unit)
{
    LogAt(line, StrFormat("%s%.3f%s", label, static_cast<double>(figure), unit));
}

}  // namespace

// ---- the mesh

void BuildBenchmarkVertices(BenchmarkMeshVertex* out)
{
    // The mesh is a ribbon wound round the x axis. Each row is six points along x, and the next
    // row is turned by about 9 degrees, so 40 rows make one turn and the 1200 steps make 30. out
    // needs room for 1201 * 6 = 7206 vertices.
    for (int t = 0; t < kRows; ++t)
    {
        float a = static_cast<float>(t) * 0.15707636f;
        float c = std::cos(a), s = std::sin(a);
        for (int j = 0; j < kRowVertices; ++j)
        {
            BenchmarkMeshVertex& v = out[kRowVertices * t + j];
            // A row is 0.04 wide and the rows advance by 3.25 in total, so x runs from -1.625 to
            // 1.665.
            v.x = 0.008f * static_cast<float>(j) + 0.0027083333f * static_cast<float>(t) - 1.625f;
            v.y = 0.05f * c;
            v.z = 0.05f * s;
            // The normal points straight out from the axis; the cosine and sine already give it
            // length 1.
            v.nx = 0.0f;
            v.ny = c;
            v.nz = s;
            // u goes from 0 to 1 across a row, and v from 0 to 1 along the whole ribbon.
            v.u = 0.2f * static_cast<float>(j);
            v.v = 0.00083333335f * static_cast<float>(t);
        }
    }
}

// Writes 13201 indices as one strip. It starts 0, 6, 1, 7, 2, 8 and reaches 5, 11; the odd row
// then begins at 17 and goes back through 10, 16, 9, 15 to 6, 12. The highest index is 7205, so 16
// bits are enough.
void BuildBenchmarkStrip(uint16_t* out)
{
    int n = 0;
    out[n++] = 0;
    for (int r = 0; r + 1 < kRows; ++r)
    {
        // Even rows run from column 0 to 5, odd rows back, so the strip turns
        // at the ends without a break.
        bool even = (r & 1) == 0;
        int column = even ? 0 : kRowVertices - 1;
        int step = even ? 1 : -1;
        out[n++] = static_cast<uint16_t>(kRowVertices * (r + 1) + column);
        for (int k = 1; k < kRowVertices; ++k)
        {
            column += step;
            out[n++] = static_cast<uint16_t>(kRowVertices * r + column);
            out[n++] = static_cast<uint16_t>(kRowVertices * (r + 1) + column);
        }
    }
}

// Each triangle takes strip entries i - 2 to i. A strip changes its winding with every triangle,
// so for odd i the first two corners are swapped to keep one facing: 0, 6, 1, 7 becomes (0, 6, 1)
// and (1, 6, 7). out needs 3 * (count - 2) places; a count below 3 writes nothing.
void StripToTriangleList(const uint16_t* strip, int count, uint16_t* out)
{
    for (int i = 2; i < count; ++i)
    {
        uint16_t* triangle = out + 3 * (i - 2);
        bool even = (i & 1) == 0;
        triangle[0] = even ? strip[i - 2] : strip[i - 1];
        triangle[1] = even ? strip[i - 1] : strip[i - 2];
        triangle[2] = strip[i];
    }
}

namespace {

// The mesh in kernel memory; empty when the kernel had none to give.
struct Mesh
{
    BenchmarkMeshVertex* vertices = nullptr;
    uint16_t* indices = nullptr;

    // All three blocks or nothing: one failed allocation gives the others back and leaves IsBuilt
    // false. The strip is only a step towards the triangle list and is freed in either case.
    Mesh()
    {
        vertices = static_cast<BenchmarkMeshVertex*>(KAlloc(sizeof(BenchmarkMeshVertex) * kBenchmarkMeshVertices));
        indices = static_cast<uint16_t*>(KAlloc(sizeof(uint16_t) * kBenchmarkMeshIndices));
        uint16_t* strip = static_cast<uint16_t*>(KAlloc(sizeof(uint16_t) * kBenchmarkStripIndices));
        if (vertices && indices && strip)
        {
            BuildBenchmarkVertices(vertices);
            BuildBenchmarkStrip(strip);
            StripToTriangleList(strip, kBenchmarkStripIndices, indices);
        }
        else
            Free();
        KFree(strip);
    }
    ~Mesh() { Free(); }
    // A copy would free the same two blocks a second time.
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    bool IsBuilt() const { return vertices != nullptr; }
    // Nulls both pointers, so the destructor does not free the same blocks again after a failed
    // build.
    void Free()
    {
        KFree(vertices);
        KFree(indices);
        vertices = nullptr;
        indices = nullptr;
    }
};

// ---- the measurement loops

// Draws per second: whole frames of 20 draws until the timer has moved on
// by at least two seconds.
template <class Draw>
float Measure(RenderDevice& device, Timer& timer, Draw draw)
{
    uint32_t t0 = timer.GetTime();
    uint32_t t = t0;
    int count = 0;
    // At least one frame is drawn, and the loop ends only once 2000 ms have passed, so the
    // division below never meets zero. The unsigned difference stays right when the timer's 32
    // bits wrap round.
    do
    {
        device.BeginScene();
        count += kDrawsPerFrame;
        for (int i = 0; i < kDrawsPerFrame; ++i)
            draw();
        // The pause lies inside the measured time, so it is part of the figure.
        Sleep(2);
        device.EndScene();
        device.Present();
        t = timer.GetTime();
    } while (t - t0 < kMeasureMs);
    // 100 frames in 2000 ms are 2000 draws, or 1000 per second.
    return static_cast<float>(count) * 1000.0f / static_cast<float>(t - t0);
}

float MeasureFill(RenderDevice& device, Timer& timer, int firstVertex)
{
    return Measure(device, timer, [&] { device.DrawPrimitive(kStrip, firstVertex, 2); });
}

float MeasureMesh(RenderDevice& device, Timer& timer)
{
    return Measure(device, timer, [&] { device.DrawPrimitive(kStrip, 0, kBenchmarkMeshTriangles); });
}

// ---- the fill-rate tests

const TexturedVertex kQuad[4] = {
    {-500.0f, -500.0f, 0.0f, 0x7F0000FFu, 0.0f, 0.0f},
    {500.0f, -500.0f, 0.0f, 0x7F00FF00u, 1.0f, 0.0f},
    {-500.0f, 500.0f, 0.0f, 0x7FFF00FFu, 0.0f, 1.0f},
    {500.0f, 500.0f, 0.0f, 0x7FFF0000u, 1.0f, 1.0f},
};

struct FillTest
{
    const char* label;
    int line;
};

const FillTest kFillTests[8] = {
    {"No texture, no zbuffer, no blend: ", 190},
    {"Single texture, no zbuffer, no blend: ", 204},
    {"Single texture, zbuffer accepts 100%, no blend: ", 217},
    {"Single texture, zbuffer denies 100%, no blend: ", 230},
    {"Single texture, zbuffer accepts 100%, alpha blend: ", 244},
    {"Single texture, zbuffer accepts 100%, color blend: ", 256},
    {"Two textures, zbuffer accepts 100%, no blend: ", 271},
    {"Two textures, zbuffer accepts 100%, color blend: ", 283},
};

// The settings test n (0-based) changes; each test starts from what the
// one before it left.
void ApplyFillChanges(RenderDevice& device, int n, int texture)
{
    // Test 0 changes nothing and runs on what RunFillTests set: no texture, no depth test, no
    // blending. Since settings carry over, the order of the tests matters: test 5 still has the
    // depth settings of test 4, and test 7 the second texture of test 6.
    switch (n)
    {
    case 1:
        device.SetTexture(0, texture, -1.0);
        device.SetTextureStageOp(0, 1, 4);
        device.SetTextureStageOp(0, 2, 4);
        break;
    case 2:
        device.SetDepthTest(1, 0);
        device.SetDepthCompare(3, 0);  // passes every pixel
        break;
    case 3:
        device.SetDepthTest(1, 0);
        device.SetDepthCompare(1, 0);  // passes none
        break;
    case 4:
        device.SetDepthTest(1, 0);
        device.SetDepthCompare(3, 0);
        device.SetBlendMode(2, 0);  // alpha blending
        break;
    case 5:
        device.SetBlendMode(15, 0);  // colour blending
        break;
    case 6:
        device.SetBlendMode(0, 0);
        device.SetTexture(1, texture, -1.0);
        device.SetTextureStageOp(1, 1, 16);
        device.SetTextureStageOp(1, 2, 19);
        break;
    case 7:
        device.SetBlendMode(15, 0);
        break;
    default:
        break;
    }
}

// Both stages untextured, stage 0 passing the vertex colour, no blending.
void ResetStages(RenderDevice& device)
{
    device.SetTexture(0, -1, -1.0);
    device.SetTexture(1, -1, -1.0);
    device.SetTextureStageOp(0, 1, 2);
    device.SetTextureStageOp(0, 2, 2);
    device.SetTextureStageOp(1, 1, 0);
    device.SetTextureStageOp(1, 2, 0);
    device.SetBlendMode(0, 0);
}

void RunFillTests(RenderDevice& device, Timer& timer, int texture, float screenMegabytes)
{
    int buffer = device.GetDynamicBuffer(kQuadFormat);
    int first = 0;
    // first receives the place of the four vertices in the dynamic buffer, and the draws start
    // from there.
    void* room = buffer >= 0 ? device.LockDynamicBuffer(buffer, 4, &first, 0) : nullptr;
    bool ready = room != nullptr;
    if (ready)
    {
        memcpy(room, kQuad, sizeof kQuad);
        device.UnlockBuffer(buffer);
    }
    ResetStages(device);
    device.SetDepthTest(0, 0);
    device.SetVertexBuffer(buffer);
    for (int n = 0; n < 8; ++n)
    {
        ApplyFillChanges(device, n, texture);
        // Each quad covers the whole screen, so draws per second times the screen's megabytes is
        // the fill rate. Without the vertices nothing is measured, but the test's line is still
        // logged, with 0.
        float figure = ready ? MeasureFill(device, timer, first) * screenMegabytes : 0.0f;
        LogFigure(kFillTests[n].line, kFillTests[n].label, figure, " MB/sec");
    }
}

// ---- the transform-and-lighting tests

struct MeshBuffers
{
    int vertices = -1;
    int indices = -1;
};

// Copies the mesh into both buffers; false, with nothing written, for a
// buffer that was not created or does not lock.
bool FillMeshBuffers(RenderDevice& device, const MeshBuffers& buffers, const Mesh& mesh)
{
    if (!mesh.IsBuilt() || buffers.vertices < 0 || buffers.indices < 0)
        return false;
    void* vertices = device.LockVertexBuffer(buffers.vertices, 0, nullptr, 0);
    if (!vertices)
        return false;
    memcpy(vertices, mesh.vertices, sizeof(BenchmarkMeshVertex) * kBenchmarkMeshVertices);
    device.UnlockBuffer(buffers.vertices);
    // By now the vertices are in their buffer; if this lock fails, the pair still counts as not
    // ready and is not drawn.
    uint16_t* indices = device.LockIndexBuffer(buffers.indices, 0, nullptr, 0);
    if (!indices)
        return false;
    memcpy(indices, mesh.indices, sizeof(uint16_t) * kBenchmarkMeshIndices);
    device.UnlockIndexBuffer(buffers.indices);
    return true;
}

MeshBuffers CreateMeshBuffers(RenderDevice& device, int vertexFlags, int indexFlags)
{
    MeshBuffers buffers;
    buffers.vertices = device.CreateResource(kMeshFormat, kBenchmarkMeshVertices, CStr("Benchmark"), vertexFlags);
    buffers.indices = device.CreateIndexBuffer(kBenchmarkMeshIndices, indexFlags);
    return buffers;
}

void MakeCurrent(RenderDevice& device, const MeshBuffers& buffers)
{
    device.SetVertexBuffer(buffers.vertices);
    device.SetIndexBuffer(buffers.indices, 0);
}

void SetWhiteMaterial(RenderDevice& device)
{
    RenderMaterial material = {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
    device.SetMaterial(material);
}

void LogMeshFigure(RenderDevice& device, Timer& timer, bool ready, int line, const char* label)
{
    // Draws per second times millions of triangles per draw: 1000 draws a second give 13.199
    // MTris/sec. Buffers that were not filled are logged as 0.
    float figure = ready ? MeasureMesh(device, timer) * kMeshMegaTriangles : 0.0f;
    LogFigure(line, label, figure, " MTris/sec");
}

void RunMeshTests(RenderDevice& device, Timer& timer, int texture, const Mesh& mesh)
{
    // Managed memory first, filled twice; then the device's default memory.
    MeshBuffers buffers = CreateMeshBuffers(device, 0, 0);
    bool ready = FillMeshBuffers(device, buffers, mesh);
    // The fill tests end with two textures and blending on, so both are cleared before the first
    // mesh test.
    ResetStages(device);
    device.SetDepthTest(1, 0);
    MakeCurrent(device, buffers);
    SetWhiteMaterial(device);
    device.EnableLighting(true, 0);
    LogMeshFigure(device, timer, ready, 454, "Non optimized vb (managed), lighting on, no tex ");

    ready = FillMeshBuffers(device, buffers, mesh);
    SetWhiteMaterial(device);
    device.EnableLighting(true, 0);
    LogMeshFigure(device, timer, ready, 493, "Optimized vb (managed), lighting on, no tex ");

    // Released before buffers is overwritten, since the first pair's ids are kept nowhere else.
    device.ReleaseVertexBuffer(&buffers.vertices);
    device.ReleaseIndexBuffer(&buffers.indices);
    buffers = CreateMeshBuffers(device, 0x200, 1);
    ready = FillMeshBuffers(device, buffers, mesh);
    // The released buffers were current: draws must come from the new ones.
    MakeCurrent(device, buffers);
    SetWhiteMaterial(device);
    device.SetTexture(0, texture, -1.0);
    device.SetTextureStageOp(0, 1, 4);
    device.SetTextureStageOp(0, 2, 4);
    device.EnableLighting(true, 0);
    LogMeshFigure(device, timer, ready, 526, "Optimized vb (default), lighting on, tex on (explicit uv) ");

    const int generation[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // Only the source of the texture coordinates changes from the test before; buffers, material
    // and texture stay.
    device.SetTexCoordGen(0, generation, 1.0f, 1.0f);
    LogMeshFigure(device, timer, ready, 533, "Optimized vb (default), lighting on, tex on (texgen) ");

    device.ReleaseVertexBuffer(&buffers.vertices);
    device.ReleaseIndexBuffer(&buffers.indices);
}

// ---- the run

void SetBenchmarkCamera(RenderDevice& device)
{
    CMatrix view;
    view.LookAt(CVector(0.0f, 0.0f, -100.0f), CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 1.0f, 0.0f));
    device.SetViewMatrix(view);
    // Orthographic, 1000 x 1000, depth -1000 to 1000.
    CMatrix projection;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            projection.m[i][j] = 0.0f;
    // Brings x and y of 500 to 1, so kQuad reaches exactly to the screen's edges. Depth becomes z
    // * 0.0005 + 0.5: -1000 gives 0 and 1000 gives 1.
    projection.m[0][0] = 0.002f;
    projection.m[1][1] = 0.002f;
    projection.m[2][2] = 0.0005f;
    projection.m[3][2] = 0.5f;
    projection.m[3][3] = 1.0f;
    device.SetProjectionMatrix(projection);
}

float ScreenMegabytes(RenderDevice& device, int& width, int& height)
{
    RenderDisplayMode mode = {};
    device.GetDisplayMode(&mode);
    int depth = 0;
    device.GetBitDepth(&depth);
    width = mode.width;
    height = mode.height;
    // Any depth other than 32 bits counts as two bytes a pixel. 1024 x 768 at 32 bits gives
    // exactly 3 megabytes.
    int bytesPerPixel = depth == 32 ? 4 : 2;
    return static_cast<float>(bytesPerPixel) * static_cast<float>(height) * static_cast<float>(width) / 1048576.0f;
}

}  // namespace

// Holds the caller until all measurements are over and returns nothing; the figures go to the log
// only.
void RunBenchmark(RenderDevice& device, Timer& timer)
{
    device.PrepareBenchmark();
    // The device's states are saved here and put back at the end in reverse order: depth mode,
    // state B, state A.
    device.BeginStateBlockACurrent();
    device.SaveStateB();
    device.SaveDepthMode();
    // Measure opens and closes its own scenes, so a scene the caller had open is ended first and a
    // new one begun at the end.
    bool sceneWasOpen = device.IsInScene();
    if (sceneWasOpen)
        device.EndScene();

    SetBenchmarkCamera(device);
    int texture = device.LoadTexture("data\\env\\bgmount.tga", 2);
    int width = 0, height = 0;
    float screenMegabytes = ScreenMegabytes(device, width, height);
    LogAt(141, CStr("\n") + kDashes + "\nFillrate (" + CStr(width) + "x" + CStr(height) + ")\n" + kDashes);
    RunFillTests(device, timer, texture, screenMegabytes);

    Mesh mesh;
    LogAt(410, StrFormat("\n%s\nTnL (scene has %d vertices and %d triangles), vertex size %d\n%s", kDashes,
                         kBenchmarkMeshVertices, kBenchmarkMeshTriangles,
                         static_cast<int>(sizeof(BenchmarkMeshVertex)), kDashes));
    RunMeshTests(device, timer, texture, mesh);
    device.ReleaseTexture(&texture);

    if (sceneWasOpen)
        device.BeginScene();
    device.PopDepthMode();
    device.RestoreDeviceStateB();
    device.SetFogEnabled(false);
    device.RestoreDeviceStateA();
}
