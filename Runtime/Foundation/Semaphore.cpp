/*
 * Wraps an unnamed POSIX semaphore and adds a cap through m_Pending. Signal reserves a place in
 * that count before it posts, and Wait and Drain give the place back after taking a post.
 */
#include "Runtime/Foundation/Semaphore.h"

#include <cerrno>

#include "Runtime/Foundation/Atomic.h"
#include "Runtime/Foundation/LogAssert.h"

void Semaphore::Create()
{
    // Does nothing in the constructor, where m_Created is still false.
    Destroy();
    if (sem_init(&m_Semaphore, 0, 0) != 0)
    {
        ErrorString("Failed to create semaphore");
        return;
    }
    m_Pending = 0;
    m_Created = true;
}

bool Semaphore::Signal()
{
    if (!m_Created)
        return false;
    for (;;)
    {
        int pending = AtomicLoad(&m_Pending);
        if (pending >= kSemaphoreMaxCount)
            return false;
        // A plain check and increment would let two signals at 255 both pass. The swap lets one
        // through, and the other rereads 256 and is refused.
        if (AtomicCompareAndSwap(pending, pending + 1, &m_Pending))
            break;
    }
    sem_post(&m_Semaphore);
    return true;
}

void Semaphore::Wait()
{
    if (!m_Created)
    {
        ErrorString("Waiting on a semaphore that does not exist");
        return;
    }
    while (sem_wait(&m_Semaphore) == -1)
    {
        // Interrupted by a signal handler: wait again.
        if (errno != EINTR)
        {
            ErrorString("Failed to wait on semaphore");
            return;
        }
    }
    AtomicDecrement(&m_Pending);
}

void Semaphore::Drain()
{
    if (!m_Created)
        return;
    while (sem_trywait(&m_Semaphore) == 0)
        AtomicDecrement(&m_Pending);
}

void Semaphore::Destroy()
{
    if (!m_Created)
        return;
    sem_destroy(&m_Semaphore);
    m_Created = false;
}
