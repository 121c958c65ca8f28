/*
 * Gives the list box base what depends on a text item: measuring, drawing, ordering and adding by
 * text alone. Indices are checked before m_items is read, so one outside the list gives an empty
 * rectangle, empty text or 0. A setter writes first and then calls MarkUnmeasured, so the item is
 * measured again with its new value.
 */
#include "ui/StringsListBoxWnd.h"

#include "ui/GfxServer.h"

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
    out = IsValidIndex(index) ? listbox::MeasureLine(m_items[index].value.text, m_font) : WndRect();
}

void StringsListBoxWnd::DrawItem(int index, const WndPoint& position, const WndDrawContext& ctx)
{
    if (!g_GfxServer || !IsValidIndex(index))
        return;
    // The colour markup goes in front, so a colour code inside the item's own text comes later and
    // takes over from there.
    CStr text = ItemColourText(index) + m_items[index].value.text;
    float offset[2] = {listbox::AlignedX(m_format, ctx.screenClientRect.width, position.x), position.y};
    g_GfxServer->DrawText(ctx, offset, text, m_font, 0, m_format);
}

int StringsListBoxWnd::OnDeleteItem(int)
{
    return 1;
}

int StringsListBoxWnd::CompareItems(const StringListItem& a, const StringListItem& b)
{
    return listbox::CompareText(a.text, b.text);
}

int StringsListBoxWnd::AddItem(const CStr& text)
{
    StringListItem item;
    item.text = text;
    // The argument is a StringListItem, so this picks the base overload brought in by the using
    // declaration and does not call itself. The item's data stays 0 until SetItemData.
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
