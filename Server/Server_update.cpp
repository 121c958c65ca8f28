// Server: the game logic's frame (Update) and the queued console requests.
#include "Server/Server.h"

#include "Server/AIFrameTime.h"
#include "Server/DynamicScene.h"
#include "Server/IntersectionManager.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/ProcessManager.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "scene/servers/StatGroup.h"

#include <algorithm>
#include <cmath>

namespace {

const float kMeasureBelow = 0.001f;    // a shorter frame time is measured
const float kModeThreshold = 0.0001f;  // update mode 2 above it
const float kDueEventsStep = 0.0001f;  // the step of the two due-event deliveries

Client* GetClient()
{
    return g_Kernel ? g_Kernel->GetClient() : nullptr;
}


}  // namespace

void Server::Update(float frameTime)
{
    if (!m_isLoaded)
        return;
    StatTimer fullUpdate(GetTimer(SERVER_TIMER_FULL_UPDATE));

    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    const float now = timer && timer->m_timeScale != 0.0f ? float(timer->GetTime()) * 0.001f : m_lastTime;
    float dt = MeasureFrameTime(frameTime, now);
    AddFrameTimeSample(dt);
    if (m_useMeanFrameTime)
        dt = m_meanFrameTime;
    const int updateMode = dt > kModeThreshold ? 2 : 0;
    if (m_paused)
        dt = 0.0f;

    IntersectionManager::ResetCounters();
    if (m_dynamicScene)
        m_dynamicScene->PhysicsStep(dt);
    ProcessPlayerPhysicsSwitches();
    GetPathSearchesThisFrame() = 0;
    AIFrameTime::Set(dt, updateMode);
    Client* client = GetClient();
    const bool cinematic = m_cinematicUpdate && (!client || client->UseCinematicUpdate.GetBool());

    DeliverEvents(std::min(dt, kDueEventsStep), 0);
    {
        StatTimer objectsUpdate(GetTimer(SERVER_TIMER_OBJECTS));
        if (m_objects)
            m_objects->Update(dt, updateMode, cinematic);
    }
    if (m_objects)
        m_objects->FlushPhysicStateChanges();
    DeliverEvents(dt, 1);
    if (m_dynamicScene)
        m_dynamicScene->Collide(dt);
    DeliverEvents(std::min(dt, kDueEventsStep), 0);

    m_lastTime = now;
    if (client && client->StepMode.GetInt() == 1)
        m_paused = true;
}

void Server::CollideLoadedFrame(float frameTime)
{
    if (!m_isLoaded || !m_dynamicScene || !std::isfinite(frameTime) || frameTime <= 0.0f)
        return;
    AIFrameTime::Set(frameTime, frameTime > kModeThreshold ? 2 : 0);
    m_dynamicScene->Collide(frameTime);
}

// A caller's time of 0.001 s or more is used as given; a shorter one, or
// one that is not a finite number (which would pass that test and poison
// the mean), is measured. A clock that went back counts 0.
float Server::MeasureFrameTime(float frameTime, float now) const
{
    float dt = std::isfinite(frameTime) ? frameTime : 0.0f;
    if (dt < kMeasureBelow)
        dt = std::max(now - m_lastTime, 0.0f);
    Client* client = GetClient();
    const float longest = client ? client->ai_min_frame_time.GetFloat() : 0.05f;
    return std::min(dt, longest);
}

void Server::AddFrameTimeSample(float frameTime)
{
    const int window = m_frameTimeWindow;
    if (m_fillingFrameTimes)
    {
        if (m_frameTimeIndex < window)
        {
            m_frameTimes[size_t(m_frameTimeIndex)] = frameTime;
            float sum = 0.0f;
            for (int i = 0; i <= m_frameTimeIndex; ++i)
                sum += m_frameTimes[size_t(i)];
            m_meanFrameTime = sum / float(m_frameTimeIndex + 1);
            ++m_frameTimeIndex;
            return;
        }
        m_fillingFrameTimes = false;
    }
    if (m_frameTimeIndex >= window)
        m_frameTimeIndex = 0;
    float& slot = m_frameTimes[size_t(m_frameTimeIndex)];
    m_meanFrameTime += (frameTime - slot) / float(window);
    slot = frameTime;
    ++m_frameTimeIndex;
}

// One of the frame's three event deliveries, then what the delivered events
// asked of the objects.
void Server::DeliverEvents(float timeStep, int frames)
{
    if (g_ProcessManager)
        g_ProcessManager->Update(timeStep, frames);
    if (m_objects)
        m_objects->FlushPhysicStateChanges();
    CheckPlayerVehicle();
}

void Server::ProcessPlayerPhysicsSwitches()
{
    while (!m_commandQueue.empty())
    {
        const int id = m_commandQueue.front();
        if (id == kSwitchPlayerPhysicsCommand)
        {
            PhysicObj* vehicle = dynamic_cast<PhysicObj*>(DynamicScene::GetPlayerVehicle());
            if (vehicle)
                vehicle->SetUpdatingByODE(!vehicle->IsUpdatingByODE());
        }
        m_commandQueue.pop_front();
    }
}
