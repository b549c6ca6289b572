#pragma once
// The script bindings of clips, events, curves and the legacy Animation component, and what their
// files share: managed records that point at a native record through a field, read at the field
// offset the runtime gave the class (never a fixed layout).
#include <cstdint>

#include <mono/metadata/object-forward.h>

class AnimationState;

// The offset of one named field in the class of the objects it is asked about, cached for the last
// class seen; -1 when the class has no such field.
class ManagedFieldOffset
{
public:
    explicit ManagedFieldOffset(const char* name) : m_Name(name) {}
    int32_t Get(MonoObject* object);

private:
    const char* m_Name;
    MonoClass* m_Class = nullptr;
    int32_t m_Offset = -1;
};

// The native pointer a managed record keeps in its m_Ptr field; null for a null object or none.
void* GetManagedRecordPointer(MonoObject* object);
// A native address, not a managed reference: no write barrier.
void SetManagedRecordPointer(MonoObject* object, void* record);

// A table entry for the internal call Class::name bound to the function Class_name.
#define KAVRA_ANIMATION_CALL(klass, name)                                                                              \
    {                                                                                                                  \
        "KavraEngine." #klass "::" #name, (const void*)&klass##_##name                                                 \
    }

// A new engine object of the class made for a script's constructor: reset, linked to the managed
// object that asked for it, then woken as a created object.
void CreateObjectForScript(MonoObject* self, int32_t classID);

// The state's managed wrapper (made on first use and kept through the state's GC handle); null for
// no state.
MonoObject* GetAnimationStateWrapper(AnimationState* state);

// Each file's own table.
void RegisterAnimationClipScriptBindings();
void RegisterLegacyAnimationComponentBindings();

struct HumanDescription;
// The managed HumanDescription's unboxed data (of the engine assembly's class) into the native one.
void ConvertManagedHumanDescription(const void* data, HumanDescription& description);

// Animator and AnimationInfo.
void RegisterAnimatorScriptBindings();

// The avatar builder's two calls; Avatar with HumanTrait; AnimatorOverrideController.
void RegisterAvatarBuilderBindings();
void RegisterAvatarAndHumanTraitBindings();
void RegisterAnimatorOverrideControllerBindings();

// AnimationEvent, AnimationClip, AnimationCurve, Animation, AnimationState and
// GameObject.SampleAnimation: the animation module's registration calls this once.
void RegisterLegacyAnimationScriptBindings();
