/*
 * Draws a separator bar whose thickness comes from the theme, not from the caller. ApplyThickness
 * overwrites the side across the line when the line is created and again before the pane is drawn,
 * so a changed theme or rectangle is picked up at the next draw. m_direction decides which side
 * that is and which state the pane is drawn in.
 */
#include "ui/LineWnd.h"

#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "ui/FrameStyle.h"
#include "ui/GfxServer.h"
#include "ui/Pane.h"
#include "ui/uiSerialization.h"

IMPLEMENT_RTCLASS(LineWnd, Wnd, nullptr)

LineWnd::LineWnd()
{
    m_paneName = "line3";
    m_paneFlags = 1;
    Pane* pane = g_GfxServer ? g_GfxServer->FindPane(m_paneName) : nullptr;
    if (pane && pane->m_frames[0])
        m_org.height = static_cast<float>(pane->m_frames[0]->m_barTexWidth);
}

LineWnd::LineWnd(const LineWnd& other) : Wnd(other) {}

LineWnd::~LineWnd() {}

Object* LineWnd::Clone()
{
    return new LineWnd(*this);
}

float LineWnd::GetThickness() const
{
    Pane* pane = g_GfxServer ? g_GfxServer->FindPane(m_paneName) : nullptr;
    return pane && pane->m_frames[0] ? static_cast<float>(pane->m_frames[0]->m_barTexWidth) : 0.0f;
}

void LineWnd::ApplyThickness(WndRect& rect) const
{
    // Without the pane or its frame this is 0 and the line collapses. With a thickness of 4, a
    // horizontal 200 x 10 becomes 200 x 4, and a vertical 10 x 200 becomes 4 x 200.
    float thickness = GetThickness();
    float& across = m_direction ? rect.width : rect.height;
    if (across != thickness)
        across = thickness;
}

bool LineWnd::ReadFromXmlNode(XmlDocument* doc, XmlNode* node)
{
    bool ok = Wnd::ReadFromXmlNode(doc, node);
    int direction = 0;
    ReadIntAttribute(direction, node, "lineDirection");
    m_org = ParseRect(node->GetAttribute("org"));
    // Stored directly, because SetDirection could swap the width and height just read from "org".
    m_direction = direction;
    return ok;
}

bool LineWnd::SaveToXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!Wnd::SaveToXmlNode(doc, node))
        return false;
    node->SetAttribute("lineDirection", CStr(m_direction).c_str());
    return true;
}

void LineWnd::SetPaneFlags(int)
{
    m_paneFlags = 1;
}

int LineWnd::Create(const CStr&, uint32_t style, const WndRect& rect, int)
{
    return CreateLine(rect, style, 0);
}

int LineWnd::CreateLine(const WndRect& rect, uint32_t style, int direction)
{
    // Has to be set before ApplyThickness, which picks the side to overwrite by it.
    m_direction = direction;
    WndRect r = rect;
    ApplyThickness(r);
    return Wnd::Create(CStr(), style ? style : 0x300u, r, 0) ? 1 : 0;
}

void LineWnd::SetDirection(int direction)
{
    if (direction != m_direction)
    {
        // The length survives the turn: 200 x 4 becomes 4 x 200.
        float w = m_org.width;
        m_org.width = m_org.height;
        m_org.height = w;
    }
    m_direction = direction;
}

int LineWnd::DrawPane(const WndDrawContext& ctx, uint32_t colour)
{
    ApplyThickness(m_org);
    if (g_GfxServer)
        g_GfxServer->DrawPane(ctx, WndRect(0, 0, m_org.width, m_org.height), colour, m_paneFlags, m_paneName,
                              m_direction ? 1 : 0);
    return 1;
}

int LineWnd::Draw(const WndDrawContext& ctx)
{
    if (m_style & WS_NO_PANE)
        return 1;
    DrawPane(ctx, IsDrawnDisabled() ? 3u : m_wndColor);
    return 1;
}
