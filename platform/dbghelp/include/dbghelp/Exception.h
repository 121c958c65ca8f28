#pragma once
// Unhandled exceptions: the process's last-chance filter, over POSIX signals.
//
// SetUnhandledExceptionFilter with a filter catches SIGSEGV, SIGBUS, SIGILL,
// SIGFPE and SIGTRAP (sigaction with SA_SIGINFO, on an alternate signal
// stack of its own, so that a stack overflow still reaches the filter) and
// hands the filter an exception record and the register context of the
// fault. Exception codes:
//
//   SIGSEGV  EXCEPTION_ACCESS_VIOLATION; two parameters: 0 read / 1 write
//            (the fault's error code), then the faulting address (si_addr).
//            A fault within 64 KB of the stack pointer is
//            EXCEPTION_STACK_OVERFLOW (the guard page below a stack).
//   SIGBUS   EXCEPTION_IN_PAGE_ERROR
//   SIGILL   EXCEPTION_ILLEGAL_INSTRUCTION
//   SIGFPE   by si_code: INTDIV, INTOVF, FLTDIV, FLTOVF, FLTUND, FLTRES,
//            FLTINV (EXCEPTION_INT_DIVIDE_BY_ZERO ...)
//   SIGTRAP  EXCEPTION_BREAKPOINT
//
// The filter answers EXCEPTION_EXECUTE_HANDLER (1): the signal's default
// action is restored and the signal raised again, so the process ends and
// its exit status names the signal. EXCEPTION_CONTINUE_SEARCH (0) hands the
// signal to the handler that was there before the filter; with none, the
// default action as for 1. EXCEPTION_CONTINUE_EXECUTION (-1) resumes with
// the context as the filter left it.
//
// The filter runs once: a signal that arrives while it runs (a fault inside
// the report) takes the default action, and a filter that has not returned
// after the report time limit (a deadlock inside the allocator) is ended
// the same way, with the first signal.
//
// SetUnhandledExceptionFilter(null) puts back the handlers and the signal
// stack that were there before the first filter was set.
#include "dbghelp/DbgHelp.h"

#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_CONTINUE_EXECUTION (-1)

typedef LONG (*LPTOP_LEVEL_EXCEPTION_FILTER)(EXCEPTION_POINTERS* pointers);

// Answers the filter set before.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

// Not Win32: the seconds a filter may run before the process is ended
// (20 by default; 0 means no limit). Answers the previous limit.
unsigned SetExceptionReportTimeLimit(unsigned seconds);

// Whether a debugger (any tracer) is attached to the process.
BOOL IsDebuggerPresent();
// Stops in the attached debugger (SIGTRAP).
void DebugBreak();
