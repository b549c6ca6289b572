#include "Runtime/Player/AsyncOperation.h"

#include "Runtime/Objects/Object.h"

AsyncOperation::~AsyncOperation()
{
    if (m_CompletionCleanup != nullptr)
        m_CompletionCleanup(m_CompletionUserData);
}

void AsyncOperation::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void AsyncOperation::SetCompletionCallback(CompletionCallback* callback, CompletionCleanup* cleanup, void* userData)
{
    m_CompletionCallback = callback;
    m_CompletionCleanup = cleanup;
    m_CompletionUserData = userData;
}

void AsyncOperation::InvokeCompletionCallback()
{
    if (m_CompletionCallback == nullptr)
        return;
    CompletionCallback* callback = m_CompletionCallback;
    CompletionCleanup* cleanup = m_CompletionCleanup;
    void* userData = m_CompletionUserData;
    // Cleared first: the callback may resume a script that looks at this operation again.
    m_CompletionCallback = nullptr;
    m_CompletionCleanup = nullptr;
    m_CompletionUserData = nullptr;
    Object* object = m_CompletionObjectInstanceID != 0 ? Object::IDToPointer(m_CompletionObjectInstanceID) : nullptr;
    callback(object, userData);
    if (cleanup != nullptr)
        cleanup(userData);
}
