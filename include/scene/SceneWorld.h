#pragma once
// SceneWorld: what the scene needs of the world that owns it. The world
// implements it; the scene graph keeps it as m_world and the server host
// answers the current one.
#include "core/CVector.h"

#include <cstdint>

class SceneTerrain;
class Object;
class SceneGraph;

// Decides, from its bounding sphere, whether a thing (a road piece, a
// node) takes part in a projected pass.
class SphereFilter
{
public:
    virtual ~SphereFilter() {}
    virtual bool Keep(const CVector& centre, float radius) const = 0;
};

class SceneWorld
{
public:
    virtual ~SceneWorld() {}
    // The level's size in 128-unit cells along each side (at most 64).
    virtual int GetLandSize() = 0;
    virtual CVector GetSunDirection() = 0;
    // Null while no level is loaded.
    virtual SceneTerrain* GetLandscape() = 0;
    virtual SceneGraph* GetSceneGraph() = 0;
    // The current weather's diffuse and ambient colours, 0xRRGGBB words
    // (an alpha byte, when given, is taken as it is).
    virtual uint32_t GetDiffuseColor() { return 0xFFFFFF; }
    virtual uint32_t GetAmbientColor() { return 0; }
    // 0 sunrise, 1 day, 2 sunset, 3 night; a world without weather is at
    // sunrise.
    virtual int GetDayPhase() const { return 0; }
    // The current weather's factor on the view distances (the particles'
    // fog); 1 leaves them as the landscape sets them.
    virtual float GetReduceDistFactor() { return 1.0f; }
    // The current weather's fog colour, 0xFFRRGGBB (the specular colour is
    // with the projected passes below).
    virtual uint32_t GetFogColor() { return 0xFF000000; }
    // How the owner's belong stands to the player vehicle's: 1 enemy,
    // 2 neutral, 3 ally, 4 own; 0 while there is no player vehicle (every
    // relation filter then keeps the node).
    virtual int GetRelationToPlayer(Object* /*owner*/) { return 0; }

    // ---- projected passes of the drawing servers
    // The current weather's specular colour, 0xFFRRGGBB.
    virtual uint32_t GetSpecularColor() { return 0xFFFFFFFF; }
    // The road pieces of the listed cells (keys z * 65536 + x) with the
    // scene graph's road shader of the pass (1 shadow, 2 projector, 3 detail
    // shadow, 4 light, 5 sprite); with a filter, only the pieces it keeps.
    // Nothing while the world has no roads.
    virtual void DrawRoads(const int32_t* /*cells*/, int /*count*/, int /*pass*/, const SphereFilter* /*filter*/) {}

    // ---- projected shadows
    // The current weather: whether it lets shadows show, and their
    // strength (128 full).
    virtual bool IsShadowVisible() { return true; }
    virtual float GetShadowTransparency() { return 128.0f; }
    // The landscape's grass: readies the grass of the listed cells (keys
    // z * 65536 + x) for this frame, gathers one cell's instances, and
    // draws the gathered batches. Nothing while the world has no grass.
    virtual void RenderGrass(const int32_t* /*cells*/, int /*count*/) {}
    virtual void CollectGrassInstances(int /*x*/, int /*z*/) {}
    virtual void DrawGrassBatches(int /*mode*/) {}

    // ---- drawing of animated models
    // The weather's plant colour, 0xRRGGBB (the specular colour is the
    // projected passes' GetSpecularColor).
    virtual uint32_t GetPlantColor() { return 0xFFFFFF; }
    // The darkness of stencil shadows, 0 .. 1.
    virtual float GetShadowIntensity() { return 1.0f; }
    // False once the impostor pictures no longer match the lighting; the
    // model renderer takes them again and sets it.
    virtual bool AreImpostorsValid() { return true; }
    virtual void SetImpostorsValid(bool /*valid*/) {}

    // ---- the landscape's frame
    // The sky dome rebuilt for the current camera and weather, and drawn
    // (reflected: into the water's reflection map, without the stars);
    // false while the world has no weather.
    virtual bool BuildSky() { return false; }
    virtual bool DrawSky(bool /*reflected*/) { return false; }
    // The per-frame update of the current weather's effects.
    virtual void UpdateWeatherEffects() {}
    // The roads' visible pieces for this frame's view.
    virtual void UpdateRoadVisibility() {}
    // The vehicles' wheel traces.
    virtual void RenderWheelTraces() {}
};
