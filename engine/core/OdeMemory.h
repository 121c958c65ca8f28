#pragma once
// The physics library (ODE) and the kernel's memory.
//
// SetOdeAllocHandlers routes ODE's allocation, reallocation and release to
// the kernel's callbacks (the sizes ODE passes along with reallocation and
// release are not needed by the pool), sends the library's reports to the
// log (OdeLayer::InstallReportHandlers) and then initialises the library once;
// CloseOde shuts it down again, before the memory pool goes away.

void SetOdeAllocHandlers();
void CloseOde();
