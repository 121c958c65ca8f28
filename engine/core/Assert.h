#pragma once
// Engine assertions.
//
// An assertion marks caller misuse or broken data: the condition text and the
// source position go to the installed handler, and execution goes on. Code
// after an assertion therefore still guards against the condition, so a
// misuse is reported, never turned into a crash. Tests install a handler that
// records what was asserted.

typedef void (*AssertHandler)(const char* expression, const char* file, int line);

// Installs a handler and answers the previous one; null restores the default,
// which writes the assertion to standard error and to the log.
AssertHandler SetAssertHandler(AssertHandler handler);

void AssertFailed(const char* expression, const char* file, int line);

#define QEL_ASSERT(cond) ((cond) ? (void)0 : AssertFailed(#cond, __FILE__, __LINE__))

// The engine's fatal-data-error pattern: the reason is already in the log;
// this hands "Critical error, see log" to the kernel's assertion hook.
#define QEL_CRITICAL_ERROR() CriticalError(__FILE__, __LINE__)
void CriticalError(const char* file, int line);
