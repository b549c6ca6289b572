/*
 * Keeps one pending completion notice per operation and ends it either by running the callback and
 * then its cleanup, or by the cleanup alone. Both paths empty the stored fields before calling
 * out, so neither can run the same notice twice. Destroying the operation takes the cleanup-only
 * path.
 */
#include "Runtime/Player/AsyncOperation.h"

#include "Runtime/Objects/Object.h"

AsyncOperation::~AsyncOperation()
{
    CancelCompletionCallback();
}

void AsyncOperation::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes the other threads' earlier writes visible before the delete.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void AsyncOperation::SetCompletionCallback(CompletionCallback* callback, Object* object, void* userData,
                                           CompletionCleanup* cleanup)
{
    m_CompletionCallback = callback;
    m_CompletionCleanup = cleanup;
    m_CompletionUserData = userData;
    // An ID rather than a pointer is kept, so an object destroyed meanwhile is noticed at look-up.
    // A null object stores 0, which leads to the cleanup alone.
    m_CompletionObjectInstanceID = object != nullptr ? object->GetInstanceID() : 0;
}

void AsyncOperation::InvokeCompletionCallback()
{
    if (m_CompletionCallback == nullptr)
        return;
    CompletionCallback* callback = m_CompletionCallback;
    CompletionCleanup* cleanup = m_CompletionCleanup;
    void* userData = m_CompletionUserData;
    const int32_t instanceID = m_CompletionObjectInstanceID;
    // Cleared first: the callback may resume a script that looks at this operation again.
    m_CompletionCallback = nullptr;
    m_CompletionCleanup = nullptr;
    m_CompletionUserData = nullptr;
    m_CompletionObjectInstanceID = 0;
    // A behaviour destroyed while it waited is not called, but its wait is still freed.
    if (instanceID != 0)
    {
        if (Object* object = Object::IDToPointer(instanceID))
            callback(object, userData);
    }
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::CancelCompletionCallback()
{
    if (m_CompletionCallback == nullptr)
        return;
    CompletionCleanup* cleanup = m_CompletionCleanup;
    void* userData = m_CompletionUserData;
    m_CompletionCallback = nullptr;
    m_CompletionCleanup = nullptr;
    m_CompletionUserData = nullptr;
    m_CompletionObjectInstanceID = 0;
    if (cleanup != nullptr)
        cleanup(userData);
}
