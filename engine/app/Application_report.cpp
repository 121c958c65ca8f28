// The system report written at start-up: paths, system version, computer
// name, processor and memory.
#include "app/Application.h"

#include "core/Kernel.h"
#include "core/Log.h"
#include "dbghelp/MemoryStatus.h"
#include "win32/Version.h"

#include <cstring>

bool Application::ReportSystemInfo()
{
    KLOG(LOG_LEVEL_INFO, CStr("Path: ") + m_workingDirectory);
    KLOG(LOG_LEVEL_INFO, CStr("Exe: ") + m_executablePath);
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    KLOGF(LOG_LEVEL_INFO, "Windows version: %u.%u.%u", version.dwMajorVersion, version.dwMinorVersion,
          version.dwBuildNumber);
    char name[1024] = {};
    DWORD size = sizeof name;
    if (!GetComputerNameA(name, &size))
        name[0] = '\0';
    KLOG(LOG_LEVEL_INFO, CStr("Computer name: ") + name);
    ReportCpu();
    if (!ReportMmx())
        return false;
    ReportMemory();
    return true;
}

// The vendor is function 0's EBX, EDX and ECX; a processor the
// identification cannot ask reads "unknown".
void Application::ReportCpu()
{
    CpuIdRegisters leaf0;
    char vendor[13] = "unknown";
    if (ProbeCpuId(0, &leaf0))
    {
        memcpy(vendor, &leaf0.ebx, 4);
        memcpy(vendor + 4, &leaf0.edx, 4);
        memcpy(vendor + 8, &leaf0.ecx, 4);
        vendor[12] = '\0';
    }
    KLOG(LOG_LEVEL_INFO, CStr("Cpu: ") + vendor);
    KLOGF(LOG_LEVEL_INFO, "Cpu clock: ~%llu", static_cast<unsigned long long>(m_cpuClock / 1000000));
}

// Function 1's EDX bit 23; a processor without the identification is not
// held back by it.
bool Application::ReportMmx()
{
    CpuIdRegisters leaf1;
    bool mmx = !ProbeCpuId(0, &leaf1) || (ProbeCpuId(1, &leaf1) && (leaf1.edx & (1u << 23)) != 0);
    if (!mmx)
    {
        KLOG(LOG_LEVEL_INFO, "Processor should support mmx in order to run this program");
        return false;
    }
    KLOG(LOG_LEVEL_INFO, "Processor is mmx able");
    return true;
}

void Application::ReportMemory()
{
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof status;
    GlobalMemoryStatusEx(&status);
    KLOGF(LOG_LEVEL_INFO, "Physical memory: %llu MB", static_cast<unsigned long long>(status.ullTotalPhys >> 20));
    KLOGF(LOG_LEVEL_INFO, "Total memory:    %llu MB", static_cast<unsigned long long>(status.ullTotalPageFile >> 20));
    KLOGF(LOG_LEVEL_INFO, "Physical memory available: %llu MB",
          static_cast<unsigned long long>(status.ullAvailPhys >> 20));
    KLOGF(LOG_LEVEL_INFO, "Total memory available:    %llu MB",
          static_cast<unsigned long long>(status.ullAvailVirtual >> 20));
}
