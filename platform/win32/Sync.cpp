#include "win32/Sync.h"

#include <pthread.h>

static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::storage), "critical section storage too small");

static pthread_mutex_t* Mutex(CRITICAL_SECTION* cs)
{
    return reinterpret_cast<pthread_mutex_t*>(cs->storage);
}

void InitializeCriticalSection(CRITICAL_SECTION* cs)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(Mutex(cs), &attr);
    pthread_mutexattr_destroy(&attr);
}

void DeleteCriticalSection(CRITICAL_SECTION* cs)
{
    pthread_mutex_destroy(Mutex(cs));
}

void EnterCriticalSection(CRITICAL_SECTION* cs)
{
    pthread_mutex_lock(Mutex(cs));
}

void LeaveCriticalSection(CRITICAL_SECTION* cs)
{
    pthread_mutex_unlock(Mutex(cs));
}
