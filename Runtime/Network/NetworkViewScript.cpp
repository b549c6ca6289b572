// The script kind of state synchronisation: the script's OnSerializeNetworkView gets a managed
// BitStream whose native field holds the packer while the method runs.
#include "Runtime/Network/NetworkViewScript.h"

#include <mono/metadata/object.h>
#include <mono/metadata/class.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptThreadAttachment.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Network/NetworkMessageInfo.h"
#include "Runtime/Network/ValuePacker.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
// Returns null until the BitStream class is known. SetPacker then does nothing and
// GetScriptStreamPacker returns null, so neither needs its own check of the scripting classes.
MonoClassField* PackerField()
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr || common->bitStream == nullptr)
        return nullptr;
    return mono_class_get_field_from_name(common->bitStream, "m_Ptr");
}

void SetPacker(MonoObject* stream, ValuePacker* packer)
{
    // Mono wants the address of the value to store, so &packer puts the pointer itself into the
    // field.
    if (MonoClassField* field = PackerField())
        mono_field_set_value(stream, field, &packer);
}
} // namespace

ValuePacker* GetScriptStreamPacker(MonoObject* stream)
{
    ValuePacker* packer = nullptr;
    MonoClassField* field = PackerField();
    if (stream != nullptr && field != nullptr)
        mono_field_get_value(stream, field, &packer);
    return packer;
}

void SerializeScriptState(Component& component, ValuePacker& packer, const NetworkMessageInfo& info)
{
    MonoBehaviour& script = static_cast<MonoBehaviour&>(component);
    GameObject* gameObject = script.GetGameObjectPtr();
    MonoObject* instance = script.GetInstance();
    ScriptMethod* method = script.GetMethod(kScriptSlotSerializeNetworkView);
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // Leaving here does not touch the packer. On a write it therefore reports no change, and
    // PackState returns false.
    if (gameObject == nullptr || !gameObject->IsActive() || instance == nullptr || method == nullptr ||
        common == nullptr || common->bitStream == nullptr)
        return;
    if (!IsCurrentThreadAttachedToScripting())
    {
        ErrorString("Thread is not attached to scripting runtime");
        return;
    }
    MonoObject* stream = mono_object_new(mono_domain_get(), common->bitStream);
    SetPacker(stream, &packer);
    // The script gets a pointer to this copy, so whatever it does to the argument cannot reach the
    // caller's info.
    NetworkMessageInfo copy = info;
    void* arguments[2] = {stream, &copy};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method->method, instance, arguments, &exception);
    // The script may keep the managed stream, while the packer is a local of PackState or
    // ReceiveState. Clearing the field keeps a later call on that stream from reaching a dead
    // packer. A managed exception comes back through the out parameter, so this line runs after a
    // throw too.
    SetPacker(stream, nullptr);
    if (exception != nullptr)
        LogScriptingException(exception, script.GetInstanceID());
}
