// KavraEngine.Gizmos and KavraEngine.LightProbeGroup in the player: gizmos are never drawn, so
// the draw calls and setters ignore their arguments and the getters answer the defaults (opaque
// white, the identity matrix); probe groups keep no positions here (the baked light probes are
// what the player samples), so they read as an empty array. None of them raises.
#include <cstdint>

#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
void Gizmos_INTERNAL_CALL_DrawLine(const void*, const void*) {}
void Gizmos_INTERNAL_CALL_DrawWireSphere(const void*, float) {}
void Gizmos_INTERNAL_CALL_DrawSphere(const void*, float) {}
void Gizmos_INTERNAL_CALL_DrawWireCube(const void*, const void*) {}
void Gizmos_INTERNAL_CALL_DrawCube(const void*, const void*) {}
void Gizmos_INTERNAL_CALL_DrawIcon(const void*, MonoString*, mono_bool) {}
void Gizmos_INTERNAL_CALL_DrawGUITexture(const void*, MonoObject*, int32_t, int32_t, int32_t, int32_t, MonoObject*) {}

void Gizmos_INTERNAL_get_color(ColorRGBAf* value)
{
    *value = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

void Gizmos_INTERNAL_set_color(const ColorRGBAf*) {}

void Gizmos_INTERNAL_get_matrix(Matrix4x4f* value)
{
    value->SetIdentity();
}

void Gizmos_INTERNAL_set_matrix(const Matrix4x4f*) {}
void Gizmos_INTERNAL_CALL_DrawFrustum(const void*, float, float, float, float) {}

MonoArray* LightProbeGroup_get_probePositions(MonoObject*)
{
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    return classes != nullptr && classes->vector3 != nullptr ? CreateScriptingArray(classes->vector3, 0) : nullptr;
}

void LightProbeGroup_set_probePositions(MonoObject*, MonoArray*) {}

#define KAVRA_ENTRY(CLASS, NAME) {"KavraEngine." #CLASS "::" #NAME, (const void*)&CLASS##_##NAME}
const InternalCallEntry kGizmoBindings[] = {
    KAVRA_ENTRY(Gizmos, INTERNAL_CALL_DrawLine),
    KAVRA_ENTRY(Gizmos, INTERNAL_CALL_DrawWireSphere),
    KAVRA_ENTRY(Gizmos, INTERNAL_CALL_DrawSphere),
    KAVRA_ENTRY(Gizmos, INTERNAL_CALL_DrawWireCube),
    KAVRA_ENTRY(Gizmos, INTERNAL_CALL_DrawCube),
    KAVRA_ENTRY(Gizmos, INTERNAL_CALL_DrawIcon),
    KAVRA_ENTRY(Gizmos, INTERNAL_CALL_DrawGUITexture),
    KAVRA_ENTRY(Gizmos, INTERNAL_get_color),
    KAVRA_ENTRY(Gizmos, INTERNAL_set_color),
    KAVRA_ENTRY(Gizmos, INTERNAL_get_matrix),
    KAVRA_ENTRY(Gizmos, INTERNAL_set_matrix),
    KAVRA_ENTRY(Gizmos, INTERNAL_CALL_DrawFrustum),
};
const InternalCallEntry kLightProbeGroupBindings[] = {
    KAVRA_ENTRY(LightProbeGroup, get_probePositions),
    KAVRA_ENTRY(LightProbeGroup, set_probePositions),
};
#undef KAVRA_ENTRY
} // namespace

void RegisterGizmoBindings()
{
    RegisterInternalCallTable(kGizmoBindings, (int)(sizeof(kGizmoBindings) / sizeof(kGizmoBindings[0])));
}

void RegisterLightProbeGroupBindings()
{
    RegisterInternalCallTable(kLightProbeGroupBindings,
                              (int)(sizeof(kLightProbeGroupBindings) / sizeof(kLightProbeGroupBindings[0])));
}
