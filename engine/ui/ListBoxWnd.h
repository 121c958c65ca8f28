#pragma once
// ListBoxWnd: the common base of the in-game list boxes, a class template
// over the item's value. It keeps the items in display order, lays them out
// one under the other, scrolls them with a vertical ScrollWnd child, keeps
// one selected item (-1 none) moved by the mouse, the Up and Down keys and
// the wheel, and draws a highlight bar under the selection. Each instance
// supplies how an item is measured, drawn, deleted and compared.
//
// With style 0x40000 a change of the selection is announced to the parent:
// notification 6 (sent at once) before, 5 (posted) after, both with the
// range (old, new).
//
// Indices outside the list are refused: the setters do nothing, the
// getters answer their empty value, DeleteItem answers 0.
//
// The template has no class record of its own; the concrete lists report
// theirs. The non-template helpers live in ListBoxWnd.cpp.

#include "ui/GfxServer.h"
#include "ui/ScrollWnd.h"
#include "ui/Wnd.h"

#include <cstdint>

class XmlDocument;
class XmlNode;

// The non-template parts every list shares.
namespace listbox {

// A new vertical scroll bar for owner (its scroll pane name, the style's
// width, (0, 0, width, 0)), not yet linked; null when the class cannot be
// made.
ScrollWnd* MakeVerticalBar(Wnd* owner);
// The width of the scroll style the owner's scroll pane name finds, 0 when
// none.
float ScrollStyleWidth(const Wnd* owner);
AIParam Range(int first, int second);
// "drawFlags": a missing or negative value leaves flags.
void ReadDrawFlags(int& flags, XmlNode* node);
void WriteDrawFlags(int flags, XmlNode* node);
// Whether the two rectangles share an area.
bool Overlap(const WndRect& a, const WndRect& b);
// Hands the content size to bar; a bar with nothing to scroll is hidden
// under LDF_HIDE_SCROLLBAR in drawFlags, else disabled.
void FitScrollBar(ScrollWnd* bar, float width, float height, bool vertical, int drawFlags);
// The string lists' one-line items: the size of the text in the font at
// (0, 0), the x its drawing starts at for the alignment (the middle of
// the client for 0, its right edge for 2, else x), and the order of two
// texts byte for byte (-1, 0 or 1).
WndRect MeasureLine(const CStr& text, int font);
float AlignedX(int align, float clientWidth, float x);
int CompareText(const CStr& a, const CStr& b);

}  // namespace listbox

enum ListDrawFlags
{
    LDF_NO_HIGHLIGHT = 0x1,      // no bar; other items in the disabled colour
    LDF_HIDE_SCROLLBAR = 0x2,    // an unneeded bar is hidden, else disabled
    LDF_SCROLL_BY_ITEM = 0x4,    // keys and wheel scroll instead of selecting
};

template <class T>
class ListBoxWnd : public Wnd
{
public:
    struct Item
    {
        T value;
        WndRect measured;  // offset of the drawing in its cell and its size
        int isMeasured = 0;
        float x = 0.0f;  // content coordinates
        float y = 0.0f;
    };
    typedef Vector<Item> ItemList;

    ListBoxWnd() { m_clientEdges[2] = 2.0f; }
    // The base part (with a clone of the bar among the children), the items
    // with their layout data, the selection and the draw flags.
    ListBoxWnd(const ListBoxWnd& other)
        : Wnd(other), m_items(other.m_items), m_selection(other.m_selection), m_drawFlags(other.m_drawFlags)
    {
        for (Object* c = m_firstChild; c; c = c->GetNextSibling())
            if (c->IsKindOf(ScrollWnd::GetStaticClass()))
                m_scrollBars[1] = static_cast<Wnd*>(c);
    }
    ~ListBoxWnd() override {}

    // ---- Wnd
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override
    {
        if (!Wnd::ReadFromXmlNode(doc, node))
            return false;
        listbox::ReadDrawFlags(m_drawFlags, node);
        return true;
    }
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override
    {
        if (!Wnd::SaveToXmlNode(doc, node))
            return false;
        listbox::WriteDrawFlags(m_drawFlags, node);
        return true;
    }
    void SetPaneName(const CStr& name) override
    {
        Wnd::SetPaneName(name);
        PlaceScrollBar();
    }
    void SetPaneFlags(int flags) override
    {
        Wnd::SetPaneFlags(flags);
        PlaceScrollBar();
    }
    // The text is not shown: CreateWithScrollBar.
    int Create(const CStr& text, uint32_t style, const WndRect& rect, int id) override
    {
        (void)text;
        return CreateWithScrollBar(rect, style, id);
    }
    // The bar lies outside the client area, which ends the right edge
    // before it.
    WndRect GetClientRect() override
    {
        float saved = m_clientEdges[2];
        m_clientEdges[2] = m_clientEdges[0] + saved + GetVScrollWidth();
        WndRect r = Wnd::GetClientRect();
        m_clientEdges[2] = saved;
        return r;
    }
    void SetRect(const WndRect& rect, bool setBase) override
    {
        Wnd::SetRect(rect, setBase);
        PlaceScrollBar();
    }
    void SetClientEdgesList(const Vector<float>& edges) override
    {
        Wnd::SetClientEdgesList(edges);
        PlaceScrollBar();
    }
    void SetClientEdges(float left, float top, float right, float bottom) override
    {
        Wnd::SetClientEdges(left, top, right, bottom);
        PlaceScrollBar();
    }
    void SetScrollPaneName(const CStr& name) override
    {
        Wnd::SetScrollPaneName(name);
        PlaceScrollBar();
    }
    int Draw(const WndDrawContext& ctx) override;
    int OnLButton(int down, const WndPoint& point) override
    {
        if (down)
        {
            int hit = ItemFromPoint(point);
            if (hit >= 0)
                SetSelection(hit);
        }
        return Wnd::OnLButton(down, point);
    }
    // Reported only when both clicks hit the same item.
    int OnDoubleClick(const WndPoint& firstPoint, const WndPoint& point) override
    {
        int first = ItemFromPoint(firstPoint);
        if (first < 0 || first != ItemFromPoint(point))
            return 0;
        return Wnd::OnDoubleClick(firstPoint, point);
    }
    int OnMouseWheel(int delta, const WndPoint& point) override
    {
        if (delta)
            MoveSelection(delta > 0);
        return Wnd::OnMouseWheel(delta, point);
    }
    // Up (27) and Down (28) are taken; they act on the press.
    int OnKey(int keyWord, int scanCode, bool down) override
    {
        (void)scanCode;
        int code = keyWord & 0xFF;
        if (code != 27 && code != 28)
            return 0;
        if (down)
            MoveSelection(code == 27);
        return 1;
    }

    // ---- the list's own operations
    // Below -1 or not below the count is ignored.
    virtual void SetSelection(int index);
    virtual void MoveSelection(bool up)
    {
        if (m_drawFlags & LDF_SCROLL_BY_ITEM)
            ScrollByItem(up);
        else
            SelectAdjacent(up);
    }
    virtual void SelectAdjacent(bool up)
    {
        int count = GetItemCount();
        if (count == 0)
            return;
        int index = m_selection + (up ? -1 : 1);
        index = index < 0 ? 0 : (index > count - 1 ? count - 1 : index);
        SetSelection(index);
    }
    virtual void ScrollByItem(bool up)
    {
        ScrollWnd* bar = VBar();
        if (!bar)
            return;
        int item = up ? GetLastVisibleItem() : GetFirstVisibleItem();
        float step = GetItemRect(item).height;
        bar->SetOffset(bar->GetOffset() + (up ? -step : step));
    }
    virtual int GetFirstVisibleItem()
    {
        WndRect client = GetClientRect();
        for (int i = 0; i < GetItemCount(); ++i)
            if (listbox::Overlap(GetItemRect(i), client))
                return i;
        return -1;
    }
    virtual int GetLastVisibleItem()
    {
        WndRect client = GetClientRect();
        for (int i = GetItemCount() - 1; i >= 0; --i)
            if (listbox::Overlap(GetItemRect(i), client))
                return i;
        return -1;
    }
    virtual void MeasureItem(int index, WndRect& out) = 0;
    // position: the item's top-left relative to the client origin.
    virtual void DrawItem(int index, const WndPoint& position, const WndDrawContext& ctx) = 0;
    virtual int OnDeleteItem(int index) = 0;
    virtual int CompareItems(const T& a, const T& b) = 0;

    // ---- plain operations
    // The window (empty text; style 0x63240 when style is 0) and its
    // vertical bar; 0 only when the window cannot be created.
    int CreateWithScrollBar(const WndRect& rect, uint32_t style, int id);
    int AddItem(const T& value)
    {
        Item item;
        item.value = value;
        m_items.push_back(item);
        UpdateLayout();
        return GetItemCount() - 1;
    }
    // Before index (at the end when equal to the count); -1 when index is
    // negative or past the count.
    int InsertItem(const T& value, int index)
    {
        if (index < 0 || index > GetItemCount())
            return -1;
        Item item;
        item.value = value;
        m_items.insert(m_items.begin() + index, item);
        MarkUnmeasured(0);
        UpdateLayout();
        return index;
    }
    // An item before the selection moves it down by one, so it stays on the
    // same item; the selected last item gives the selection to the one
    // before it (-1 when none is left); any other deletion leaves it. The
    // selection moves without notifications. 0 for an index outside.
    int DeleteItem(int index)
    {
        if (index < 0 || index >= GetItemCount())
            return 0;
        OnDeleteItem(index);
        m_items.erase(m_items.begin() + index);
        int count = GetItemCount();
        if (index < m_selection)
            --m_selection;
        else if (index == m_selection && index >= count)
            m_selection = count - 1;
        MarkUnmeasured(index);
        UpdateLayout();
        return 1;
    }
    int DeleteAllItems()
    {
        while (!m_items.empty())
            DeleteItem(GetItemCount() - 1);
        return 1;
    }
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    int GetSelection() const { return m_selection; }
    void SetDrawFlags(int flags) { m_drawFlags = flags; }
    int GetDrawFlags() const { return m_drawFlags; }
    bool IsValidIndex(int index) const { return index >= 0 && index < GetItemCount(); }
    // In window coordinates; -1 none.
    int ItemFromPoint(const WndPoint& point);
    // Relative to the client origin; zero for an index outside.
    WndRect GetItemRect(int index)
    {
        if (!IsValidIndex(index))
            return WndRect();
        WndPoint off = GetScrollOffsets();
        const Item& it = m_items[index];
        return WndRect(it.x - off.x + it.measured.x, it.y - off.y + it.measured.y, it.measured.width,
                       it.measured.height);
    }
    void UpdateLayout();
    // Horizontal and vertical offsets in units, 0 without the bar.
    WndPoint GetScrollOffsets() const
    {
        ScrollWnd* h = HBar();
        ScrollWnd* v = VBar();
        return WndPoint(h ? h->GetOffset() : 0.0f, v ? v->GetOffset() : 0.0f);
    }
    void PlaceScrollBar()
    {
        ScrollWnd* bar = VBar();
        if (!bar)
            return;
        float w = listbox::ScrollStyleWidth(this);
        WndRect client = GetClientRect();
        bar->SetRect(WndRect(m_org.width - client.x - w, client.y, w, client.height), true);
    }
    float GetVScrollWidth() const { return m_scrollBars[1] ? m_scrollBars[1]->GetRect().width : 0.0f; }
    ScrollWnd* GetVScrollBar() const { return VBar(); }
    const ItemList& GetItems() const { return m_items; }

protected:
    ScrollWnd* HBar() const { return static_cast<ScrollWnd*>(m_scrollBars[0]); }
    ScrollWnd* VBar() const { return static_cast<ScrollWnd*>(m_scrollBars[1]); }
    void MarkUnmeasured(int from)
    {
        for (size_t i = from < 0 ? 0 : size_t(from); i < m_items.size(); ++i)
            m_items[i].isMeasured = 0;
    }

    ItemList m_items;
    int m_selection = -1;
    int m_drawFlags = 0;
};

template <class T>
int ListBoxWnd<T>::CreateWithScrollBar(const WndRect& rect, uint32_t style, int id)
{
    if (!Wnd::Create(CStr(), style ? style : 0x63240u, rect, id))
        return 0;
    if (m_scrollBars[1] && HasChild(m_scrollBars[1]))
    {
        PlaceScrollBar();
        return 1;
    }
    m_scrollBars[1] = nullptr;
    ScrollWnd* bar = listbox::MakeVerticalBar(this);
    if (bar && AddChild(bar))
        m_scrollBars[1] = bar;
    else
        delete bar;
    PlaceScrollBar();
    UpdateLayout();
    return 1;
}

template <class T>
void ListBoxWnd<T>::SetSelection(int index)
{
    if (index < -1 || index >= GetItemCount())
        return;
    WndRef self(this);
    int old = m_selection;
    bool notify = (m_style & WS_NOTIFY_MOUSE) != 0;
    if (notify)
    {
        NotifyParent(WN_SELECTION_CHANGING, listbox::Range(old, index), true);
        if (!self.Get())
            return;
    }
    m_selection = index;
    if (ScrollWnd* bar = VBar())
    {
        if (index == -1)
            bar->SetOffset(0.0f);
        else
        {
            UpdateLayout();
            // Brought into the middle half of the view.
            const Item& it = m_items[index];
            float h = GetClientRect().height;
            float top = it.y + it.measured.y - bar->GetOffset();
            if (top + it.measured.height < h / 4 || top > 3 * h / 4)
                bar->SetOffset(it.y - h / 2);
        }
    }
    if (notify)
        NotifyParent(WN_VALUE_CHANGED, listbox::Range(old, m_selection), false);
}

template <class T>
void ListBoxWnd<T>::UpdateLayout()
{
    float H = 0.0f, W = 0.0f;
    for (int i = 0; i < GetItemCount(); ++i)
    {
        Item& it = m_items[i];
        if (!it.isMeasured)
        {
            MeasureItem(i, it.measured);
            it.x = 0.0f;
            it.y = H;
            it.isMeasured = 1;
        }
        H += it.measured.height;
        if (it.measured.width > W)
            W = it.measured.width;
    }
    if (ScrollWnd* bar = VBar())
        listbox::FitScrollBar(bar, W, H, true, m_drawFlags);
    if (ScrollWnd* bar = HBar())
        listbox::FitScrollBar(bar, W, H, false, m_drawFlags);
}

template <class T>
int ListBoxWnd<T>::ItemFromPoint(const WndPoint& point)
{
    UpdateLayout();
    WndRect client = GetClientRect();
    WndPoint off = GetScrollOffsets();
    for (int i = 0; i < GetItemCount(); ++i)
    {
        const Item& it = m_items[i];
        float left = client.x - off.x + it.x + it.measured.x;
        float top = client.y - off.y + it.y + it.measured.y;
        if (left <= point.x && point.x < left + client.width && top <= point.y && point.y < top + it.measured.height)
            return i;
    }
    return -1;
}

template <class T>
int ListBoxWnd<T>::Draw(const WndDrawContext& ctx)
{
    UpdateLayout();
    if (!(m_style & WS_NO_PANE))
        DrawPane(ctx, IsDrawnDisabled() ? 3u : m_wndColor);
    WndRect client = GetClientRect();
    WndPoint off = GetScrollOffsets();
    ScrollWnd* vbar = VBar();
    for (int i = 0; i < GetItemCount(); ++i)
    {
        const Item& it = m_items[i];
        if (i == m_selection && !(m_drawFlags & LDF_NO_HIGHLIGHT) && g_GfxServer)
        {
            WndRect bar(it.x - off.x + client.x + it.measured.x, it.y - off.y + client.y + it.measured.y,
                        client.width, it.measured.height);
            if (vbar && !vbar->IsVisible())
                bar.width += m_clientEdges[2] + vbar->GetRect().width;
            g_GfxServer->FillRect(ctx, bar, 1);
        }
        DrawItem(i, WndPoint(it.x - off.x, it.y - off.y), ctx);
    }
    return 1;
}
