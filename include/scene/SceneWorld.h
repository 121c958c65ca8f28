#pragma once
// SceneWorld: what the scene needs of the world that owns it. The world
// implements it; the scene graph keeps it as m_world and the server host
// answers the current one.
#include "core/CVector.h"

#include <cstdint>

class Landscape;
class SceneGraph;

class SceneWorld
{
public:
    virtual ~SceneWorld() {}
    // The level's size in 128-unit cells along each side (at most 64).
    virtual int GetLandSize() = 0;
    virtual CVector GetSunDirection() = 0;
    // Null while no level is loaded.
    virtual Landscape* GetLandscape() = 0;
    virtual SceneGraph* GetSceneGraph() = 0;
    // The current weather's diffuse and ambient colours, 0xRRGGBB words
    // (an alpha byte, when given, is taken as it is).
    virtual uint32_t GetDiffuseColor() { return 0xFFFFFF; }
    virtual uint32_t GetAmbientColor() { return 0; }

    // ---- drawing of animated models
    // The weather's plant and specular colours, 0xRRGGBB words.
    virtual uint32_t GetPlantColor() { return 0xFFFFFF; }
    virtual uint32_t GetSpecularColor() { return 0xFFFFFF; }
    // The darkness of stencil shadows, 0 .. 1.
    virtual float GetShadowIntensity() { return 1.0f; }
    // The weather's factor on view distances (fog and fades).
    virtual float GetReduceDistFactor() { return 1.0f; }
    // False once the impostor pictures no longer match the lighting; the
    // model renderer takes them again and sets it.
    virtual bool AreImpostorsValid() { return true; }
    virtual void SetImpostorsValid(bool /*valid*/) {}
};
