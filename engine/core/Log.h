#pragma once
// The kernel's text log: one file, one line per event.
//
// Each line carries a level tag, the reporting source file and line, the
// local time and the current block indentation. The file is reopened for
// appending on every write, so everything written so far is on disk even
// when the process dies. The log never reports its own failures: a line that
// cannot be written is lost. All operations take the log's re-entrant lock,
// so the log may be used from any thread.

#include "core/stringqel.h"
#include "win32/Sync.h"

#include <ctime>

// Levels are bit masks; a line is written when its level and the mask share
// a bit.
enum LogLevel
{
    LOG_LEVEL_ENTER = 1,
    LOG_LEVEL_EXIT = 2,
    LOG_LEVEL_TRACE = 4,
    LOG_LEVEL_DEBUG = 16,
    LOG_LEVEL_INFO = 18,  // the common level, most errors included
    LOG_LEVEL_WARNING = 20,
    LOG_LEVEL_ERROR = 24,
    LOG_LEVEL_SEVERE = 32,
    LOG_LEVEL_ALWAYS = -1,
};

class Log
{
public:
    // Fills the local time used for banners and line prefixes.
    typedef void (*ClockFn)(struct tm* out);

    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Creates (truncates) the file working directory + "/" + name, or name
    // itself when it is absolute, and writes the opening banner. Opening an
    // open log answers true and changes nothing.
    bool Open(const char* name, bool flush);
    // Writes the closing banner and switches the log off.
    void Close();
    bool IsOn() const { return m_on; }

    // The source position of the next message; WriteAt sets both and writes
    // as one step under the lock, which is what reporting sites use.
    void SetFile(const char* sourcePath);
    int m_line = 0;

    void Write(const CStr& message, int level);
    void WriteAt(const char* sourcePath, int line, const CStr& message, int level);
    void WriteRaw(const CStr& text);
    void WriteHex(const void* bytes, int length, int level);
    void WriteEnterBlock(const CStr& message, int level);
    void WriteExitBlock(const CStr& message, int level);

    void SetMask(int mask) { m_mask = mask; }
    int GetMask() const { return m_mask; }
    void SetStep(int step) { m_step = step; }
    void SetBoxDrawing(bool on) { m_boxDrawing = on; }
    void SetFlush(bool on) { m_flush = on; }
    int GetIndentation() const { return m_indent; }
    const CStr& GetPath() const { return m_path; }

    // Replaces the clock (null restores local time); tests pin the time.
    static void SetClock(ClockFn clock);

private:
    void BuildPrefix(int level);
    void WriteLine(const char* marker, const CStr& message, int level);
    static void Now(struct tm* out);
    static CStr TimeText();

    bool m_on = false;
    CStr m_path;
    CStr m_source;
    int m_mask = -1;
    int m_indent = 0;
    int m_step = 4;
    bool m_boxDrawing = false;
    bool m_flush = true;
    CStr m_prefix;
    CRITICAL_SECTION m_lock;
};

class FunctionTrace
{
public:
    explicit FunctionTrace(const char* name);
    ~FunctionTrace();

private:
    CStr m_name;
};

class BlockTrace
{
public:
    explicit BlockTrace(const char* name);
    ~BlockTrace();

private:
    CStr m_name;
};

// The reporting site: source position and message as one step.
#define KLOG(level, message)                                                    \
    do                                                                          \
    {                                                                           \
        if (g_Kernel && g_Kernel->m_Log)                                        \
            g_Kernel->m_Log->WriteAt(__FILE__, __LINE__, CStr(message), level); \
    } while (0)

#define KLOGF(level, ...)                                                               \
    do                                                                                  \
    {                                                                                   \
        if (g_Kernel && g_Kernel->m_Log)                                                \
            g_Kernel->m_Log->WriteAt(__FILE__, __LINE__, StrFormat(__VA_ARGS__), level); \
    } while (0)
