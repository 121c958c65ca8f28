#pragma once
// The host interfaces of the libraries below, answered by the application:
// one adaptor a host, each forwarding every operation to the application's
// member or object of that name and keeping no state of its own. What does
// not exist (no device, no world, no servers after Shutdown) gets the empty
// answer the interfaces' defaults give.
#include "core/stringqel.h"
#include "particles/ParticleHost.h"
#include "scene/servers/ServerHost.h"

#include <set>

class Application;

class ApplicationServerHost : public ServerHost
{
public:
    explicit ApplicationServerHost(Application& app) : m_app(app) {}

    // ModelDrawHost
    RenderDevice* GetRenderDevice() override;
    int GetCodePage() override;
    void SelectUIFont(const CStr& face, float height, int style, int codePage) override;
    int DrawText(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex) override;
    void DrawLine(const CVector& from, const CVector& to, uint32_t colour) override;
    void DrawTriangle(const CVector& a, const CVector& b, const CVector& c, uint32_t colour) override;
    void DrawBox(const CVector& min, const CVector& max, uint32_t colour) override;

    // ServerHost
    SoundDevice* GetSoundDevice() override;
    SceneWorld* GetWorld() override;
    NameIndexRegistry* GetStatistics() override;
    SceneServers& GetServers() override;
    StatGroupRegistry* GetStatGroups() override;
    int64_t GetTimeStampFrequency() override;
    CStr GetString(const char* id) override;
    void Progress(int percent, const char* text) override;
    void DrawScreenRectUV(float left, float top, float uLeft, float vTop, float right, float bottom, float uRight,
                          float vBottom, uint32_t colour) override;
    float ProjectedScreenSize(const CVector& point, float length) override;
    int DrawDebugText(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex) override;
    int GetItemId(const CStr& name) override;
    SgNode* CreateNodeFromId(int packedId) override;
    void AddModelSoundName(const CStr& soundId) override;
    void ShowMessageBox(const CStr& title, const CStr& text, int a, int b) override;
    int GetDifficultyLevel() override;
    CStr GetLevelName() override;
    void PostMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam& value) override;
    int SendMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam& value) override;
    void SetZoom(float zoom) override;
    bool CopyCameraPath(const CStr& name, CameraPath& out) override;
    void DrawCross(const CVector& point, float halfSize, uint32_t colour) override;
    void SetClearColor(uint32_t colour) override;
    bool SetPostEffect(const CStr& name, int value) override;
    void ResetPostEffect() override;

private:
    Application& m_app;
};

class ApplicationParticleHost : public ParticleHost
{
public:
    explicit ApplicationParticleHost(Application& app) : m_app(app) {}

    QuadBatch* GetQuadBatch() override;
    CVector GetFrameCameraPosition() override;

private:
    Application& m_app;
};
