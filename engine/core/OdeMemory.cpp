/*
 * Forwards ODE's memory requests to g_Kernel, read afresh on each call, so it must stay valid
 * until CloseOde returns.
 */
#include "core/OdeMemory.h"

#include "core/KernelAlloc.h"
#include "ode/OdeLayer.h"

#include <ode/ode.h>

namespace {

bool g_odeOpen = false;

void* OdeAlloc(dsizeint size)
{
    return g_Kernel->m_allocate(size, nullptr, 0);
}

void* OdeRealloc(void* p, dsizeint, dsizeint newSize)
{
    return g_Kernel->m_reallocate(p, newSize, nullptr, 0);
}

void OdeFree(void* p, dsizeint)
{
    // The release callback expects a block the pool handed out.
    if (p)
        g_Kernel->m_release(p, nullptr, 0);
}

}  // namespace

void SetOdeAllocHandlers()
{
    dSetAllocHandler(OdeAlloc);
    dSetReallocHandler(OdeRealloc);
    dSetFreeHandler(OdeFree);
    OdeLayer::InstallReportHandlers();
    // A failed initialisation leaves the flag false, so a later call tries again.
    if (!g_odeOpen)
        g_odeOpen = dInitODE2(0) != 0;
}

void CloseOde()
{
    // Runs while the handlers are still installed, so ODE's remaining blocks return to the kernel
    // that supplied them.
    if (g_odeOpen)
        dCloseODE();
    g_odeOpen = false;
    dSetAllocHandler(nullptr);
    dSetReallocHandler(nullptr);
    dSetFreeHandler(nullptr);
}
