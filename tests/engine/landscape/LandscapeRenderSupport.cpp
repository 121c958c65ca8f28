/*
 * Builds and tears down the world in which the drawing tests run, and reads back what was drawn.
 * The constructor installs the two hosts before it creates the landscape, and links scene, world
 * and landscape to each other. Level must come first in a test, since it sizes the grids and marks
 * every square visible. OnlyVisible can then narrow that mask. Calls and Registers read the
 * device's log, so a test clears it just before the step it wants to examine.
 */
#include "LandscapeRenderSupport.h"

namespace test {

RenderTest::RenderTest()
{
    previousHost = SetServerHost(&host);
    previousWorldHost = SetWorldHost(&weather);
    device.SetFormatStride(22, 12);
    device.SetFormatStride(17, 8);
    device.SetFormatStride(18, 8);
    device.SetFormatStride(6, 24);
    device.SetFormatStride(9, 44);
    scene.reset(new SceneGraph);
    host.world.scene = scene.get();
    scene->SetWorld(&host.world);
    land = new OpenLandscape;
    land->SetHost(&level);
    host.world.land = land;
}

RenderTest::~RenderTest()
{
    // The landscape goes before the scene, and both before the hosts are put back, the reverse of
    // the constructor's order.
    delete land;
    scene.reset();
    SetWorldHost(previousWorldHost);
    SetServerHost(previousHost);
}

void RenderTest::Level(int size)
{
    host.world.size = size;
    level.levelSize = size;
    ASSERT_TRUE(land->PrepareGrids(size));
    const float all[6] = {0, 0, 0, size * 128.0f, 0, size * 128.0f};
    scene->ClearVisibleMask();
    scene->MarkCellRect(all, 1, 0xFF);
    scene->BuildRingTable();
    device.Log().Clear();
}

void RenderTest::OnlyVisible(const std::vector<std::pair<int, int>>& squares)
{
    scene->ClearVisibleMask();
    for (const auto& square : squares)
    {
        // Corners as x, y, z minimum, then maximum: square (3, 5) spans x 384 to 512 and z 640 to
        // 768.
        const float box[6] = {square.first * 128.0f, 0, square.second * 128.0f, (square.first + 1) * 128.0f, 0,
                              (square.second + 1) * 128.0f};
        scene->MarkCellRect(box, 1, 0xFF);
    }
}

std::vector<const RecordedCall*> RenderTest::Calls(const char* name) const
{
    std::vector<const RecordedCall*> out;
    // The pointers lead into the device's log itself, so use them before the log is cleared.
    for (const RecordedCall& call : device.Log().Calls())
        if (call.name == name)
            out.push_back(&call);
    return out;
}

std::vector<std::vector<float>> RenderTest::Registers(int reg) const
{
    std::vector<std::vector<float>> out;
    for (const RecordedCall* call : Calls("SetShaderConstant"))
        if (call->Int(0) == reg)
            out.push_back(call->Array<float>(1));
    return out;
}

std::vector<std::string> RenderTest::StatLines() const
{
    std::vector<std::string> out;
    for (int i = 0; i < host.statistics.GetLineCount(); ++i)
        out.push_back(host.statistics.GetLine(i).c_str());
    return out;
}

}  // namespace test
