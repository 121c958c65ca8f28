// The console's input line: keys, history, clipboard and entering a line.
#include "console/ConsoleImp.h"

#include <cstring>

namespace {

// Edits the input line one key at a time and runs it on Enter. HandleKey is the way in for keys,
// and InputLine feeds it a whole line. The text lives in m_history, a ring in which m_editSlot is
// the line being typed and m_browseSlot the one last recalled; recalling an older line copies it
// into the edit slot. m_length and m_cursor describe the edit slot, so code that changes its text
// has to update them, keeping the cursor within the length and the length below kLineSize.
enum : uint16_t
{
    KEY_ESCAPE = 1,
    KEY_BACKSPACE = 2,
    KEY_TAB = 3,
    KEY_ENTER = 4,
    KEY_INSERT = 22,
    KEY_HOME = 23,
    KEY_END = 24,
    KEY_LEFT = 25,
    KEY_RIGHT = 26,
    KEY_UP = 27,
    KEY_DOWN = 28,
    KEY_PAGE_UP = 29,
    KEY_PAGE_DOWN = 30,
    KEY_DELETE = 31,
    KEY_SHIFT_BITS = 0x3000,
    KEY_CONTROL_BITS = 0xC000,
    KEY_CONTROL_RIGHT = 0x8000,
    KEY_CONTROL_LEFT = 0x4000,
};

const char kWordDelimiters[] = " ,.()\t|+-=/*";

bool IsDelimiter(char c)
{
    return c && strchr(kWordDelimiters, c) != nullptr;
}

// The code with a control key and no shift key held.
bool IsControl(uint16_t key, uint16_t code)
{
    // The low 12 bits hold the code and the high bits the modifiers; either control key will do.
    // 0x8016 is the right control key with 22, KEY_INSERT.
    return (key & KEY_CONTROL_BITS) && !(key & KEY_SHIFT_BITS) && (key & 0x0FFF) == code;
}

bool IsShift(uint16_t key, uint16_t code)
{
    return (key & KEY_SHIFT_BITS) && !(key & KEY_CONTROL_BITS) && (key & 0x0FFF) == code;
}

}  // namespace

void ConsoleImp::SetEditLine(const char* text, int cursor)
{
    char* line = EditLine();
    // When text is the edit line itself, nothing is copied and only the length and cursor are
    // worked out again.
    if (text != line)
    {
        size_t n = strnlen(text, kLineSize - 1);
        memmove(line, text, n);
        line[n] = 0;
    }
    m_length = static_cast<int>(strlen(line));
    // A negative cursor, or one beyond the text, means the end.
    m_cursor = cursor < 0 || cursor > m_length ? m_length : cursor;
}

void ConsoleImp::InsertText(const char* text, int count)
{
    // Text that does not fit is cut, with one byte kept for the terminator.
    if (count > kLineSize - 1 - m_length)
        count = kLineSize - 1 - m_length;
    if (count <= 0)
        return;
    char* line = EditLine();
    // The tail moves with its terminator, hence + 1: putting "c" into "abd" at 2 moves two bytes
    // and gives "abcd".
    memmove(line + m_cursor + count, line + m_cursor, m_length - m_cursor + 1);
    memcpy(line + m_cursor, text, count);
    m_cursor += count;
    m_length += count;
}

void ConsoleImp::RecallPrevious()
{
    int slot = m_browseSlot;
    // Adding kHistoryLines - 1 steps back without going negative, so slot 0 leads to the last one.
    // Empty slots are skipped, and the edit slot ends the search after a full circle.
    do
        slot = (slot + kHistoryLines - 1) % kHistoryLines;
    while (slot != m_editSlot && m_history[slot][0] == 0);
    // Past the oldest line: stay on the oldest slot, even when it is empty.
    if (slot == m_editSlot)
        slot = (m_editSlot + 1) % kHistoryLines;
    m_browseSlot = slot;
    SetEditLine(m_history[slot], -1);
}

void ConsoleImp::RecallNext()
{
    if (m_browseSlot == m_editSlot)
        return;
    int slot = m_browseSlot;
    do
        slot = (slot + 1) % kHistoryLines;
    while (slot != m_editSlot && m_history[slot][0] == 0);
    m_browseSlot = slot;
    if (slot == m_editSlot)
        m_cursor = 0;
    else
        SetEditLine(m_history[slot], -1);
}

void ConsoleImp::Paste()
{
    CStr clip = g_Kernel->GetClipboardText();
    const char* text = clip.c_str();
    int n = 0;
    // The first line only, its line break (or backspace) included.
    while (text[n] && text[n] != '\n' && text[n] != '\r' && text[n] != '\b')
        ++n;
    if (text[n])
        ++n;
    InsertText(text, n);
}

void ConsoleImp::WordLeft()
{
    if (m_cursor == 0)
        return;
    const char* line = EditLine();
    int target = 0;
    // Starting two back passes over a delimiter right before the cursor, so repeated calls keep
    // moving: in "foo bar" the cursor goes from 7 to 4, then to 0.
    for (int i = m_cursor - 2; i >= 0; --i)
        if (IsDelimiter(line[i]))
        {
            target = i + 1;
            break;
        }
    m_cursor = target;
}

void ConsoleImp::WordRight()
{
    if (m_cursor >= m_length)
        return;
    const char* line = EditLine();
    int target = m_length;
    // The cursor stops behind the next delimiter: in "foo bar" from 0 to 4, then to the end at 7.
    for (int i = m_cursor; i < m_length; ++i)
        if (IsDelimiter(line[i]))
        {
            target = i + 1;
            break;
        }
    m_cursor = target;
}

void ConsoleImp::Enter()
{
    // The line is copied: what it runs may type into the console again.
    CStr line(EditLine());
    PrintF(line + "\n");
    // The next slot is taken and cleared before the line runs, so keys sent by a command file go
    // into an empty line and the entered one stays in the history. Once the ring is full, this
    // drops the oldest line. An empty line uses up a slot too.
    m_editSlot = (m_editSlot + 1) % kHistoryLines;
    memset(m_history[m_editSlot], 0, kLineSize);
    m_browseSlot = m_editSlot;
    m_cursor = m_length = 0;
    if (line.empty())
        return;
    if (line[0] == '\\' || line[0] == '/')
        executeCommand(line);
    else
        RunScriptLine(line);
}

void ConsoleImp::HandleKey(uint16_t key)
{
    // This points into the slot that is current on entry. Enter moves on to another slot, so the
    // pointer must not be used after it.
    char* line = EditLine();
    if (key == KEY_UP)
        RecallPrevious();
    else if (key == KEY_DOWN)
        RecallNext();
    else if (IsControl(key, 'c') || IsControl(key, KEY_INSERT))
        g_Kernel->SetClipboardText(CStr(line));
    else if (IsControl(key, 'v') || IsShift(key, KEY_INSERT))
        Paste();
    else if (key == KEY_TAB)
        ListCompletions();
    else if (key == (KEY_CONTROL_RIGHT | KEY_TAB))
    {
        // The right control key with Tab completes command names on a line with a slash or
        // backslash, and script names on other lines.
        if (m_length == 0)
            return;
        if (line[0] == '/' || line[0] == '\\')
            ListCompletions();
        else
            CompleteName();
    }
    else if (key == KEY_ESCAPE)
        SetEditLine("", 0);
    else if (key == KEY_ENTER)
        Enter();
    else if (key == KEY_BACKSPACE)
    {
        if (m_length > 0 && m_cursor > 0)
        {
            // The tail moves down together with its terminator.
            memmove(line + m_cursor - 1, line + m_cursor, m_length - m_cursor + 1);
            --m_cursor;
            --m_length;
        }
    }
    else if (key == KEY_DELETE)
    {
        if (m_length > 0 && m_cursor < m_length)
        {
            memmove(line + m_cursor, line + m_cursor + 1, m_length - m_cursor);
            --m_length;
        }
    }
    else if (key == KEY_LEFT)
    {
        if (m_cursor > 0)
            --m_cursor;
    }
    else if (key == KEY_RIGHT)
    {
        if (m_cursor < m_length)
            ++m_cursor;
    }
    else if (key == KEY_HOME)
        m_cursor = 0;
    else if (key == KEY_END)
        m_cursor = m_length;
    else if (key == (KEY_CONTROL_RIGHT | KEY_LEFT) || key == (KEY_CONTROL_LEFT | KEY_LEFT))
        WordLeft();
    else if (key == (KEY_CONTROL_RIGHT | KEY_RIGHT))
        WordRight();
    else
    {
        // A shifted key is reduced to its low byte, so 0x3041 inserts 'A'. A key with only a
        // control bit stays above 127 and is ignored here.
        if (key & KEY_SHIFT_BITS)
            key &= 0xFF;
        if (key == KEY_PAGE_UP)
            ScrollUp(2);
        else if (key == KEY_PAGE_DOWN)
            ScrollDown(2);
        else if (key >= 32 && key <= 127 && m_length < kLineSize - 1)
        {
            char c = static_cast<char>(key);
            InsertText(&c, 1);
        }
    }
}

int ConsoleImp::InputLine(const CStr& line)
{
    // The first Enter submits what is already in the edit line, so that it does not run together
    // with the new text. Characters outside 32 to 127 are dropped below, as they could act as
    // editing keys.
    HandleKey(KEY_ENTER);
    for (const char* p = line.c_str(); *p; ++p)
    {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 32 && c <= 127)
            HandleKey(c);
    }
    HandleKey(KEY_ENTER);
    return 1;
}
