/*
 * Offers the Windows top-level exception filter on top of POSIX signals. Setting a filter installs
 * one handler for five fault signals on a stack of its own; setting null puts the earlier handlers
 * back. On a signal the handler builds an exception record and a register context, calls the
 * filter under a time limit, and by its answer resumes the code, passes the signal to the earlier
 * handler or ends the process. The filter, the limit and the busy mark are atomics because the
 * handler can interrupt code anywhere.
 */
#include "dbghelp/Exception.h"

#include "Context.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};
const int kSignalCount = sizeof kSignals / sizeof kSignals[0];
// Room for the report itself (symbol lookup, demangling) after a stack
// overflow.
const size_t kAltStackSize = 1 << 20;
// Largest distance in bytes between the fault address and the stack pointer, on either side, that
// is reported as a stack overflow.
const uint64_t kOverflowReach = 64 * 1024;

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};
std::atomic<unsigned> g_timeLimit{20};
std::atomic<int> g_busy{0};
volatile sig_atomic_t g_fatalSignal = 0;

bool g_installed = false;
struct sigaction g_previous[kSignalCount];
stack_t g_previousStack;
void* g_altStack = nullptr;

int IndexOf(int sig)
{
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == sig)
            return i;
    return -1;
}

// Ends the process by the signal itself, so the exit status names it.
[[noreturn]] void DieBy(int sig)
{
    // The default action must be back before raise, or the handler would be entered again. The
    // signal is blocked while its own handler runs, hence the unblocking. Should raise return,
    // _exit gives the shell's form of the status, 139 for signal 11.
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void OnAlarm(int)
{
    // Names the fault being reported, not the timeout, in the exit status.
    DieBy(g_fatalSignal ? g_fatalSignal : SIGABRT);
}

DWORD FpeCode(int code)
{
    switch (code)
    {
    case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
    case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
    case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
    case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
    case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
    case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
    default: return EXCEPTION_FLT_INVALID_OPERATION;
    }
}

void FillRecord(int sig, const siginfo_t* info, const ucontext_t* machine, EXCEPTION_RECORD* record)
{
    memset(record, 0, sizeof *record);
    record->ExceptionAddress = reinterpret_cast<void*>(machine->uc_mcontext.gregs[REG_RIP]);
    switch (sig)
    {
    case SIGSEGV:
    {
        uint64_t address = reinterpret_cast<uintptr_t>(info->si_addr);
        uint64_t sp = machine->uc_mcontext.gregs[REG_RSP];
        uint64_t distance = address > sp ? address - sp : sp - address;
        // With the stack pointer at 0x7ffc00010000, a fault at 0x7ffc0000fff8 is 8 bytes away and
        // counts as an overflow; a fault at address 0 is far off and becomes an access violation.
        if (distance <= kOverflowReach)
        {
            record->ExceptionCode = EXCEPTION_STACK_OVERFLOW;
            break;
        }
        record->ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
        record->NumberParameters = 2;
        // Bit 1 of the page-fault error code is set for writes.
        record->ExceptionInformation[0] = (machine->uc_mcontext.gregs[REG_ERR] & 2) ? 1 : 0;
        record->ExceptionInformation[1] = address;
        break;
    }
    case SIGBUS: record->ExceptionCode = EXCEPTION_IN_PAGE_ERROR; break;
    case SIGILL: record->ExceptionCode = EXCEPTION_ILLEGAL_INSTRUCTION; break;
    case SIGFPE: record->ExceptionCode = FpeCode(info->si_code); break;
    default: record->ExceptionCode = EXCEPTION_BREAKPOINT; break;
    }
}

void PassOn(int sig, siginfo_t* info, void* machine)
{
    // Never -1 here, since OnSignal is installed only for the entries of kSignals.
    int i = IndexOf(sig);
    const struct sigaction& previous = g_previous[i];
    // The flag tells which of the two handler forms is set. An earlier SIG_DFL or SIG_IGN falls
    // through to DieBy.
    if (previous.sa_flags & SA_SIGINFO)
    {
        if (previous.sa_sigaction)
        {
            previous.sa_sigaction(sig, info, machine);
            return;
        }
    }
    else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler)
    {
        previous.sa_handler(sig);
        return;
    }
    DieBy(sig);
}

void OnSignal(int sig, siginfo_t* info, void* raw)
{
    // A signal that arrives during a report, from the filter or another thread, ends the process
    // instead of nesting.
    if (g_busy.exchange(1))
        DieBy(sig);
    LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load();
    if (!filter)
        DieBy(sig);
    int savedErrno = errno;
    ucontext_t* machine = static_cast<ucontext_t*>(raw);
    EXCEPTION_RECORD record;
    FillRecord(sig, info, machine, &record);
    CONTEXT context;
    dbghelp_detail::ContextFromMachine(*machine, &context);
    EXCEPTION_POINTERS pointers = {&record, &context};

    g_fatalSignal = sig;
    unsigned limit = g_timeLimit.load();
    if (limit)
    {
        signal(SIGALRM, OnAlarm);
        alarm(limit);
    }
    LONG answer = filter(&pointers);
    if (limit)
        alarm(0);
    if (answer == EXCEPTION_CONTINUE_EXECUTION)
    {
        // The filter may have edited the context; if Rip still points at a faulting instruction,
        // that instruction runs again.
        dbghelp_detail::MachineFromContext(context, machine);
        errno = savedErrno;
        g_busy.store(0);
        return;
    }
    if (answer == EXCEPTION_CONTINUE_SEARCH)
    {
        // Released first, because the earlier handler may return and let the program go on.
        g_busy.store(0);
        PassOn(sig, info, raw);
        return;
    }
    DieBy(sig);
}

bool InstallHandlers()
{
    g_altStack = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (g_altStack == MAP_FAILED)
    {
        g_altStack = nullptr;
        return false;
    }
    stack_t stack = {};
    stack.ss_sp = g_altStack;
    stack.ss_size = kAltStackSize;
    sigaltstack(&stack, &g_previousStack);
    struct sigaction action = {};
    action.sa_sigaction = OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &action, &g_previous[i]);
    return true;
}

void RemoveHandlers()
{
    // The handlers go before their stack is unmapped, so OnSignal cannot start on freed memory.
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
    sigaltstack(&g_previousStack, nullptr);
    munmap(g_altStack, kAltStackSize);
    g_altStack = nullptr;
}

}  // namespace

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter)
{
    // Installing once matters: a second time would save OnSignal itself as the earlier handler,
    // and PassOn would call back into it.
    if (filter && !g_installed)
        g_installed = InstallHandlers();
    LPTOP_LEVEL_EXCEPTION_FILTER previous = g_filter.exchange(filter);
    if (!filter && g_installed)
    {
        RemoveHandlers();
        g_installed = false;
    }
    return previous;
}

unsigned SetExceptionReportTimeLimit(unsigned seconds)
{
    // Zero means no limit. The handler reads the value once per signal, so a change does not
    // affect a report already running.
    return g_timeLimit.exchange(seconds);
}

BOOL IsDebuggerPresent()
{
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FALSE;
    char text[4096];
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return FALSE;
    text[n] = 0;
    const char* tracer = strstr(text, "TracerPid:");
    // The label is 10 characters long and atoi skips the blank after it; a tracer number of 0
    // means nobody is attached.
    return tracer && atoi(tracer + 10) != 0 ? TRUE : FALSE;
}

void DebugBreak()
{
    raise(SIGTRAP);
}
