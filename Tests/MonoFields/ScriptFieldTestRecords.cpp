/*
 * Puts test bindings behind four managed record classes and later restores the previous ones.
 * Installing saves the current bindings, fills a static array with replacements and registers
 * pointers into that array; removing registers the saved pointers again and destroys the records.
 * In between, an attach hook creates a record, notes it in a shared list and stores its pointer in
 * the managed object. The list owns the record, so a managed object going away frees nothing.
 */
#include "MonoFields/ScriptFieldTestRecords.h"

#include <vector>

#include "Runtime/Mono/InternalCallRegistration.h"

namespace
{
// Records the attach hooks gave to managed objects; released when the bindings are removed.
struct AttachedRecord
{
    const ScriptRecordBinding* binding;
    void* record;
};
std::vector<AttachedRecord> s_AttachedRecords;
bool s_AttachEnabled = true;

ScriptRecordBinding s_Bindings[kScriptRecordClassCount];
const ScriptRecordBinding* s_DefaultBindings[kScriptRecordClassCount];

// The hook receives only the managed object, so the class index is baked in as a template
// argument, giving one function per class.
template<int kWhich>
bool AttachRecord(MonoObject* object)
{
    if (!s_AttachEnabled)
        return false;
    const ScriptRecordBinding& binding = s_Bindings[kWhich];
    void* record = binding.create();
    s_AttachedRecords.push_back({&binding, record});
    SetScriptRecordPointer(object, record);
    return true;
}
// The constructors and finalizers of RectOffset and GUIStyle call into the GUI, which this layer
// lacks: stand-ins that attach the test records (owned by the list above) and let go of them.
template<int kWhich>
void InitStandIn(MonoObject* self)
{
    if (self != nullptr && GetScriptRecordPointer(self) == nullptr)
        if (const ScriptRecordBinding* binding = GetScriptRecordBinding((ScriptRecordClass)kWhich))
            if (binding->attach != nullptr)
                binding->attach(self);
}
void CleanupStandIn(MonoObject* self)
{
    if (self != nullptr)
        SetScriptRecordPointer(self, nullptr);
}
const InternalCallEntry kStandInCalls[] = {
    {"KavraEngine.RectOffset::Init", (const void*)&InitStandIn<kScriptRecordRectOffset>},
    {"KavraEngine.RectOffset::Cleanup", (const void*)&CleanupStandIn},
    {"KavraEngine.GUIStyle::Init", (const void*)&InitStandIn<kScriptRecordGUIStyle>},
    {"KavraEngine.GUIStyle::Cleanup", (const void*)&CleanupStandIn},
};
} // namespace

void InstallTestRecordBindings()
{
    static bool s_StandInsAdded = false;
    if (!s_StandInsAdded)
        RegisterInternalCallTable(kStandInCalls, int(sizeof(kStandInCalls) / sizeof(kStandInCalls[0])));
    s_StandInsAdded = true;
    // Must run before the loop that registers s_Bindings, or the saved pointers would be the
    // test's own.
    for (int i = 0; i < kScriptRecordClassCount; ++i)
        s_DefaultBindings[i] = GetScriptRecordBinding((ScriptRecordClass)i);
    // Copied whole, so curves and gradients keep the engine's functions and only attach is
    // replaced below.
    s_Bindings[kScriptRecordAnimationCurve] = *s_DefaultBindings[kScriptRecordAnimationCurve];
    s_Bindings[kScriptRecordGradient] = *s_DefaultBindings[kScriptRecordGradient];
    s_Bindings[kScriptRecordRectOffset] = MakeScriptRecordBinding<TestRectOffset>("RectOffset");
    // The record is four integers with no object references, so there is nothing to remap.
    s_Bindings[kScriptRecordRectOffset].remap = nullptr;
    s_Bindings[kScriptRecordGUIStyle] = MakeScriptRecordBinding<TestGUIStyle>("GUIStyle");
    s_Bindings[kScriptRecordAnimationCurve].attach = &AttachRecord<kScriptRecordAnimationCurve>;
    s_Bindings[kScriptRecordGradient].attach = &AttachRecord<kScriptRecordGradient>;
    s_Bindings[kScriptRecordRectOffset].attach = &AttachRecord<kScriptRecordRectOffset>;
    s_Bindings[kScriptRecordGUIStyle].attach = &AttachRecord<kScriptRecordGUIStyle>;
    for (int i = 0; i < kScriptRecordClassCount; ++i)
        SetScriptRecordBinding((ScriptRecordClass)i, &s_Bindings[i]);
}

void RemoveTestRecordBindings()
{
    for (int i = 0; i < kScriptRecordClassCount; ++i)
        SetScriptRecordBinding((ScriptRecordClass)i, s_DefaultBindings[i]);
    ReleaseTestRecords();
}

void ReleaseTestRecords()
{
    for (const AttachedRecord& attached : s_AttachedRecords)
        attached.binding->destroy(attached.record);
    // Emptying the list keeps a second call from destroying the same records again.
    s_AttachedRecords.clear();
}

void SetTestRecordAttach(bool enabled)
{
    s_AttachEnabled = enabled;
}
