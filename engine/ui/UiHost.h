#pragma once
// UiHost: what the in-game user interface needs of the application frame.
//
// The application frame owns the devices, the display and the code page;
// it implements this interface and hands it to the UI server
// (GfxServer::SetHost) before the server is created and keeps it alive
// until the server is gone. The three drawing helpers are the frame's
// rectangle routines; they are built here, over the render device's
// VirtualToScreen and the screen quads, and draw nothing without a device.

#include "core/AIParam.h"
#include "core/stringqel.h"

#include <cstdint>

class QuadBatch;
class RenderDevice;
class SoundDevice;
class AppMessage;
class Wnd;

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

    // ---- the application's message services, for the window station.
    // Appends a message to the ring (5000 messages, stamped with the timer's
    // scaled time in seconds); a message that finds the ring full is
    // dropped. Delivered later, oldest first, to WndStation::Dispatch.
    virtual void PostMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam& param)
    {
        (void)type, (void)p1, (void)p2, (void)p3, (void)p4, (void)text, (void)param;
    }
    // Builds the same message and handles it at once; its result.
    virtual int SendMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam& param)
    {
        (void)type, (void)p1, (void)p2, (void)p3, (void)p4, (void)text, (void)param;
        return 0;
    }
    // Runs the main loop until RequestStop; may be entered again from inside
    // a dispatch (modal runs). RequestStop ends the innermost loop.
    virtual void Run() {}
    virtual void RequestStop() {}
    // The mouse in device pixels.
    virtual float GetMouseX() { return 100.0f; }
    virtual float GetMouseY() { return 100.0f; }
    // True when the system cursor follows the window.
    virtual bool IsWindowedCursor() { return false; }
    // The game's input handler: every key and mouse message after the window
    // tree with the window that received it (null when none), and the
    // extra input messages with the station.
    virtual int OnInput(const AppMessage& message, Wnd* window)
    {
        (void)message, (void)window;
        return 0;
    }
    virtual void BeforeMessageBox() {}
    virtual void AfterMessageBox() {}
};
