#pragma once
// The debug drawing's test bench: an application host whose lines, crosses,
// fonts and texts, and whose render device's texture set-up and projection,
// are written into one ordered list of calls, and a client whose ground
// height at (x, z) is x / 4 + z / 2 (easy to follow by hand).
//
// Numbers are written with three decimals, colours as eight hex digits:
//   "line x y z  x y z AARRGGBB", "cross x y z half AARRGGBB",
//   "font face height style codePage", "text x y AARRGGBB text flags font",
//   "texture stage id level", "project x y z".
#include "core/Client.h"
#include "core/ClientItemsHost.h"
#include "core/Kernel.h"
#include "core/NumberText.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/servers/SceneServers.h"
#include "scene/servers/ServerHost.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace test {

inline std::string Fixed3(std::initializer_list<float> values)
{
    std::string out;
    for (float v : values)
    {
        char text[64];
        FormatFixed(text, sizeof text, v, 3);
        if (!out.empty())
            out += " ";
        out += text;
    }
    return out;
}

inline std::string Hex8(uint32_t colour)
{
    char text[16];
    snprintf(text, sizeof text, "%08X", colour);
    return text;
}

inline std::string LineCall(const CVector& a, const CVector& b, uint32_t colour)
{
    return "line " + Fixed3({a.x, a.y, a.z}) + "  " + Fixed3({b.x, b.y, b.z}) + " " + Hex8(colour);
}

// Projects (x, y, z) to the screen point (2x, 3z) at depth 0.5.
class DrawDevice : public RecordingRenderDevice
{
public:
    explicit DrawDevice(std::vector<std::string>& calls) : m_calls(calls) {}
    void SetTexture(int stage, int texture, double level) override
    {
        m_calls.push_back("texture " + std::to_string(stage) + " " + std::to_string(texture) + " " +
                          Fixed3({float(level)}));
        RecordingRenderDevice::SetTexture(stage, texture, level);
    }
    CVector ProjectToScreen(const CVector& p) override
    {
        m_calls.push_back("project " + Fixed3({p.x, p.y, p.z}));
        return CVector(2 * p.x, 3 * p.z, 0.5f);
    }

private:
    std::vector<std::string>& m_calls;
};

// Installed as the server host, and as the client's ground, while it lives.
class DrawHost : public ServerHost, public ClientItemsHost
{
public:
    DrawHost()
        : device(calls), m_previous(SetServerHost(this)), m_previousItems(g_Kernel->GetClient()->SetItemsHost(this))
    {
    }
    ~DrawHost() override
    {
        g_Kernel->GetClient()->SetItemsHost(m_previousItems);
        SetServerHost(m_previous);
    }
    RenderDevice* GetRenderDevice() override { return withDevice ? &device : nullptr; }
    SceneWorld* GetWorld() override { return nullptr; }
    NameIndexRegistry* GetStatistics() override { return nullptr; }
    SceneServers& GetServers() override { return servers; }
    int GetCodePage() override { return 1251; }

    void DrawLine(const CVector& from, const CVector& to, uint32_t colour) override
    {
        calls.push_back(LineCall(from, to, colour));
        lines.push_back({from, to, colour});
    }
    void DrawCross(const CVector& p, float halfSize, uint32_t colour) override
    {
        calls.push_back("cross " + Fixed3({p.x, p.y, p.z, halfSize}) + " " + Hex8(colour));
    }
    void SelectUIFont(const CStr& face, float height, int style, int codePage) override
    {
        calls.push_back(std::string("font ") + face.c_str() + " " + Fixed3({height}) + " " + std::to_string(style) +
                        " " + std::to_string(codePage));
    }
    int DrawDebugText(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex) override
    {
        calls.push_back("text " + Fixed3({x, y}) + " " + Hex8(colour) + " " + text.c_str() + " " +
                        std::to_string(flags) + " " + std::to_string(fontIndex));
        return 7;
    }

    // ---- the client's ground
    int GetItemId(const CStr&) override { return -1; }
    CStr GetItemName(int) override { return CStr(); }
    float GetGroundHeight(float x, float z) override { return x / 4 + z / 2; }
    float GetUnitProperty3008(int, int) override { return 0.0f; }
    float GetUnitProperty3009(int, int) override { return -1.0f; }

    struct Line
    {
        CVector from, to;
        uint32_t colour;
    };
    std::vector<std::string> calls;
    std::vector<Line> lines;  // the lines of calls, as values
    SceneServers servers;
    DrawDevice device;
    bool withDevice = true;

private:
    ServerHost* m_previous;
    ClientItemsHost* m_previousItems;
};

}  // namespace test
