#include "ComponentTestSupport.h"

#include <algorithm>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/EngineInitialization.h"

namespace
{
FakeScriptHost* s_Host = nullptr;

template<int32_t... kIDs>
void RegisterStandIns()
{
    (RegisterStandInClass(kIDs, &StandIn<kIDs>::Factory), ...);
}

void RegisterTestClasses()
{
    GameObject::RegisterClass();
    Behaviour::RegisterClass();
    NamedObject::RegisterClass();
    // The engine classes the rules name, concrete ones only (abstract ones come from the class table).
    RegisterStandIns<ClassID_Camera, ClassID_MeshRenderer, ClassID_MeshFilter,
                     ClassID_Rigidbody2D, ClassID_Rigidbody, ClassID_CircleCollider2D, ClassID_HingeJoint,
                     ClassID_BoxCollider2D, ClassID_BoxCollider, ClassID_ConstantForce, ClassID_AudioListener,
                     ClassID_AudioSource, ClassID_TextMesh, ClassID_Light, ClassID_FlareLayer,
                     ClassID_SphereCollider, ClassID_FixedJoint, ClassID_AudioLowPassFilter,
                     ClassID_AudioEchoFilter, ClassID_SpriteRenderer, ClassID_HingeJoint2D,
                     ClassID_SpringJoint2D, ClassID_GUILayer, ClassID_MeshCollider, ClassID_CapsuleCollider>();
    RegisterStandInClass(ClassID_MonoBehaviour, &TestMonoBehaviour::Factory);
    RegisterStandInClass(ClassID_MonoScript, &TestMonoScript::Factory);
    RegisterStandInClass(ClassID_AssetBundle, &StandInAsset<ClassID_AssetBundle>::Factory);
    RegisterStandInClass(ClassID_Font, &StandInAsset<ClassID_Font>::Factory);
}

void RecordDeletion(void* userData, Object* sender, int32_t eventType)
{
    if (eventType == kWillDestroyEvent)
        static_cast<DeletionLog*>(userData)->order.push_back(sender);
}

class ComponentEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterTestClasses();
        InitializeEngineNoGraphics();
        InitializeEngineGraphics();
    }
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ComponentEnvironment);

void RecordWillDestroy(StandInRecord& record, Component& component)
{
    ++record.willDestroyCalls;
    if (record.onWillDestroy)
        record.onWillDestroy(component);
}

void RecordDeactivate(StandInRecord& record, Component& component, int32_t mode)
{
    record.deactivateModes.push_back(mode);
    if (record.onDeactivate)
        record.onDeactivate(component);
}
}

void StandInComponentBase::WillDestroyComponent()
{
    RecordWillDestroy(record, *this);
}

void StandInComponentBase::Deactivate(int32_t mode)
{
    RecordDeactivate(record, *this, mode);
}

void StandInBehaviourBase::WillDestroyComponent()
{
    RecordWillDestroy(record, *this);
}

void StandInBehaviourBase::Deactivate(int32_t mode)
{
    Behaviour::Deactivate(mode);
    RecordDeactivate(record, *this, mode);
}

StandInRecord* GetStandInRecord(Component& component)
{
    if (StandInComponentBase* plain = dynamic_cast<StandInComponentBase*>(&component))
        return &plain->record;
    if (StandInBehaviourBase* behaviour = dynamic_cast<StandInBehaviourBase*>(&component))
        return &behaviour->record;
    return nullptr;
}

void RegisterStandInClass(int32_t classID, Object::FactoryFunction* factory)
{
    const EngineClassInfo* info = GetEngineClassInfo(classID);
    if (info == nullptr)
        return;
    if (const EngineClassInfo* base = GetEngineClassInfo(info->baseClassID))
        RegisterEngineClassChain(*base);
    Object::RegisterClass(classID, info->baseClassID, info->name, 64, factory, info->isAbstract);
}

// --- Script host ---

FakeScriptHost::FakeScriptHost()
{
    scriptBehaviourBase.nameSpace = "KavraEngine";
    scriptBehaviourBase.name = "MonoBehaviour";
    m_Previous = SetManagedObjectHost(this);
    s_Host = this;
}

FakeScriptHost::~FakeScriptHost()
{
    for (auto& script : scripts)
        DeleteObjectInternal(script.first);
    for (FakeClass* klass : ownedClasses)
        delete klass;
    SetManagedObjectHost(m_Previous);
    s_Host = nullptr;
}

ScriptingClassPtr FakeScriptHost::ClassFromType(ScriptingObjectPtr type)
{
    return static_cast<FakeType*>(type)->klass;
}

bool FakeScriptHost::ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    for (FakeClass* c = static_cast<FakeClass*>(klass); c != nullptr; c = c->base)
    {
        if (c == base)
            return true;
    }
    return false;
}

const char* FakeScriptHost::GetClassNamespace(ScriptingClassPtr klass)
{
    return static_cast<FakeClass*>(klass)->nameSpace.c_str();
}

const char* FakeScriptHost::GetClassName(ScriptingClassPtr klass)
{
    return static_cast<FakeClass*>(klass)->name.c_str();
}

ScriptingClassPtr FakeScriptHost::GetClassForClassID(int32_t classID)
{
    auto found = engineClasses.find(classID);
    return found != engineClasses.end() ? found->second : nullptr;
}

ScriptingArrayPtr FakeScriptHost::GetRequiredComponentTypes(ScriptingClassPtr klass)
{
    FakeClass* c = static_cast<FakeClass*>(klass);
    return c->requiredTypes.empty() ? nullptr : &c->requiredTypes;
}

int32_t FakeScriptHost::GetArrayLength(ScriptingArrayPtr array)
{
    return (int32_t) static_cast<std::vector<FakeType*>*>(array)->size();
}

ScriptingObjectPtr FakeScriptHost::GetArrayObjectElement(ScriptingArrayPtr array, int32_t index)
{
    return (*static_cast<std::vector<FakeType*>*>(array))[index];
}

ScriptingObjectPtr FakeScriptHost::GetOrCreateManagedWrapper(Object& object)
{
    int& wrapper = wrappers[&object];
    return &wrapper;
}

Object* FakeScriptHost::FindScriptForClass(ScriptingClassPtr klass)
{
    for (auto& script : scripts)
    {
        if (script.second.klass == klass)
            return script.first;
    }
    return nullptr;
}

Object* FakeScriptHost::FindScriptByClassName(const char* className)
{
    for (auto& script : scripts)
    {
        if (script.second.klass != nullptr && script.second.klass->name == className)
            return script.first;
    }
    return nullptr;
}

Object* FakeScriptHost::CreateRuntimeScript(ScriptingClassPtr klass)
{
    Object* script = Object::AllocateAndAssignInstanceID(TestMonoScript::Factory(kMemBaseObject, kCreateObjectDefault));
    script->SetName(static_cast<FakeClass*>(klass)->name.c_str());
    scripts[script].klass = static_cast<FakeClass*>(klass);
    runtimeScriptsCreated.push_back(script);
    return script;
}

ScriptingClassPtr FakeScriptHost::GetScriptClass(Object& script)
{
    auto found = scripts.find(&script);
    return found != scripts.end() ? found->second.klass : nullptr;
}

int32_t FakeScriptHost::GetScriptTypeStatus(Object& script)
{
    auto found = scripts.find(&script);
    return found != scripts.end() ? found->second.status : -1;
}

bool FakeScriptHost::IsEditorScript(Object& script)
{
    auto found = scripts.find(&script);
    return found != scripts.end() && found->second.editor;
}

void FakeScriptHost::SetBehaviourScript(Component& behaviour, Object* script)
{
    behaviourScripts[&behaviour] = script;
    if (onSetScript)
        onSetScript(behaviour);
}

Object* FakeScriptHost::GetBehaviourScript(Component& behaviour)
{
    auto found = behaviourScripts.find(&behaviour);
    return found != behaviourScripts.end() ? found->second : nullptr;
}

bool FakeScriptHost::IsBehaviourBeingDestroyed(Component& behaviour)
{
    auto found = beingDestroyed.find(&behaviour);
    return found != beingDestroyed.end() && found->second;
}

FakeClass* FakeScriptHost::AddScriptClass(const std::string& name, Object** scriptOut, bool withScript)
{
    FakeClass* klass = new FakeClass;
    klass->name = name;
    klass->base = &scriptBehaviourBase;
    ownedClasses.push_back(klass);
    if (!withScript)
        return klass;
    Object* script = Object::AllocateAndAssignInstanceID(TestMonoScript::Factory(kMemBaseObject, kCreateObjectDefault));
    script->SetName(name.c_str());
    scripts[script].klass = klass;
    if (scriptOut != nullptr)
        *scriptOut = script;
    return klass;
}

FakeClass* FakeScriptHost::EngineClass(int32_t classID)
{
    FakeClass*& klass = engineClasses[classID];
    if (klass == nullptr)
    {
        klass = new FakeClass;
        klass->nameSpace = "KavraEngine";
        klass->name = Object::ClassIDToString(classID);
        ownedClasses.push_back(klass);
    }
    return klass;
}

FakeScriptHost* GetFakeScriptHost()
{
    return s_Host;
}

TestMonoBehaviour::~TestMonoBehaviour()
{
    if (s_Host != nullptr)
    {
        s_Host->behaviourScripts.erase(this);
        s_Host->beingDestroyed.erase(this);
    }
}

void TestMonoBehaviour::WillDestroyComponent()
{
    if (s_Host != nullptr)
        s_Host->beingDestroyed[this] = true;
    StandInBehaviourBase::WillDestroyComponent();
}

void DeletionLog::Watch(Object& object)
{
    object.AddEvent(RecordDeletion, this);
}

std::vector<int32_t> ComponentClassIDs(GameObject& gameObject)
{
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        ids.push_back(gameObject.GetComponentClassIDAtIndex(i));
    return ids;
}

void DeleteGameObjectForTest(GameObject* gameObject)
{
    if (gameObject == nullptr)
        return;
    if (Transform* transform = static_cast<Transform*>(gameObject->QueryComponentExactType(ClassID_Transform)))
    {
        transform->UnlinkFromFather();
        transform->SetFatherInternal(nullptr);
    }
    DeleteGameObjectHierarchyImmediate(*gameObject);
}
