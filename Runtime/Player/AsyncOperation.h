#pragma once
// A background operation shared by reference count between its caller and the loading queue.
#include <atomic>
#include <cstdint>

class AsyncOperation
{
public:
    AsyncOperation() {}
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The release that brings the count to 0 destroys the operation.
    void Release();

    virtual bool IsDone() const = 0;
    virtual float GetProgress() const = 0;
    virtual int32_t GetPriority() const { return m_Priority.load(std::memory_order_relaxed); }
    virtual void SetPriority(int32_t priority) { m_Priority.store(priority, std::memory_order_relaxed); }
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool allow) {}

protected:
    virtual ~AsyncOperation() {}

private:
    std::atomic<int32_t> m_RefCount{1};
    std::atomic<int32_t> m_Priority{0};
};
