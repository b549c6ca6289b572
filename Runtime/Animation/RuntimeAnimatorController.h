#pragma once
// What an Animator plays: a controller asset (or an override of one). It hands out the compiled
// constant, the clips it plays and the clip bindings built for them, and carries two link lists:
// its users (animators, override controllers) and the clips whose changes it must hear.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/UserList.h"

class AnimationClip;
struct AnimationSetBindings;
struct ControllerConstant;

class RuntimeAnimatorController : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject)

public:
    typedef std::vector<PPtr<AnimationClip>> AnimationClipVector;

    RuntimeAnimatorController(MemoryLabel label, ObjectCreationMode mode);
    ~RuntimeAnimatorController() override;

    // Null when there is no constant.
    virtual const ControllerConstant* GetAsset() const = 0;
    // The bindings of the constant's clip slots; built on first use, null without a constant.
    virtual AnimationSetBindings* GetClipBindings() = 0;
    // The clips played, in the controller's order.
    virtual AnimationClipVector GetAnimationClips() const = 0;
    // The name behind a hashed ID, "" when unknown.
    virtual std::string StringFromID(uint32_t id) const = 0;
    // Links the dependency list with every clip of GetAnimationClipsToRegister that resolves.
    virtual void RegisterAnimationClipUsers();
    virtual AnimationClipVector GetAnimationClipsToRegister() const = 0;

    void NotifyObjectUsers(const MessageDescriptor& message) { m_ObjectUsers.SendMessage(message); }
    UserList& GetObjectUsers() { return m_ObjectUsers; }
    UserList& GetDependencyList() { return m_DependencyList; }

protected:
    UserList m_ObjectUsers;
    UserList m_DependencyList;
};
