#include "MonoFields/ScriptFieldTestRecords.h"

#include <vector>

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
} // namespace

void InstallTestRecordBindings()
{
    for (int i = 0; i < kScriptRecordClassCount; ++i)
        s_DefaultBindings[i] = GetScriptRecordBinding((ScriptRecordClass)i);
    s_Bindings[kScriptRecordAnimationCurve] = *s_DefaultBindings[kScriptRecordAnimationCurve];
    s_Bindings[kScriptRecordGradient] = *s_DefaultBindings[kScriptRecordGradient];
    s_Bindings[kScriptRecordRectOffset] = MakeScriptRecordBinding<TestRectOffset>("RectOffset");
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
    s_AttachedRecords.clear();
}

void SetTestRecordAttach(bool enabled)
{
    s_AttachEnabled = enabled;
}
