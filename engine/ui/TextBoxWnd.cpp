/*
 * Turns the window text into list items, one per wrapped line, and leaves scrolling and drawing to
 * the list base. Create and SetText both end in Reformat, which throws away the old lines and
 * builds new ones from m_caption, the client size, font and format.
 */
#include "ui/TextBoxWnd.h"

#include "ui/GfxServer.h"
#include "ui/TextWrap.h"

IMPLEMENT_RTCLASS(TextBoxWnd, FormattedStringsListBoxWnd, nullptr)

TextBoxWnd::TextBoxWnd()
{
    m_format = 3;
}

TextBoxWnd::TextBoxWnd(const TextBoxWnd& other) : FormattedStringsListBoxWnd(other) {}

TextBoxWnd::~TextBoxWnd() {}

Object* TextBoxWnd::Clone()
{
    return new TextBoxWnd(*this);
}

int TextBoxWnd::Create(const CStr& text, uint32_t style, const WndRect& rect, int id)
{
    if (!CreateWithScrollBar(rect, style, id))
        return 0;
    m_drawFlags |= LDF_NO_HIGHLIGHT | LDF_SCROLL_BY_ITEM;
    Reformat();
    SetText(text);
    return 1;
}

int TextBoxWnd::Create(const WndRect& rect, uint32_t style, int id)
{
    if (!CreateWithScrollBar(rect, style, id))
        return 0;
    m_drawFlags |= LDF_NO_HIGHLIGHT | LDF_SCROLL_BY_ITEM;
    Reformat();
    return 1;
}

int TextBoxWnd::SetText(const CStr& text)
{
    int result = FormattedStringsListBoxWnd::SetText(text);
    // Must follow the base call, because Reformat wraps m_caption and not the argument.
    Reformat();
    return result;
}

int TextBoxWnd::Draw(const WndDrawContext& ctx)
{
    return FormattedStringsListBoxWnd::Draw(ctx);
}

void TextBoxWnd::Reformat()
{
    WndRect client = GetClientRect();
    WndDrawContext ctx;
    ctx.window = this;
    ctx.screenClientRect = WndRect(0, 0, client.width, client.height);
    ctx.clientClipRect = ctx.screenClientRect;
    TextLineList lines;
    if (g_GfxServer)
    {
        int font = m_font;
        g_GfxServer->SelectFontIndex(font);
        float position[2] = {0.0f, 0.0f};
        // The wrap position is the anchor for the alignment: the middle for centred text, the
        // right edge for right-aligned text, otherwise 0.
        if (m_format == 0)
            position[0] = m_org.width * 0.5f;
        else if (m_format == 2)
            position[0] = m_org.width;
        WrapText(lines, position, m_caption, ctx, 2, m_format);
    }
    // Also reached without a UI server; the list is then left empty.
    DeleteAllItems();
    uint32_t colour = IsDrawnDisabled() ? m_textColorDisabled : m_textColor;
    for (TextLine& line : lines)
    {
        line.m_colour = colour;
        AddItem(line);
    }
}

int TextBoxWnd::SetScrollPercent(int percent)
{
    ScrollWnd* bar = VBar();
    if (!bar)
        return 0;
    unsigned p = static_cast<unsigned>(percent);
    if (p > 100u)
        p = 100u;
    // A range of 240 at 50 percent gives offset 120.
    bar->SetOffset(bar->GetRange() * static_cast<float>(p) * 0.01f);
    return 1;
}
