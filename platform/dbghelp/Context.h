#pragma once
// Conversions between the signal's machine context and CONTEXT.
#include "dbghelp/DbgHelp.h"

#include <ucontext.h>

namespace dbghelp_detail {

void ContextFromMachine(const ucontext_t& machine, CONTEXT* context);
void MachineFromContext(const CONTEXT& context, ucontext_t* machine);

}  // namespace dbghelp_detail
