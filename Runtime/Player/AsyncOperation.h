#pragma once
// A background operation shared by reference count between its caller, the script that polls it and
// the loading queue. Both the main thread and the loading thread retain and release it.
#include <atomic>
#include <cstdint>

class Object;

class AsyncOperation
{
public:
    AsyncOperation() {}
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }
    // The release that brings the count to 0 destroys the operation.
    void Release();
    int32_t GetRetainCount() const { return m_RefCount.load(std::memory_order_acquire); }

    virtual bool IsDone() const = 0;
    virtual float GetProgress() const = 0;
    virtual int32_t GetPriority() const { return 0; }
    virtual void SetPriority(int32_t priority) {}
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool allow) {}

    // Installed by the script host for a coroutine waiting on the operation (and cleared with nulls
    // when the coroutine lets go): on completion the callback gets the object of the stored instance
    // ID, and cleanup frees the user data whether or not the object still lives.
    typedef void CompletionCallback(Object* object, void* userData);
    typedef void CompletionCleanup(void* userData);
    void SetCompletionCallback(CompletionCallback* callback, Object* object, void* userData, CompletionCleanup* cleanup);
    bool HasCompletionCallback() const { return m_CompletionCallback != nullptr; }
    // Main thread: the callback once (when its object is alive), then its cleanup; both are forgotten.
    void InvokeCompletionCallback();
    // The cleanup without the callback (operations that will never complete).
    void CancelCompletionCallback();

protected:
    // A callback that never ran still gets its cleanup.
    virtual ~AsyncOperation();

private:
    CompletionCallback* m_CompletionCallback = nullptr;
    CompletionCleanup* m_CompletionCleanup = nullptr;
    void* m_CompletionUserData = nullptr;
    int32_t m_CompletionObjectInstanceID = 0;

    std::atomic<int32_t> m_RefCount{1};
};
