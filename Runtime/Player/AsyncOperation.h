#pragma once
// A background operation shared by reference count between its caller and the loading queue.
#include <atomic>
#include <cstdint>

class Object;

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

    // Installed by the script host for a coroutine waiting on the operation: the callback gets the
    // object of the stored instance ID (null for 0) and the user data; cleanup frees the user data.
    typedef void CompletionCallback(Object* object, void* userData);
    typedef void CompletionCleanup(void* userData);
    void SetCompletionCallback(CompletionCallback* callback, CompletionCleanup* cleanup, void* userData);
    void SetCompletionObjectInstanceID(int32_t instanceID) { m_CompletionObjectInstanceID = instanceID; }
    bool HasCompletionCallback() const { return m_CompletionCallback != nullptr; }
    // Runs the callback once, then its cleanup, and forgets both; nothing when none is installed.
    void InvokeCompletionCallback();

protected:
    // An installed callback that never ran still gets its cleanup.
    virtual ~AsyncOperation();

private:
    CompletionCallback* m_CompletionCallback = nullptr;
    CompletionCleanup* m_CompletionCleanup = nullptr;
    void* m_CompletionUserData = nullptr;
    int32_t m_CompletionObjectInstanceID = 0;

    std::atomic<int32_t> m_RefCount{1};
    std::atomic<int32_t> m_Priority{0};
};
