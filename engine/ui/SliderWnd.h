#pragma once
// SliderWnd: a horizontal slider that picks an integer between a minimum
// and a maximum by dragging a thumb along a bar, drawn from the UI
// server's four slider textures. Every value it sets is reported to the
// parent (notification 5, posted), changed or not.

#include "ui/Wnd.h"

class SliderWnd : public Wnd
{
public:
    DECLARE_RTCLASS(SliderWnd)

    SliderWnd();
    // The base part; the slider's own state as constructed.
    SliderWnd(const SliderWnd& other);
    ~SliderWnd() override;

    Object* Clone() override;
    // Style 0 keeps the slider's; then the range 0..10 and the thumb width
    // from the server's notch ratio and the height.
    int Create(const CStr& text, uint32_t style, const WndRect& rect, int id) override;
    int Draw(const WndDrawContext& ctx) override;
    int OnMouseMove(const WndPoint& point, const WndPoint& delta) override;
    int OnLButton(int down, const WndPoint& point) override;

    // (0, 0, width, the server's slider height), no text, the current style.
    virtual int CreateSimple(float width, int id);
    virtual void SetValue(int value);
    // The maximum is at least the minimum; the value is set again within.
    virtual void SetRange(int min, int max);

    int GetValue() const { return m_value; }
    int GetMin() const { return m_min; }
    int GetMax() const { return m_max; }
    float GetThumbWidth() const { return m_thumbWidth; }

private:
    int m_min = 0;
    int m_max = 0;
    int m_value = 0;
    bool m_dragging = false;
    float m_thumbWidth = 0.0f;
};
