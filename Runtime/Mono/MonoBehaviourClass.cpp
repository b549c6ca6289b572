// The script component's class services: its transfer (own fields, then the fields of its managed
// instance), the class callbacks and the hooks it installs in the object model.
#include <string>
#include <type_traits>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Mono/DeferredScriptFields.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptFieldSerialization.h"
#include "Runtime/Mono/ScriptRuntimeManager.h"
#include "Runtime/Mono/ScriptUpdateBatch.h"
#include "Runtime/Objects/AnimationBindingTable.h"
#include "Runtime/Objects/BoundCurve.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GenericBinding.h"
#include "Runtime/Objects/IAnimationBinding.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Serialization/PostLoadAwakeQueue.h"

namespace
{
// Animation curves drive a script's m_Enabled through this binding (custom binding type 24).
class MonoBehaviourEnabledBinding : public IAnimationBinding
{
public:
    enum { kCustomType = 24, kBoolValueType = 100001 };

    float GetFloatValue(const BoundCurve& bind) const override
    {
        Behaviour* behaviour = static_cast<Behaviour*>(bind.targetObject);
        return behaviour != nullptr && behaviour->GetEnabled() ? 1.0f : 0.0f;
    }
    void SetFloatValue(const BoundCurve& bind, float value) const override
    {
        if (Behaviour* behaviour = static_cast<Behaviour*>(bind.targetObject))
            behaviour->SetEnabled(value > 0.001f || value < -0.001f);
    }
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& binding) const override
    {
        return attribute == "m_Enabled" && !isPPtrCurve;
    }
    int32_t BindValue(Object&, const GenericBinding&, uint32_t&) const override { return kBoolValueType; }
};

MonoBehaviourEnabledBinding* s_EnabledBinding = nullptr;

bool IsRealMonoBehaviourClass()
{
    const Object::ClassRecord* record = Object::ClassIDToClassRecord(ClassID_MonoBehaviour);
    return record != nullptr && record->factory == &MonoBehaviour::Factory;
}

// A clone of a script component is bound to its source's script before the data is copied.
bool BindCloneScript(Object& source, Object& clone)
{
    MonoBehaviour* from = dynamic_cast<MonoBehaviour*>(&source);
    MonoBehaviour* to = dynamic_cast<MonoBehaviour*>(&clone);
    if (from == nullptr || to == nullptr)
        return false;
    to->SetScript(from->GetScriptInstanceID());
    return true;
}

// The engine half of a scriptable object.
Object* CreateScriptableObjectBehaviour(MonoScript& script, MonoObject* instance)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
        Object::AllocateAndAssignInstanceID(MonoBehaviour::Factory(kMemBaseObject, kCreateObjectDefault)));
    if (behaviour == nullptr)
        return nullptr;
    const int32_t instanceID = behaviour->GetInstanceID();
    behaviour->SetScript(script.GetInstanceID(), instance);
    if (Object::IDToPointerNoLoad(instanceID) != behaviour)
        return nullptr;
    behaviour->CallResetAndPostLoad();
    return Object::IDToPointerNoLoad(instanceID);
}

// A loaded batch's script components make their script instances before any object of it wakes.
void FinishThreadedRead(Object& object)
{
    if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(&object))
        behaviour->ApplyDeferredScriptFields();
}

// Script components wake in the execution order of their scripts.
int32_t ExecutionOrderOfBehaviour(int32_t instanceID)
{
    MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointerNoLoad(instanceID));
    return behaviour != nullptr ? behaviour->GetExecutionOrder() : 0;
}
} // namespace

// --- Transfer ---

namespace
{
// A read on a loading thread, which leaves the script instance and its fields to the main thread.
template<class TransferFunction>
bool IsLoadingThreadRead(TransferFunction& transfer)
{
    return transfer.IsReading() && (transfer.GetFlags() & TransferInstructionFlags::kThreadedSerialization) != 0;
}
} // namespace

// The managed instance's fields follow the behaviour's own.
template<class TransferFunction>
void MonoBehaviour::TransferScriptFields(TransferFunction& transfer)
{
    // Fields read on a loading thread and not yet applied are the instance's first.
    if (m_DeferredFields != nullptr && !ApplyDeferredScriptFields())
        return;
    if (MonoObject* instance = GetInstance())
        TransferScriptInstance(instance, GetClass(), transfer);
}

template<class TransferFunction>
void MonoBehaviour::TransferOwnFields(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    MonoScriptReference script(m_Script);
    transfer.Transfer(script, "m_Script");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    // Readers bind the script they read (and so make the managed instance the fields go into); a
    // loading thread only notes it, the main thread binds it.
    if (IsLoadingThreadRead(transfer))
        m_Script = script.GetInstanceID();
    else if (transfer.IsReading() || (transfer.IsRemapPPtrTransfer() && transfer.IsReadingPPtr()))
        SetScript(script.GetInstanceID());
}

template<class Reader>
void MonoBehaviour::TransferReadEntry(Reader& transfer)
{
    // A new read replaces what an earlier one left.
    FreeDeferredScriptFields(m_DeferredFields);
    m_DeferredFields = nullptr;
    TransferOwnFields(transfer);
    if (!IsLoadingThreadRead(transfer))
    {
        TransferScriptFields(transfer);
        return;
    }
    if constexpr (std::is_same_v<Reader, ConvertingReader>)
        m_DeferredFields = KeepScriptFieldsForMainThread(transfer, GetClassStringStatic());
    else
        m_DeferredFields = KeepScriptFieldsForMainThread(transfer);
}

void MonoBehaviour::TransferEntry(DirectWriter& transfer)
{
    TransferOwnFields(transfer);
    TransferScriptFields(transfer);
}

void MonoBehaviour::TransferEntry(DirectReader& transfer)
{
    TransferReadEntry(transfer);
}

void MonoBehaviour::TransferEntry(ReferenceRemapTransfer& transfer)
{
    TransferOwnFields(transfer);
    TransferScriptFields(transfer);
}

void MonoBehaviour::TransferEntry(TypeTreeBuilder& transfer)
{
    transfer.BeginTransfer("Base", GetClassStringStatic(), this, 0);
    TransferOwnFields(transfer);
    TransferScriptFields(transfer);
    transfer.EndTransfer();
}

void MonoBehaviour::TransferEntry(DirectReaderSwapped& transfer)
{
    TransferReadEntry(transfer);
}

void MonoBehaviour::TransferEntry(ConvertingReader& transfer)
{
    if (transfer.BeginTransfer("Base", GetClassStringStatic(), this, 0) == kNotFound)
        return;
    TransferReadEntry(transfer);
    transfer.EndTransfer();
}

// --- Class callbacks ---

void MonoBehaviour::InitializeClass()
{
    // A program that put a stand-in on the class ID keeps it free of script behaviour services.
    if (!IsRealMonoBehaviourClass())
        return;
    GameObject::RegisterGeneralMessageHandler(ClassID_MonoBehaviour, &MonoBehaviour::HandleMessage,
                                              &MonoBehaviour::CanHandleMessage);
    RegisterFieldRename("GUISkin", "customStyles", "m_CustomStyles");
    if (s_EnabledBinding == nullptr)
    {
        s_EnabledBinding = KAVRA_NEW(MonoBehaviourEnabledBinding, kMemAnimation)();
        AnimationBindingTable::RegisterCustomBinding(ClassID_MonoBehaviour, MonoBehaviourEnabledBinding::kCustomType,
                                                     s_EnabledBinding);
    }
    SetCloneScriptBinder(&BindCloneScript);
    SetScriptableObjectFactory(&CreateScriptableObjectBehaviour);
    PostLoadAwakeQueue::SetExecutionOrderFunction(&ExecutionOrderOfBehaviour);
    PostLoadAwakeQueue::SetThreadedReadFinisher(&FinishThreadedRead);
    SetBehaviourUpdateBatch(&GetScriptUpdateBatch());
}

void MonoBehaviour::CleanupClass()
{
    if (s_EnabledBinding != nullptr)
    {
        AnimationBindingTable::RegisterCustomBinding(ClassID_MonoBehaviour, MonoBehaviourEnabledBinding::kCustomType,
                                                     nullptr);
        KAVRA_DELETE(s_EnabledBinding, kMemAnimation);
        s_EnabledBinding = nullptr;
    }
    if (!IsRealMonoBehaviourClass())
        return;
    SetCloneScriptBinder(nullptr);
    SetScriptableObjectFactory(nullptr);
    PostLoadAwakeQueue::SetExecutionOrderFunction(nullptr);
    PostLoadAwakeQueue::SetThreadedReadFinisher(nullptr);
    if (GetBehaviourUpdateBatch() == &GetScriptUpdateBatch())
        SetBehaviourUpdateBatch(nullptr);
}
