// The server host's game-logic operations: the frame's hooks, the cursor,
// the camera, the cinematic and the camera shake, each the application's
// slot or member of that name; without the member (before start-up, after
// Shutdown freed it) the interface's empty answer.
#include "app/ApplicationHosts.h"

#include "Cinematic/Cinematic.h"
#include "app/Application.h"
#include "core/CameraShake.h"
#include "core/GeomObject.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/ParticleSplinter.h"
#include "Server/ParticleLineCheck.h"

#include <algorithm>

namespace {

// What the cinematic does when the application has one.
template <class Op>
void OnCinematic(Application& app, Op op)
{
    if (Cinematic* cinematic = app.GetCinematic())
        op(*cinematic);
}

}  // namespace

bool ApplicationServerHost::RemovePostEffect(const CStr& name) { return m_app.RemovePostEffect(name); }

// The render device knows whether a cursor points into the scene.
bool ApplicationServerHost::HasCursor()
{
    RenderDevice* device = m_app.GetRenderDevice();
    CVector point;
    return device && device->GetCursorPoint(&point);
}

// The application's mouse position, in the device's pixels.
void ApplicationServerHost::GetCursorPosition(int& x, int& y)
{
    x = m_app.GetCursorX();
    y = m_app.GetCursorY();
}

bool ApplicationServerHost::IsPickingAllowed() { return m_app.IsPickingAllowed(); }

bool ApplicationServerHost::PickUnderCursor(CVector* point, Object** object)
{
    Obj* picked = nullptr;
    bool found = m_app.PickUnderCursor(point, object ? &picked : nullptr);
    if (object)
        *object = picked;
    return found;
}

int ApplicationServerHost::GetCameraMode() { return m_app.GetCameraMode(); }
void ApplicationServerHost::SetCameraMode(int mode) { m_app.SetCameraMode(mode); }
CameraProperties* ApplicationServerHost::GetCameraRecord() { return &m_app.GetCamera(); }

int ApplicationServerHost::SetControlMode(const int32_t (&values)[5])
{
    ControlModeRecord record;
    std::copy(values, values + 5, record.values);
    return m_app.SetControlMode(record);
}

int ApplicationServerHost::RequestFade(float seconds) { return m_app.RequestFade(seconds); }

float ApplicationServerHost::GetCinematicFadePeriod()
{
    Cinematic* cinematic = m_app.GetCinematic();
    return cinematic ? cinematic->cinematicFadePeriod.GetFloat() : 0.0f;
}

void ApplicationServerHost::CinematicLoadDefaults()
{
    OnCinematic(m_app, [&](Cinematic& c) { c.LoadDefaults(); });
}

void ApplicationServerHost::CinematicSetMode(int mode)
{
    OnCinematic(m_app, [&](Cinematic& c) { c.SetMode(mode); });
}

void ApplicationServerHost::CinematicSetPathData(const CameraPathPoint* points, size_t count)
{
    Cinematic* cinematic = m_app.GetCinematic();
    if (!cinematic)
        return;
    CameraPathPoints real;
    if (points)
        real.assign(points, points + count);
    cinematic->SetPathData(real);
}

void ApplicationServerHost::CinematicSetLookTo(bool on)
{
    OnCinematic(m_app, [&](Cinematic& c) { c.SetLookTo(on); });
}

void ApplicationServerHost::CinematicSetAimToID(int id)
{
    OnCinematic(m_app, [&](Cinematic& c) { c.SetAimToID(id); });
}

void ApplicationServerHost::CinematicSetWaitWhenStop(bool on)
{
    OnCinematic(m_app, [&](Cinematic& c) { c.SetWaitWhenStop(on); });
}

void ApplicationServerHost::CinematicPlay(float seconds)
{
    OnCinematic(m_app, [&](Cinematic& c) { c.Play(seconds); });
}

bool ApplicationServerHost::CinematicTryStart()
{
    Cinematic* cinematic = m_app.GetCinematic();
    return cinematic && cinematic->TryStart();
}

bool ApplicationServerHost::IsCinematicPathShown()
{
    Cinematic* cinematic = m_app.GetCinematic();
    return cinematic && cinematic->IsEditing();
}

void ApplicationServerHost::DrawCinematicPath()
{
    OnCinematic(m_app, [&](Cinematic& c) { c.DrawDebug(); });
}

void ApplicationServerHost::StartCameraShake(const CVector& centre, float radius, float intensity)
{
    if (CameraShake* shake = m_app.GetCameraShake())
        shake->Start(centre, radius, intensity);
}

// The proxy is the obstacle of the current world's collision cells: without
// a world there is nothing for it to stand in.
GeomUserData* ApplicationServerHost::CreateNodeObstacle(SgNode* node)
{
    return node && GetWorld() ? new GeomUserData(node) : nullptr;
}

bool ApplicationParticleHost::SpawnSplinter(const ParticleSplinterSpawn& splinter)
{
    return SpawnParticleSplinter(splinter);
}

bool ApplicationParticleHost::IsRayBlocked(void* owner, const CVector& first, const CVector& second)
{
    return ParticleLineCheck(owner, first, second);
}
