// Fatal signals reach the filter once, in a forked child, with the
// exception's code and parameters; the filter's answer decides what follows.
#include "dbghelp/Exception.h"
#include "support/Faults.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// AddressSanitizer calls this function at start-up for its default options. With its own handlers
// for these four signals switched off, the faults reach the handlers under test.
extern "C" const char* __asan_default_options()
{
    return "handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0";
}

namespace {

// The instrumentation has to be off in the functions that fault on purpose, or the sanitizers
// would report the bad access before the processor raises its signal.
#define NO_SANITIZE __attribute__((noinline, no_sanitize("address", "undefined")))

NO_SANITIZE void WriteNull()
{
    // The pointer itself is volatile too, so the compiler cannot know that it is null and must
    // emit the store.
    volatile int* volatile p = nullptr;
    *p = 1;
}

NO_SANITIZE void ReadLow()
{
    // An address other than zero shows that the filter is given the real fault address and not
    // just a zero.
    volatile int* volatile p = reinterpret_cast<int*>(0x20);
    test::g_faultSink = *p;
}

NO_SANITIZE void DivideByZero()
{
    volatile int zero = 0;
    test::g_faultSink = 7 / zero;  // 1 / x would be folded into a comparison
}

// Pages mapped before the fork: one that may only be read, one that may not
// be touched.
volatile char* volatile g_readOnly = nullptr;
volatile char* volatile g_noAccess = nullptr;

NO_SANITIZE void WriteReadOnly()
{
    *g_readOnly = 1;
}

NO_SANITIZE void ReadNoAccess()
{
    test::g_faultSink = *g_noAccess;
}

NO_SANITIZE int Overflow(int depth)
{
    // Never true for calls that start at 0, but it gives the recursion a visible end, so the
    // compiler cannot treat it as endless.
    if (depth < 0)
        return 0;
    // Each frame takes at least 2 KB of stack. The volatile write keeps the array in use, and
    // reading it after the inner call prevents a tail call that would reuse the frame.
    volatile char pad[2048];
    pad[depth % sizeof pad] = 1;
    return Overflow(depth + 1) + pad[0];
}

// Write end of the pipe. RunChild() sets it in the child only; in the parent it stays -1.
int g_pipe = -1;

// What the filter saw, sent to the parent.
struct Seen
{
    DWORD code;
    DWORD parameters;
    // For an access violation, 0 means a read and 1 a write, as the cases below expect.
    uint64_t kind;
    uint64_t address;
};

// Runs while a signal is being handled, so it keeps to write() and _exit(). Each run sends one
// record, which lets the parent count the runs. The answer returned here lets the process end by
// its signal.
LONG ReportAndEnd(EXCEPTION_POINTERS* pointers)
{
    const EXCEPTION_RECORD* r = pointers->ExceptionRecord;
    Seen seen = {r->ExceptionCode, r->NumberParameters, r->ExceptionInformation[0], r->ExceptionInformation[1]};
    if (write(g_pipe, &seen, sizeof seen) != sizeof seen)
        _exit(3);
    return EXCEPTION_EXECUTE_HANDLER;
}

struct Outcome
{
    int status = 0;
    int filterRuns = 0;
    Seen seen = {};
};

// Runs the body in a forked child and collects the filter's records and the raw wait status. A
// body that returns ends with exit code 0, which the tests can tell from a death by signal.
Outcome RunChild(void (*body)())
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // Buffered output would otherwise be copied into the child and could be printed twice.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        g_pipe = fds[1];
        body();
        _exit(0);
    }
    // While the parent held this end open, the read loop below would never see the end of the
    // pipe, even after the child had died.
    close(fds[1]);
    Outcome outcome;
    Seen seen;
    while (read(fds[0], &seen, sizeof seen) == sizeof seen)
    {
        outcome.seen = seen;
        ++outcome.filterRuns;
    }
    close(fds[0]);
    waitpid(pid, &outcome.status, 0);
    return outcome;
}

TEST(ExceptionFilter, FaultsArriveWithTheirCodesAndEndByTheirSignal)
{
    g_readOnly = test::MapPage(PROT_READ);
    g_noAccess = test::MapPage(PROT_NONE);
    ASSERT_TRUE(g_readOnly && g_noAccess);
    const uint64_t readOnly = reinterpret_cast<uintptr_t>(g_readOnly);
    const uint64_t noAccess = reinterpret_cast<uintptr_t>(g_noAccess);
    // The bodies install the filter themselves, so it exists only in the child. They must be plain
    // function pointers and cannot capture, which is why the page addresses are globals.
    const struct
    {
        const char* what;
        void (*body)();
        int signal;
        Seen seen;
    } cases[] = {
        {"null write", [] { SetUnhandledExceptionFilter(ReportAndEnd); WriteNull(); }, SIGSEGV,
         {EXCEPTION_ACCESS_VIOLATION, 2, 1, 0}},
        {"low read", [] { SetUnhandledExceptionFilter(ReportAndEnd); ReadLow(); }, SIGSEGV,
         {EXCEPTION_ACCESS_VIOLATION, 2, 0, 0x20}},
        {"read-only page write", [] { SetUnhandledExceptionFilter(ReportAndEnd); WriteReadOnly(); }, SIGSEGV,
         {EXCEPTION_ACCESS_VIOLATION, 2, 1, readOnly}},
        {"no-access page read", [] { SetUnhandledExceptionFilter(ReportAndEnd); ReadNoAccess(); }, SIGSEGV,
         {EXCEPTION_ACCESS_VIOLATION, 2, 0, noAccess}},
        {"division", [] { SetUnhandledExceptionFilter(ReportAndEnd); DivideByZero(); }, SIGFPE,
         {EXCEPTION_INT_DIVIDE_BY_ZERO, 0, 0, 0}},
        {"overflow", [] { SetUnhandledExceptionFilter(ReportAndEnd); Overflow(0); }, SIGSEGV,
         {EXCEPTION_STACK_OVERFLOW, 0, 0, 0}},
        {"breakpoint", [] { SetUnhandledExceptionFilter(ReportAndEnd); raise(SIGTRAP); }, SIGTRAP,
         {EXCEPTION_BREAKPOINT, 0, 0, 0}},
        {"bus", [] { SetUnhandledExceptionFilter(ReportAndEnd); raise(SIGBUS); }, SIGBUS,
         {EXCEPTION_IN_PAGE_ERROR, 0, 0, 0}},
        {"illegal", [] { SetUnhandledExceptionFilter(ReportAndEnd); raise(SIGILL); }, SIGILL,
         {EXCEPTION_ILLEGAL_INSTRUCTION, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        Outcome o = RunChild(c.body);
        ASSERT_TRUE(WIFSIGNALED(o.status)) << c.what << " " << o.status;
        EXPECT_EQ(WTERMSIG(o.status), c.signal) << c.what;
        EXPECT_EQ(o.filterRuns, 1) << c.what;
        EXPECT_EQ(o.seen.code, c.seen.code) << c.what;
        EXPECT_EQ(o.seen.parameters, c.seen.parameters) << c.what;
        // Without parameters the two values carry no meaning, so they are compared only for access
        // violations.
        if (c.seen.parameters)
        {
            EXPECT_EQ(o.seen.kind, c.seen.kind) << c.what;
            EXPECT_EQ(o.seen.address, c.seen.address) << c.what;
        }
    }
}

// Reports first and then faults inside the filter; the return is not reached.
LONG FaultAgain(EXCEPTION_POINTERS* pointers)
{
    ReportAndEnd(pointers);
    ReadLow();
    return EXCEPTION_CONTINUE_EXECUTION;
}

// Reports and then never returns, so that only the time limit can end the process.
LONG Stall(EXCEPTION_POINTERS* pointers)
{
    ReportAndEnd(pointers);
    for (;;)
        pause();
}

LONG Resume(EXCEPTION_POINTERS* pointers)
{
    ReportAndEnd(pointers);
    return EXCEPTION_CONTINUE_EXECUTION;
}

LONG Decline(EXCEPTION_POINTERS* pointers)
{
    ReportAndEnd(pointers);
    return EXCEPTION_CONTINUE_SEARCH;
}

// Exit code 7 proves that this handler ran, since no other path in the children uses it.
void EarlierHandler(int) { _exit(7); }

TEST(ExceptionFilter, TheFilterRunsOnceAndAStalledOneIsEnded)
{
    // The first fault is a SIGFPE, so a death by SIGSEGV can only come from the read inside the
    // filter. A single record shows that the filter was not entered again.
    Outcome again = RunChild([] {
        SetUnhandledExceptionFilter(FaultAgain);
        DivideByZero();
    });
    ASSERT_TRUE(WIFSIGNALED(again.status));
    EXPECT_EQ(WTERMSIG(again.status), SIGSEGV) << "the fault inside the filter ends the process";
    EXPECT_EQ(again.filterRuns, 1);

    Outcome stalled = RunChild([] {
        // Without a limit the child would pause for good and the parent would wait in read().
        SetExceptionReportTimeLimit(1);
        SetUnhandledExceptionFilter(Stall);
        DivideByZero();
    });
    ASSERT_TRUE(WIFSIGNALED(stalled.status));
    EXPECT_EQ(WTERMSIG(stalled.status), SIGFPE) << "ended by the first signal";
}

TEST(ExceptionFilter, TheAnswersContinueSearchAndContinueExecution)
{
    Outcome resumed = RunChild([] {
        SetUnhandledExceptionFilter(Resume);
        // A raised signal can be resumed, as execution goes on after raise(). A real fault would
        // repeat the same instruction and fault again.
        raise(SIGTRAP);
        _exit(5);
    });
    ASSERT_TRUE(WIFEXITED(resumed.status));
    EXPECT_EQ(WEXITSTATUS(resumed.status), 5);
    EXPECT_EQ(resumed.seen.code, EXCEPTION_BREAKPOINT);

    Outcome declined = RunChild([] {
        // Must be installed before the filter, which passes the signal on to the handler it found.
        signal(SIGSEGV, EarlierHandler);
        SetUnhandledExceptionFilter(Decline);
        WriteNull();
    });
    ASSERT_TRUE(WIFEXITED(declined.status));
    EXPECT_EQ(WEXITSTATUS(declined.status), 7) << "the handler that was there before";
    EXPECT_EQ(declined.filterRuns, 1);
}

TEST(ExceptionFilter, RemovingTheFilterPutsTheEarlierHandlersBack)
{
    Outcome removed = RunChild([] {
        signal(SIGSEGV, EarlierHandler);
        LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter(ReportAndEnd);
        // Setting a filter returns the previous one: null the first time, ReportAndEnd the second.
        // Exit code 9 marks a wrong answer and cannot be mistaken for the handler's 7.
        if (SetUnhandledExceptionFilter(nullptr) != ReportAndEnd || before)
            _exit(9);
        WriteNull();
    });
    ASSERT_TRUE(WIFEXITED(removed.status));
    EXPECT_EQ(WEXITSTATUS(removed.status), 7);
    EXPECT_EQ(removed.filterRuns, 0);

    // With no earlier handler, removal brings back the default action, and the write ends the
    // child by SIGSEGV without a record.
    Outcome bare = RunChild([] {
        SetUnhandledExceptionFilter(ReportAndEnd);
        SetUnhandledExceptionFilter(nullptr);
        WriteNull();
    });
    ASSERT_TRUE(WIFSIGNALED(bare.status));
    EXPECT_EQ(WTERMSIG(bare.status), SIGSEGV);
    EXPECT_EQ(bare.filterRuns, 0);
}

TEST(Debugger, NoneIsAttachedToTheTests)
{
    EXPECT_FALSE(IsDebuggerPresent());
}

}  // namespace
