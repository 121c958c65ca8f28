/*
 * Implements the recording world and the shared fixture for tests of drawing servers. The fakes
 * turn their arguments into short strings or copies, which tests compare after the server has run.
 * The constructor installs the host, then builds the scene graph and landscape, sets the camera
 * and clears the log; the destructor takes this down again and restores the previous host, frame
 * count and console variables. The Expect helpers hold checks that several servers share.
 */
#include "DrawServersTestSupport.h"

#include "core/Timer.h"
#include "scene/SceneClasses.h"
#include "landscape/Landscape.h"

#include <cstdio>

namespace test {

namespace {

// %g keeps the expected strings short: 10 becomes "10", where std::to_string would give
// "10.000000".
std::string Num(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

float DrawLandscape::GetHeightClamped(float x, float z, int, int)
{
    heightAsks.push_back({x, z});
    return height;
}

bool DrawLandscape::GetCellHeightRange(int x, int z, float& low, float& high) const
{
    // With size 3 the valid indices are 0 to 2. Outside them low and high are left untouched, so a
    // caller must look at the answer first. Inside, flat ground at height 0 gives the range -2 to
    // 2.
    if (x < 0 || z < 0 || x >= size || z >= size)
        return false;
    low = height - 2;
    high = height + 2;
    return true;
}

void DrawLandscape::DrawProjectedCell(int x, int z, ShaderEffect* program)
{
    cells.push_back(std::to_string(x) + " " + std::to_string(z));
    cellPrograms.push_back(program);
    // A test may share one journal between the landscape and the models server to see in which
    // order cells and node batches are drawn.
    if (journal)
        journal->push_back("cell " + cells.back());
}

void DrawLandscape::DrawSprite(uint32_t colour, const CVector& p, const float scale[2], float angle)
{
    sprites.push_back(std::to_string(colour) + " " + Num(p.x) + " " + Num(p.y) + " " + Num(p.z) + " " +
                      Num(scale[0]) + " " + Num(scale[1]) + " " + Num(angle));
}

void DrawWorld::DrawRoads(const int32_t* cells, int count, int pass, const SphereFilter* filter)
{
    RoadCall call;
    call.cells.assign(cells, cells + count);
    call.pass = pass;
    // The filter is questioned during the call and only its answers are kept. A null filter
    // records false for each probe, the same as a refusal.
    for (const auto& probe : probes)
        call.kept.push_back(filter && filter->Keep(probe.first, probe.second));
    roads.push_back(call);
}

void DrawHost::SelectUIFont(const CStr& face, float height, int style, int codePage)
{
    texts.push_back(std::string("font ") + face.c_str() + " " + Num(height) + " " + std::to_string(style) + " " +
                    std::to_string(codePage));
}

int DrawHost::DrawText(float x, float y, uint32_t colour, const CStr& text, int flags, int font)
{
    char head[64];
    // The caption is added outside the fixed buffer, so its length does not matter.
    std::snprintf(head, sizeof head, "text %g %g %08X %d %d '", x, y, colour, flags, font);
    texts.push_back(head + std::string(text.c_str()) + "'");
    return 1;
}

void DrawHost::DrawLine(const CVector& from, const CVector& to, uint32_t colour)
{
    lines.push_back(Line{from, to, colour});
}

int RecordingModelsServer::RenderNodes(SgNode** nodes, int count, NodePassParams pass)
{
    Batch batch;
    // Names are copied as text, so a batch can still be read after its nodes are gone.
    for (int i = 0; i < count; ++i)
        batch.names.push_back(nodes[i]->GetName().c_str());
    batch.pass = pass;
    batches.push_back(batch);
    if (journal)
        journal->push_back("RenderNodes " + std::to_string(count));
    return count;
}

DrawServersTest::DrawServersTest()
{
    SetSceneTerrainClass(Landscape::GetStaticClass());
    RegisterSceneClasses();
    host.world = &world;
    host.servers.animatedModels = &models;
    // The host has to be in place before the scene graph is made, because the graph's shaders are
    // loaded through its device.
    m_previousHost = SetServerHost(&host);
    m_savedFrame = g_Kernel->GetTimer()->m_frameCount;
    g_Kernel->GetTimer()->m_frameCount = kFrame;
    scene.reset(new SceneGraph);
    world.scene = scene.get();
    landscape = new DrawLandscape;
    landscape->SetName("landscape");
    world.landscape = landscape;
    // The camera over the centre cell (1, 1), looking along +z.
    CMatrix view;
    // Cells are 128 units wide, so 192 = 1.5 * 128 is the middle of cell 1 on both axes.
    CVector eye(192, 50, 192);
    view.LookAt(eye, eye + CVector(0, 0, 100), CVector(0, 1, 0));
    host.device.SetViewMatrix(view);
    // Shader ids must be collected before the Clear below wipes the load calls they are read from.
    for (const RecordedCall& call : host.device.Log().Calls())
        if (call.name == "LoadShader")
            m_effects[call.Text(0)] = static_cast<int>(call.result);
    Clear();
}

DrawServersTest::~DrawServersTest()
{
    // Going backwards matters when a test sets a variable twice. From "0" to "1" to "2" the saved
    // texts are "0", "1"; writing "1" and then "0" ends at the original.
    for (auto it = m_savedVars.rbegin(); it != m_savedVars.rend(); ++it)
        (g_Kernel->GetClient()->*(it->first)).SetFromString(it->second.c_str(), true);
    world.landscape = nullptr;
    delete landscape;
    // The graph is destroyed while the host it was made under is still installed.
    scene.reset();
    world.scene = nullptr;
    SetServerHost(m_previousHost);
    g_Kernel->GetTimer()->m_frameCount = m_savedFrame;
}

std::string DrawServersTest::File(const std::string& name, const std::string& text)
{
    WriteFile(dir.file(name), text);
    return "file:" + dir.file(name);
}

void DrawServersTest::ExpectRefusedFiles(ResourceServer& server, const std::string& cannotLoad,
                                         const std::string& missing, const std::string& wrongRoot,
                                         const std::string& cannotRead)
{
    // The server may already hold items, so the final check compares with this count instead of 0.
    int count = server.GetItemCount();
    EXPECT_EQ(-1, server.AddItem("new:item", "made"));
    EXPECT_TRUE(log.Contains("protocol is not supported 2"));
    std::string none = dir.file("none.xml");
    EXPECT_EQ(-1, server.AddItem(("file:" + none).c_str(), "none"));
    EXPECT_TRUE(log.Contains(cannotLoad + none + " err: "));
    EXPECT_EQ(-1, server.AddItem(File("other.xml", "<" + wrongRoot + " Radius=\"3\"/>").c_str(), "other"));
    EXPECT_TRUE(log.Contains(missing + dir.file("other.xml")));
    ResourceServer::ItemRefs refs(1);
    refs[0].id = "gone";
    refs[0].fileRef = ("file:" + none).c_str();
    // LoadItemRefs returns nothing, so the log line and the unchanged count are the only signs of
    // the refusal.
    server.LoadItemRefs(refs);
    EXPECT_TRUE(log.Contains(cannotRead + "file:" + none + " id = gone"));
    EXPECT_EQ(count, server.GetItemCount());
}

void DrawServersTest::ExpectLitPassBracket(ResourceServer& server, const std::string& stage0Filter,
                                           const std::string& stage0Mip)
{
    using Strings = std::vector<std::string>;
    server.RenderItem(-2, nullptr);
    EXPECT_EQ((Strings{"SetDeviceStateB(2)", "SetDeviceStateF(3)", "SetDeviceStateH(-0.1)", "SetDeviceStateG(0)",
                       "SetDeviceStateC(2)", "SetAlphaTestRef(0)", "SetDeviceStateD(0)", "SetDeviceStateA(92)",
                       "SetDeviceStateE(0)", "SetSamplerState(0, 1, " + stage0Filter + ")",
                       "SetSamplerState(0, 2, " + stage0Mip + ")", "SetSamplerState(1, 1, 0)",
                       "SetSamplerState(1, 2, 0)"}),
              Calls());
    Clear();
    server.RenderItem(-3, nullptr);
    server.RenderItem(-4, nullptr);
    // The eight device states are restored by calls of their own. The alpha reference and samplers
    // are written as fixed values instead, whatever filter and mip the pass was opened with.
    EXPECT_EQ((Strings{"RestoreDeviceStateF()", "RestoreDeviceStateB()", "RestoreDeviceStateH()",
                       "RestoreDeviceStateG()", "RestoreDeviceStateC()", "SetAlphaTestRef(0)",
                       "RestoreDeviceStateD()", "RestoreDeviceStateA()", "RestoreDeviceStateE()",
                       "SetSamplerState(0, 1, 4)", "SetSamplerState(0, 2, 1)", "SetSamplerState(1, 1, 0)",
                       "SetSamplerState(1, 2, 0)"}),
              Calls());
    EXPECT_TRUE(host.device.OpenStacks().empty());
}

int DrawServersTest::EffectId(const char* fileName) const
{
    // Names must match the text given to LoadShader exactly, case included; an unknown one gives
    // -1.
    auto found = m_effects.find(fileName);
    return found == m_effects.end() ? -1 : found->second;
}

void DrawServersTest::SetVar(ConsoleVar Client::*member, const char* value)
{
    ConsoleVar& var = g_Kernel->GetClient()->*member;
    // The old text is copied before the change, which would otherwise overwrite it.
    m_savedVars.push_back({member, var.GetText().c_str()});
    var.SetFromString(value, true);
}

void DrawServersTest::MarkAllVisible()
{
    // The order counts: clearing the mask after marking would hide everything again. The box spans
    // 0 to 3 * 128 = 384 on both ground axes, which covers all 3 x 3 cells.
    scene->BuildRingTable();
    scene->ClearVisibleMask();
    float all[6] = {0, 0, 0, 3 * 128.0f, 0, 3 * 128.0f};
    scene->MarkCellRect(all, 1, 0xFF);
}

}  // namespace test
