#pragma once
// ProgressBarWnd: shows a value between a minimum and a maximum as a bar
// filling the client area along one of four directions, continuously or in
// equal steps; the bar is a plain colour or a texture stretched, cropped or
// tiled along it, drawn over the window's pane, with an optional text of
// the value and the maximum joined by "/".
//
// Orientations: 0 vertical growing down, 1 vertical growing up, 2
// horizontal growing right, 3 horizontal growing left; any other value
// counts as vertical, not reversed. Drawing replaces the caption every
// frame by the progress text (empty with text style 0).
//
// Ownership: the bar texture, when not negative, holds one device
// reference.

#include "ui/Wnd.h"

class ProgressBarWnd : public Wnd
{
public:
    DECLARE_RTCLASS(ProgressBarWnd)

    ProgressBarWnd();
    ~ProgressBarWnd() override;

    // A new bar as constructed: nothing of this one is copied.
    Object* Clone() override;
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override;
    int Draw(const WndDrawContext& ctx) override;

    // The filled part, and the whole area (the client rectangle).
    virtual WndRect GetBarRect();
    virtual WndRect GetBarArea();
    // Style 1: value and maximum rounded, "37/100"; style 2: "%.3f/%.3f";
    // else "".
    virtual CStr GetProgressText();

    // The value is kept within the bounds.
    void SetPos(float x);
    float GetPos() const { return m_pos; }
    void SetMin(float x);
    float GetMin() const { return m_min; }
    void SetMax(float x);
    float GetMax() const { return m_max; }
    // Below 1 is 1.
    void SetNumOfSteps(int n) { m_numOfSteps = n < 1 ? 1 : n; }
    int GetNumOfSteps() const { return m_numOfSteps; }
    void SetBarColor(uint32_t c) { m_barColor = c; }
    uint32_t GetBarColor() const { return m_barColor; }
    void SetOrientation(int o) { m_orientation = o; }
    int GetOrientation() const { return m_orientation; }
    void SetTextStyle(int s) { m_textStyle = s; }
    int GetTextStyle() const { return m_textStyle; }
    void SetTextureStyle(int s) { m_textureStyle = s; }
    int GetTextureStyle() const { return m_textureStyle; }
    int GetBarTexture() const { return m_barTexture; }
    bool IsHorizontal() const { return m_orientation == 2 || m_orientation == 3; }
    bool IsReversed() const { return m_orientation == 1 || m_orientation == 3; }

    // Holds the id (a reference of its own) with repeating texture
    // coordinates, giving the old one back.
    void SetBarTexture(int id);
    // Nothing for an empty name; the bar ends up holding one reference.
    void LoadBarTexture(const CStr& name);

    // Steps shown: any fill above 0.001 of a step shows one; halves round
    // to even.
    int GetFilledSteps() const;
    float GetStepLength();
    float GetBarLength();
    float GetBarAreaLength();
    void ComputeTexCoords(float& u0, float& v0, float& u1, float& v1);

private:
    float Fraction() const;
    // Brings the position within the minimum and the maximum.
    void ClampPos();

    float m_pos = 0.0f;
    float m_min = 0.0f;
    float m_max = 0.0f;
    uint32_t m_barColor;
    int m_barTexture = -1;
    int m_orientation = 2;
    int m_textStyle = 0;
    int m_textureStyle = 0;
    int m_numOfSteps = 1;
};
