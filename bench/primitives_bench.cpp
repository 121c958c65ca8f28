// The application's debug primitives on the recording device with
// recording off: 1M screen squares queued through AddScreenSquare and the
// quad batch, and 100k immediate DrawLines, each against writing the same
// vertices into a plain array; prints the times and both ratios.
#include "BenchTiming.h"

#include "app/Application.h"
#include "plugins/RecordingRenderDevice.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const int kSquares = 1000000;
const int kLines = 100000;
const int kBatchVertices = 3996;  // what one batch holds before it flushes

class BenchApp : public Application
{
public:
    BenchApp() : Application("primitives_bench.log") {}
    bool OnInit() override { return true; }
    void OnShutdown() override {}
    void RenderScene(bool) override {}
    void PrepareFrame() override {}
    void Update() override {}
    int OnUserMessage(const AppMessage&) override { return 0; }
};

volatile float g_sink;

double RunSquares(BenchApp& app)
{
    return bench::Best(5, [&] {
        app.BeginPrimitiveBatch(RENDER_FORMAT_SCREEN);
        for (int i = 0; i < kSquares; ++i)
            app.AddScreenSquare(float(i & 1023), float(i >> 10), 4.0f, 0xFFFFFFFFu);
        app.FlushPrimitiveBatch();
    });
}

// The same four vertices a square, into an array of one batch's size that
// is copied out whenever it fills, as the batch copies into the device.
double RunSquareArray()
{
    static ScreenVertex array[kBatchVertices];
    static ScreenVertex target[kBatchVertices];
    return bench::Best(5, [&] {
        int count = 0;
        for (int i = 0; i < kSquares; ++i)
        {
            if (count + 4 > kBatchVertices)
            {
                memcpy(target, array, sizeof(ScreenVertex) * count);
                count = 0;
            }
            const float cx = float(i & 1023), cy = float(i >> 10), h = 4.0f;
            ScreenVertex* v = array + count;
            v[0] = ScreenVertex{cx - h, cy - h, 0.0f, 0.5f, 0xFFFFFFFFu, 0.0f, 0.0f};
            v[1] = ScreenVertex{cx + h, cy - h, 0.0f, 0.5f, 0xFFFFFFFFu, 1.0f, 0.0f};
            v[2] = ScreenVertex{cx + h, cy + h, 0.0f, 0.5f, 0xFFFFFFFFu, 1.0f, 1.0f};
            v[3] = ScreenVertex{cx - h, cy + h, 0.0f, 0.5f, 0xFFFFFFFFu, 0.0f, 1.0f};
            count += 4;
        }
        memcpy(target, array, sizeof(ScreenVertex) * count);
        g_sink = target[0].x;
    });
}

double RunLines(BenchApp& app)
{
    return bench::Best(5, [&] {
        for (int i = 0; i < kLines; ++i)
            app.DrawLine(CVector(float(i), 0, 0), CVector(float(i), 1, 0), 0xFF00FF00u);
    });
}

double RunLineArray()
{
    static std::vector<ColouredVertex> array(size_t(2) * kLines);
    return bench::Best(5, [&] {
        for (int i = 0; i < kLines; ++i)
        {
            array[size_t(2) * i] = ColouredVertex{float(i), 0, 0, 0xFF00FF00u};
            array[size_t(2) * i + 1] = ColouredVertex{float(i), 1, 0, 0xFF00FF00u};
        }
        g_sink = array[1].y;
    });
}

}  // namespace

int main()
{
    RecordingRenderDevice device;
    device.SetRecording(false);
    BenchApp app;
    app.SetDevices(&device, nullptr, nullptr);

    const double squares = RunSquares(app);
    const double squareArray = RunSquareArray();
    printf("primitives, 1M screen squares through the batch: %.1f ms, plain array %.1f ms, ratio %.2f (target <= 2)\n",
           squares, squareArray, squares / squareArray);
    const double lines = RunLines(app);
    const double lineArray = RunLineArray();
    printf("primitives, 100k immediate DrawLines: %.1f ms, plain array %.1f ms, ratio %.2f\n", lines, lineArray,
           lines / lineArray);
    return 0;
}
