/*
 * Carries a thread's registers between the signal's machine context and a CONTEXT record, in both
 * directions. The two functions are not exact mirrors: the segment registers go out to the record
 * but are not written back. A change made in the record therefore reaches the interrupted code
 * only for the flags, the general registers and Rip.
 */
#include "Context.h"

#include <csignal>

namespace dbghelp_detail {

namespace {

// The 16-bit segment fields packed into REG_CSGSFS: CS, GS, FS and, when the
// kernel says so, SS.
WORD Segment(greg_t packed, int index)
{
    // With packed 0x002B000000000033, index 0 gives 0x33 and index 3, a shift by 48, gives 0x2B.
    return static_cast<WORD>((static_cast<uint64_t>(packed) >> (16 * index)) & 0xFFFF);
}

#ifndef UC_SIGCONTEXT_SS
#define UC_SIGCONTEXT_SS 0x2
#endif

}  // namespace

void ContextFromMachine(const ucontext_t& machine, CONTEXT* context)
{
    const greg_t* g = machine.uc_mcontext.gregs;
    *context = CONTEXT();
    context->EFlags = static_cast<DWORD>(g[REG_EFL]);
    context->SegCs = Segment(g[REG_CSGSFS], 0);
    context->SegGs = Segment(g[REG_CSGSFS], 1);
    context->SegFs = Segment(g[REG_CSGSFS], 2);
    // Without the flag the top 16 bits are not known to hold SS, so the record says 0.
    context->SegSs = (machine.uc_flags & UC_SIGCONTEXT_SS) ? Segment(g[REG_CSGSFS], 3) : 0;
    context->Rax = g[REG_RAX];
    context->Rcx = g[REG_RCX];
    context->Rdx = g[REG_RDX];
    context->Rbx = g[REG_RBX];
    context->Rsp = g[REG_RSP];
    context->Rbp = g[REG_RBP];
    context->Rsi = g[REG_RSI];
    context->Rdi = g[REG_RDI];
    context->R8 = g[REG_R8];
    context->R9 = g[REG_R9];
    context->R10 = g[REG_R10];
    context->R11 = g[REG_R11];
    context->R12 = g[REG_R12];
    context->R13 = g[REG_R13];
    context->R14 = g[REG_R14];
    context->R15 = g[REG_R15];
    context->Rip = g[REG_RIP];
}

void MachineFromContext(const CONTEXT& context, ucontext_t* machine)
{
    greg_t* g = machine->uc_mcontext.gregs;
    // These values take effect when the signal handler returns and the kernel reloads the
    // registers.
    g[REG_EFL] = context.EFlags;
    g[REG_RAX] = context.Rax;
    g[REG_RCX] = context.Rcx;
    g[REG_RDX] = context.Rdx;
    g[REG_RBX] = context.Rbx;
    g[REG_RSP] = context.Rsp;
    g[REG_RBP] = context.Rbp;
    g[REG_RSI] = context.Rsi;
    g[REG_RDI] = context.Rdi;
    g[REG_R8] = context.R8;
    g[REG_R9] = context.R9;
    g[REG_R10] = context.R10;
    g[REG_R11] = context.R11;
    g[REG_R12] = context.R12;
    g[REG_R13] = context.R13;
    g[REG_R14] = context.R14;
    g[REG_R15] = context.R15;
    g[REG_RIP] = context.Rip;
}

}  // namespace dbghelp_detail
