/*
 * Keeps two parallel lists, pages and tab buttons, in which entry i of one belongs to entry i of
 * the other and the button's id is 500 + i. AddPage appends to both; clicks and the Tab key end in
 * SelectTab, which swaps the attached page window and tells the parent. The strip height is
 * derived from the style, font and pane, and is added to the top client edge on writing and taken
 * off on reading. Drawing reads the rectangles stored in the buttons, so these must be laid out
 * again whenever the style changes.
 */
#include "ui/TabWnd.h"

#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "ui/FrameStyle.h"
#include "ui/GfxServer.h"
#include "ui/GlyphButton.h"
#include "ui/MakeWindow.h"
#include "ui/Pane.h"

IMPLEMENT_RTCLASS(TabWnd, Wnd, nullptr)

// ---- TabInfo and TabPage

TabInfo::TabInfo(const CStr& caption_, const CStr& title_, int textureSelected_, int textureNormal_, int value_)
{
    Set(caption_, title_, textureSelected_, textureNormal_, value_);
}

void TabInfo::Set(const CStr& caption_, const CStr& title_, int textureSelected_, int textureNormal_, int value_)
{
    caption = caption_;
    title = title_;
    textureSelected = textureSelected_;
    textureNormal = textureNormal_;
    value = value_;
}

TabPage::TabPage(const ref_ptr<Wnd>& page, const TabInfo& info, int index) : m_index(index), m_page(page), m_info(info)
{
}

// The page is detached before the reference is dropped, since the drop may destroy the window
// while its parent still lists it. A page that is not current has no parent here, and one attached
// to another kind of window is left there.
TabPage::~TabPage()
{
    Wnd* page = m_page.get();
    Wnd* parent = page ? page->GetParentWnd() : nullptr;
    if (parent && parent->IsKindOf(TabWnd::GetStaticClass()))
        parent->RemoveChildNow(page);
    m_page.reset();
}

// ---- TabWnd

TabWnd::TabWnd()
{
    // Without a UI server the defaults of TabStyle stay in force.
    TabStyle style;
    if (g_GfxServer)
        style = TabStyle::Captions(g_GfxServer->m_tabBtnMinWidth, g_GfxServer->m_tabBtnMaxWidth,
                                   g_GfxServer->m_tabBtnHeight, g_GfxServer->m_tabBtnSpace, 0,
                                   g_GfxServer->m_glyphHeight);
    SetTabStyle(style);
}

TabWnd::~TabWnd()
{
    // Pages go while this object is still a TabWnd, so the class test in the TabPage destructor
    // can match and the shown page is detached.
    RemoveAllPages();
}

Object* TabWnd::Clone()
{
    TabWnd* copy = new TabWnd;
    if (copy)
    {
        copy->m_tabStyle = TabStyle::Captions(0, 0, 0, 0, 0, 0);
    }
    return copy;
}

int TabWnd::Create(const CStr& text, uint32_t style, const WndRect& rect, int id)
{
    if (!Wnd::Create(text, style, rect, id))
        return 0;
    m_style |= WS_NOTIFY_MOUSE;
    return 1;
}

bool TabWnd::SaveToXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!Wnd::SaveToXmlNode(doc, node))
        return false;
    node->SetAttribute("clientEdges", JoinFloats(GetClientEdges()).c_str());
    return true;
}

// Looked up by name at each call, so a changed pane name takes effect at once. Callers take null
// as no bar: no corner inset and nothing off the strip height.
const FrameStyle* TabWnd::BarFrame() const
{
    if (!(m_paneFlags & GfxServer::PANE_BARS) || !g_GfxServer)
        return nullptr;
    Pane* pane = g_GfxServer->FindPane(m_paneName);
    return pane ? pane->m_frames[0] : nullptr;
}

AIParam TabWnd::Reasons(int from, int to, int reason) const
{
    AIParam::IdList ids;
    ids.push_back(from);
    ids.push_back(to);
    ids.push_back(reason);
    return AIParam(ids);
}

GlyphButton* TabWnd::GetTabButton(int index) const
{
    return index >= 0 && index < static_cast<int>(m_tabButtons.size()) ? m_tabButtons[index] : nullptr;
}

// ---- the strip and its buttons

float TabWnd::GetTabStripHeight()
{
    // Caption tabs add a title row under the buttons: with height 30, text 12 high and padding 5
    // the strip is 30 + 12 + 10 = 52. Other modes have no such row and give up the bar's width
    // instead, so height 30 with a bar of 4 gives 26.
    float h = m_tabStyle.height;
    if (m_tabStyle.mode == 0)
    {
        float tw = 0, th = 0;
        if (g_GfxServer)
            g_GfxServer->MeasureText(CStr("A"), m_font, 0, m_org.width, tw, th);
        h += th + 2 * m_captionPadding;
    }
    else if (const FrameStyle* frame = BarFrame())
        h -= static_cast<float>(frame->m_barUsedWidth);
    return h;
}

void TabWnd::SetClientEdges(float left, float top, float right, float bottom)
{
    Wnd::SetClientEdges(left, top + GetTabStripHeight(), right, bottom);
}

void TabWnd::SetClientEdgesList(const Vector<float>& edges)
{
    if (edges.size() < 4)
    {
        Wnd::SetClientEdgesList(edges);
        return;
    }
    // Goes through SetClientEdges so that the strip is added exactly once; a list of fewer than
    // four values reaches the base as it is.
    SetClientEdges(edges[0], edges[1], edges[2], edges[3]);
}

Wnd::Vector<float> TabWnd::GetClientEdges()
{
    Vector<float> edges = m_clientEdges;
    // A top edge of 0 is taken as one that carries no strip; subtracting there would make it
    // negative.
    if (edges.size() >= 2 && edges[1] != 0.0f)
        edges[1] -= GetTabStripHeight();
    return edges;
}

WndPoint TabWnd::GetTabButtonSize(int index)
{
    GlyphButton* button = GetTabButton(index);
    if (!button || !IsValidPage(index))
        return WndPoint();
    if (m_tabStyle.mode == 1)
        return WndPoint(m_tabStyle.minWidth, m_tabStyle.height);
    if (m_tabStyle.mode != 0)
        return WndPoint();
    // Fitted with a pane of the tab window's, which it does not draw.
    uint32_t style = button->GetStyle();
    // The fit changes the button's own rectangle, from which the width is then read, so asking for
    // a caption tab's size also resizes the button. Callers follow with SetRect to store the
    // limited size. The style is put back because the pane is wanted for the fit only.
    button->SetStyle(style & ~uint32_t(WS_NO_PANE));
    button->SetPaneName(m_paneName);
    button->FitToCaption(m_tabStyle.maxWidth);
    button->SetStyle(style);
    float w = button->GetRect().width;
    // With limits 10 and 50 a fitted width of 7 becomes 10 and one of 64 becomes 50. The upper
    // limit is applied last and wins if the two cross.
    if (w < m_tabStyle.minWidth)
        w = m_tabStyle.minWidth;
    if (w > m_tabStyle.maxWidth)
        w = m_tabStyle.maxWidth;
    return WndPoint(w, m_tabStyle.height);
}

WndPoint TabWnd::GetTabButtonPos(int index)
{
    if (!IsValidPage(index) || !GetTabButton(index))
        return WndPoint();
    const FrameStyle* frame = BarFrame();
    float inset = frame ? static_cast<float>(frame->m_roundCornerSize) : 0.0f;
    float widths = 0.0f;
    // Packed from the left: with inset 4, spacing 5 and widths 20 and 30 before it, button 2
    // starts at 4 + 25 + 35 = 64.
    if (m_tabStyle.alignment == 0)
    {
        for (int i = 0; i < index; ++i)
            widths += m_tabButtons[i]->GetRect().width + m_tabStyle.spacing;
        return WndPoint(inset + widths, 0);
    }
    // Packed from the right, with page 0 outermost. The loop includes the button's own width
    // because x is its left edge: in a window 200 wide with inset 4, spacing 5 and widths 20 and
    // 30, button 0 starts at 176 and button 1 at 200 - (4 + 50 + 5) = 141.
    if (m_tabStyle.alignment == 1)
    {
        for (int i = 0; i <= index; ++i)
            widths += m_tabButtons[i]->GetRect().width;
        return WndPoint(m_org.width - (inset + widths + index * m_tabStyle.spacing), 0);
    }
    return WndPoint();
}

int TabWnd::CreateTabButton(int index)
{
    // Buttons can only be made in page order, one per page; this keeps both lists in step. The
    // refusals come before anything is stored, so a failed call leaves the button list as it was.
    if (!IsValidPage(index) || index != static_cast<int>(m_tabButtons.size()))
        return 0;
    GlyphButton* button = MakeWindow<GlyphButton>("GlyphButton");
    if (!button)
        return 0;
    const TabInfo& info = m_pages[index]->GetInfo();
    button->CreateWithGlyphs(0, WndRect(), GlyphButton::KIND_NONE, info.caption, FIRST_BUTTON_ID + index,
                             info.textureSelected, info.textureNormal);
    // A tab button never takes the keyboard focus.
    button->SetStyle(button->GetStyle() & ~uint32_t(WS_TAKES_FOCUS | WS_FOCUSABLE));
    // Stored before it is measured, because GetTabButtonSize and GetTabButtonPos find the button
    // through this list.
    m_tabButtons.push_back(button);
    AddChild(button);
    if (m_tabStyle.mode == 0)
    {
        button->SetGlyphSize(m_tabStyle.glyphHeight);
        // The tab window draws the tab shapes.
        button->SetStyle(button->GetStyle() | WS_NO_PANE);
        button->SetWrap(0);
        button->SetFontIndex(1);
        button->SetClientEdges(m_buttonEdge, m_buttonEdge, m_buttonEdge, m_buttonEdge);
    }
    else if (m_tabStyle.mode == 1)
        button->SetStyle(button->GetStyle() | WS_NOT_DRAWN);
    WndPoint size = GetTabButtonSize(index);
    // The size is set before the position is asked for, since a right-aligned position counts the
    // button's own width.
    button->SetRect(WndRect(0, 0, size.x, size.y), true);
    WndPoint pos = GetTabButtonPos(index);
    button->SetRect(WndRect(pos.x, pos.y, size.x, size.y), true);
    button->SetPropertyFromString(WND_PROPERTY_TIP, info.title.empty() ? info.caption : info.title);
    return 1;
}

void TabWnd::SetTabStyle(const TabStyle& style)
{
    // Read before the new style is stored, so the old strip height comes off the top edge and the
    // new one goes on at the end. For textured tabs without a bar, a top edge of 5 and height 30
    // are stored as 35; after a change to height 40 they read as 5 and are stored as 45.
    Vector<float> edges = GetClientEdges();
    m_tabStyle = style;
    for (GlyphButton* button : m_tabButtons)
        button->SetGlyphSize(m_tabStyle.glyphHeight);
    // Every size first: a position depends on the widths before it.
    for (int i = 0; i < static_cast<int>(m_tabButtons.size()); ++i)
    {
        WndRect r = m_tabButtons[i]->GetRect();
        WndPoint size = GetTabButtonSize(i);
        m_tabButtons[i]->SetRect(WndRect(r.x, r.y, size.x, size.y), true);
    }
    for (int i = 0; i < static_cast<int>(m_tabButtons.size()); ++i)
    {
        WndRect r = m_tabButtons[i]->GetRect();
        WndPoint pos = GetTabButtonPos(i);
        m_tabButtons[i]->SetRect(WndRect(pos.x, pos.y, r.width, r.height), true);
    }
    SetClientEdgesList(edges);
}

// ---- pages

int TabWnd::AddPage(const ref_ptr<Wnd>& page, const TabInfo& info)
{
    if (!page.get())
        return -1;
    int index = GetPageCount();
    TabPage* record = new TabPage(page, info, index);
    if (!record)
        return -1;
    // The record goes in first because CreateTabButton checks the index against m_pages and reads
    // the caption and textures from it. On failure it is taken out again before it is deleted.
    m_pages.push_back(record);
    if (!CreateTabButton(index))
    {
        m_pages.pop_back();
        delete record;
        return -1;
    }
    OnPageAdded(page.get(), info);
    // The first page becomes current by itself, so a window with pages has one selected unless the
    // parent's handler interferes during the notification.
    if (index == 0)
        SelectTab(0, 0);
    return index;
}

void TabWnd::OnPageAdded(Wnd* page, const TabInfo& info)
{
    if (!page)
        return;
    // Runs before the page is attached. The horizontal centre is that of the whole window, the
    // vertical one that of the client area: a page 100 high in a client area 200 high starting at
    // 40 is put at y = 90.
    WndRect r = page->GetRect();
    WndRect client = GetClientRect();
    if (info.centerH)
        r.x = (m_org.width - r.width) * 0.5f;
    if (info.centerV)
        r.y = (client.height - r.height) * 0.5f + client.y;
    page->SetRect(r, true);
}

int TabWnd::SelectTab(int index, int reason)
{
    if (index < 0 || index >= GetPageCount() || index == m_curTab)
        return m_curTab;
    // The first notification runs the parent's handler at once, and that may destroy this window,
    // remove pages or select another tab. Any of these abandons the switch. The reference must be
    // tested first, as the other tests read members of this window.
    WndRef self(this);
    int old = m_curTab;
    NotifyParent(WN_SELECTION_CHANGING, Reasons(old, index, reason), true);
    if (!self.Get() || !IsValidPage(index) || m_curTab != old)
        return old;
    Wnd* oldPage = IsValidPage(old) ? m_pages[old]->GetPage().get() : nullptr;
    Wnd* newPage = m_pages[index]->GetPage().get();
    // Two tabs may share one page window; it then stays attached instead of being removed and
    // added again.
    if (oldPage && oldPage != newPage)
        RemoveChild(oldPage);
    if (newPage && newPage != oldPage)
        AddChild(newPage);
    // Set before the second notification, so a handler that asks for the current tab gets the new
    // one.
    m_curTab = index;
    NotifyParent(WN_VALUE_CHANGED, Reasons(old, index, reason), false);
    return old;
}

void TabWnd::RemoveAllPages()
{
    // The lists are emptied before anything is deleted, so code called back during the deletions
    // finds no pages and no buttons instead of pointers to deleted ones.
    Vector<TabPage*> pages;
    pages.swap(m_pages);
    for (TabPage* page : pages)
        delete page;
    Vector<GlyphButton*> buttons;
    buttons.swap(m_tabButtons);
    for (GlyphButton* button : buttons)
        delete button;
    m_curTab = -1;
}

// ---- input

int TabWnd::OnNotify(Wnd* sender, int senderId, int code, const AIParam& param)
{
    // The id gives the page: with four pages, ids 500 to 503 are tabs, and 502 selects page 2. The
    // click is used up here; the parent hears of it through SelectTab.
    if (code == WN_CLICK && senderId >= FIRST_BUTTON_ID && senderId < FIRST_BUTTON_ID + GetPageCount())
    {
        SelectTab(senderId - FIRST_BUTTON_ID, 1);
        return 1;
    }
    Wnd* current = IsValidPage(m_curTab) ? m_pages[m_curTab]->GetPage().get() : nullptr;
    // Notifications of the current page reach the parent under their own sender and id, whatever
    // the style says; other senders need WS_PASS_NOTIFY.
    if (sender && sender == current)
    {
        PassNotifyToParent(sender, senderId, code, param);
        return 0;
    }
    if (m_style & WS_PASS_NOTIFY)
        PassNotifyToParent(sender, senderId, code, param);
    return 0;
}

int TabWnd::OnKey(int keyWord, int scanCode, bool down)
{
    if (Wnd::OnKey(keyWord, scanCode, down))
        return 1;
    if (!down || (keyWord & 0xFF) != 3)
        return 0;
    // There is no wrapping: with three pages, page 2 stays on Tab and page 0 on Shift-Tab. Without
    // pages the current index is -1 and the count 0, so neither branch selects anything.
    if (keyWord & 0x3000)
    {
        if (m_curTab > 0)
            SelectTab(m_curTab - 1, 2);
    }
    else if (m_curTab < GetPageCount() - 1)
        SelectTab(m_curTab + 1, 2);
    return 0;
}

// ---- drawing

int TabWnd::DrawPane(const WndDrawContext& ctx, uint32_t colour)
{
    if (!g_GfxServer)
        return 0;
    GfxServer::Vector<WndRect> tabs;
    for (GlyphButton* button : m_tabButtons)
        tabs.push_back(button->GetRect());
    WndRect rect(0, 0, m_org.width, m_org.height);
    if (m_tabStyle.mode == 0)
        g_GfxServer->DrawTabPane(ctx, rect, colour, m_tabStyle, tabs, m_curTab, m_paneFlags, m_paneName,
                                 m_paneState);
    else if (m_tabStyle.mode == 1)
    {
        GfxServer::Vector<int> textures;
        // The glyph is the texture of the selected state and the disabled glyph that of the normal
        // state, in the order CreateTabButton passed them.
        for (int i = 0; i < static_cast<int>(m_tabButtons.size()); ++i)
            textures.push_back(i == m_curTab ? m_tabButtons[i]->GetGlyph() : m_tabButtons[i]->GetDisabledGlyph());
        g_GfxServer->DrawTabButtons(ctx, rect, m_wndColor, m_tabStyle, tabs, textures, m_curTab, m_paneFlags,
                                    m_paneName, m_paneState);
    }
    return 1;
}

int TabWnd::DrawCaption(const WndDrawContext& ctx)
{
    if (m_tabStyle.mode != 0 || !IsValidPage(m_curTab) || !g_GfxServer)
        return 0;
    const CStr& title = m_pages[m_curTab]->GetInfo().title;
    if (title.empty())
        return 0;
    // Counted from the window's corner and not cut at the client area.
    WndDrawContext whole = ctx;
    whole.screenClientRect = ctx.screenRect;
    whole.clientClipRect = ctx.clipRect;
    // Falls in the row that GetTabStripHeight reserves: with height 30 and padding 5 the title
    // starts at y = 35.
    float offset[2] = {GetClientRect().x, m_tabStyle.height + m_captionPadding};
    g_GfxServer->DrawText(whole, offset, title, m_font, 0, 1);
    return 1;
}
