/*
 * Answers requests from server and particle code for drawing, sound, text, messages and world
 * state by forwarding them to the application, so that code needs only the host interfaces. Where
 * a render device, client or level is checked for and absent, the answer is a neutral one such as
 * 0, -1 or an empty string. The application installs its hosts with SetHosts and withdraws them
 * with ClearHosts, which empties a slot only while it still holds this application's own object.
 * The render device lent to models and particles is withdrawn by the same rule.
 */
#include "app/ApplicationHosts.h"
#include "app/AppLookups.h"

#include "Cinematic/Cinematic.h"
#include "app/Application.h"
#include "app/ApplicationFlyPaths.h"
#include "app/GameClient.h"
#include "console/ConsoleImp.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/ScreenQuads.h"
#include "core/Stackwalker.h"
#include "plugins/SoundDevice.h"
#include "level/Level.h"
#include "models/AnimatedModel.h"
#include "particles/ParticleSystem.h"
#include "world/World.h"

using applookup::CurrentWorld;

RenderDevice* ApplicationServerHost::GetRenderDevice() { return m_app.GetRenderDevice(); }
int ApplicationServerHost::GetCodePage() { return m_app.GetCodePage(); }

// The leading :: picks the free function; without it the name would find this method again and
// recurse. The same prefix is used below wherever a method shares its name with a free function.
void ApplicationServerHost::SelectUIFont(const CStr& face, float height, int style, int codePage)
{
    ::SelectUIFont(face, height, static_cast<unsigned>(style), static_cast<unsigned>(codePage));
}

// DrawText's conversion from the 1024 x 768 layout, with DrawString's
// answer.
int ApplicationServerHost::DrawText(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex)
{
    RenderDevice* device = m_app.GetRenderDevice();
    if (!device)
        return 0;
    // Converts x and y in place, so DrawString gets screen pixels. DrawDebugText leaves this step
    // out because its callers already pass pixels.
    device->VirtualToScreen(&x, &y);
    return m_app.DrawString(x, y, colour, text, flags, fontIndex);
}

void ApplicationServerHost::DrawLine(const CVector& from, const CVector& to, uint32_t colour)
{
    m_app.DrawLine(from, to, colour);
}

void ApplicationServerHost::DrawTriangle(const CVector& a, const CVector& b, const CVector& c, uint32_t colour)
{
    m_app.DrawTriangle(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, colour);
}

void ApplicationServerHost::DrawBox(const CVector& min, const CVector& max, uint32_t colour)
{
    m_app.DrawBox(min, max, colour);
}

SoundDevice* ApplicationServerHost::GetSoundDevice() { return m_app.GetSoundDevice(); }
SceneWorld* ApplicationServerHost::GetWorld() { return CurrentWorld(); }
NameIndexRegistry* ApplicationServerHost::GetStatistics() { return &m_app.GetCounters(); }
SceneServers& ApplicationServerHost::GetServers() { return m_app.GetServers(); }
StatGroupRegistry* ApplicationServerHost::GetStatGroups() { return &m_app.GetProfilers(); }
int64_t ApplicationServerHost::GetTimeStampFrequency() { return static_cast<int64_t>(m_app.GetCpuClock()); }
// A null id becomes an empty string first, since a CStr is what the application's lookup takes.
CStr ApplicationServerHost::GetString(const char* id) { return m_app.GetString(CStr(id ? id : "")); }
void ApplicationServerHost::Progress(int percent, const char* text) { m_app.ShowLoadingProgress(percent, text); }

void ApplicationServerHost::DrawScreenRectUV(float left, float top, float uLeft, float vTop, float right,
                                             float bottom, float uRight, float vBottom, uint32_t colour)
{
    // Without a device the rectangle is skipped, as there is nothing to draw on.
    if (RenderDevice* device = m_app.GetRenderDevice())
        ::DrawScreenRectUV(*device, left, top, uLeft, vTop, right, bottom, uRight, vBottom, colour);
}

float ApplicationServerHost::ProjectedScreenSize(const CVector& point, float length)
{
    return ::ProjectedScreenSize(m_app.GetRenderDevice(), point, length);
}

// At screen pixels as they stand.
int ApplicationServerHost::DrawDebugText(float x, float y, uint32_t colour, const CStr& text, int flags,
                                         int fontIndex)
{
    return m_app.GetRenderDevice() ? m_app.DrawString(x, y, colour, text, flags, fontIndex) : 0;
}

int ApplicationServerHost::GetItemId(const CStr& name)
{
    Client* client = g_Kernel->GetClient();
    // -1 stands for no client here, so callers must check for it before they use the result as an
    // id.
    return client ? client->GetItemId(name) : -1;
}

SgNode* ApplicationServerHost::CreateNodeFromId(int packedId)
{
    // Null when there is no game client, so the caller has to test the node.
    return g_GameClient ? g_GameClient->CreateNodeFromId(packedId) : nullptr;
}

void ApplicationServerHost::AddModelSoundName(const CStr& soundId) { m_app.AddModelSoundName(soundId); }

void ApplicationServerHost::ShowMessageBox(const CStr& title, const CStr& text, int a, int b)
{
    // The last argument is a flag for the application: 0 gives false, and any other value,
    // negative ones included, gives true.
    m_app.ShowMessageBox(title, text, a, b != 0);
}

int ApplicationServerHost::GetDifficultyLevel() { return m_app.GetDifficultyLevel(); }

CStr ApplicationServerHost::GetLevelName()
{
    // Each step may be missing, the world or its level; either way the name comes back empty.
    World* world = CurrentWorld();
    Level* level = world ? world->GetLevel() : nullptr;
    return level ? level->GetLevelName() : CStr();
}

void ApplicationServerHost::PostMessage(int type, int p1, int p2, int p3, int p4, const CStr& text,
                                        const AIParam& value)
{
    m_app.PostMessage(type, p1, p2, p3, p4, text, value);
}

int ApplicationServerHost::SendMessage(int type, int p1, int p2, int p3, int p4, const CStr& text,
                                       const AIParam& value)
{
    return m_app.SendMessage(type, p1, p2, p3, p4, text, value);
}

void ApplicationServerHost::SetZoom(float zoom) { m_app.SetZoom(zoom); }

bool ApplicationServerHost::CopyCameraPath(const CStr& name, CameraPath& out)
{
    Cinematic* cinematic = m_app.GetCinematic();
    // False when there is no cinematic, in which case out is left untouched.
    // ApplicationFlyPaths::CopyPath turns a false answer into a null path.
    return cinematic && cinematic->CopyPath(name, out);
}

void ApplicationServerHost::DrawCross(const CVector& point, float halfSize, uint32_t colour)
{
    m_app.DrawCross(point, halfSize, colour);
}

void ApplicationServerHost::SetClearColor(uint32_t colour) { m_app.SetClearColor(colour); }
bool ApplicationServerHost::SetPostEffect(const CStr& name, int value) { return m_app.SetPostEffect(name, value); }
void ApplicationServerHost::ResetPostEffect() { m_app.ResetPostEffect(); }

QuadBatch* ApplicationParticleHost::GetQuadBatch() { return m_app.GetQuadBatch(); }
// Reads the camera at the time of the call and returns the position by value, so a caller that
// keeps it does not follow later camera moves.
CVector ApplicationParticleHost::GetFrameCameraPosition() { return m_app.GetCamera().WorldOrigin; }

// ---- the application's side

namespace {

ConsoleImp* TheConsoleImp()
{
    // Null both when there is no console and when the console is of another type, so one check
    // covers both cases.
    return dynamic_cast<ConsoleImp*>(applookup::TheConsole());
}

}  // namespace

// Set once the CPU clock is known, so the profiler groups and the servers
// made later find the host.
void Application::SetHosts()
{
    // The slots are global and are overwritten without a look at what they held. They take the
    // addresses of members, so ClearHosts has to run before this application is destroyed.
    SetServerHost(&m_serverHost);
    SetParticleHost(&m_particleHost);
    CinematicMover::SetFlyPaths(&ApplicationFlyPaths::Shared());
}

// A host another owner set since stays.
void Application::ClearHosts()
{
    if (::GetServerHost() == &m_serverHost)
        SetServerHost(nullptr);
    if (::GetParticleHost() == &m_particleHost)
        SetParticleHost(nullptr);
    // The fly path source is one object shared by the whole program, so this test tells it from a
    // different source, not from one set by another application.
    if (CinematicMover::GetFlyPaths() == &ApplicationFlyPaths::Shared())
        CinematicMover::SetFlyPaths(nullptr);
    AttachConsoleDrawHost(false);
    // Null means withdraw. It must come while m_renderDevice still holds the lent device, because
    // that member is what the shared pointers are compared with.
    ShareRenderDevice(nullptr);
}

// Attaching replaces whatever draw host the console had, while detaching leaves a host set by
// someone else in place. SetHosts does not attach, so that takes a separate call; ClearHosts does
// detach.
void Application::AttachConsoleDrawHost(bool attach)
{
    ConsoleImp* console = TheConsoleImp();
    if (!console)
        return;
    if (attach)
        console->SetDrawHost(&m_consoleDrawHost);
    else if (console->GetDrawHost() == &m_consoleDrawHost)
        console->SetDrawHost(nullptr);
}

void Application::ShareRenderDevice(RenderDevice* device)
{
    // On withdrawal this is the application's own device, the one to look for. If models still
    // hold it but particles have since been given another, only the models' pointer is cleared.
    // With a device passed in, both are set without a comparison.
    RenderDevice* shared = device ? device : m_renderDevice;
    if (device || AnimatedModel::GetRenderDevice() == shared)
        AnimatedModel::SetRenderDevice(device);
    if (device || ParticleSystem::GetRenderDevice() == shared)
        ParticleSystem::SetRenderDevice(device);
}

size_t Application::SoundMemoryUsed()
{
    // Goes through the global application and not this object, and counts as 0 when there is no
    // application or no sound device.
    SoundDevice* sound = g_App ? g_App->GetSoundDevice() : nullptr;
    int used = sound ? sound->GetMemoryUsed() : 0;
    // A negative count is cut to 0 before the cast: -1 turned into size_t would read as the
    // largest possible size.
    return used > 0 ? static_cast<size_t>(used) : 0;
}
