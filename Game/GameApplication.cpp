#include "Game/GameApplication.h"

#include "Cinematic/Cinematic.h"
#include "Game/FixedStepClock.h"
#include "Game/GameKeyBindings.h"
#include "Server/Server.h"
#include "app/GameClient.h"
#include "app/GameInputHandler.h"
#include "core/CameraShake.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "level/Level.h"
#include "landscape/CollisionCell.h"
#include "world/World.h"

#include <cmath>

namespace {

const char kCameraPathsFile[] = "camera_paths.xml";
const float kNearZ = 1.0f;
const float kFarZ = 5000.0f;
const float kDegrees = 3.14159265f / 180.0f;

// The game reads its keys through the key bindings; the consumer takes
// nothing, so every message goes on.
class PassingInputHandler : public GameInputHandler
{
public:
    int OnInput(const AppMessage&, Wnd*) override { return 0; }
};

}  // namespace

GameApplication::GameApplication(const char* logFileName, const GameOptions& options, FixedStepClock* clock)
    : Application(logFileName), m_options(options), m_clock(clock)
{
}

GameApplication::~GameApplication()
{
    ReleaseKeyBindings();
    if (m_worldHostSet)
        SetWorldHost(m_previousWorldHost);
}

bool GameApplication::OnInit()
{
    // Level and weather files make these by class name; nothing else in
    // the engine registers them.
    RegisterLandscapeClasses();
    World::RegisterWeatherClasses();
    // The world asks its host from its first step on: set before it exists.
    m_previousWorldHost = SetWorldHost(&m_worldHost);
    m_worldHostSet = true;
    SetInputConsumer(new PassingInputHandler);

    // The game server's managers (physics, dynamic scene, AI, prototypes
    // ...) before any level starts.
    if (g_Server)
        g_Server->CreateManagers();
    g_GameClient = new GameClient;
    if (!g_GameClient)
    {
        KLOG(LOG_LEVEL_ERROR, "ERROR! GameApplication::OnInit -- no memory for the game client");
        return false;
    }
    g_GameClient->CreateWorld();
    m_worldHost.SetServedWorld(g_GameClient->GetWorld());
    return true;
}

// After init: the start-up script has run by then, and the level's
// prototypes and decision matrices call what it defines.
bool GameApplication::StartLevel()
{
    if (!g_GameClient || !LoadLevel(CStr(m_options.LevelFile().c_str()), false))
    {
        // What the level's load left goes now; shut-down saves nothing.
        ReleaseLevel();
        return false;
    }
    m_levelStarted = true;
    QueueStartupVideos();
    return true;
}

// The world's part first (its description, which starts the game server
// through the world host, then landscape, servers, nodes, weather and
// roads), then the game server's objects.
bool GameApplication::LoadLevel(const CStr& levelFile, bool keepManagers)
{
    World* world = g_GameClient->GetWorld();
    if (!world->Load(levelFile, &GetCamera(), false))
    {
        KLOG(LOG_LEVEL_ERROR, CStr("ERROR! GameApplication::OnInit -- cannot load level ") + levelFile);
        return false;
    }
    // A saved game takes the place of the first level's own scene; one that
    // cannot be read leaves the level to start anew. The level a passage
    // loads reads its own scene, which takes the travellers over.
    const bool fromSave = !keepManagers && !m_options.loadFile.empty();
    if (g_Server && (!fromSave || !LoadSavedGame(m_options.loadFile.c_str())))
        g_Server->LoadServer(nullptr, nullptr, keepManagers, 0);
    // The level's camera paths, for the cinematics its scripts start.
    if (Cinematic* cinematic = GetCinematic())
    {
        cinematic->SetFolder(world->GetLevel()->GetPath());
        cinematic->Load(CStr(kCameraPathsFile));
    }
    return true;
}

void GameApplication::OnShutdown()
{
    KLOGF(LOG_LEVEL_INFO, "NOTE! GameApplication::OnShutdown -- %d frames updated", m_frames);
    LogClassUpdates();
    if (g_Server && m_levelStarted && !m_options.saveFile.empty())
    {
        const CStr file(m_options.saveFile.c_str());
        if (SaveGame(file.c_str()))
            KLOG(LOG_LEVEL_INFO, "NOTE! GameApplication::OnShutdown -- game saved to " + file);
        else
            KLOG(LOG_LEVEL_ERROR, "ERROR! GameApplication::OnShutdown -- cannot save the game to " + file);
    }
    ReleaseLevel();
    m_levelStarted = false;
    KLOG(LOG_LEVEL_INFO, "NOTE! GameApplication::OnShutdown -- level unloaded");
    ReleaseKeyBindings();
}

void GameApplication::ReleaseLevel()
{
    if (g_Server)
        g_Server->UnloadLevel();
    if (g_GameClient)
    {
        if (World* world = g_GameClient->GetWorld())
            world->Unload();
        delete g_GameClient;
        g_GameClient = nullptr;
    }
    m_worldHost.SetServedWorld(nullptr);
}

void GameApplication::Update()
{
    if (m_presentFrame)
        m_presentFrame();
    // A playing video is the whole frame: the world waits, and the frame
    // limit counts only frames in which it moves.
    if (PlayStartupVideos())
        return;
    if (m_mapPassagePending)
        FinishMapPassage();
    if (m_options.frames >= 0 && m_frames >= m_options.frames)
    {
        if (!m_quitPosted)
            PostMessage(AM_QUIT);
        m_quitPosted = true;
        return;
    }
    ++m_frames;
    if (m_clock)
        m_clock->Step();
    m_worldUpdatePending = true;
    Timer* timer = g_Kernel->GetTimer();
    float frameSeconds = timer ? float(timer->m_frameDelta) * 0.001f : 0.0f;
    if (Cinematic* cinematic = GetCinematic())
        cinematic->Update(GetCamera(), frameSeconds);
    if (CameraShake* shake = GetCameraShake())
        shake->Update();
}

CMatrix GameApplication::ViewOfCamera(const CameraProperties& camera)
{
    CMatrix view;
    MatrixFromEulerAngles(view, camera.RotYaw, camera.RotPitch, camera.RotRoll);
    const CVector& eye = camera.WorldOrigin;
    for (int j = 0; j < 3; ++j)
    {
        view.m[3][j] = -(eye.x * view.m[0][j] + eye.y * view.m[1][j] + eye.z * view.m[2][j]);
        view.m[j][3] = 0.0f;
    }
    view.m[3][3] = 1.0f;
    return view;
}

CMatrix GameApplication::ProjectionOfCamera(const CameraProperties& camera)
{
    float halfY = std::tan(camera.FovY * kDegrees * 0.5f);
    float halfX = std::tan(camera.FovX * kDegrees * 0.5f);
    float aspect = halfY > 0 && halfX > 0 ? halfX / halfY : 4.0f / 3.0f;
    return CMatrix::Perspective(camera.FovY * kDegrees, aspect, kNearZ, kFarZ);
}

// The world (and through it the game server) updates here, after the
// timer's step of this frame: effect and model nodes update only when the
// scene drew them in the frame before the timer's current one, which an
// update ahead of the step would never see.
void GameApplication::PrepareFrame()
{
    if (m_worldUpdatePending && g_GameClient)
    {
        g_GameClient->Update(0, 0);
        ReportFrame();
    }
    m_worldUpdatePending = false;
    RenderDevice* device = GetRenderDevice();
    if (!device)
        return;
    CameraProperties shaken = GetCamera();
    if (CameraShake* shake = GetCameraShake())
    {
        shaken.WorldOrigin = shaken.WorldOrigin + shake->GetOffset();
        shaken.RotRoll += shake->GetRoll();
    }
    device->SetViewMatrix(ViewOfCamera(shaken));
    device->SetProjectionMatrix(ProjectionOfCamera(shaken));
}

void GameApplication::RenderScene(bool)
{
    if (g_GameClient && g_GameClient->GetWorld())
        g_GameClient->GetWorld()->Render();
}

bool GameApplication::InitImpulses()
{
    ReleaseKeyBindings();
    m_keys = new GameKeyBindings(GetImpulseHost());
    m_keys->Init();
    m_keys->LoadFromDefaults();
    return true;
}

int GameApplication::OnUserMessage(const AppMessage& message)
{
    OnMapPassageDone(message);
    return 0;
}

void GameApplication::ReleaseKeyBindings()
{
    if (!m_keys)
        return;
    // The last reference's release runs Done through the destructor.
    m_keys->Release();
    m_keys = nullptr;
}
