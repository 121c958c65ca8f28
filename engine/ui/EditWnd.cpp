/*
 * Edits a caption that mixes visible characters with markup. Walk is the single parser of the raw
 * text: visible text, visible length and raw offsets all come from it, so they agree on what
 * counts as a character. The cursor is a visible index from 0 to the visible length, and it is
 * turned into a raw offset only when text is inserted, deleted or measured. OnKey changes the
 * caption and then posts a notification if it differs; Draw paints pane, selection, caption and
 * blinking cursor in that order.
 */
#include "ui/EditWnd.h"

#include "core/Kernel.h"
#include "core/Timer.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "ui/GfxServer.h"

#include <cstring>

IMPLEMENT_RTCLASS(EditWnd, Wnd, nullptr)

namespace {

const uint32_t kEditStyle = 0x43A00;

// These codes lie below 32, where the default branch of OnKey takes no character, so they cannot
// clash with typed text.
enum
{
    KEY_BACKSPACE = 2,
    KEY_HOME = 23,
    KEY_END = 24,
    KEY_LEFT = 25,
    KEY_RIGHT = 26,
    KEY_DELETE = 31,
};

bool IsMarkup(char c)
{
    // strchr also finds the terminating zero, so without the first test a zero character would
    // count as markup.
    return c != 0 && std::strchr(EditWnd::GetMarkupChars(), c) != nullptr;
}

// One step of the walk over the raw text from i: the raw offset of the
// visible character it yields (-1 when it yields none) and where the next
// step begins.
struct Step
{
    int visible;
    int next;
};

// Needs 0 <= i < length. The next position is always beyond i, so loops over the text end. For
// "a##b" the steps yield raw offsets 0, 2 and 3.
Step Walk(const char* s, int length, int i)
{
    char c = s[i];
    if (!IsMarkup(c))
        return {i, i + 1};
    if (c == '#')
    {
        if (i + 1 < length && IsMarkup(s[i + 1]))
            return {i + 1, i + 2};
        return {-1, i + 1};
    }
    // The "@" and its 8 following characters are skipped as one unit, hence i + 9.
    if (c == '@' && length - i - 1 >= 8)
        return {-1, i + 9};
    return {-1, i + 1};
}

}  // namespace

EditWnd::EditWnd()
{
    m_style = kEditStyle;
    m_paneName = "wnd3";
    m_paneFlags = 7;
    // Also builds the colour prefix string, which has no initial value of its own.
    SetCursorColorIndex(1);
}

EditWnd::EditWnd(const EditWnd& other) : Wnd(other)
{
    SetCursorColorIndex(1);
}

EditWnd::~EditWnd() {}

// The clone starts with cursor 0, nothing selected and colour index 1, because the copy
// constructor takes over only the Wnd part.
Object* EditWnd::Clone()
{
    return new EditWnd(*this);
}

CStr EditWnd::GetVisibleText() const
{
    const char* s = m_caption.c_str();
    int length = m_caption.length();
    CStr out;
    for (int i = 0; i < length;)
    {
        Step step = Walk(s, length, i);
        if (step.visible >= 0)
            out += CStr(s[step.visible]);
        i = step.next;
    }
    return out;
}

int EditWnd::GetVisibleLength() const
{
    const char* s = m_caption.c_str();
    int length = m_caption.length();
    int count = 0;
    for (int i = 0; i < length;)
    {
        Step step = Walk(s, length, i);
        count += step.visible >= 0;
        i = step.next;
    }
    return count;
}

int EditWnd::GetTextOffset(int n) const
{
    int length = m_caption.length();
    if (n < 0)
        return 0;
    // There are never more visible than raw characters, so an n this large needs no walk.
    if (length == 0 || n >= length)
        return length;
    const char* s = m_caption.c_str();
    int count = 0;
    for (int i = 0; i < length;)
    {
        Step step = Walk(s, length, i);
        // The count rises only on visible characters. In "a##b", n = 1 gives 2, the offset of the
        // second "#" and not of the one escaping it.
        if (step.visible >= 0 && count++ == n)
            return step.visible;
        i = step.next;
    }
    return length;
}

int EditWnd::InsertOffset(int n) const
{
    int r = GetTextOffset(n);
    // A visible markup character always has its escape just before it. Typing x before the "#" of
    // "a##b" must go to offset 1, giving "ax##b"; at offset 2 the result "a#x#b" would show only
    // "axb".
    if (r > 0 && r < m_caption.length() && IsMarkup(m_caption.c_str()[r]) && m_caption.c_str()[r - 1] == '#')
        return r - 1;
    return r;
}

void EditWnd::DeleteVisibleChar(int n)
{
    int r = GetTextOffset(n);
    if (r < 0 || r >= m_caption.length())
        return;
    const char* s = m_caption.c_str();
    // The pair goes together: removing visible character 1 of "a##b" erases 2 characters from
    // offset 1 and leaves "ab".
    if (r > 0 && IsMarkup(s[r]) && s[r - 1] == '#')
        m_caption.erase(r - 1, 2);
    else
        m_caption.erase(r, 1);
}

int EditWnd::MoveCursorLeft()
{
    if (m_cursor - 1 < 0)
        return 0;
    --m_cursor;
    return 1;
}

int EditWnd::MoveCursorRight()
{
    // The cursor may stand one past the last character, so a move up to the visible length itself
    // is allowed.
    if (m_cursor + 1 > GetVisibleLength())
        return 0;
    ++m_cursor;
    return 1;
}

int EditWnd::SetCursor(int n)
{
    int length = GetVisibleLength();
    if (n >= 0 && n <= length)
    {
        m_cursor = n;
        return 1;
    }
    m_cursor = length;
    return 0;
}

void EditWnd::SetCursorColorIndex(int index)
{
    m_cursorColorIndex = index;
    unsigned argb = g_GfxServer ? g_GfxServer->MapColor(static_cast<unsigned>(index)) : static_cast<unsigned>(index);
    // "@" with eight hex digits is exactly the colour code Walk skips. Without a graphics server
    // the index itself is written, so index 1 gives "@00000001".
    m_cursorColor = StrFormat("@%08x", argb);
}

bool EditWnd::ReadFromXmlNode(XmlDocument* doc, XmlNode* node)
{
    bool ok = Wnd::ReadFromXmlNode(doc, node);
    int index = 1;
    ReadHexAttribute(index, node, "cursorColor");
    SetCursorColorIndex(index);
    return ok;
}

bool EditWnd::SaveToXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!Wnd::SaveToXmlNode(doc, node))
        return false;
    node->SetAttribute("cursorColor", StrFormat("%08x", static_cast<unsigned>(m_cursorColorIndex)).c_str());
    return true;
}

int EditWnd::Create(const CStr& text, uint32_t style, const WndRect& rect, int id)
{
    if (!Wnd::Create(text, style, rect, id))
        return 0;
    m_style |= WS_NOTIFY_MOUSE;
    // The cursor counts visible characters, so the end is the visible length and not the raw one.
    m_cursor = GetVisibleLength();
    return 1;
}

int EditWnd::SetText(const CStr& text)
{
    int result = Wnd::SetText(text);
    m_cursor = GetVisibleLength();
    return result;
}

int EditWnd::OnActivate(bool active)
{
    int result = Wnd::OnActivate(active);
    if (active && (m_style & WS_SELECT_ALL))
        m_selectAll = 1;
    return result;
}

int EditWnd::OnLButton(int down, const WndPoint& point)
{
    if (down)
        m_selectAll = 0;
    return Wnd::OnLButton(down, point);
}

int EditWnd::OnKey(int keyWord, int, bool down)
{
    // The answer depends on the style alone, not on whether the key changed anything.
    int taken = (m_style & WS_PASS_MOUSE) ? 0 : 1;
    if (!down)
        return taken;
    CStr saved = m_caption;
    int code = keyWord & 0xFF;
    switch (code)
    {
    case KEY_BACKSPACE:
        m_selectAll = 0;
        if (m_cursor > 0 && m_cursor - 1 < GetVisibleLength())
        {
            // The character is deleted while the cursor still has its old value; moving first
            // would shift the target by one.
            DeleteVisibleChar(m_cursor - 1);
            MoveCursorLeft();
        }
        break;
    case KEY_HOME:
        m_selectAll = 0;
        m_cursor = 0;
        break;
    case KEY_END:
        m_selectAll = 0;
        m_cursor = GetVisibleLength();
        break;
    case KEY_LEFT:
        m_selectAll = 0;
        MoveCursorLeft();
        break;
    case KEY_RIGHT:
        m_selectAll = 0;
        MoveCursorRight();
        break;
    case KEY_DELETE:
        if (m_selectAll)
        {
            m_caption = "";
            m_selectAll = 0;
            m_cursor = 0;
        }
        else if (m_cursor >= 0 && m_cursor < GetVisibleLength())
            DeleteVisibleChar(m_cursor);
        break;
    default:
        if (code < 32)
            break;
        if (m_selectAll)
        {
            m_caption = "";
            m_selectAll = 0;
            m_cursor = 0;
        }
        // The test takes 16 bits while the character is the low 8, so 0x0131 is refused although
        // its low byte is "1".
        if ((m_style & WS_DIGITS_ONLY) && ((keyWord & 0xFFFF) < '0' || (keyWord & 0xFFFF) > '9'))
            break;
        int length = GetVisibleLength();
        if (m_cursor >= 0 && m_cursor <= length)
        {
            char c = static_cast<char>(static_cast<unsigned char>(code));
            // Typed markup is stored escaped, so it shows as itself and cannot start a colour
            // code.
            CStr typed = IsMarkup(c) ? CStr("#") + CStr(c) : CStr(c);
            if (m_cursor == length)
                m_caption += typed;
            else
            {
                int at = InsertOffset(m_cursor);
                m_caption = m_caption.substr(0, at) + typed + m_caption.substr(at, -1);
            }
            // The move must follow the insertion, since at the end of the text it is the longer
            // text that makes room for it.
            MoveCursorRight();
        }
        break;
    }
    // An edit can change how the rest parses: adding "8" to the raw text "@1234567" completes a
    // colour code, the visible length falls from 7 to 0, and the cursor goes to 0.
    if (m_cursor < 0 || m_cursor > GetVisibleLength())
        m_cursor = 0;
    // Cursor moves leave the text equal and post nothing; nor does typing "a" over a selected "a".
    if (m_caption != saved)
        NotifyParent(WN_VALUE_CHANGED, AIParam(), false);
    return taken;
}

float EditWnd::GetCursorX()
{
    if (!g_GfxServer)
        return 0.0f;
    float w = 0, h = 0;
    g_GfxServer->MeasureText(m_caption.substr(0, GetTextOffset(m_cursor)), m_font, 0, 0.0f, w, h);
    return w;
}

int EditWnd::Draw(const WndDrawContext& ctx)
{
    if (!g_GfxServer)
        return 1;
    if (!(m_style & WS_NO_PANE))
        DrawPane(ctx, IsDrawnDisabled() ? 3u : m_wndColor);
    float tw = 0, th = 0;
    g_GfxServer->MeasureText(m_caption, m_font, 0, 0.0f, tw, th);
    // The bar is as wide as the text and is filled before the caption is drawn, so the text stays
    // on top.
    if (m_hasFocus && m_selectAll)
    {
        WndRect client = GetClientRect();
        client.width = tw;
        g_GfxServer->FillRect(ctx, client, 1);
    }
    DrawCaption(ctx);
    if (!m_hasFocus)
        return 1;
    int length = GetVisibleLength();
    if (m_cursor < 0 || m_cursor > length)
        m_cursor = length;
    float x = GetCursorX();
    float y = 0.0f;
    if (m_style & WS_CAPTION_VCENTRE)
    {
        float h = th;
        // An empty caption has no glyph to take a height from, so the height of "A" places the
        // cursor.
        if (m_caption.empty())
        {
            float aw = 0;
            g_GfxServer->MeasureText(CStr("A"), m_font, 0, 0.0f, aw, h);
        }
        float H = ctx.screenClientRect.height;
        // Height 30 with text 20 gives 5; height 10 gives -5, which is raised to 0 so that the
        // cursor starts inside the field.
        y = (H - h) * 0.5f;
        y = y < 0.0f ? 0.0f : (y > H ? H : y);
    }
    // The cursor blinks: at time 1250 the remainder 250 hides it, at 1750 the remainder 750 shows
    // it.
    if (g_Kernel->GetTimer()->GetTime() % 1000 > 500)
    {
        const float offset[2] = {x, y};
        g_GfxServer->DrawText(ctx, offset, m_cursorColor + "_", m_font, 0, 1);
    }
    return 1;
}
