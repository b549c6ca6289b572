/*
 * Turns hashed animation bindings (path, attribute, class, script) into places on live components,
 * then reads and writes values there. For plain fields, the type tree of the first component bound
 * gives a table from the hash of a dotted field path to a byte offset and kind, kept per native
 * class or per script class so that later binds need only a search. Bindings with a custom type
 * skip the tables and go through their IAnimationBinding, both when bound and at each read or
 * write. Tables are made on first use; a global callback drops the script ones and cleanup drops
 * the rest.
 */
#include "Runtime/Animation/AnimatorBinding.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <mono/metadata/class.h>

#include "Runtime/Animation/Core/HumanoidCurveTable.h"
#include "Runtime/Foundation/Checksum.h"
#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/AnimationBindingTable.h"
#include "Runtime/Objects/BoundCurve.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectQueries.h"
#include "Runtime/Objects/IAnimationBinding.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TypeTree.h"

namespace
{
// A field with this bit gets no table entry, so a binding to it fails like one to an unknown name.
constexpr uint32_t kNoAnimationMetaFlag = 0x800000;
// Tells a UInt8 that stands for a boolean from a plain byte; without the bit a UInt8 field cannot
// be bound.
constexpr uint32_t kBooleanMetaFlag = 0x100;
// Native tables are indexed by class ID directly, so a class ID of 235 or more has no slot and its
// plain fields do not bind.
constexpr int32_t kNativeClassSlots = 235;

struct PropertyEntry
{
    uint32_t hash;
    // Counted from the start of the component for a native class, from the start of the managed
    // instance for a script.
    int32_t offset;
    int32_t bindType;
};

struct PropertyTable
{
    // Null in a native class's table; for scripts it is the key the lookup compares.
    MonoClass* managedClass = nullptr;
    int32_t classID = 0;
    std::vector<PropertyEntry> entries; // by hash, ascending
};

struct PropertyTables
{
    PropertyTable* native[kNativeClassSlots] = {};
    std::vector<PropertyTable*> scripts;
};
PropertyTables* s_Tables = nullptr;

PropertyTables& Tables()
{
    if (s_Tables == nullptr)
        s_Tables = new PropertyTables();
    return *s_Tables;
}

uint32_t ActiveHash()
{
    static const uint32_t hash = BindingHash("m_IsActive", 10);
    return hash;
}

// Walks the tree depth first, carrying the unfinished checksum of the path so far, so a nested
// field hashes as "parent.child" without the string being built. Only the pushed copy is finished;
// children must continue from the unfinished value.
void CollectEntries(const TypeTree& node, uint32_t running, char* base, uint32_t instanceSize, bool script,
                    std::vector<PropertyEntry>& entries)
{
    const uint32_t hash = ContinueBindingHash(running, '.', node.m_Name.data(), node.m_Name.size());
    int32_t offset = -1;
    if (script)
    {
        // A script field's offset comes from where it lies in the live instance. With the instance
        // at 0x1000 and a size of 0x40, a field at 0x1018 gets offset 24, while one at 0x2000 lies
        // in other memory, keeps -1 and is left out, since its distance would not hold for another
        // instance.
        const uintptr_t address = reinterpret_cast<uintptr_t>(node.m_DirectPtr);
        const uintptr_t start = reinterpret_cast<uintptr_t>(base);
        if (node.m_DirectPtr != nullptr && address >= start && address - start < instanceSize)
            offset = static_cast<int32_t>(address - start);
    }
    else
        offset = node.m_ByteOffset;
    if (offset >= 0 && (node.m_MetaFlag & kNoAnimationMetaFlag) == 0)
    {
        int32_t type = kBoundValueNone;
        if (node.m_Type == "float")
            type = kBoundValueFloat;
        else if (node.m_Type == "bool" || (node.m_Type == "UInt8" && (node.m_MetaFlag & kBooleanMetaFlag) != 0))
            type = kBoundValueBool;
        if (type != kBoundValueNone)
            entries.push_back({Crc32Finish(hash), offset, type});
    }
    // Children are visited even when the node itself was skipped, so the no-animation bit on a
    // parent does not hide the fields below it.
    for (const TypeTree& child : node.m_Children)
        CollectEntries(child, hash, base, instanceSize, script, entries);
}

// Reads one live object, but keeps only offsets and kinds, which is what lets the table serve
// other instances of the class. A null managedClass selects the type tree's own byte offsets.
PropertyTable* BuildPropertyTable(Object& component, MonoClass* managedClass, char* managedBase)
{
    TypeTree tree;
    GenerateTypeTree(component, tree, 0);
    PropertyTable* table = new PropertyTable();
    table->managedClass = managedClass;
    table->classID = component.GetClassID();
    const bool script = managedClass != nullptr;
    // Mono's instance size includes the object header, which matches a base that points at the
    // MonoObject itself.
    const uint32_t instanceSize = script ? static_cast<uint32_t>(mono_class_instance_size(managedClass)) : 0;
    // The root names the object; the fields below it start the dotted path.
    for (const TypeTree& child : tree.m_Children)
        CollectEntries(child, Crc32Init(), managedBase, instanceSize, script, table->entries);
    // FindEntry's binary search needs this order; being stable, the sort leaves entries with equal
    // hashes in tree order, and the search returns the first of them.
    std::stable_sort(table->entries.begin(), table->entries.end(),
                     [](const PropertyEntry& a, const PropertyEntry& b) { return a.hash < b.hash; });
    return table;
}

const PropertyEntry* FindEntry(const PropertyTable& table, uint32_t hash)
{
    auto it = std::lower_bound(table.entries.begin(), table.entries.end(), hash,
                               [](const PropertyEntry& e, uint32_t h) { return e.hash < h; });
    return it != table.entries.end() && it->hash == hash ? &*it : nullptr;
}

// The target is an address inside this one component or managed instance, so it is valid only
// while that object lives. On a miss only bindType is changed.
int32_t BindField(const PropertyTable& table, uint32_t attribute, char* base, Object& component, BoundValue& bound)
{
    const PropertyEntry* entry = FindEntry(table, attribute);
    if (entry == nullptr)
    {
        bound.bindType = kBoundValueNone;
        return -1;
    }
    bound.target = base + entry->offset;
    bound.bindType = entry->bindType;
    bound.customBinding = nullptr;
    bound.targetObject = &component;
    return entry->bindType == kBoundValueBool ? kBoundTypeBool : kBoundTypeFloat;
}

// For custom bindings the target holds no address but the 32-bit word BindValue gave, so narrowing
// it back loses nothing.
BoundCurve AsBoundCurve(const BoundValue& bound)
{
    BoundCurve curve;
    curve.targetObject = bound.targetObject;
    curve.attribute = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bound.target));
    curve.targetType = bound.bindType;
    curve.customBinding = bound.customBinding;
    return curve;
}

Component* ComponentFor(GameObject& gameObject, const GenericBinding& binding)
{
    // All scripts share the MonoBehaviour class ID, so the script has to pick out the right
    // component.
    if (binding.classID == ClassID_MonoBehaviour)
        return QueryComponentWithScriptClass(gameObject, ClassID_MonoBehaviour, ResolveMonoScript(binding.script));
    return gameObject.QueryComponent(binding.classID);
}

int32_t BindCustom(const GenericBinding& binding, Transform& transform, BoundValue& bound)
{
    Component* component = ComponentFor(transform.GetGameObject(), binding);
    IAnimationBinding* custom = AnimationBindingTable::GetCustomBinding(binding.customType);
    if (component == nullptr || custom == nullptr)
        return -1;
    // Filled in a local, so a failed bind leaves the caller's value untouched.
    BoundValue result;
    // The custom type number doubles as the bind type, so it must differ from the plain kinds for
    // the getters and setters to reach their default branch.
    result.bindType = binding.customType;
    result.customBinding = custom;
    result.targetObject = component;
    uint32_t word = 0;
    const int32_t type = custom->BindValue(*component, binding, word);
    if (type == -1)
        return -1;
    result.target = reinterpret_cast<void*>(static_cast<uintptr_t>(word));
    bound = result;
    return type;
}

void InitializeAnimatorBinding()
{
    // Script tables are keyed by MonoClass pointer, which means nothing once that class is
    // unloaded; after a release the next bind builds the table anew.
    GetGlobalCallbacks().unused1.Register(&ReleaseScriptPropertyTables);
}

void CleanupAnimatorBinding()
{
    GetGlobalCallbacks().unused1.Unregister(&ReleaseScriptPropertyTables);
    ReleaseAllPropertyTables();
}

RegisterRuntimeInitializeAndCleanup s_RegisterAnimatorBinding(&InitializeAnimatorBinding, &CleanupAnimatorBinding);
} // namespace

uint32_t GenericBindingComponentCount(const GenericBinding& b)
{
    // A clip with one transform binding of attribute 1, one of attribute 2 and one plain field
    // takes 3 + 4 + 1 = 8 values.
    if (!IsTransformBinding(b))
        return 1;
    return b.attribute == 2 ? 4 : (b.attribute == 1 || b.attribute == 3 ? 3 : 1);
}

uint32_t ContinueBindingHash(uint32_t running, char separator, const char* name, size_t length)
{
    // The initial value marks an empty path, so the first name gets no leading separator.
    if (running != Crc32Init())
        running = Crc32Update(running, &separator, 1);
    return Crc32Update(running, name, length);
}

MonoScript* ResolveMonoScript(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr || !Object::IsDerivedFromClassID(object->GetClassID(), ClassID_MonoScript))
        return nullptr;
    return static_cast<MonoScript*>(object);
}

void CreateGenericBinding(const std::string& path, int32_t classID, int32_t scriptInstanceID, const std::string& attribute,
                          bool isPPtrCurve, GenericBinding& out)
{
    out = GenericBinding();
    out.path = BindingHash(path);
    out.attribute = BindingHash(attribute);
    out.classID = static_cast<uint16_t>(classID);
    out.isPPtrCurve = isPPtrCurve ? 1 : 0;
    // An ID that does not resolve to a MonoScript now is stored as 0.
    out.script = ResolveMonoScript(scriptInstanceID) != nullptr ? scriptInstanceID : 0;
    // A muscle curve stores its index in place of the attribute hash, and returns before the
    // custom bindings are asked.
    if (!isPPtrCurve && classID == kGenericBindingAnimatorClass)
    {
        const int32_t muscle = FindMuscleCurveIndex(out.attribute);
        if (muscle != -1)
        {
            out.attribute = static_cast<uint32_t>(muscle);
            out.customType = kGenericBindingMuscleType;
            return;
        }
    }
    // Type 0 means no custom binding, so the search starts at 1; the lowest type that accepts the
    // attribute wins. If none does, the binding keeps its attribute hash and is later looked up as
    // a plain field.
    for (int32_t type = 1; type < AnimationBindingTable::kMaxCustomBindingTypes; ++type)
    {
        IAnimationBinding* custom = AnimationBindingTable::GetCustomBinding(type);
        if (custom == nullptr || !Object::IsDerivedFromClassID(classID, AnimationBindingTable::GetCustomBindingClassID(type)))
            continue;
        // A copy for each try, so that changes made by a binding that then refuses do not reach
        // the next one.
        GenericBinding candidate = out;
        if (custom->GenerateBinding(attribute, isPPtrCurve, candidate))
        {
            out = candidate;
            out.customType = static_cast<uint8_t>(type);
            return;
        }
    }
}

void CreateTransformBinding(const std::string& path, uint32_t attribute, GenericBinding& out)
{
    out = GenericBinding();
    out.path = BindingHash(path);
    // A small attribute number, not a hash; GenericBindingComponentCount depends on it.
    out.attribute = attribute;
    out.classID = kGenericBindingTransformClass;
}

// Returns the bound type, or -1 when nothing was bound. The path is not followed here: the caller
// passes the transform it already leads to.
int32_t BindGenericBinding(const GenericBinding& binding, Transform& transform, BoundValue& bound)
{
    if (binding.classID == ClassID_GameObject)
    {
        if (binding.attribute != ActiveHash() || binding.path == 0)
            return -1;
        bound = BoundValue();
        bound.bindType = kBoundValueGameObjectActive;
        bound.targetObject = transform.GetGameObjectPtr();
        return kBoundTypeBool;
    }
    // Reports a float but leaves bound as it came, so there is no target to write through.
    if (binding.classID == kGenericBindingAnimatorClass)
        return kBoundTypeFloat;
    if (binding.customType != 0)
        return BindCustom(binding, transform, bound);

    GameObject& gameObject = transform.GetGameObject();
    if (binding.classID == ClassID_MonoBehaviour)
    {
        Component* component = ComponentFor(gameObject, binding);
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
        MonoObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
        // Without a managed instance there is no memory to bind to or to measure offsets in.
        if (instance == nullptr)
            return -1;
        MonoClass* managedClass = behaviour->GetClass();
        PropertyTables& tables = Tables();
        PropertyTable* table = nullptr;
        for (PropertyTable* candidate : tables.scripts)
            if (candidate->managedClass == managedClass)
                table = candidate;
        if (table == nullptr)
        {
            table = BuildPropertyTable(*behaviour, managedClass, reinterpret_cast<char*>(instance));
            tables.scripts.push_back(table);
        }
        return BindField(*table, binding.attribute, reinterpret_cast<char*>(instance), *behaviour, bound);
    }

    Component* component = gameObject.QueryComponent(binding.classID);
    if (component == nullptr || binding.classID >= kNativeClassSlots)
        return -1;
    // A reference to the slot, so that building the table also stores it; the class ID check above
    // must come first to keep the index in range.
    PropertyTable*& table = Tables().native[binding.classID];
    if (table == nullptr)
        table = BuildPropertyTable(*component, nullptr, nullptr);
    return BindField(*table, binding.attribute, reinterpret_cast<char*>(component), *component, bound);
}

int32_t BindPPtrBinding(const GenericBinding& binding, Transform& transform, BoundValue& bound)
{
    // Plain field tables hold only floats and booleans, so object references need a custom
    // binding.
    if (binding.customType == 0)
        return -1;
    return BindCustom(binding, transform, bound);
}

void SetBoundFloatValue(const BoundValue& bound, float value)
{
    // Blended curves rarely land on exact zero: 0.0005 counts as off, 0.5 and -0.5 as on, and a
    // NaN fails both tests and counts as off.
    const bool on = value > 0.001f || value < -0.001f;
    switch (bound.bindType)
    {
    case kBoundValueGameObjectActive:
        static_cast<GameObject*>(bound.targetObject)->SetActive(on);
        break;
    // This and the float case store straight into the object's memory, without the object being
    // told; NotifyFieldsWritten does that afterwards.
    case kBoundValueBool:
        *static_cast<uint8_t*>(bound.target) = on ? 1 : 0;
        break;
    case kBoundValueFloat:
        *static_cast<float*>(bound.target) = value;
        break;
    default:
        // Any other kind needs a customBinding, so a value whose bind failed must not be passed
        // here.
        bound.customBinding->SetFloatValue(AsBoundCurve(bound), value);
        break;
    }
}

float GetBoundFloatValue(const BoundValue& bound)
{
    switch (bound.bindType)
    {
    case kBoundValueFloat:
        return *static_cast<const float*>(bound.target);
    case kBoundValueBool:
        // Booleans read back as exactly 0 or 1, so 0.7 written to one returns as 1.
        return *static_cast<const uint8_t*>(bound.target) != 0 ? 1.0f : 0.0f;
    case kBoundValueGameObjectActive:
        return static_cast<GameObject*>(bound.targetObject)->IsSelfActive() ? 1.0f : 0.0f;
    default:
        return bound.customBinding->GetFloatValue(AsBoundCurve(bound));
    }
}

void SetBoundPPtrValue(const BoundValue& bound, int32_t instanceID)
{
    // No kind is checked, so bound must come from a BindPPtrBinding that succeeded.
    bound.customBinding->SetPPtrValue(AsBoundCurve(bound), instanceID);
}

int32_t GetBoundPPtrValue(const BoundValue& bound)
{
    return bound.customBinding->GetPPtrValue(AsBoundCurve(bound));
}

void NotifyFieldsWritten(Object& object)
{
    object.PostLoad(kPostLoadDefault);
}

// Values already bound hold addresses rather than table entries, so dropping the tables does not
// disturb them.
void ReleaseScriptPropertyTables()
{
    if (s_Tables == nullptr)
        return;
    for (PropertyTable* table : s_Tables->scripts)
        delete table;
    s_Tables->scripts.clear();
}

void ReleaseAllPropertyTables()
{
    if (s_Tables == nullptr)
        return;
    ReleaseScriptPropertyTables();
    for (PropertyTable*& table : s_Tables->native)
    {
        delete table;
        table = nullptr;
    }
    delete s_Tables;
    // Back to null so that a later bind starts with fresh tables and a second release does
    // nothing.
    s_Tables = nullptr;
}

uint32_t GetScriptPropertyTableCount()
{
    // Counts script tables only, and does not create the tables just to answer.
    return s_Tables != nullptr ? static_cast<uint32_t>(s_Tables->scripts.size()) : 0;
}
