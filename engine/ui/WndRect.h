#pragma once
// The rectangle and the drawing context every window-drawing call takes.
//
// Coordinates are virtual UI units (a 1024 x 768 screen); the application
// converts them to device pixels when it draws.

class Wnd;

// x, y, width, height.
struct WndRect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    WndRect() = default;
    WndRect(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}

    // Both extents 0.
    bool IsNull() const { return width == 0.0f && height == 0.0f; }
};

// Built by the window station for each window it draws.
struct WndDrawContext
{
    Wnd* window = nullptr;
    // The window's rectangle in screen units: the origin of the rectangles
    // handed to the drawing operations.
    WndRect screenRect;
    // What drawing may touch: the screen rectangle cut to the parent's clip.
    WndRect clipRect;
    // The client area in screen units: the origin of text.
    WndRect screenClientRect;
    // The screen client rectangle cut to the parent's clip.
    WndRect clientClipRect;
};
