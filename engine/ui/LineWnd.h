#pragma once
// LineWnd: a separator line, a window whose "line3" pane is drawn as a
// horizontal or vertical bar as thick as the theme's frame of that pane
// (its barTexWidth; 0 without the pane or its frame). Drawing keeps the
// window at that thickness across the line.

#include "ui/Wnd.h"

class LineWnd : public Wnd
{
public:
    DECLARE_RTCLASS(LineWnd)

    LineWnd();
    // The base part; horizontal.
    LineWnd(const LineWnd& other);
    ~LineWnd() override;

    Object* Clone() override;
    // After the base attributes: "lineDirection", and the rectangle of
    // "org" once more exactly as written.
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override;
    // A line's pane flags are always 1.
    void SetPaneFlags(int flags) override;
    // CreateLine(rect, style, 0): text and id are not used.
    int Create(const CStr& text, uint32_t style, const WndRect& rect, int id) override;
    int DrawPane(const WndDrawContext& ctx, uint32_t colour) override;
    int Draw(const WndDrawContext& ctx) override;

    // The rectangle takes the thickness across the line; style 0 is 0x300.
    int CreateLine(const WndRect& rect, uint32_t style, int direction);
    // A value other than the stored one swaps width and height.
    void SetDirection(int direction);
    int GetDirection() const { return m_direction; }
    bool IsVertical() const { return m_direction != 0; }
    int GetPaneFlags() const { return m_paneFlags; }
    // The theme's thickness of the line pane.
    float GetThickness() const;

private:
    void ApplyThickness(WndRect& rect) const;

    int m_direction = 0;
};
