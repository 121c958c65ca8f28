/*
 * Appends formatted lines to a text file that is opened and closed again around each write, with
 * no handle kept between calls. A write takes the lock, tests the on flag and, for messages with a
 * level, the mask, then joins a prefix built from the stored source position, the clock and the
 * indentation to the text. Until opening succeeds, and again after closing, messages are dropped
 * silently. The trace objects at the end move the shared indentation from their constructors and
 * destructors, so nested scopes show as nested blocks.
 */
#include "core/Log.h"

#include "core/Kernel.h"
#include "win32/Directory.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// Shared by all logs and set without taking a log's lock, hence atomic; null selects the system's
// local time.
std::atomic<Log::ClockFn> g_clock{nullptr};

const int kMaxIndent = 1020;  // the indentation text stays below 1024 columns

// Compares whole values, not bits: a combination without its own case, such as 3, gets two blanks.
// Tags are two characters wide, which keeps the columns aligned.
const char* LevelTag(int level)
{
    switch (level)
    {
    case 1: return "> ";
    case 2: return "< ";
    case 4: return "F ";
    case 16: return "D ";
    case 18: return "I ";
    case 20: return "W ";
    case 24: return "E ";
    case 32: return "! ";
    case -1: return "A ";
    default: return "  ";
    }
}

const char* FileNamePart(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    return name;
}

// n must lie between 0 and 63, as the buffer also holds the terminator.
CStr Dashes(int n)
{
    char text[64];
    memset(text, '-', n);
    text[n] = 0;
    return CStr(text);
}

FILE* OpenAppend(const CStr& path)
{
    return path.empty() ? nullptr : fopen(path.c_str(), "ab");
}

}  // namespace

Log::Log()
{
    InitializeCriticalSection(&m_lock);
}

Log::~Log()
{
    // Close takes the lock, so it has to run before the lock is deleted.
    Close();
    DeleteCriticalSection(&m_lock);
}

void Log::SetClock(ClockFn clock)
{
    g_clock = clock;
}

void Log::Now(struct tm* out)
{
    // Loaded once, so a concurrent SetClock(nullptr) cannot clear the pointer between the test and
    // the call.
    if (ClockFn clock = g_clock.load())
    {
        clock(out);
        return;
    }
    time_t t = time(nullptr);
    localtime_r(&t, out);
}

// The C run time's asctime text without its line end, independent of locale.
CStr Log::TimeText()
{
    static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct tm t;
    Now(&t);
    // The double modulo keeps odd values from a replaced clock inside the tables: a tm_wday of -1
    // becomes 6, "Sat".
    return StrFormat("%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[(t.tm_wday % 7 + 7) % 7],
                     kMonths[(t.tm_mon % 12 + 12) % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                     1900 + t.tm_year);
}

bool Log::Open(const char* name, bool flush)
{
    EnterCriticalSection(&m_lock);
    bool ok = true;
    if (!m_on)
    {
        m_flush = flush;
        CStr time = TimeText();
        if (name && name[0] == '/')
            m_path = name;
        else
        {
            char cwd[1024];
            DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
            // The call answers 0 on failure and the size it needs when the buffer is too small;
            // both cases fall back to ".".
            m_path = CStr(n > 0 && n < sizeof cwd ? cwd : ".") + "/" + CStr(name);
        }
        FILE* f = fopen(m_path.c_str(), "wb");
        if (!f)
            ok = false;
        else
        {
            CStr dashes = Dashes(46);
            CStr banner = dashes + " Log begins on " + time + " " + dashes + "\n";
            fwrite(banner.c_str(), 1, banner.length(), f);
            if (m_flush)
                fflush(f);
            // Buffered text may reach the file only at the close, so the log goes on only if that
            // succeeds.
            ok = fclose(f) == 0;
            m_on = ok;
        }
    }
    LeaveCriticalSection(&m_lock);
    return ok;
}

void Log::Close()
{
    EnterCriticalSection(&m_lock);
    if (m_on)
    {
        if (FILE* f = OpenAppend(m_path))
        {
            CStr dashes = Dashes(47);
            CStr banner = dashes + " Log ends on " + TimeText() + " " + dashes + "\n\n\n\n\n";
            fwrite(banner.c_str(), 1, banner.length(), f);
            if (m_flush)
                fflush(f);
            fclose(f);
        }
        // Switched off even when the banner could not be written; a second Close, such as the
        // destructor's, then does nothing.
        m_on = false;
    }
    LeaveCriticalSection(&m_lock);
}

void Log::SetFile(const char* sourcePath)
{
    EnterCriticalSection(&m_lock);
    m_source = sourcePath;
    LeaveCriticalSection(&m_lock);
}

// The result is left in the shared m_prefix, so the caller must hold the lock.
void Log::BuildPrefix(int level)
{
    struct tm t;
    Now(&t);
    char indent[1024];
    // Only this copy is clamped; m_indent keeps the real depth, so exits from very deep blocks
    // still unwind step by step.
    int n = m_indent < 0 ? 0 : m_indent > kMaxIndent ? kMaxIndent : m_indent;
    memset(indent, ' ', n);
    // A step of 0 would keep the loop below from ending.
    int step = m_step > 0 ? m_step : 1;
    // With n = 8 and a step of 4 the bars stand in columns 1 and 5, right under the '+' of the
    // enclosing enter lines.
    for (int col = 1; col < n; col += step)
        indent[col] = m_boxDrawing ? '\xB3' : '|';
    indent[n] = 0;
    m_prefix = StrFormat("%s%20s[%04d]%02d/%02d %02d:%02d:%02d %s", LevelTag(level), FileNamePart(m_source.c_str()),
                         m_line, t.tm_mday, t.tm_mon + 1, t.tm_hour, t.tm_min, t.tm_sec, indent);
}

void Log::WriteLine(const char* marker, const CStr& message, int level)
{
    FILE* f = OpenAppend(m_path);
    if (!f)
        return;
    BuildPrefix(level);
    CStr line = m_prefix + marker + message + "\n";
    fwrite(line.c_str(), 1, line.length(), f);
    if (m_flush)
        fflush(f);
    fclose(f);
}

void Log::Write(const CStr& message, int level)
{
    EnterCriticalSection(&m_lock);
    // Any shared bit is enough: level 20 (16 + 4) passes a mask of 4, level 18 (16 + 2) does not.
    if (m_on && (level & m_mask))
        WriteLine("", message, level);
    LeaveCriticalSection(&m_lock);
}

void Log::WriteAt(const char* sourcePath, int line, const CStr& message, int level)
{
    EnterCriticalSection(&m_lock);
    // Stored even when the message is filtered out, so a later plain Write reports this position.
    m_line = line;
    m_source = sourcePath;
    if (m_on && (level & m_mask))
        WriteLine("", message, level);
    LeaveCriticalSection(&m_lock);
}

void Log::WriteRaw(const CStr& text)
{
    EnterCriticalSection(&m_lock);
    if (m_on)
        if (FILE* f = OpenAppend(m_path))
        {
            fwrite(text.c_str(), 1, text.length(), f);
            if (m_flush)
                fflush(f);
            fclose(f);
        }
    LeaveCriticalSection(&m_lock);
}

void Log::WriteHex(const void* bytes, int length, int level)
{
    EnterCriticalSection(&m_lock);
    if (m_on && bytes && (level & m_mask))
        if (FILE* f = OpenAppend(m_path))
        {
            static const char kDigits[] = "0123456789ABCDEF";
            const unsigned char* b = static_cast<const unsigned char*>(bytes);
            for (int at = 0; at < length; at += 20)
            {
                // 20 cells of three characters, then 20 text characters and the terminator. A byte
                // 0x41 at j = 2 puts "41" at 6 and 'A' at 62; cells past the end of the data keep
                // "--".
                char row[81];
                for (int j = 0; j < 20; ++j)
                {
                    memcpy(row + 3 * j, "-- ", 3);
                    row[60 + j] = '.';
                }
                row[80] = 0;
                for (int j = 0; j < 20 && at + j < length; ++j)
                {
                    unsigned char c = b[at + j];
                    row[3 * j] = kDigits[c >> 4];
                    row[3 * j + 1] = kDigits[c & 15];
                    row[60 + j] = (c >= 32 && c <= 127) ? static_cast<char>(c) : '.';
                }
                BuildPrefix(level);
                CStr line = m_prefix + row + "\n";
                fwrite(line.c_str(), 1, line.length(), f);
            }
            if (m_flush)
                fflush(f);
            fclose(f);
        }
    LeaveCriticalSection(&m_lock);
}

void Log::WriteEnterBlock(const CStr& message, int level)
{
    EnterCriticalSection(&m_lock);
    // The indentation moves only for messages that pass, so enter and exit balance only if mask
    // and step stay unchanged between them.
    if (m_on && (level & m_mask))
    {
        WriteLine(m_boxDrawing ? " \xDA " : " +- ", message, level);
        // The step is added even when the line was lost, so that the exit
        // that follows finds the indentation it expects.
        m_indent += m_step;
    }
    LeaveCriticalSection(&m_lock);
}

void Log::WriteExitBlock(const CStr& message, int level)
{
    EnterCriticalSection(&m_lock);
    if (m_on && (level & m_mask))
    {
        // Taken off before writing, so the exit line stands at the same depth as its enter line.
        m_indent -= m_step;
        if (m_indent < 0)
            m_indent = 0;
        WriteLine(m_boxDrawing ? " \xC0 " : " +- ", message, level);
    }
    LeaveCriticalSection(&m_lock);
}

FunctionTrace::FunctionTrace(const char* name) : m_name(name)
{
    if (g_Kernel && g_Kernel->m_Log)
        g_Kernel->m_Log->WriteEnterBlock(CStr("Enter function: ") + m_name, LOG_LEVEL_TRACE);
}

FunctionTrace::~FunctionTrace()
{
    // Tested again because the kernel or its log may have gone since the constructor ran.
    if (g_Kernel && g_Kernel->m_Log)
        g_Kernel->m_Log->WriteExitBlock(CStr("Exit function: ") + m_name, LOG_LEVEL_TRACE);
}

BlockTrace::BlockTrace(const char* name) : m_name(name)
{
    if (g_Kernel && g_Kernel->m_Log)
        g_Kernel->m_Log->WriteEnterBlock(CStr("Enter block: ") + m_name, LOG_LEVEL_TRACE);
}

BlockTrace::~BlockTrace()
{
    if (g_Kernel && g_Kernel->m_Log)
        g_Kernel->m_Log->WriteExitBlock(CStr("Exit block: ") + m_name, LOG_LEVEL_TRACE);
}
