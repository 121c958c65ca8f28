#pragma once
// The rectangle and the drawing context every window-drawing call takes.
//
// Coordinates are virtual UI units (a 1024 x 768 screen); the application
// converts them to device pixels when it draws.

class Wnd;

// A point or a size in virtual units.
struct WndPoint
{
    float x = 0.0f;
    float y = 0.0f;

    WndPoint() = default;
    WndPoint(float x_, float y_) : x(x_), y(y_) {}
    WndPoint operator+(const WndPoint& o) const { return WndPoint(x + o.x, y + o.y); }
    WndPoint operator-(const WndPoint& o) const { return WndPoint(x - o.x, y - o.y); }
    bool operator==(const WndPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const WndPoint& o) const { return !(*this == o); }
};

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
    // Left and top edges inside, right and bottom outside.
    bool Contains(const WndPoint& p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    // The overlap; all zeros when the rectangles do not overlap. Touching
    // edges overlap with size 0.
    WndRect Intersect(const WndRect& o) const
    {
        float left = x > o.x ? x : o.x;
        float top = y > o.y ? y : o.y;
        float right = x + width < o.x + o.width ? x + width : o.x + o.width;
        float bottom = y + height < o.y + o.height ? y + height : o.y + o.height;
        if (right < left || bottom < top)
            return WndRect();
        return WndRect(left, top, right - left, bottom - top);
    }
    // The position that centres this rectangle's size in size.
    WndPoint CenterIn(const WndPoint& size) const { return WndPoint((size.x - width) / 2, (size.y - height) / 2); }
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
