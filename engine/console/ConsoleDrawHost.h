#pragma once
// ConsoleDrawHost: what the console draws with.
//
// The console draws over the rendered frame through the application's
// render device, the window system's text measuring and the application's
// screen-text and font routines. Those belong to the application frame and
// the in-game window system; whoever runs a frame gives the console a host
// that reaches them (ConsoleImp::SetDrawHost). Without a host the console
// draws nothing, which is the editor's case: it has no render window.

#include "core/stringqel.h"

#include <cstdint>

class RenderDevice;

class ConsoleDrawHost
{
public:
    virtual ~ConsoleDrawHost() {}

    // The device the frame is drawn with; null draws nothing.
    virtual RenderDevice* GetRenderDevice() = 0;
    // The application's code page, passed with every font selection.
    virtual int GetCodePage() = 0;
    // Selects the font of the following screen texts.
    virtual void SelectUIFont(const CStr& face, float height, int style, int codePage) = 0;
    // Measures a text in the current font: width and height in pixels; the
    // answer is its glyph count.
    virtual int LayoutText(const CStr& text, float& width, float& height) = 0;
    // Draws one text at a screen position in the current font.
    virtual int DrawDebugText(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex) = 0;

    // A screen rectangle of one ARGB colour with its corners' texture
    // coordinates, drawn as the screen quads draw it (core/ScreenQuads.h).
    // Whatever texture and blend state is set applies.
    virtual void DrawScreenRectUV(float x0, float y0, float u0, float v0, float x1, float y1, float u1, float v1,
                                  uint32_t colour);
};
