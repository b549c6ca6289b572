#pragma once
// The engine's lock: one recursive POSIX mutex.
#include <pthread.h>

class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() { pthread_mutex_lock(&m_Mutex); }
    void Unlock() { pthread_mutex_unlock(&m_Mutex); }
    bool TryLock() { return pthread_mutex_trylock(&m_Mutex) == 0; }
    // Answers false to a thread that already holds the (recursive) lock.
    bool IsLocked();
    void BlockUntilUnlocked();

private:
    pthread_mutex_t m_Mutex;
};

class MutexAutoLock
{
public:
    explicit MutexAutoLock(Mutex& m) : m_Mutex(m) { m_Mutex.Lock(); }
    ~MutexAutoLock() { m_Mutex.Unlock(); }
    MutexAutoLock(const MutexAutoLock&) = delete;
    MutexAutoLock& operator=(const MutexAutoLock&) = delete;

private:
    Mutex& m_Mutex;
};
