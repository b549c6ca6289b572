// KavraEngine.Projector, KavraEngine.Skybox, KavraEngine.OcclusionArea and KavraEngine.OcclusionPortal.
// The projector and occlusion-area setters only store: the consistency limits and the render
// manager registration are not touched here. A null or destroyed self raises NullReferenceException.
#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Lighting/OcclusionArea.h"
#include "Runtime/Lighting/OcclusionPortal.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Lighting/Skybox.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Each use defines a getter and setter pair whose names are built from PROPERTY, and the table at
// the end of the file pastes the same names together. A property spelled differently in the two
// places therefore fails to compile instead of going unregistered.
#define KAVRA_PROJECTOR_PROPERTY(PROPERTY, TYPE, GETTER, SETTER) \
    TYPE Projector_get_##PROPERTY(MonoObject* self) { return (TYPE)ResolveScriptSelf<Projector>(self)->GETTER(); } \
    void Projector_set_##PROPERTY(MonoObject* self, TYPE value) { ResolveScriptSelf<Projector>(self)->SETTER(value); }

// Expands to Projector_get_nearClipPlane and Projector_set_nearClipPlane, both taking the managed
// object as their first argument.
KAVRA_PROJECTOR_PROPERTY(nearClipPlane, float, GetNearClipPlane, SetNearClipPlane)
KAVRA_PROJECTOR_PROPERTY(farClipPlane, float, GetFarClipPlane, SetFarClipPlane)
KAVRA_PROJECTOR_PROPERTY(fieldOfView, float, GetFieldOfView, SetFieldOfView)
KAVRA_PROJECTOR_PROPERTY(aspectRatio, float, GetAspectRatio, SetAspectRatio)
KAVRA_PROJECTOR_PROPERTY(orthographicSize, float, GetOrthographicSize, SetOrthographicSize)
#undef KAVRA_PROJECTOR_PROPERTY

mono_bool Projector_get_orthographic(MonoObject* self)
{
    // mono_bool is an integer type, so the native bool crosses to managed code as 0 or 1.
    return ResolveScriptSelf<Projector>(self)->GetOrthographic();
}

void Projector_set_orthographic(MonoObject* self, mono_bool value)
{
    // The comparison turns any nonzero integer into true, so the setter does not depend on managed
    // code passing exactly 1.
    ResolveScriptSelf<Projector>(self)->SetOrthographic(value != 0);
}

int32_t Projector_get_ignoreLayers(MonoObject* self)
{
    // The mask crosses as a signed int with its 32 bits unchanged: a mask with every bit set reads
    // as -1 in scripts.
    return (int32_t)ResolveScriptSelf<Projector>(self)->GetIgnoreLayers();
}

void Projector_set_ignoreLayers(MonoObject* self, int32_t layers)
{
    // The inverse of the getter's cast: -1 from a script becomes 0xFFFFFFFF, every layer bit set.
    ResolveScriptSelf<Projector>(self)->SetIgnoreLayers((uint32_t)layers);
}

// Starts from the stored instance ID instead of a Material pointer, matching what the setter below
// stores.
MonoObject* Projector_get_material(MonoObject* self)
{
    return GetScriptingWrapperForInstanceID(ResolveScriptSelf<Projector>(self)->GetMaterialID(), ClassID_Material);
}

// Stored by instance ID, unchecked.
void Projector_set_material(MonoObject* self, MonoObject* material)
{
    // Self is resolved before the material is looked at, so a null or destroyed projector raises
    // before any reference is built.
    Projector* projector = ResolveScriptSelf<Projector>(self);
    PPtr<Material> reference;
    // Only the ID is taken from the wrapper. No Material is resolved here, unlike in the skybox
    // setter, which turns its argument into an object first.
    reference.SetInstanceID(GetInstanceIDFromManagedWrapper(material));
    projector->SetMaterialReference(reference);
}

MonoObject* Skybox_get_material(MonoObject* self)
{
    // The skybox hands over a material object, not an ID, so the wrapper is found or created from
    // that object.
    return GetOrCreateScriptingWrapper(ResolveScriptSelf<Skybox>(self)->GetMaterial());
}

void Skybox_set_material(MonoObject* self, MonoObject* material)
{
    ResolveScriptSelf<Skybox>(self)->SetMaterial(ResolveScriptObject<Material>(material));
}

// The vector goes back through a pointer to the caller's storage instead of as a return value.
// When self raises, that storage is left unwritten.
void OcclusionArea_INTERNAL_get_center(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<OcclusionArea>(self)->GetCenter();
}

void OcclusionArea_INTERNAL_set_center(MonoObject* self, const Vector3f* value)
{
    // The pointer is dereferenced without a check, so the caller must pass the address of a real
    // vector.
    ResolveScriptSelf<OcclusionArea>(self)->SetCenter(*value);
}

void OcclusionArea_INTERNAL_get_size(MonoObject* self, Vector3f* value)
{
    *value = ResolveScriptSelf<OcclusionArea>(self)->GetSize();
}

void OcclusionArea_INTERNAL_set_size(MonoObject* self, const Vector3f* value)
{
    // Same precondition as for the center: value must point at a vector. The size is handed on as
    // given, negative components included.
    ResolveScriptSelf<OcclusionArea>(self)->SetSize(*value);
}

mono_bool OcclusionPortal_get_open(MonoObject* self)
{
    return ResolveScriptSelf<OcclusionPortal>(self)->GetOpen();
}

void OcclusionPortal_set_open(MonoObject* self, mono_bool open)
{
    // Normalized like the orthographic flag: any nonzero value opens the portal.
    ResolveScriptSelf<OcclusionPortal>(self)->SetOpen(open != 0);
}

// Builds the managed name and the function address from the same two words: KAVRA_ENTRY(Skybox,
// get_material) gives "KavraEngine.Skybox::get_material" and &Skybox_get_material. The cast to
// const void* drops the signature, so the compiler cannot notice when a parameter list differs
// from the managed declaration.
#define KAVRA_ENTRY(CLASS, NAME) {"KavraEngine." #CLASS "::" #NAME, (const void*)&CLASS##_##NAME}
// A new binding needs a row in one of these tables as well as its function, since registration
// walks the tables alone.
const InternalCallEntry kOcclusionBindings[] = {
    KAVRA_ENTRY(OcclusionArea, INTERNAL_get_center),
    KAVRA_ENTRY(OcclusionArea, INTERNAL_set_center),
    KAVRA_ENTRY(OcclusionArea, INTERNAL_get_size),
    KAVRA_ENTRY(OcclusionArea, INTERNAL_set_size),
    KAVRA_ENTRY(OcclusionPortal, get_open),
    KAVRA_ENTRY(OcclusionPortal, set_open),
};
const InternalCallEntry kProjectorSkyboxBindings[] = {
    KAVRA_ENTRY(Projector, get_nearClipPlane),
    KAVRA_ENTRY(Projector, set_nearClipPlane),
    KAVRA_ENTRY(Projector, get_farClipPlane),
    KAVRA_ENTRY(Projector, set_farClipPlane),
    KAVRA_ENTRY(Projector, get_fieldOfView),
    KAVRA_ENTRY(Projector, set_fieldOfView),
    KAVRA_ENTRY(Projector, get_aspectRatio),
    KAVRA_ENTRY(Projector, set_aspectRatio),
    KAVRA_ENTRY(Projector, get_orthographic),
    KAVRA_ENTRY(Projector, set_orthographic),
    KAVRA_ENTRY(Projector, get_orthographicSize),
    KAVRA_ENTRY(Projector, set_orthographicSize),
    KAVRA_ENTRY(Projector, get_ignoreLayers),
    KAVRA_ENTRY(Projector, set_ignoreLayers),
    KAVRA_ENTRY(Projector, get_material),
    KAVRA_ENTRY(Projector, set_material),
    KAVRA_ENTRY(Skybox, get_material),
    KAVRA_ENTRY(Skybox, set_material),
};
#undef KAVRA_ENTRY
} // namespace

void RegisterSceneComponentBindings()
{
    // The counts come from the array sizes, so rows can be added without touching these calls.
    // This works only while the tables are true arrays; through a pointer, sizeof would give the
    // wrong count.
    RegisterInternalCallTable(kOcclusionBindings, (int)(sizeof(kOcclusionBindings) / sizeof(kOcclusionBindings[0])));
    RegisterInternalCallTable(kProjectorSkyboxBindings,
                              (int)(sizeof(kProjectorSkyboxBindings) / sizeof(kProjectorSkyboxBindings[0])));
}
