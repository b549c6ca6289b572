// KavraEngine.LODGroup: the reference point, size, level count, enabled flag, bounds, levels and the
// forced level. A null or destroyed self raises NullReferenceException; SetLODS checks self only
// after the levels are built, so its messages come first.
#include <algorithm>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Lighting/LODGroup.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
// KavraEngine.LOD as the runtime lays it out.
struct ScriptingLOD
{
    // The elements of the managed array are read in place through this struct, so the order and
    // size of its fields must stay equal to those of the managed struct.
    float screenRelativeTransitionHeight;
    MonoArray* renderers;
};

void LODGroup_INTERNAL_get_localReferencePoint(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<LODGroup>(self)->GetLocalReferencePoint();
}

void LODGroup_INTERNAL_set_localReferencePoint(MonoObject* self, const Vector3f* value)
{
    // The value arrives by pointer, since the runtime hands structs to these calls by address. The
    // point is in the group's local space.
    ResolveScriptSelf<LODGroup>(self)->SetLocalReferencePoint(*value);
}

float LODGroup_get_size(MonoObject* self)
{
    return ResolveScriptSelf<LODGroup>(self)->GetSize();
}

void LODGroup_set_size(MonoObject* self, float value)
{
    ResolveScriptSelf<LODGroup>(self)->SetSize(value);
}

int32_t LODGroup_get_lodCount(MonoObject* self)
{
    return ResolveScriptSelf<LODGroup>(self)->GetLODCount();
}

MonoBoolean LODGroup_get_enabled(MonoObject* self)
{
    // MonoBoolean is an integer type, so the flag is turned into exactly 1 or 0 for the managed
    // side.
    return ResolveScriptSelf<LODGroup>(self)->GetEnabled() ? 1 : 0;
}

void LODGroup_set_enabled(MonoObject* self, MonoBoolean value)
{
    ResolveScriptSelf<LODGroup>(self)->SetEnabled(value != 0);
}

void LODGroup_RecalculateBounds(MonoObject* self)
{
    ResolveScriptSelf<LODGroup>(self)->RecalculateBounds();
}

// The levels from the managed array; false (after the error) when a level is not below the one
// before it.
bool BuildLODs(MonoArray* array, int32_t count, std::vector<LOD>& lods)
{
    // Sized up front so that each level can be filled in place and compared with the one before it
    // by index.
    lods.resize((size_t)count);
    // The element pointer is taken only when there is something to read, so a null or empty array
    // never reaches the accessor.
    const ScriptingLOD* elements = count > 0 ? GetScriptingArrayElements<ScriptingLOD>(array) : nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        const ScriptingLOD& element = elements[i];
        LOD& lod = lods[(size_t)i];
        // Clamping comes before the order check, so the check sees the stored values: heights of
        // 1.5 and 1.2 both become 1.0, and the second level is refused as equal to the first.
        lod.screenRelativeHeight = std::clamp(element.screenRelativeTransitionHeight, 0.0f, 1.0f);
        // NaN is no height at all: it sorts below nothing, so it is stored as 0.
        if (!(lod.screenRelativeHeight >= 0.0f))
            lod.screenRelativeHeight = 0.0f;
        // Heights must fall strictly from level to level. 0.6, 0.3, 0.1 passes; 0.6, 0.6 fails at
        // the second level, and so do two levels at 0.
        if (i > 0 && lod.screenRelativeHeight >= lods[(size_t)i - 1].screenRelativeHeight)
        {
            LogMessage("SetLODs: Attempting to set LOD where the screen relative size is greater then or equal to a "
                       "higher detail LOD level.",
                       0, __FILE__, __LINE__, LogMode::Error | LogMode::ScriptOrigin, 0, 0);
            // The levels built so far stay in the caller's vector, which drops them; the group has
            // not been touched yet.
            return false;
        }
        // A level without a renderer array counts as zero renderers and gets an empty list.
        const int32_t rendererCount = GetScriptingArrayLengthOrZero(element.renderers);
        lod.renderers.resize_initialized((size_t)std::max(rendererCount, 0));
        for (int32_t r = 0; r < rendererCount; ++r)
        {
            // An entry that resolves to no renderer keeps its place in the list with instance ID
            // 0, so the list stays as long as the managed array.
            Renderer* renderer = ResolveScriptObject<Renderer>(GetScriptingArrayObjectElement(element.renderers, r));
            lod.renderers[(size_t)r].renderer = PPtr<Renderer>(renderer != nullptr ? renderer->GetInstanceID() : 0);
        }
    }
    return true;
}

void LODGroup_SetLODS(MonoObject* self, MonoArray* array)
{
    // A null array gives a count of zero, which sets the group to no levels rather than raising an
    // error.
    int32_t count = GetScriptingArrayLengthOrZero(array);
    if (count > kMaximumLODLevels)
    {
        LogMessageFormat(__FILE__, __LINE__, LogMode::Warning | LogMode::ScriptOrigin, 0,
                         "SetLODs: Attempting to set more then the maximum number of LODS (%i) clamping",
                         kMaximumLODLevels);
        // Only the tail is dropped: of ten levels the first eight are kept, and the order check
        // never looks at the last two.
        count = kMaximumLODLevels;
    }
    LODGroup* group = nullptr;
    {
        // Freed before self is resolved: the raise unwinds past this function.
        std::vector<LOD> lods;
        if (!BuildLODs(array, count, lods))
            return;
        // This resolver returns null where ResolveScriptSelf would raise, which lets the levels be
        // freed first.
        group = ResolveScriptObject<LODGroup>(self);
        if (group != nullptr)
        {
            group->SetLODs(lods.data(), (int32_t)lods.size());
            // The bounds are fitted to the renderers in the lists, so this has to follow SetLODs.
            group->RecalculateBounds();
        }
    }
    if (group == nullptr)
        RaiseNullException();
}

void LODGroup_ForceLOD(MonoObject* self, int32_t index)
{
    ResolveScriptSelf<LODGroup>(self)->ForceLOD(index);
}

// Each entry pairs a managed method's full name with its function. The cast to a plain pointer
// drops the signature, so the compiler will not notice a parameter list that differs from the
// managed declaration.
const InternalCallEntry kLODGroupBindings[] = {
    {"KavraEngine.LODGroup::INTERNAL_get_localReferencePoint", (const void*)&LODGroup_INTERNAL_get_localReferencePoint},
    {"KavraEngine.LODGroup::INTERNAL_set_localReferencePoint", (const void*)&LODGroup_INTERNAL_set_localReferencePoint},
    {"KavraEngine.LODGroup::get_size", (const void*)&LODGroup_get_size},
    {"KavraEngine.LODGroup::set_size", (const void*)&LODGroup_set_size},
    {"KavraEngine.LODGroup::get_lodCount", (const void*)&LODGroup_get_lodCount},
    {"KavraEngine.LODGroup::get_enabled", (const void*)&LODGroup_get_enabled},
    {"KavraEngine.LODGroup::set_enabled", (const void*)&LODGroup_set_enabled},
    {"KavraEngine.LODGroup::RecalculateBounds", (const void*)&LODGroup_RecalculateBounds},
    {"KavraEngine.LODGroup::SetLODS", (const void*)&LODGroup_SetLODS},
    {"KavraEngine.LODGroup::ForceLOD", (const void*)&LODGroup_ForceLOD},
};
static_assert(sizeof(kLODGroupBindings) / sizeof(kLODGroupBindings[0]) == 10, "ten LODGroup calls");
} // namespace

void RegisterLODGroupBindings()
{
    RegisterInternalCallTable(kLODGroupBindings, (int)(sizeof(kLODGroupBindings) / sizeof(kLODGroupBindings[0])));
}
