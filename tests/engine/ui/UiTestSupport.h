#pragma once
// The UI server's tests: a host over the recording devices, the quads the
// render device was given read back from its log, and a server fixture
// that reads its files from tests/data/ui.

#include "core/QuadBatch.h"
#include "plugins/RecordingRenderDevice.h"
#include "plugins/RecordingSoundDevice.h"
#include "ui/GfxServer.h"
#include "ui/UiHost.h"
#include "ui/WndRect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace uitest {

std::string DataPath(const std::string& name);

class RecordingUiHost : public UiHost
{
public:
    RenderDevice* GetRenderDevice() override { return &render; }
    SoundDevice* GetSoundDevice() override { return withSound ? &sound : nullptr; }
    float GetScreenWidth() override { return 1024.0f; }
    float GetScreenHeight() override { return 768.0f; }
    int GetCodePage() override { return 1251; }
    QuadBatch* GetQuadBatch() override { return batch; }

    RecordingRenderDevice render;
    QuadBatch* batch = nullptr;
    RecordingSoundDevice sound;
    bool withSound = true;
};

// One drawn rectangle: the texture bound on stage 0 (by file name, "" for
// none), its corners in pixels and the texture coordinates of its top-left
// and bottom-right corners.
struct Quad
{
    std::string texture;
    float x, y, w, h;
    float u0, v0, u1, v1;
    unsigned colour;
};

bool operator==(const Quad& a, const Quad& b);
std::ostream& operator<<(std::ostream& out, const Quad& q);

typedef std::map<int64_t, std::string> TextureNames;

// Every format-4 quad unlocked since the log was last cleared, its texture
// named by the loads in the log or in known. A quad whose four vertices do
// not form an upright rectangle in strip order fails the test that reads it.
std::vector<Quad> Quads(const RecordingRenderDevice& device, const TextureNames& known = TextureNames());

// Screen and clip rectangle (0, 0, 1024, 768).
WndDrawContext FullScreen();

// A server over the recording host, created from a schema whose theme is
// the file given.
class ServerTest : public ::testing::Test
{
protected:
    ServerTest();
    ~ServerTest() override;

    // Sets the theme path, then Create with the schema; answers Create's.
    int CreateWith(const std::string& schema, const std::string& theme);
    // Clears both devices' logs, keeping the names of the textures loaded.
    void ClearLogs();
    // The quads drawn since the logs were cleared.
    std::vector<Quad> Drawn() const { return Quads(m_host.render, m_names); }

    RecordingUiHost m_host;
    GfxServer m_server;
    const unsigned C = 0xFF112233u;  // an ARGB colour, drawn unchanged

private:
    std::string m_savedFrames;
    TextureNames m_names;
};

}  // namespace uitest
