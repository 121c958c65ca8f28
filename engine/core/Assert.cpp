/*
 * Passes failed assertions to a replaceable handler and critical errors to the kernel.
 */
#include "core/Assert.h"

#include "core/Kernel.h"
#include "core/Log.h"

#include <atomic>
#include <cstdio>

namespace {

// Null stands for DefaultAssertHandler.
std::atomic<AssertHandler> g_assertHandler{nullptr};

void DefaultAssertHandler(const char* expression, const char* file, int line)
{
    fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, file, line);
    // An assertion can fail while there is no kernel or log; stderr then has the only report.
    if (g_Kernel && g_Kernel->m_Log)
        g_Kernel->m_Log->WriteAt(file, line, CStr("Assertion failed: ") + expression, LOG_LEVEL_INFO);
}

}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler)
{
    return g_assertHandler.exchange(handler);
}

void AssertFailed(const char* expression, const char* file, int line)
{
    // Loaded once, so the pointer tested is the one called even if another thread swaps it.
    AssertHandler handler = g_assertHandler.load();
    (handler ? handler : DefaultAssertHandler)(expression, file, line);
}

void CriticalError(const char* file, int line)
{
    if (g_Kernel)
        g_Kernel->OnAssert(CStr(file) + ":" + CStr(line), CStr("!\"Critical error, see log\""));
}
