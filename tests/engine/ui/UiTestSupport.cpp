/*
 * Reads the rectangles a test drew back out of the recorded render calls, and gives tests a server
 * that loads its files from the test data. Quads replays the log in order, so each rectangle gets
 * the texture bound at that moment. Names come from the loads in the log or from a map the fixture
 * fills before it clears the log, since a texture loaded earlier would otherwise have no name. The
 * fixture changes the frames path on the kernel's client, which outlives it, and puts the old path
 * back when it is destroyed.
 */
#include "UiTestSupport.h"

#include "core/Client.h"
#include "core/Kernel.h"

#include <cmath>
#include <cstring>
#include <map>

namespace uitest {

std::string DataPath(const std::string& name) { return std::string(PV_TEST_DATA) + "/ui/" + name; }

bool operator==(const Quad& a, const Quad& b)
{
    auto near = [](float p, float q) { return std::fabs(p - q) < 1e-4f; };
    return a.texture == b.texture && near(a.x, b.x) && near(a.y, b.y) && near(a.w, b.w) && near(a.h, b.h) &&
           near(a.u0, b.u0) && near(a.v0, b.v0) && near(a.u1, b.u1) && near(a.v1, b.v1) && a.colour == b.colour;
}

std::ostream& operator<<(std::ostream& out, const Quad& q)
{
    return out << "{\"" << q.texture << "\", " << q.x << ", " << q.y << ", " << q.w << ", " << q.h << ", uv " << q.u0
               << ", " << q.v0 << " - " << q.u1 << ", " << q.v1 << ", " << std::hex << q.colour << std::dec << "}";
}

std::vector<Quad> Quads(const RecordingRenderDevice& device, const TextureNames& known)
{
    // Worked on as a copy, because loads add to it and looking up an unknown handle inserts an
    // empty name.
    TextureNames names = known;
    std::string bound;
    std::vector<Quad> out;
    for (const RecordedCall& call : device.Log().Calls())
    {
        if (call.name == "LoadTexture" && call.hasResult)
            names[call.result] = call.Text(0);
        else if (call.name == "SetTexture" && call.Int(0) == 0)
            bound = call.Int(1) < 0 ? "" : names[call.Int(1)];
        else if (call.name == "SetDeviceModeI" && call.Int(0) == 0)
            bound = "";
        else if (call.name == "UnlockBuffer")
        {
            std::vector<ScreenVertex> v = call.Array<ScreenVertex>(1);
            if (v.size() != 4)
            {
                ADD_FAILURE() << "a lock of " << v.size() << " vertices";
                // Skipped, because the checks and the quad below index four vertices.
                continue;
            }
            // Strip order: (left, bottom), (left, top), (right, bottom), (right, top).
            EXPECT_TRUE(v[0].x == v[1].x && v[2].x == v[3].x && v[0].y == v[2].y && v[1].y == v[3].y)
                << "not an upright rectangle";
            EXPECT_TRUE(v[0].u == v[1].u && v[2].u == v[3].u && v[0].v == v[2].v && v[1].v == v[3].v)
                << "texture coordinates not those of a rectangle";
            // Vertex 1 is the top-left corner and vertex 2 the bottom-right, so their differences
            // give the width and height. The colour is taken from the first vertex alone.
            out.push_back(Quad{bound, v[1].x, v[1].y, v[2].x - v[1].x, v[2].y - v[1].y, v[1].u, v[1].v, v[2].u, v[2].v,
                               v[0].colour});
        }
    }
    return out;
}

WndDrawContext FullScreen()
{
    WndDrawContext ctx;
    ctx.screenRect = WndRect(0, 0, 1024, 768);
    ctx.clipRect = ctx.screenRect;
    ctx.screenClientRect = ctx.screenRect;
    ctx.clientClipRect = ctx.screenRect;
    return ctx;
}

ServerTest::ServerTest() : m_savedFrames(g_Kernel->GetClient()->ui_pathToFrames.GetText().c_str())
{
    m_server.SetHost(&m_host);
}

ServerTest::~ServerTest()
{
    m_server.Shutdown();
    g_Kernel->GetClient()->ui_pathToFrames.SetFromString(m_savedFrames.c_str(), true);
}

int ServerTest::CreateWith(const std::string& schema, const std::string& theme)
{
    g_Kernel->GetClient()->ui_pathToFrames.SetFromString(DataPath(theme).c_str(), true);
    // Must come before Create here, and the theme path before both.
    m_server.SetCreated();
    return m_server.Create(DataPath(schema).c_str());
}

void ServerTest::ClearLogs()
{
    // The names are taken out before the log is emptied, so that Drawn can still name textures
    // loaded before the clear.
    for (const RecordedCall& call : m_host.render.Log().Calls())
        if (call.name == "LoadTexture" && call.hasResult)
            m_names[call.result] = call.Text(0);
    m_host.render.Log().Clear();
    m_host.sound.Log().Clear();
}

}  // namespace uitest
