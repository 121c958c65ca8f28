/*
 * A list box whose rows are lines of text, each with its own alignment and colour. SetFormat and
 * SetTextColorIndex also overwrite these in the rows already present, while a row added later
 * keeps what its TextLine brings. To draw a row, its colour is put in front of the text as a code
 * and the whole goes to g_GfxServer.
 */
#include "ui/FormattedStringsListBoxWnd.h"

#include "ui/GfxServer.h"

IMPLEMENT_RTCLASS(FormattedStringsListBoxWnd, Wnd, nullptr)

FormattedStringsListBoxWnd::FormattedStringsListBoxWnd()
{
    m_font = 1;
}

FormattedStringsListBoxWnd::FormattedStringsListBoxWnd(const FormattedStringsListBoxWnd& other)
    : ListBoxWnd<FormattedListItem>(other)
{
}

FormattedStringsListBoxWnd::~FormattedStringsListBoxWnd() {}

Object* FormattedStringsListBoxWnd::Clone()
{
    return new FormattedStringsListBoxWnd(*this);
}

void FormattedStringsListBoxWnd::SetFormat(int format)
{
    Wnd::SetFormat(format);
    for (Item& item : m_items)
        item.value.line.m_align = format;
}

void FormattedStringsListBoxWnd::SetTextColorIndex(uint32_t colour)
{
    Wnd::SetTextColorIndex(colour);
    for (Item& item : m_items)
        item.value.line.m_colour = colour;
}

void FormattedStringsListBoxWnd::MeasureItem(int index, WndRect& out)
{
    // An index outside the list gives a default rectangle, so nothing old stays in out.
    out = IsValidIndex(index) ? listbox::MeasureLine(m_items[index].value.line.m_text, m_font) : WndRect();
}

void FormattedStringsListBoxWnd::DrawItem(int index, const WndPoint& position, const WndDrawContext& ctx)
{
    if (!g_GfxServer || !IsValidIndex(index))
        return;
    const TextLine& line = m_items[index].value.line;
    CStr text = ItemColourText(index) + line.m_text;
    float offset[2] = {listbox::AlignedX(line.m_align, ctx.screenClientRect.width, position.x), position.y};
    g_GfxServer->DrawText(ctx, offset, text, m_font, 0, line.m_align);
}

int FormattedStringsListBoxWnd::OnDeleteItem(int)
{
    return 1;
}

int FormattedStringsListBoxWnd::CompareItems(const FormattedListItem& a, const FormattedListItem& b)
{
    return listbox::CompareText(a.line.m_text, b.line.m_text);
}

int FormattedStringsListBoxWnd::AddItem(const TextLine& line)
{
    FormattedListItem item;
    item.line = line;
    item.extra = 0;
    return AddItem(item);
}

// Hands out a copy; changing it leaves the row as it was.
TextLine FormattedStringsListBoxWnd::GetItem(int index) const
{
    return IsValidIndex(index) ? m_items[index].value.line : TextLine();
}

CStr FormattedStringsListBoxWnd::ItemColourText(int index) const
{
    if (!IsValidIndex(index))
        return CStr();
    uint32_t colour = m_items[index].value.line.m_colour;
    // Eight hex digits follow the @: without a server 0xFF8040 gives @00ff8040. The row keeps the
    // unmapped colour, as mapping is done afresh on each call.
    return StrFormat("@%08x", g_GfxServer ? g_GfxServer->MapColor(colour) : colour);
}
