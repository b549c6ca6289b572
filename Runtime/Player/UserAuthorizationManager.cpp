/*
 * Runs one permission request at a time, from a script's call through a dialog to the answer. A
 * request stores its modes and hands out an operation; while modes are stored, Update keeps a
 * dialog object alive and returns its script component. The reply merges granted modes, clears the
 * request and completes the operation, and the next Update destroys the dialog. The stored modes,
 * the pending operation and the dialog's instance ID tie these steps together.
 */
#include "Runtime/Player/UserAuthorizationManager.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Player/AsyncOperation.h"

namespace
{
// Done once the manager has no modes requested; progress is not measurable. An answered request
// stays done even when a later request opens.
class UserAuthorizationRequestOperation : public AsyncOperation
{
public:
    explicit UserAuthorizationRequestOperation(const UserAuthorizationManager& manager) : m_Manager(manager) {}
    // The flag is tested first, so a finished operation that a script still holds no longer reads
    // the manager, which may be gone by then.
    bool IsDone() const override { return m_Finished || m_Manager.GetUserAuthorizationRequestMode() == 0; }
    float GetProgress() const override { return 0.0f; }
    void MarkFinished() { m_Finished = true; }

private:
    const UserAuthorizationManager& m_Manager;
    bool m_Finished = false;
};

// The manager only ever keeps request operations.
void FinishAndRelease(AsyncOperation* operation)
{
    static_cast<UserAuthorizationRequestOperation*>(operation)->MarkFinished();
    operation->Release();
}

// Handed out when there is nothing to wait for, so waiting scripts never hang.
class CompletedUserAuthorizationOperation : public AsyncOperation
{
public:
    bool IsDone() const override { return true; }
    float GetProgress() const override { return 0.0f; }
};
}

UserAuthorizationManager::~UserAuthorizationManager()
{
    if (m_PendingRequest != nullptr)
        FinishAndRelease(m_PendingRequest);
}

AsyncOperation* UserAuthorizationManager::RequestUserAuthorization(uint32_t modes)
{
    if (m_PendingRequest != nullptr)
    {
        ErrorString("A RequestUserAuthorization is already pending.");
        return new CompletedUserAuthorizationOperation();
    }
    if (HasUserAuthorization(modes))
        return new CompletedUserAuthorizationOperation();
    m_RequestedModes = modes;
    AsyncOperation* operation = new UserAuthorizationRequestOperation(*this);
    // This second reference belongs to the manager and is dropped on reply, Reset or destruction;
    // the first goes to the caller.
    operation->Retain();
    m_PendingRequest = operation;
    return operation;
}

void UserAuthorizationManager::ReplyToUserAuthorizationRequest(bool granted)
{
    // Grants accumulate: with modes 1 held, granting a request for 2 leaves 3. A refusal adds
    // nothing, yet the operation still completes.
    if (granted)
        m_AuthorizedModes |= m_RequestedModes;
    m_RequestedModes = 0;
    if (m_PendingRequest == nullptr)
        return;
    // Cleared before the callback runs: a resumed script may request again at once.
    AsyncOperation* operation = m_PendingRequest;
    m_PendingRequest = nullptr;
    static_cast<UserAuthorizationRequestOperation*>(operation)->MarkFinished();
    operation->InvokeCompletionCallback();
    operation->Release();
}

Component* UserAuthorizationManager::Update()
{
    // 0 or a destroyed dialog resolves to none.
    Object* object = m_DialogInstanceID != 0 ? Object::IDToPointer(m_DialogInstanceID) : nullptr;
    GameObject* dialog = object != nullptr && object->GetClassID() == ClassID_GameObject ? static_cast<GameObject*>(object) : nullptr;
    if (m_RequestedModes == 0)
    {
        if (dialog != nullptr)
            DestroyObjectHighLevel(dialog, true);
        return nullptr;
    }
    if (dialog == nullptr)
    {
        dialog = CreateGameObject("", "Transform", "UserAuthorizationDialog", nullptr);
        if (dialog == nullptr)
            return nullptr;
        // Only the ID is kept, so a dialog destroyed elsewhere is noticed at the next call and
        // created again while the request is open.
        m_DialogInstanceID = dialog->GetInstanceID();
        dialog->SetHideFlags(kHideInHierarchy);
    }
    return dialog->QueryComponentExactType(ClassID_MonoBehaviour);
}

// Puts the grants back to the starting set and finishes an open request without invoking its
// completion callback.
void UserAuthorizationManager::Reset()
{
    m_AuthorizedModes = kUserAuthorizationGrantedAtStart;
    if (m_PendingRequest != nullptr)
    {
        AsyncOperation* operation = m_PendingRequest;
        m_PendingRequest = nullptr;
        FinishAndRelease(operation);
    }
    m_RequestedModes = 0;
}

UserAuthorizationManager& GetUserAuthorizationManager()
{
    static UserAuthorizationManager s_Manager;
    return s_Manager;
}
