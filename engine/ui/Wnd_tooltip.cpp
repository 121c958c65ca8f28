// Wnd's tooltip pane: timing, creation and removal.
#include "ui/Wnd.h"

#include "plugins/RenderDevice.h"
#include "ui/Cursor.h"
#include "ui/GfxServer.h"
#include "ui/UiHost.h"
#include "ui/WndStation.h"

// Runs the tooltip's life from one counter, m_tooltipTimer, where a negative value means idle.
// OnMouseEnter sets it to 500; at 0 the pane is created, WM_SHOW_TOOLTIP is posted and 3000 ms of
// display begin; at the next 0 WM_HIDE_TOOLTIP is posted and the counter becomes -1.
// DestroyTooltip breaks this off at any stage.
void Wnd::RunTooltipTimer(uint32_t deltaMs)
{
    if (m_tip.empty())
        return;
    if (m_tooltipTimer > 0)
    {
        // Signed 64-bit arithmetic lets 10 - 16 give -6, which becomes 0, instead of wrapping.
        int64_t left = static_cast<int64_t>(m_tooltipTimer) - deltaMs;
        m_tooltipTimer = left < 0 ? 0 : static_cast<int>(left);
    }
    if (m_tooltipTimer != 0 || !g_WndStation)
        return;
    if (m_tooltipWindow)
    {
        g_WndStation->Post(WM_HIDE_TOOLTIP, m_stationHandle);
        m_tooltipTimer = -1;
    }
    else
    {
        m_tooltipWindow = CreateTooltipWindow();
        g_WndStation->Post(WM_SHOW_TOOLTIP, m_stationHandle);
        m_tooltipTimer = 3000;
    }
}

Wnd* Wnd::CreateTooltipWindow()
{
    Wnd* pane = new Wnd;
    if (!pane)
        return nullptr;
    pane->Create(m_tip, 0xF00, WndRect(), 0);
    pane->m_wrap = 2;
    pane->SetFontIndex(2);
    pane->SetClientEdges(12, 8, 12, 8);
    pane->SetPaneName("PaneTooltip");
    pane->SetTextColorIndex(0xFF404040u);
    pane->SetFormat(0);

    float tw = 0, th = 0;
    // Font, wrap mode and text must match what the pane was given above, or its size will not fit
    // the text.
    if (g_GfxServer)
        g_GfxServer->MeasureText(m_tip, 2, 2, 300, tw, th);
    float e = pane->GetPaneEdgeWidth();
    // 12 and 8 repeat the client edges set above. With e = 4, a text of 100 by 20 gives a pane of
    // 132 by 44.
    float width = tw + 2 * (e + 12);
    float height = th + 2 * (e + 8);

    UiHost* host = g_WndStation ? g_WndStation->GetHost() : nullptr;
    float mx = host ? host->GetMouseX() : 100.0f;
    float my = host ? host->GetMouseY() : 100.0f;
    if (RenderDevice* device = UiRenderDevice())
        device->ScreenToVirtual(&mx, &my);
    float x = mx - width / 2;
    float y = my;
    Cursor cursor;
    if (GetCursor(cursor))
        y += cursor.m_sizeY;
    // Pushes the pane back into the 1024 by 768 area: x = 950 with width 132 ends at 1082 and
    // moves to 892. The tests against 0 come last, so an oversized pane keeps its top left corner
    // visible.
    if (x + width > 1024)
        x -= x + width - 1024;
    if (y + height > 768)
        y -= y + height - 768;
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    pane->SetRect(WndRect(x, y, width, height), true);
    return pane;
}

void Wnd::DestroyTooltip()
{
    WndStation* station = g_WndStation;
    // The station may be showing another window's tooltip, which must stay.
    if (m_tooltipWindow && station && station->GetTooltipOwner() == this)
        station->HideTooltip();
    m_tooltipTimer = -1;
}
