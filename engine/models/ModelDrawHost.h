#pragma once
// ModelDrawHost: what the animated models' debug overlays draw with. The
// application frame answers it; the scene's server host is one (setting
// the server host sets this too). Without a host the overlays draw nothing.
#include "core/stringqel.h"

#include <cstdint>

struct CVector;
class RenderDevice;

class ModelDrawHost
{
public:
    virtual ~ModelDrawHost() {}
    virtual RenderDevice* GetRenderDevice() = 0;
    // The application's code page, passed with every font selection.
    virtual int GetCodePage() { return 1251; }
    // Selects the UI server's font for the following DrawText calls.
    virtual void SelectUIFont(const CStr& /*face*/, float /*height*/, int /*style*/, int /*codePage*/) {}
    // Draws text at (x, y) of the 1024 x 768 layout in the selected UI
    // font; the scene passes flags 0 and font -1 (the selected one).
    // Answers what the UI's text drawing answers; 0 when nothing is drawn.
    virtual int DrawText(float /*x*/, float /*y*/, uint32_t /*colour*/, const CStr& /*text*/, int /*flags*/,
                         int /*fontIndex*/)
    {
        return 0;
    }
    // The application's immediate primitives, in the device's current world
    // matrix; colours are 0xAARRGGBB.
    virtual void DrawLine(const CVector& /*from*/, const CVector& /*to*/, uint32_t /*colour*/) {}
    virtual void DrawTriangle(const CVector& /*a*/, const CVector& /*b*/, const CVector& /*c*/, uint32_t /*colour*/) {}
    // The twelve edges of the axis-aligned box between the two corners.
    virtual void DrawBox(const CVector& /*min*/, const CVector& /*max*/, uint32_t /*colour*/) {}
};

ModelDrawHost* SetModelDrawHost(ModelDrawHost* host);
ModelDrawHost* GetModelDrawHost();
