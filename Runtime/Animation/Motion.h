#pragma once
// What the Animator plays: a named asset whose users (controllers, states) hear of its changes.
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/UserList.h"

class Motion : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(Motion, NamedObject)

public:
    Motion(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_UserList(this, label) {}
    ~Motion() override = default;

    // Links the other list with this motion's users, both ways.
    void AddUser(UserList& other) { other.AddUser(m_UserList); }
    UserList& GetUserList() { return m_UserList; }
    virtual bool IsAnimatorMotion() const = 0;

protected:
    UserList m_UserList;
};
