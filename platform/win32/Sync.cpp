/*
 * Provides critical sections built on a futex and auto-reset events built on a condition variable.
 * A section lives inside the caller's own storage, so it must be initialized before use and left
 * as often as it was entered. Events are heap objects whose addresses serve as handles. A shared
 * set records the live ones, and each call looks its handle up there before using it as an event.
 */
#include "win32/Sync.h"

#include "SyncHandles.h"
#include "win32/Error.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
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
    // The storage is declared as plain bytes; launder gives a valid pointer to the Section that
    // placement new built there.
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
    // Relaxed order is enough: only this thread ever stores its own token, so a match means it
    // already holds the section. Any other value, however stale, leads to the normal path.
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
            // After a failed exchange, expected holds the state that was seen. If it was 1, the
            // state is raised to 2 so that the holder knows to wake someone. Getting 0 back means
            // the section came free in between and is now ours.
            if (expected != 2)
                expected = s->state.exchange(2, std::memory_order_acquire);
            while (expected != 0)
            {
                // The kernel sleeps only if the state is still 2, so a release just before this
                // call is not missed. The woken thread takes the section as 2, not 1, because
                // others may still be asleep; at worst that costs one needless wake.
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
    // The owner is cleared while the section is still held. After the release, this store could
    // wipe out the token of the next owner.
    s->owner.store(0, std::memory_order_relaxed);
    if (__libc_single_threaded)
        s->state.store(0, std::memory_order_relaxed);
    else if (s->state.exchange(0, std::memory_order_release) == 2)
        FutexWake(&s->state);
}

// ---- events

namespace {

struct Event
{
    std::mutex mutex;
    std::condition_variable signalled;
    bool state = false;
};

std::mutex& EventsLock()
{
    static std::mutex m;
    return m;
}

std::set<void*>& Events()
{
    static std::set<void*> s;
    return s;
}

Event* AsEvent(HANDLE h)
{
    std::lock_guard<std::mutex> guard(EventsLock());
    return Events().count(h) ? static_cast<Event*>(h) : nullptr;
}

}  // namespace

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, const char* name)
{
    // Only unnamed auto-reset events exist here; anything else is refused rather than given the
    // wrong behaviour.
    if (manualReset || name)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Event* e = new Event;
    e->state = initialState != FALSE;
    std::lock_guard<std::mutex> guard(EventsLock());
    Events().insert(e);
    SetLastError(ERROR_SUCCESS);
    return e;
}

BOOL SetEvent(HANDLE event)
{
    Event* e = AsEvent(event);
    if (!e)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> guard(e->mutex);
        // The state is a flag, not a count: two calls with no wait in between release one waiter,
        // not two.
        e->state = true;
    }
    e->signalled.notify_one();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    Event* e = AsEvent(handle);
    if (!e)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    std::unique_lock<std::mutex> lock(e->mutex);
    auto taken = [e] { return e->state; };
    // The predicate is checked before sleeping and after each wake-up, so an event set earlier
    // returns at once and a stray wake-up is ignored. With 0 milliseconds this just tests the
    // event.
    if (milliseconds == INFINITE)
        e->signalled.wait(lock, taken);
    else if (!e->signalled.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds),
                                      taken))
        return WAIT_TIMEOUT;
    // Reset while the mutex is still held, so a single SetEvent lets exactly one waiter through.
    e->state = false;
    return WAIT_OBJECT_0;
}

bool CloseEventHandle(HANDLE handle)
{
    {
        std::lock_guard<std::mutex> guard(EventsLock());
        // Erasing under the lock lets only one caller go on to delete; a second close, or a handle
        // of another kind, answers false.
        if (!Events().erase(handle))
            return false;
    }
    delete static_cast<Event*>(handle);
    return true;
}
