/*
 * Wraps a recursive pthread mutex: its owner may lock again, with one unlock per lock. IsLocked
 * and BlockUntilUnlocked briefly take the lock themselves.
 */
#include "Runtime/Foundation/Mutex.h"

Mutex::Mutex()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_Mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&m_Mutex);
}

bool Mutex::IsLocked()
{
    if (!TryLock())
        return true;
    Unlock();
    return false;
}

void Mutex::BlockUntilUnlocked()
{
    Lock();
    Unlock();
}
