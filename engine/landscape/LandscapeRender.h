#pragma once
// What the landscape's drawing passes read of the frame around them: the
// render device, the game clock, the client's console variables, the current world and its scene graph, the
// weather's distance factor and the frame's statistics lines. Each answers
// a neutral value when its provider is missing (no host, no world). A
// shader program that failed to load is null; its constants are then left
// unset and it is not begun.
#include "core/CMatrix.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "plugins/RenderDevice.h"
#include "scene/NameIndexRegistry.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "scene/servers/ServerHost.h"
#include "landscape/WorldHost.h"

namespace landscape_render {

inline RenderDevice* Device()
{
    return ServerRenderDevice();
}

// The kernel timer's milliseconds; 0 before there is a timer.
inline uint32_t GameTime()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? timer->GetTime() : 0;
}

inline Client& Vars()
{
    return *g_Kernel->GetClient();
}

inline SceneWorld* World()
{
    return ServerWorld();
}

inline SceneGraph* Scene()
{
    SceneWorld* world = World();
    return world ? world->GetSceneGraph() : nullptr;
}

inline uint32_t FogColor()
{
    SceneWorld* world = World();
    return world ? world->GetFogColor() : 0xFF000000u;
}

inline float ReduceDistFactor()
{
    WorldHost* host = GetWorldHost();
    return host ? host->GetReduceDistFactor() : 1.0f;
}

// The frame keeps at most 50 lines; the registry drops the rest.
inline void AddStatLine(const char* name, int value)
{
    ServerHost* host = GetServerHost();
    if (NameIndexRegistry* statistics = host ? host->GetStatistics() : nullptr)
        statistics->AddLine(CStr(name) + " = " + CStr(value));
}

// (r, g, b) of a packed 0x..RRGGBB colour, each byte / 255.
inline CVector ColourVector(uint32_t colour)
{
    return CVector(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f);
}

// The eye of a camera matrix: the translation row of its inverse.
inline CVector EyeOf(const CMatrix& camera)
{
    CMatrix inverse = camera.Invert();
    return CVector(inverse.m[3][0], inverse.m[3][1], inverse.m[3][2]);
}

inline void SetProgramMatrix(ShaderProgram* program, const char* name, const CMatrix& value)
{
    if (program)
        program->SetMatrix(program->GetConstant(name), value);
}

inline void SetProgramVector(ShaderProgram* program, const char* name, const CVector& value)
{
    if (program)
        program->SetVector(program->GetConstant(name), value);
}

inline void SetProgramVector4(ShaderProgram* program, const char* name, const float value[4])
{
    if (program)
        program->SetVector4(program->GetConstant(name), value);
}

inline void SetProgramScalar(ShaderProgram* program, const char* name, float value)
{
    if (program)
        program->SetScalar(program->GetConstant(name), value);
}

inline void BeginProgram(ShaderProgram* program)
{
    if (program)
        program->Begin();
}

}  // namespace landscape_render
