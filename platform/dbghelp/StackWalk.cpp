/*
 * Walks the calling process's own stack with libunwind and captures registers to start from. The
 * first StackWalk call builds a cursor inside the caller's STACKFRAME and reports the starting
 * frame; later calls step that cursor once and report the next. The caller must therefore clear
 * the frame before a walk and keep it at the same address until the end. The macro has to come
 * before libunwind.h, which it limits to local unwinding.
 */
#define UNW_LOCAL_ONLY
#include "dbghelp/DbgHelp.h"

#include "Context.h"
#include "win32/Process.h"

#include <cstring>
#include <libunwind.h>
#include <new>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const uint64_t kWalkMagic = 0x6B6C6177504D4450ull;

// Lives inside STACKFRAME::WalkState: the cursor points into the machine
// context beside it.
struct WalkState
{
    uint64_t magic;
    ucontext_t machine;
    unw_cursor_t cursor;
};
static_assert(sizeof(WalkState) <= sizeof(STACKFRAME::WalkState), "the walk state outgrew its room");

DWORD64 Register(unw_cursor_t* cursor, int reg)
{
    // Stays 0 when libunwind cannot supply the register.
    unw_word_t value = 0;
    unw_get_reg(cursor, reg, &value);
    return value;
}

void SetAddress(ADDRESS* address, DWORD64 offset)
{
    address->Offset = offset;
    address->Segment = 0;
    address->Mode = AddrModeFlat;
}

// The instruction of the frame after the cursor's, 0 at the end.
DWORD64 ReturnAddress(const unw_cursor_t& cursor)
{
    // Steps a copy, so the walk's own cursor stays on the frame being reported.
    unw_cursor_t next = cursor;
    if (unw_step(&next) <= 0)
        return 0;
    return Register(&next, UNW_REG_IP);
}

// AddrReturn of one frame is the AddrPC of the next, so a report unwinds one frame ahead.
void Report(WalkState* state, STACKFRAME* frame)
{
    SetAddress(&frame->AddrPC, Register(&state->cursor, UNW_REG_IP));
    SetAddress(&frame->AddrFrame, Register(&state->cursor, UNW_X86_64_RBP));
    SetAddress(&frame->AddrStack, Register(&state->cursor, UNW_REG_SP));
    SetAddress(&frame->AddrReturn, ReturnAddress(state->cursor));
}

}  // namespace

// The thread handle and the callbacks are ignored, since libunwind finds the unwind data itself.
// context is needed on the first call alone.
BOOL StackWalk(DWORD machine, HANDLE process, HANDLE, STACKFRAME* frame, void* context,
               PREAD_PROCESS_MEMORY_ROUTINE, PFUNCTION_TABLE_ACCESS_ROUTINE, PGET_MODULE_BASE_ROUTINE,
               PTRANSLATE_ADDRESS_ROUTINE)
{
    if (machine != IMAGE_FILE_MACHINE_AMD64 || !frame || process != GetCurrentProcess())
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WalkState* state = reinterpret_cast<WalkState*>(frame->WalkState);
    if (state->magic != kWalkMagic)
    {
        if (!context)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        new (state) WalkState();
        state->magic = kWalkMagic;
        // getcontext has to come first: it fills the block, and run second it would overwrite the
        // registers taken from context.
        getcontext(&state->machine);
        dbghelp_detail::MachineFromContext(*static_cast<const CONTEXT*>(context), &state->machine);
        // The first frame's instruction is exact (a fault or a captured
        // point), not a return address.
        if (unw_init_local2(&state->cursor, &state->machine, UNW_INIT_SIGNAL_FRAME) < 0)
        {
            // Without this the next call would step a cursor that was never set up.
            state->magic = 0;
            SetLastError(ERROR_NOACCESS);
            return FALSE;
        }
        Report(state, frame);
        return TRUE;
    }
    int stepped = unw_step(&state->cursor);
    if (stepped <= 0)
    {
        SetLastError(stepped == 0 ? ERROR_NO_MORE_ITEMS : ERROR_NOACCESS);
        return FALSE;
    }
    Report(state, frame);
    return TRUE;
}

// Inlining would remove a stack frame, and the single unw_step would then land one caller too far.
// If unwinding fails, the context stays zeroed.
__attribute__((noinline)) void RtlCaptureContext(CONTEXT* context)
{
    unw_context_t here;
    memset(&here, 0, sizeof here);
    unw_getcontext(&here);
    unw_cursor_t cursor;
    *context = CONTEXT();
    if (unw_init_local(&cursor, &here) < 0 || unw_step(&cursor) <= 0)
        return;
    // The caller's registers as they stand after the call returns here; the
    // scratch registers are whatever this function left in them.
    dbghelp_detail::ContextFromMachine(here, context);
    // Replaces what was captured inside this function with the values unwound to the caller:
    // instruction pointer, stack pointer and the registers a callee must preserve.
    context->Rip = Register(&cursor, UNW_REG_IP);
    context->Rsp = Register(&cursor, UNW_REG_SP);
    context->Rbp = Register(&cursor, UNW_X86_64_RBP);
    context->Rbx = Register(&cursor, UNW_X86_64_RBX);
    context->R12 = Register(&cursor, UNW_X86_64_R12);
    context->R13 = Register(&cursor, UNW_X86_64_R13);
    context->R14 = Register(&cursor, UNW_X86_64_R14);
    context->R15 = Register(&cursor, UNW_X86_64_R15);
}

DWORD GetCurrentThreadId()
{
    // The kernel's thread id, which for the main thread equals the process id.
    return static_cast<DWORD>(syscall(SYS_gettid));
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}
