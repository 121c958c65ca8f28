// The physics library's own reports: errors and internal errors go to the
// log and stop the program, informational messages are dropped.
#include "core/Assert.h"
#include "core/KernelAlloc.h"
#include "core/Log.h"
#include "ode/OdeLayer.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace OdeLayer {

namespace {

const char kErrorSource[] = "engine\\ode\\sources\\error";

// ODE exits when a handler returns, so the stop is ours: log, the
// critical-error assertion, then abort.
[[noreturn]] void Stop(const char* msg, va_list ap)
{
    char text[1000];
    vsnprintf(text, sizeof text, msg, ap);
    if (g_Kernel && g_Kernel->m_Log)
        g_Kernel->m_Log->WriteAt(kErrorSource, __LINE__, CStr(text), LOG_LEVEL_ERROR);
    CriticalError(kErrorSource, __LINE__);
    abort();
}

void OnError(int, const char* msg, va_list ap)
{
    Stop(msg, ap);
}

void OnDebug(int, const char* msg, va_list ap)
{
    Stop(msg, ap);
}

void OnMessage(int, const char*, va_list) {}

}  // namespace

void InstallReportHandlers()
{
    ::dSetErrorHandler(OnError);
    ::dSetDebugHandler(OnDebug);
    ::dSetMessageHandler(OnMessage);
}

}  // namespace OdeLayer
