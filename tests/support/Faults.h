// Faults the optimiser must keep: the pointer and the quotient pass through
// volatile objects, so the compiler can neither prove the access undefined
// nor drop an unused result.
#pragma once

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace test {

// One fresh page with the given rights (PROT_NONE, PROT_READ); the page is
// never unmapped, the children that use it end by the fault.
inline char* MapPage(int rights)
{
    void* page = mmap(nullptr, static_cast<size_t>(sysconf(_SC_PAGESIZE)), rights, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return page == MAP_FAILED ? nullptr : static_cast<char*>(page);
}

// Where a quotient goes so that the division stays.
inline volatile int g_faultSink = 0;

}  // namespace test
