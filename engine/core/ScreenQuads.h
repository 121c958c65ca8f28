#pragma once
// Screen quads: one textured, coloured quadrilateral in screen pixels through
// the render device's dynamic buffer of screen vertices (format 4), drawn as
// a two-triangle strip. Whatever texture and blend state the caller has set
// applies. The application's rectangle helpers, the console, the landscape
// and the data server draw with them, so they live in the engine core.
//
// Nothing is kept between calls. When the device has no room in its dynamic
// buffer the quad is dropped.

#include <cstdint>

class RenderDevice;
struct ScreenVertex;

// Corners in triangle-strip order.
struct ScreenQuad
{
    float x[4], y[4];  // pixels
    float u[4], v[4];
    float depth;     // written into every vertex
    uint32_t colour; // ARGB of every vertex
};

void DrawScreenQuad(RenderDevice& device, const ScreenQuad& quad);
// A square of half size s about (x, y), texture upright.
void DrawScreenSquare(RenderDevice& device, float x, float y, float s, uint32_t colour);
// Corners (left, bottom), (left, top), (right, bottom), (right, top); v is 0
// at the top.
void DrawScreenRect(RenderDevice& device, float left, float top, float right, float bottom, uint32_t colour);
// The four points as given, with the rectangle's texture coordinates.
void DrawScreenQuad4(RenderDevice& device, float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                     float y3, uint32_t colour);
// As DrawScreenRect with the corners' texture coordinates given.
void DrawScreenRectUV(RenderDevice& device, float left, float top, float uLeft, float vTop, float right,
                      float bottom, float uRight, float vBottom, uint32_t colour);
// A rectangle of half sizes w, h at (x, y); its corners turn by angle about
// the pivot (relative to the centre), its texture coordinates by texAngle
// about (texPivotU, texPivotV). Angles in radians; 0 turns nothing.
void DrawScreenRotatedRect(RenderDevice& device, float x, float y, float w, float h, uint32_t colour, float angle,
                           float pivotX, float pivotY, float texAngle, float texPivotU, float texPivotV);

// One vertex from x, y, depth and the fourth value, a colour and a texture
// coordinate.
void MakeScreenVertex(ScreenVertex& out, const float position[4], uint32_t colour, float u, float v);

// Turns (x, y) in place by angle about (cx, cy).
void RotatePointAbout(float& x, float& y, float angle, float cx, float cy);
