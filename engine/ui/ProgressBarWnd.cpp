/*
 * Turns a position between two bounds into a filled rectangle and draws it with a colour or a
 * texture. Draw paints the base window, then the bar from GetBarRect, then the progress text on
 * top. The bar's length follows Fraction with one step and GetFilledSteps with more, and the
 * texture coordinates follow the same split. Changes to the position or a bound end in ClampPos,
 * while the XML methods carry only the look, not the position or bounds.
 */
#include "ui/ProgressBarWnd.h"

#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "ui/GfxServer.h"
#include "ui/WndTextureRef.h"

#include <cmath>

IMPLEMENT_RTCLASS(ProgressBarWnd, Wnd, nullptr)

namespace {

// The device's texture-coordinate options of both axes, and "repeat".
const int kTextureOptionU = 3;
const int kTextureOptionV = 4;
const float kRepeat = 1.0f;

}  // namespace

ProgressBarWnd::ProgressBarWnd() : m_barColor(g_GfxServer ? g_GfxServer->MapColor(1) : 0u) {}

ProgressBarWnd::~ProgressBarWnd()
{
    ReleaseTextureRef(m_barTexture);
}

Object* ProgressBarWnd::Clone()
{
    return new ProgressBarWnd;
}

void ProgressBarWnd::ClampPos()
{
    // The minimum first: with the bounds crossed the position ends at the
    // maximum.
    if (m_pos < m_min)
        m_pos = m_min;
    if (m_pos > m_max)
        m_pos = m_max;
}

// Both bounds start at 0, so set them first: on a new bar, SetPos(50) followed by SetMax(100)
// leaves the position at 0.
void ProgressBarWnd::SetPos(float x)
{
    m_pos = x;
    ClampPos();
}

void ProgressBarWnd::SetMin(float x)
{
    m_min = x;
    ClampPos();
}

void ProgressBarWnd::SetMax(float x)
{
    m_max = x;
    ClampPos();
}

void ProgressBarWnd::SetBarTexture(int id)
{
    // The reference first: the id may be the one already held.
    AddTextureRef(id);
    ReleaseTextureRef(m_barTexture);
    m_barTexture = id < 0 ? -1 : id;
    if (m_barTexture < 0)
        return;
    // Tiling uses coordinates beyond 0 to 1, which need the repeat option on both axes.
    if (RenderDevice* device = UiRenderDevice())
    {
        device->SetTextureState(m_barTexture, kTextureOptionU, kRepeat);
        device->SetTextureState(m_barTexture, kTextureOptionV, kRepeat);
    }
}

void ProgressBarWnd::LoadBarTexture(const CStr& name)
{
    if (name.empty())
        return;
    int id = LoadUiTexture(name);
    SetBarTexture(id);
    // SetBarTexture took a reference of its own, so the one from loading is given back.
    ReleaseTextureRef(id);
}

float ProgressBarWnd::Fraction() const
{
    // Equal bounds would divide by zero; such a bar counts as empty.
    if (m_min == m_max)
        return 0.0f;
    float f = (m_pos - m_min) / (m_max - m_min);
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

int ProgressBarWnd::GetFilledSteps() const
{
    if (m_min == m_max)
        return 0;
    // With bounds 0 and 100 and 10 steps, position 34 gives 3.4 and shows 3 steps, 25 gives 2.5
    // and shows 2, and 1 gives 0.1, which rounds to 0 but is raised to 1.
    float s = (m_pos - m_min) / ((m_max - m_min) / static_cast<float>(m_numOfSteps));
    if (s <= 0.001f)
        return 0;
    int steps = static_cast<int>(std::nearbyint(s));
    return steps < 1 ? 1 : steps;
}

WndRect ProgressBarWnd::GetBarArea()
{
    return GetClientRect();
}

float ProgressBarWnd::GetBarAreaLength()
{
    WndRect area = GetBarArea();
    return IsHorizontal() ? area.width : area.height;
}

float ProgressBarWnd::GetStepLength()
{
    return GetBarAreaLength() / static_cast<float>(m_numOfSteps);
}

float ProgressBarWnd::GetBarLength()
{
    if (m_numOfSteps > 1)
        return static_cast<float>(GetFilledSteps()) * GetStepLength();
    return Fraction() * GetBarAreaLength();
}

WndRect ProgressBarWnd::GetBarRect()
{
    WndRect r = GetBarArea();
    // The full length is kept before the rectangle is cut to the filled part. A reversed bar moves
    // its origin by the difference so that its far edge stays put: 50 filled of 200 shifts it by
    // 150.
    float L = IsHorizontal() ? r.width : r.height;
    float length = GetBarLength();
    if (IsHorizontal())
    {
        r.width = length;
        if (IsReversed())
            r.x += L - length;
    }
    else
    {
        r.height = length;
        if (IsReversed())
            r.y += L - length;
    }
    return r;
}

// Here t is how much of the texture spans the bar. Style 0 stretches the whole texture, so t is 1.
// Style 1 crops it: 4 of 10 steps give 0.4, or the range 0.6 to 1 when reversed. Style 2 tiles it,
// once per filled step, or by size without steps: a bar 150 long with a 64 pixel texture gives
// about 2.34.
void ProgressBarWnd::ComputeTexCoords(float& u0, float& v0, float& u1, float& v1)
{
    u0 = 0.0f;
    v0 = 0.0f;
    u1 = 1.0f;
    v1 = 1.0f;
    float t = 1.0f;
    if (m_textureStyle == 1)
        t = m_numOfSteps > 1 ? static_cast<float>(GetFilledSteps()) / static_cast<float>(m_numOfSteps)
                             : (m_min != m_max ? (m_pos - m_min) / (m_max - m_min) : 0.0f);
    else if (m_textureStyle == 2)
    {
        if (m_numOfSteps > 1)
            t = static_cast<float>(GetFilledSteps());
        else
        {
            int width = 0, height = 0;
            if (RenderDevice* device = UiRenderDevice())
                device->GetTextureSize(m_barTexture, &width, &height);
            // The size stays 0 without a device, and t then becomes 0 instead of dividing by zero.
            int size = IsHorizontal() ? width : height;
            t = size > 0 ? GetBarLength() / static_cast<float>(size) : 0.0f;
        }
    }
    // References choose the axis the bar grows along; the other axis keeps the full 0 to 1.
    float& near = IsHorizontal() ? u0 : v0;
    float& far = IsHorizontal() ? u1 : v1;
    if (IsReversed())
    {
        near = 1.0f - t;
        far = 1.0f;
    }
    else
        far = t;
}

CStr ProgressBarWnd::GetProgressText()
{
    if (m_textStyle == 1)
        return StrFormat("%d/%d", static_cast<int>(std::nearbyint(m_pos)), static_cast<int>(std::nearbyint(m_max)));
    if (m_textStyle == 2)
        return CStrFromFloat(m_pos) + "/" + CStrFromFloat(m_max);
    return CStr();
}

int ProgressBarWnd::Draw(const WndDrawContext& ctx)
{
    // Emptied first so the base draw does not find the last frame's text; the new text is set and
    // drawn after the bar, which would otherwise cover it.
    m_caption = "";
    Wnd::Draw(ctx);
    if (!g_GfxServer)
        return 1;
    WndRect bar = GetBarRect();
    if (m_barTexture < 0)
        g_GfxServer->FillRect(ctx, bar, m_barColor);
    else
    {
        float u0, v0, u1, v1;
        ComputeTexCoords(u0, v0, u1, v1);
        // The texture is drawn with the window's colour; m_barColor applies only to a bar without
        // a texture.
        g_GfxServer->DrawTextureUV(ctx, bar, m_wndColor, m_barTexture, u0, v0, u1, v1);
    }
    if (m_textStyle != 0)
    {
        SetText(GetProgressText());
        DrawCaption(ctx);
    }
    return 1;
}

bool ProgressBarWnd::ReadFromXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!Wnd::ReadFromXmlNode(doc, node))
        return false;
    ReadHexAttribute(m_barColor, node, "barColor");
    // The value is preset to the default, so a missing attribute sets one step here and
    // orientation 2 below.
    int value = 1;
    ReadIntAttribute(value, node, "numOfSteps");
    SetNumOfSteps(value);
    value = 2;
    ReadIntAttribute(value, node, "orientation");
    // An orientation out of range is ignored and the current one stays.
    if (value >= 0 && value <= 3)
        m_orientation = value;
    CStr texture;
    if (XmlGetAttributeString(texture, node, "barTexture") && !texture.empty())
        LoadBarTexture(texture);
    struct
    {
        const char* attribute;
        int* style;
        const char* warning;
    } styles[] = {
        {"textStyle", &m_textStyle, "ProgressBarWnd::ReadFromXmlNode warning - invalid text style "},
        {"textureStyle", &m_textureStyle, "ProgressBarWnd::ReadFromXmlNode warning - invalid texture style "},
    };
    for (auto& entry : styles)
    {
        // A missing style attribute keeps the current style, and one outside 0 to 2 is logged and
        // dropped.
        if (!ReadIntAttribute(value, node, entry.attribute))
            continue;
        if (value >= 0 && value <= 2)
            *entry.style = value;
        else
            KLOG(LOG_LEVEL_INFO, CStr(entry.warning) + CStr(value));
    }
    return true;
}

bool ProgressBarWnd::SaveToXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!Wnd::SaveToXmlNode(doc, node))
        return false;
    node->SetAttribute("barColor", StrFormat("%08x", m_barColor).c_str());
    node->SetAttribute("numOfSteps", CStr(m_numOfSteps).c_str());
    node->SetAttribute("orientation", CStr(m_orientation).c_str());
    RenderDevice* device = UiRenderDevice();
    // No texture is written as an empty name, which reading skips.
    node->SetAttribute("barTexture", m_barTexture >= 0 && device ? device->GetTextureName(m_barTexture) : "");
    node->SetAttribute("textStyle", CStr(m_textStyle).c_str());
    node->SetAttribute("textureStyle", CStr(m_textureStyle).c_str());
    return true;
}
