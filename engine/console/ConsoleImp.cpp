// The console's output ring, printing, open state, messages and script
// methods. Sections: class records and script methods; life; ring and
// printing; state and scrolling; messages.
#include "console/ConsoleImp.h"

#include "core/CmdArgs.h"
#include "core/ConsoleVar.h"
#include "plugins/AppMessage.h"
#include "script/ScriptContext.h"

#include <cstring>

namespace {

// A carriage return makes the next printed character rewrite the newest
// line; the flag belongs to the process, as output from several places
// meets in the one console.
bool g_carriageReturn = false;

// Script methods: read every argument first (a bad one raises a script
// error, which must not unwind past a live CStr), then work, then push.
IConsole* Receiver(IScriptContext& context)
{
    return static_cast<IConsole*>(context.GetObject(0, "IConsole"));
}

bool ScriptClear(IScriptContext& context)
{
    if (IConsole* console = Receiver(context))
        console->Clear();
    return true;
}

bool ScriptPrintF(IScriptContext& context)
{
    IConsole* console = Receiver(context);
    const char* text = context.GetString(1);
    if (console)
        console->PrintF(CStr(text));
    return true;
}

bool ScriptInputLine(IScriptContext& context)
{
    IConsole* console = Receiver(context);
    const char* line = context.GetString(1);
    int result = 0;
    if (console)
        result = console->InputLine(CStr(line));
    context.PushInt(result);
    return true;
}

bool ScriptExecuteCommand(IScriptContext& context)
{
    IConsole* console = Receiver(context);
    const char* line = context.GetString(1);
    if (console)
        console->executeCommand(CStr(line));
    return true;
}

bool ScriptToggle(IScriptContext& context)
{
    IConsole* console = Receiver(context);
    bool open = context.GetBool(1);
    bool result = console ? console->Toggle(open) : false;
    context.PushBool(result);
    return true;
}

bool ScriptSetScreenSize(IScriptContext& context)
{
    IConsole* console = Receiver(context);
    float share = context.GetFloat(1);
    if (console)
        console->SetScreenSize(share);
    return true;
}

const ScriptMethodBinding kConsoleMethods[] = {
    ScriptMethodBinding("Clear", ScriptClear, "void", "", "Clear console buffer"),
    ScriptMethodBinding("PrintF", ScriptPrintF, "void", "const CStr& s", "Basic console output"),
    ScriptMethodBinding("InputLine", ScriptInputLine, "int", "const CStr& line", "Execute console command"),
    ScriptMethodBinding("executeCommand", ScriptExecuteCommand, "void", "const CStr& command",
                        "Execute console command (does not add this command to history)"),
    ScriptMethodBinding("Toggle", ScriptToggle, "bool", "bool bOpen", "Shows/hides console"),
    ScriptMethodBinding("SetScreenSize", ScriptSetScreenSize, "void", "float sz", ""),
    ScriptMethodBinding(),
};

const ScriptMethodBinding kNoMethods[] = {ScriptMethodBinding()};

// Tabs become four spaces; runs of tabs count as one and a trailing tab
// vanishes.
CStr ExpandTabs(const CStr& text)
{
    const char* s = text.c_str();
    if (!strchr(s, '\t'))
        return text;
    CStr out;
    if (s[0] == '\t')
        out = "    ";
    bool first = true;
    while (*s)
    {
        while (*s == '\t')
            ++s;
        const char* end = s;
        while (*end && *end != '\t')
            ++end;
        if (end > s)
        {
            if (!first)
                out += "    ";
            out += text.substr(static_cast<int>(s - text.c_str()), static_cast<int>(end - s));
            first = false;
        }
        s = end;
    }
    return out;
}

// The first n bytes of text as a string.
CStr TextOf(const char* text, int n)
{
    char* buffer = static_cast<char*>(KAlloc(n + 1));
    if (!buffer)
        return CStr();
    memcpy(buffer, text, n);
    buffer[n] = 0;
    CStr result(buffer);
    KFree(buffer);
    return result;
}

bool IsWordChar(unsigned char c)
{
    return c >= 33 && c <= 127;
}

}  // namespace

// ---- class records

IMPLEMENT_ABSTRACT_RTCLASS(IConsole, Object, kConsoleMethods)
IMPLEMENT_RTCLASS(ConsoleImp, IConsole, kNoMethods)

IConsole* ConsoleImp::Create()
{
    return new ConsoleImp;
}

// ---- life

ConsoleImp::ConsoleImp()
{
    memset(m_text, ' ', sizeof m_text);
    memset(m_history, 0, sizeof m_history);
}

ConsoleImp::~ConsoleImp()
{
    for (CommandEntry& entry : m_commands)
        KFree(entry.name);
}

Object* ConsoleImp::Clone()
{
    return new ConsoleImp;
}

// ---- ring and printing

char* ConsoleImp::LineAt(int k)
{
    int slot = m_lines > 0 ? ((k % m_lines) + m_lines) % m_lines : 0;
    return m_text + slot * (m_columns > 0 ? m_columns : 0);
}

const char* ConsoleImp::LineAt(int k) const
{
    return const_cast<ConsoleImp*>(this)->LineAt(k);
}

CStr ConsoleImp::GetLineText(int k) const
{
    if (m_lines <= 0 || k > m_lastLine || m_lastLine - k >= m_lines)
        return CStr();
    const char* line = LineAt(k);
    int n = m_columns;
    while (n > 0 && line[n - 1] == ' ')
        --n;
    return TextOf(line, n);
}

void ConsoleImp::Init(int width, int height)
{
    RegisterOwnCommands();
    m_screenWidth = width;
    m_screenHeight = height;
    m_lastLine = m_column = m_viewLine = m_lines = m_drawnHeight = 0;
    m_columns = -1;  // so that the resize below always runs
    m_charWidth = 10;
    m_charHeight = 14;
    m_screenShare = 0.5f;
    Resize(width, height);
    m_state = 3;
}

void ConsoleImp::Clear()
{
    memset(m_text, ' ', sizeof m_text);
}

void ConsoleImp::Resize(int width, int height)
{
    m_screenWidth = width;
    m_screenHeight = height;
    int columns = width / m_charWidth - 2;
    if (columns == m_columns)
        return;
    if (columns < 1)
    {
        m_columns = 38;
        m_lines = kTextSize / 38;
        memset(m_text, ' ', sizeof m_text);
    }
    else
    {
        int lines = kTextSize / columns;
        char* old = static_cast<char*>(KAlloc(kTextSize));
        int oldLines = m_lines;
        int oldColumns = m_columns;
        if (old)
            memcpy(old, m_text, kTextSize);
        memset(m_text, ' ', sizeof m_text);
        int keep = old ? (oldLines < lines ? oldLines : lines) : 0;
        int width = columns < oldColumns ? columns : oldColumns;
        for (int i = 0; i < keep; ++i)
        {
            int k = m_lastLine - i;
            int slot = ((k % oldLines) + oldLines) % oldLines;
            memcpy(m_text + (lines - 1 - i) * columns, old + slot * oldColumns, width);
        }
        KFree(old);
        m_columns = columns;
        m_lines = lines;
    }
    m_lastLine = m_viewLine = m_lines - 1;
}

void ConsoleImp::NewLine()
{
    if (m_viewLine == m_lastLine)
        ++m_viewLine;
    ++m_lastLine;
    memset(LineAt(m_lastLine), ' ', m_columns);
}

void ConsoleImp::PutChar(unsigned char c, const char* rest, bool wordStart)
{
    // A word that fits on one line is not split: it starts a new line when
    // it would pass the end of this one. Words are measured where they
    // begin; measured inside, the tail of a word longer than a line would
    // move to a new line of its own instead of filling the current one.
    int run = 0;
    while (wordStart && run < m_columns && IsWordChar(static_cast<unsigned char>(rest[run])))
        ++run;
    if (run > 0 && run < m_columns && m_column + run > m_columns)
        m_column = 0;
    if (g_carriageReturn)
    {
        --m_lastLine;
        g_carriageReturn = false;
    }
    if (m_column == 0)
        NewLine();
    if (c == '\n')
        m_column = 0;
    else if (c == '\r')
    {
        g_carriageReturn = true;
        m_column = 0;
    }
    else
    {
        LineAt(m_lastLine)[m_column] = static_cast<char>(c);
        if (++m_column >= m_columns)
            m_column = 0;
    }
}

void ConsoleImp::PrintF(const CStr& text)
{
    if (m_state == 0)
        return;
    CStr expanded = ExpandTabs(text);
    const char* s = expanded.c_str();
    for (const char* p = s; *p; ++p)
        PutChar(static_cast<unsigned char>(*p), p, p == s || !IsWordChar(static_cast<unsigned char>(p[-1])));
}

// ---- state and scrolling

void ConsoleImp::ScrollUp(int lines)
{
    if (m_state != 0)
        m_viewLine -= lines;
}

void ConsoleImp::ScrollDown(int lines)
{
    if (m_state == 0)
        return;
    m_viewLine += lines;
    if (m_viewLine > m_lastLine)
        m_viewLine = m_lastLine;
}

bool ConsoleImp::Toggle(bool open)
{
    if (m_state == 0)
        return false;
    m_state = open ? 4 : 3;
    return true;
}

bool ConsoleImp::ToggleOpen()
{
    if (m_state == 0)
        return false;
    m_state = m_state == 4 ? 3 : 4;
    return true;
}

void ConsoleImp::SetScreenSize(float share)
{
    if (!(share >= 0.2f))  // NaN too
        share = 0.2f;
    if (share > 1.0f)
        share = 1.0f;
    m_screenShare = share;
}

// ---- messages

int ConsoleImp::HandleMessage(const AppMessage& message)
{
    // The 16-bit words are the halves of the first two parameters.
    uint16_t keyWord = static_cast<uint16_t>(message.m_p1 & 0xFFFF);
    int16_t wheel = static_cast<int16_t>(message.m_p2 & 0xFFFF);
    switch (message.m_type)
    {
    case AM_FOCUS_LOST:
        Toggle(false);
        return 1;
    case AM_FOCUS_GAINED:
        Toggle(true);
        return 1;
    case AM_KEY_DOWN:
        HandleKey(keyWord);
        return 1;
    case AM_KEY_UP:
        return 1;
    case AM_WHEEL:
    {
        int delta = wheel;
        if (delta > 0)
            ScrollUp(delta);
        else
            ScrollDown(-delta);
        return 1;
    }
    default:
        return 0;
    }
}
