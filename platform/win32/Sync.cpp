#include "win32/Sync.h"

#include <atomic>
#include <cstdint>
#include <linux/futex.h>
#include <new>
#include <sys/single_threaded.h>
#include <sys/syscall.h>
#include <unistd.h>

// A critical section as the system builds one: an uncontended enter is one
// atomic exchange in user mode, a contended one sleeps on a futex. While the
// process has a single thread (the editor's usual case) no atomic is needed
// at all, as the C library's own locks do; a thread created while a section
// is held sees the plain stores, since thread creation orders them.
// state: 0 free, 1 held, 2 held with sleepers.
namespace {

struct Section
{
    std::atomic<uint32_t> state;
    std::atomic<uintptr_t> owner;
    uint32_t recursion;
};

static_assert(sizeof(Section) <= sizeof(CRITICAL_SECTION::storage), "critical section storage too small");

Section* S(CRITICAL_SECTION* cs)
{
    return std::launder(reinterpret_cast<Section*>(cs->storage));
}

// The thread pointer is unique per live thread and costs no call.
uintptr_t ThreadToken()
{
    return reinterpret_cast<uintptr_t>(__builtin_thread_pointer());
}

void FutexWait(std::atomic<uint32_t>* word, uint32_t value)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

void FutexWake(std::atomic<uint32_t>* word)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* cs)
{
    Section* s = new (cs->storage) Section;
    s->state.store(0, std::memory_order_relaxed);
    s->owner.store(0, std::memory_order_relaxed);
    s->recursion = 0;
}

void DeleteCriticalSection(CRITICAL_SECTION* cs)
{
    S(cs)->~Section();
}

void EnterCriticalSection(CRITICAL_SECTION* cs)
{
    Section* s = S(cs);
    uintptr_t me = ThreadToken();
    if (s->owner.load(std::memory_order_relaxed) == me)
    {
        ++s->recursion;
        return;
    }
    if (__libc_single_threaded)
        s->state.store(1, std::memory_order_relaxed);
    else
    {
        uint32_t expected = 0;
        if (!s->state.compare_exchange_strong(expected, 1, std::memory_order_acquire))
        {
            if (expected != 2)
                expected = s->state.exchange(2, std::memory_order_acquire);
            while (expected != 0)
            {
                FutexWait(&s->state, 2);
                expected = s->state.exchange(2, std::memory_order_acquire);
            }
        }
    }
    s->owner.store(me, std::memory_order_relaxed);
    s->recursion = 1;
}

void LeaveCriticalSection(CRITICAL_SECTION* cs)
{
    Section* s = S(cs);
    if (--s->recursion > 0)
        return;
    s->owner.store(0, std::memory_order_relaxed);
    if (__libc_single_threaded)
        s->state.store(0, std::memory_order_relaxed);
    else if (s->state.exchange(0, std::memory_order_release) == 2)
        FutexWake(&s->state);
}
