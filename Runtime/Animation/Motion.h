#pragma once
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/UserList.h"

struct MessageDescriptor;

// What an animator state plays. Objects that depend on a motion (controllers, override controllers,
// animators) link themselves into its user list and hear "OnDidModifyMotion" when it changes or goes.
class Motion : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(Motion, NamedObject)

public:
    Motion(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_UserList(this, label) {}
    ~Motion() override = default;

    // Links the list two-way with the motion's users.
    virtual void AddObjectUser(UserList& list) { list.AddUser(m_UserList); }
    void AddUser(UserList& other) { AddObjectUser(other); }
    void NotifyObjectUsers(const MessageDescriptor& message) { m_UserList.SendMessage(message); }
    UserList& GetUserList() { return m_UserList; }
    virtual bool IsAnimatorMotion() const = 0;

protected:
    UserList m_UserList;
};
