#include "ui/StringsListBoxWnd.h"

#include "ui/GfxServer.h"

#include <cstring>

IMPLEMENT_RTCLASS(StringsListBoxWnd, Wnd, nullptr)

StringsListBoxWnd::StringsListBoxWnd()
{
    m_font = 1;
}

StringsListBoxWnd::StringsListBoxWnd(const StringsListBoxWnd& other) : ListBoxWnd<StringListItem>(other) {}

StringsListBoxWnd::~StringsListBoxWnd() {}

Object* StringsListBoxWnd::Clone()
{
    return new StringsListBoxWnd(*this);
}

void StringsListBoxWnd::MeasureItem(int index, WndRect& out)
{
    float w = 0, h = 0;
    if (g_GfxServer && IsValidIndex(index))
        g_GfxServer->MeasureText(m_items[index].value.text, m_font, 0, 10000.0f, w, h);
    out = WndRect(0, 0, w, h);
}

void StringsListBoxWnd::DrawItem(int index, const WndPoint& position, const WndDrawContext& ctx)
{
    if (!g_GfxServer || !IsValidIndex(index))
        return;
    float width = ctx.screenClientRect.width;
    float x = position.x;
    if (m_format == 0)
        x = width * 0.5f < 0 ? 0 : width * 0.5f;
    else if (m_format == 2)
        x = width;
    CStr text = ItemColourText(index) + m_items[index].value.text;
    float offset[2] = {x, position.y};
    g_GfxServer->DrawText(ctx, offset, text, m_font, 0, m_format);
}

int StringsListBoxWnd::OnDeleteItem(int)
{
    return 1;
}

int StringsListBoxWnd::CompareItems(const StringListItem& a, const StringListItem& b)
{
    int c = std::strcmp(a.text.c_str(), b.text.c_str());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int StringsListBoxWnd::AddItem(const CStr& text)
{
    StringListItem item;
    item.text = text;
    return AddItem(item);
}

int StringsListBoxWnd::InsertItem(const CStr& text, int index)
{
    StringListItem item;
    item.text = text;
    return InsertItem(item, index);
}

CStr StringsListBoxWnd::GetItemText(int index) const
{
    return IsValidIndex(index) ? m_items[index].value.text : CStr();
}

int StringsListBoxWnd::GetItemData(int index) const
{
    return IsValidIndex(index) ? m_items[index].value.data : 0;
}

// An item whose text turns empty or not changes its height: the items
// after it are laid out again too.
void StringsListBoxWnd::SetItemText(int index, const CStr& text)
{
    if (!IsValidIndex(index))
        return;
    m_items[index].value.text = text;
    MarkUnmeasured(index);
}

void StringsListBoxWnd::SetItemData(int index, int data)
{
    if (!IsValidIndex(index))
        return;
    m_items[index].value.data = data;
    MarkUnmeasured(index);
}

const CStr& StringsListBoxWnd::ItemColourText(int index) const
{
    bool dim = IsDrawnDisabled() || ((m_drawFlags & LDF_NO_HIGHLIGHT) && index != m_selection);
    return dim ? m_disabledTextColorMarkup : m_textColorMarkup;
}
