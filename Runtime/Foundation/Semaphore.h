#pragma once
// The engine's counting semaphore: starts at 0 and counts up to kSemaphoreMaxCount.
#include <semaphore.h>

constexpr int kSemaphoreMaxCount = 256;

class Semaphore
{
public:
    Semaphore() { Create(); }
    ~Semaphore() { Destroy(); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Makes a fresh semaphore with count 0 (destroying the current one first).
    void Create();
    // Raises the count by one; false when it is already at kSemaphoreMaxCount or no semaphore exists.
    bool Signal();
    // Blocks with no time limit until the count can be lowered by one.
    void Wait();
    // Lowers the count to 0 without blocking, so that earlier signals wake one wait only.
    void Drain();
    // Deletes the semaphore when it exists.
    void Destroy();

private:
    sem_t m_Semaphore;
    // Signals not yet consumed by a finished Wait: keeps the count at or below the maximum
    // even when several threads signal at once.
    int m_Pending = 0;
    bool m_Created = false;
};
