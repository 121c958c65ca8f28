#pragma once
// UiHost: what the in-game user interface needs of the application frame.
//
// The application frame owns the devices, the display and the code page;
// it implements this interface and hands it to the UI server
// (GfxServer::SetHost) before the server is created and keeps it alive
// until the server is gone. The three drawing helpers are the frame's
// rectangle routines; they are built here, over the render device's
// VirtualToScreen and the screen quads, and draw nothing without a device.

#include "core/stringqel.h"

#include <cstdint>

class QuadBatch;
class RenderDevice;
class SoundDevice;

class UiHost
{
public:
    virtual ~UiHost() {}

    // The device the UI draws with; null draws nothing.
    virtual RenderDevice* GetRenderDevice() = 0;
    // Null when no sound library was loaded: then no sound is loaded or
    // played.
    virtual SoundDevice* GetSoundDevice() = 0;
    // The display in device pixels.
    virtual float GetScreenWidth() = 0;
    virtual float GetScreenHeight() = 0;
    // The code page of the UI texts.
    virtual int GetCodePage() = 0;
    // The frame's batch that text quads are queued in; null draws no
    // batched text.
    virtual QuadBatch* GetQuadBatch() { return nullptr; }
    // Whether the frame wants the UI server's forced font for a window's
    // font name or a text DrawString draws. This system never does.
    virtual bool FontNameHook(const CStr& name)
    {
        (void)name;
        return false;
    }

    // A rectangle in virtual units with the texture set on stage 0.
    virtual void DrawRect(float x0, float y0, float x1, float y1, uint32_t colour);
    // A rectangle in virtual units with its corners' texture coordinates, in
    // the texture and states that are set.
    virtual void DrawTexturedRect(float left, float top, float uLeft, float vTop, float right, float bottom,
                                  float uRight, float vBottom, uint32_t colour);
    // DrawScreenRotatedRect's values in virtual units: the position, the
    // half sizes and the pivot are converted to pixels, and the rectangle
    // turns in pixels, so it keeps its shape on a display whose pixels are
    // not square in virtual units.
    virtual void DrawRotatedSprite(float x, float y, float w, float h, uint32_t colour, float angle, float pivotX,
                                   float pivotY, float texAngle, float texPivotU, float texPivotV);
};
