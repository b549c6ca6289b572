// KavraEngine.Avatar, HumanTrait and AvatarBuilder: avatar queries, the humanoid vocabulary and
// avatars built from scripts' descriptions. Managed records are read at the field offsets the
// runtime gave their classes and arrays through the runtime's element addresses.
#include <cstring>
#include <string>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Animation/AnimationScriptBindings.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/Core/Human.h"
#include "Runtime/Animation/Core/MuscleSpace.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
// --- Managed records ---

// Where a field of a value type sits in its unboxed data, as the runtime laid the class out; -1
// when the class has no such field.
int32_t ValueFieldOffset(MonoClass* klass, const char* name)
{
    // Mono counts field offsets from the start of a boxed object, header included. Taking the
    // header off gives the place in the raw value: with a 16-byte header, a field at 24 sits at 8.
    MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, name) : nullptr;
    return field != nullptr ? (int32_t)mono_field_get_offset(field) - (int32_t)sizeof(MonoObject) : -1;
}

template<class T>
void ReadValue(const char* data, int32_t offset, T& out)
{
    // A missing field leaves the output untouched, so callers set a default first. T must have the
    // size and layout of the managed field, since its bytes are copied unconverted.
    if (offset >= 0)
        std::memcpy(&out, data + offset, sizeof(T));
}

// The field holds a reference to a managed string; a missing field and a null reference both give
// an empty string.
std::string ReadString(const char* data, int32_t offset)
{
    MonoString* text = nullptr;
    ReadValue(data, offset, text);
    return text != nullptr ? ScriptingStringToUTF8(text) : std::string();
}

// The offsets of the records a description is made of, looked up once per element class.
struct SkeletonBoneLayout
{
    MonoClass* klass = nullptr;
    int32_t name, position, rotation, scale, modified;
    void Update(MonoClass* elementClass)
    {
        // The offsets belong to one class, so they are looked up again only when another class
        // pointer arrives. With the same class this costs one comparison per element.
        if (elementClass == klass)
            return;
        klass = elementClass;
        // These names must match the managed fields letter for letter. A name that is not found
        // gives -1, and ReadValue then skips that field.
        name = ValueFieldOffset(klass, "name");
        position = ValueFieldOffset(klass, "position");
        rotation = ValueFieldOffset(klass, "rotation");
        scale = ValueFieldOffset(klass, "scale");
        modified = ValueFieldOffset(klass, "transformModified");
    }
};

struct HumanBoneLayout
{
    MonoClass* klass = nullptr;
    int32_t boneName, humanName, limit;
    // Counted from the start of the limit, not of the bone, so they apply only after the limit's
    // own offset has been added.
    int32_t min, max, center, axisLength, useDefaults; // inside the limit
    void Update(MonoClass* elementClass)
    {
        if (elementClass == klass)
            return;
        klass = elementClass;
        boneName = ValueFieldOffset(klass, "m_BoneName");
        humanName = ValueFieldOffset(klass, "m_HumanName");
        limit = ValueFieldOffset(klass, "limit");
        // The limit is a value type nested in the bone, so its class is reached through the type
        // of the field. If the field is absent, the class stays null and all five inner offsets
        // become -1.
        MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, "limit") : nullptr;
        MonoClass* limitClass = field != nullptr ? mono_class_from_mono_type(mono_field_get_type(field)) : nullptr;
        min = ValueFieldOffset(limitClass, "m_Min");
        max = ValueFieldOffset(limitClass, "m_Max");
        center = ValueFieldOffset(limitClass, "m_Center");
        axisLength = ValueFieldOffset(limitClass, "m_AxisLength");
        useDefaults = ValueFieldOffset(limitClass, "m_UseDefaultValues");
    }
};

// Calls fn(element data) for each element of a value-type array; nothing for a null array.
template<class Fn>
void ForEachValueElement(MonoArray* array, Fn fn)
{
    if (array == nullptr)
        return;
    MonoClass* arrayClass = mono_object_get_class(reinterpret_cast<MonoObject*>(array));
    // The stride comes from the runtime, because elements of a value-type array lie inline, one
    // after another. The pointer handed to fn leads straight into the managed array and is meant
    // for use during the call only.
    const int32_t size = mono_array_element_size(arrayClass);
    MonoClass* elementClass = mono_class_get_element_class(arrayClass);
    const uintptr_t count = mono_array_length(array);
    for (uintptr_t i = 0; i < count; ++i)
        fn(elementClass, static_cast<const char*>(mono_array_addr_with_size(array, size, i)));
}

void ConvertSkeletonBones(MonoArray* array, std::vector<SkeletonBone>& bones)
{
    static SkeletonBoneLayout s_Layout;
    // Sized up front from the same array that the loop walks, so the running index stays in range.
    // A null array empties the list.
    bones.resize(array != nullptr ? mono_array_length(array) : 0);
    size_t i = 0;
    ForEachValueElement(array, [&](MonoClass* klass, const char* data) {
        s_Layout.Update(klass);
        SkeletonBone& bone = bones[i++];
        bone.m_Name = ReadString(data, s_Layout.name);
        ReadValue(data, s_Layout.position, bone.m_Position);
        ReadValue(data, s_Layout.rotation, bone.m_Rotation);
        ReadValue(data, s_Layout.scale, bone.m_Scale);
        // Read as a 32-bit integer, with anything but zero counting as modified. A missing field
        // leaves 0 and so means not modified.
        int32_t modified = 0;
        ReadValue(data, s_Layout.modified, modified);
        bone.m_TransformModified = modified != 0;
    });
}

void ConvertHumanBones(MonoArray* array, std::vector<HumanBone>& bones)
{
    static HumanBoneLayout s_Layout;
    bones.resize(array != nullptr ? mono_array_length(array) : 0);
    size_t i = 0;
    ForEachValueElement(array, [&](MonoClass* klass, const char* data) {
        s_Layout.Update(klass);
        HumanBone& bone = bones[i++];
        bone.m_BoneName = ReadString(data, s_Layout.boneName);
        bone.m_HumanName = ReadString(data, s_Layout.humanName);
        // Without the field, adding an offset of -1 would point before the element. The return
        // leaves only this callback, so the bone keeps its native limit and the loop goes on with
        // the next one.
        if (s_Layout.limit < 0)
            return;
        const char* limit = data + s_Layout.limit;
        ReadValue(limit, s_Layout.min, bone.m_Limit.m_Min);
        ReadValue(limit, s_Layout.max, bone.m_Limit.m_Max);
        ReadValue(limit, s_Layout.center, bone.m_Limit.m_Center);
        ReadValue(limit, s_Layout.axisLength, bone.m_Limit.m_AxisLength);
        // Starts at 1 so that a missing field means default limits. Only a value of exactly 1
        // leaves the limit unmodified; 0 marks it as modified.
        int32_t useDefaults = 1;
        ReadValue(limit, s_Layout.useDefaults, useDefaults);
        bone.m_Limit.m_Modified = useDefaults != 1;
    });
}

// The managed HumanDescription (passed by reference) into the native one.
void ConvertDescription(MonoClass* descriptionClass, const char* data, HumanDescription& description)
{
    static MonoClass* s_Class = nullptr;
    static int32_t s_Human, s_Skeleton, s_Floats[7];
    static const char* const kFloatNames[7] = {"m_ArmTwist",   "m_ForeArmTwist", "m_UpperLegTwist", "m_LegTwist",
                                               "m_ArmStretch", "m_LegStretch",   "m_FeetSpacing"};
    // The offsets are kept between calls and refreshed only when the class changes.
    if (descriptionClass != s_Class)
    {
        s_Class = descriptionClass;
        s_Human = ValueFieldOffset(s_Class, "human");
        s_Skeleton = ValueFieldOffset(s_Class, "skeleton");
        for (int i = 0; i < 7; ++i)
            s_Floats[i] = ValueFieldOffset(s_Class, kFloatNames[i]);
    }
    // The fields hold references to managed arrays. They start as null so that a missing field
    // converts to an empty list.
    MonoArray* human = nullptr;
    MonoArray* skeleton = nullptr;
    ReadValue(data, s_Human, human);
    ReadValue(data, s_Skeleton, skeleton);
    ConvertSkeletonBones(skeleton, description.m_Skeleton);
    ConvertHumanBones(human, description.m_Human);
    // Must stay in the order of kFloatNames, since one index picks both the offset and the target:
    // index 4 reads m_ArmStretch into the member of that name. Avatar::SetParameter numbers its
    // parameters in the same order.
    float* targets[7] = {&description.m_ArmTwist,   &description.m_ForeArmTwist, &description.m_UpperLegTwist,
                         &description.m_LegTwist,   &description.m_ArmStretch,   &description.m_LegStretch,
                         &description.m_FeetSpacing};
    for (int i = 0; i < 7; ++i)
        ReadValue(data, s_Floats[i], *targets[i]);
}

// --- Avatar ---

Avatar& AvatarSelf(MonoObject* self) { return *ResolveScriptSelf<Avatar>(self); }

MonoBoolean Avatar_get_isValid(MonoObject* self) { return AvatarSelf(self).IsValid() ? 1 : 0; }
// Validity is tested first, so an invalid avatar answers false without IsHuman being asked.
MonoBoolean Avatar_get_isHuman(MonoObject* self)
{
    if (!AvatarSelf(self).IsValid())
        return 0;
    return AvatarSelf(self).IsHuman() ? 1 : 0;
}
void Avatar_SetMuscleMinMax(MonoObject* self, int32_t muscle, float min, float max)
{
    AvatarSelf(self).SetMuscleMinMax(muscle, min, max);
}
void Avatar_SetParameter(MonoObject* self, int32_t parameter, float value)
{
    AvatarSelf(self).SetParameter(parameter, value);
}
float Avatar_GetAxisLength(MonoObject* self, int32_t bone) { return AvatarSelf(self).GetAxisLength(bone); }
Quaternionf Avatar_GetPreRotation(MonoObject* self, int32_t bone) { return AvatarSelf(self).GetPreRotation(bone); }
Quaternionf Avatar_GetPostRotation(MonoObject* self, int32_t bone) { return AvatarSelf(self).GetPostRotation(bone); }
// The structs arrive as pointers to the caller's values and are read at once, so both pointers
// must be set.
Quaternionf Avatar_INTERNAL_CALL_GetZYPostQ(MonoObject* self, int32_t bone, const Quaternionf* parentQ,
                                            const Quaternionf* q)
{
    return AvatarSelf(self).GetZYPostQ(bone, *parentQ, *q);
}
Quaternionf Avatar_INTERNAL_CALL_GetZYRoll(MonoObject* self, int32_t bone, const Vector3f* uvw)
{
    return AvatarSelf(self).GetZYRoll(bone, *uvw);
}
Vector3f Avatar_GetLimitSign(MonoObject* self, int32_t bone) { return AvatarSelf(self).GetLimitSign(bone); }

// --- HumanTrait ---

int32_t HumanTrait_get_MuscleCount() { return HumanTrait::kMuscleCount; }
int32_t HumanTrait_get_BoneCount() { return HumanTrait::kBoneCount; }
MonoArray* HumanTrait_get_MuscleName() { return CreateScriptingStringArray(HumanTrait::GetMuscleNames()); }
MonoArray* HumanTrait_get_BoneName() { return CreateScriptingStringArray(HumanTrait::GetBoneNames()); }
int32_t HumanTrait_MuscleFromBone(int32_t bone, int32_t dof) { return HumanTrait::MuscleFromBone(bone, dof); }
int32_t HumanTrait_BoneFromMuscle(int32_t muscle) { return HumanTrait::BoneFromMuscle(muscle); }
MonoBoolean HumanTrait_RequiredBone(int32_t bone) { return HumanTrait::RequiredBone(bone) ? 1 : 0; }
int32_t HumanTrait_get_RequiredBoneCount() { return HumanTrait::RequiredBoneCount(); }
// The avatar comes in as an ordinary argument here but is resolved in the same way as the self of
// an instance call.
MonoBoolean HumanTrait_HasCollider(MonoObject* avatar, int32_t bone)
{
    return AvatarSelf(avatar).HasCollider(bone) ? 1 : 0;
}

// The default limit of the muscle's degree of freedom, in degrees; both hands share the finger table.
float MuscleDefault(int32_t muscle, bool maximum)
{
    if (muscle < 0 || muscle >= HumanTrait::kMuscleCount)
        return 0.0f;
    // Goes from muscle to bone, picks the table entry for that bone, then searches the three
    // degrees of freedom for the one that leads back to the muscle.
    const int32_t bone = HumanTrait::BoneFromMuscle(muscle);
    const AxesDescription* axes = nullptr;
    if (bone >= 0 && bone < HumanTrait::kLeftFingerBoneBase)
        axes = HumanAxesDescription(bone);
    else if (bone >= HumanTrait::kLeftFingerBoneBase && bone < HumanTrait::kRightFingerBoneBase)
        axes = HandAxesDescription(bone - HumanTrait::kLeftFingerBoneBase);
    else if (bone >= HumanTrait::kRightFingerBoneBase && bone < HumanTrait::kBoneCount)
        axes = HandAxesDescription(bone - HumanTrait::kRightFingerBoneBase);
    if (axes == nullptr)
        return 0.0f;
    for (int32_t dof = 0; dof < 3; ++dof)
        if (HumanTrait::MuscleFromBone(bone, dof) == muscle)
            return maximum ? axes->m_MaxDegrees[dof] : axes->m_MinDegrees[dof];
    // Zero is also the answer when no degree of freedom of the bone maps back to the muscle, just
    // as for a muscle out of range.
    return 0.0f;
}
float HumanTrait_GetMuscleDefaultMin(int32_t muscle) { return MuscleDefault(muscle, false); }
float HumanTrait_GetMuscleDefaultMax(int32_t muscle) { return MuscleDefault(muscle, true); }

// --- AvatarBuilder ---

Avatar* NewAvatar()
{
    // Reset follows only if the object was produced; a null result is passed on, and BuildAvatar
    // turns it into a null return.
    Avatar* avatar = static_cast<Avatar*>(Object::Produce(ClassID_Avatar, 0, kMemBaseObject, kCreateObjectDefault));
    if (avatar != nullptr)
        avatar->Reset();
    return avatar;
}

// Builds into a new avatar; a failed build is logged and still gives the (invalid) avatar.
MonoObject* BuildAvatar(Avatar* avatar, GameObject& gameObject, const HumanDescription& description,
                        const AvatarBuilder::Options& options)
{
    if (avatar == nullptr)
        return nullptr;
    // An empty string means success. Otherwise the text is logged and the method carries on, so
    // scripts have to check the returned avatar's validity rather than test it for null.
    const std::string failure = AvatarBuilder::Build(*avatar, gameObject, description, options);
    if (!failure.empty())
        ErrorString(failure.c_str());
    // Comes after the build, so users of the avatar are told of the change when its data is in
    // place, and before the wrapper is handed to the script.
    avatar->PostLoad(kPostLoadCreated);
    return GetOrCreateScriptingWrapper(avatar);
}

// Gives null when the engine assembly has no image yet.
MonoClass* EngineClass(const char* name)
{
    MonoImage* image = GetEngineAssemblyImage();
    return image != nullptr ? mono_class_from_name(image, "KavraEngine", name) : nullptr;
}

// The managed description arrives by reference, as its unboxed data.
MonoObject* AvatarBuilder_BuildHumanAvatar(MonoObject* gameObject, const char* description)
{
    Avatar* avatar = NewAvatar();
    // Resolved before anything with a destructor exists: a raise unwinds past this frame.
    GameObject& target = *ResolveScriptSelf<GameObject>(gameObject);
    // Holds lists with destructors, which is why it is declared only after the target has been
    // resolved.
    HumanDescription native;
    ConvertManagedHumanDescription(description, native);
    AvatarBuilder::Options options;
    options.avatarType = AvatarBuilder::kHumanoid;
    options.poseFromTransforms = false;
    options.filterBySkeleton = true;
    return BuildAvatar(avatar, target, native, options);
}

MonoObject* AvatarBuilder_BuildGenericAvatar(MonoObject* gameObject, MonoString* rootMotionTransformName)
{
    Avatar* avatar = NewAvatar();
    // The order matters here as well: the description below owns strings and lists, and a raise
    // from this call would skip their destructors.
    GameObject& target = *ResolveScriptSelf<GameObject>(gameObject);
    // Only the root motion bone name is filled in; the bone lists keep the state they were
    // constructed with. A null name from the script becomes an empty string.
    HumanDescription native;
    native.m_RootMotionBoneName =
        rootMotionTransformName != nullptr ? ScriptingStringRefToStdString(rootMotionTransformName) : std::string();
    AvatarBuilder::Options options;
    options.avatarType = AvatarBuilder::kGeneric;
    return BuildAvatar(avatar, target, native, options);
}

// Each row names a function above by its two parts, as Avatar and get_isValid do for
// Avatar_get_isValid. Renaming a function means changing its row too.
const InternalCallEntry kAvatarBindings[] = {
    KAVRA_ANIMATION_CALL(Avatar, get_isValid),
    KAVRA_ANIMATION_CALL(Avatar, get_isHuman),
    KAVRA_ANIMATION_CALL(Avatar, SetMuscleMinMax),
    KAVRA_ANIMATION_CALL(Avatar, SetParameter),
    KAVRA_ANIMATION_CALL(Avatar, GetAxisLength),
    KAVRA_ANIMATION_CALL(Avatar, GetPreRotation),
    KAVRA_ANIMATION_CALL(Avatar, GetPostRotation),
    KAVRA_ANIMATION_CALL(Avatar, INTERNAL_CALL_GetZYPostQ),
    KAVRA_ANIMATION_CALL(Avatar, INTERNAL_CALL_GetZYRoll),
    KAVRA_ANIMATION_CALL(Avatar, GetLimitSign),
    KAVRA_ANIMATION_CALL(HumanTrait, get_MuscleCount),
    KAVRA_ANIMATION_CALL(HumanTrait, get_MuscleName),
    KAVRA_ANIMATION_CALL(HumanTrait, get_BoneCount),
    KAVRA_ANIMATION_CALL(HumanTrait, get_BoneName),
    KAVRA_ANIMATION_CALL(HumanTrait, MuscleFromBone),
    KAVRA_ANIMATION_CALL(HumanTrait, BoneFromMuscle),
    KAVRA_ANIMATION_CALL(HumanTrait, RequiredBone),
    KAVRA_ANIMATION_CALL(HumanTrait, get_RequiredBoneCount),
    KAVRA_ANIMATION_CALL(HumanTrait, HasCollider),
    KAVRA_ANIMATION_CALL(HumanTrait, GetMuscleDefaultMin),
    KAVRA_ANIMATION_CALL(HumanTrait, GetMuscleDefaultMax),
};
// Stops the build when a row is added or dropped without the count being adjusted, so the table
// cannot shrink unnoticed.
static_assert(sizeof(kAvatarBindings) / sizeof(kAvatarBindings[0]) == 21, "Avatar 10, HumanTrait 11");

const InternalCallEntry kAvatarBuilderBindings[] = {
    KAVRA_ANIMATION_CALL(AvatarBuilder, BuildHumanAvatar),
    KAVRA_ANIMATION_CALL(AvatarBuilder, BuildGenericAvatar),
};
} // namespace

void ConvertManagedHumanDescription(const void* data, HumanDescription& description)
{
    // Looked up once, on the first call, and kept from then on, whatever the result was. The
    // engine assembly therefore has to be loaded before the first conversion.
    static MonoClass* s_DescriptionClass = EngineClass("HumanDescription");
    // The data must be the unboxed value, without an object header, since the offsets are counted
    // from its first field. Null leaves the description as the caller prepared it.
    if (data != nullptr)
        ConvertDescription(s_DescriptionClass, static_cast<const char*>(data), description);
}

// The count is a literal here, so a new row in the builder table also needs this number raised;
// the avatar table works out its own count.
void RegisterAvatarBuilderBindings() { RegisterInternalCallTable(kAvatarBuilderBindings, 2); }

void RegisterAvatarAndHumanTraitBindings()
{
    RegisterInternalCallTable(kAvatarBindings, (int)(sizeof(kAvatarBindings) / sizeof(kAvatarBindings[0])));
}
