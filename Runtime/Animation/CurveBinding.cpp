/*
 * Resolves curve identities to addresses and type codes, then writes floats through them.
 * CurveIDSet gives each distinct identity a dense index, and BindCurves fills the table entry of
 * that index by finding the transform, the object on it and then the property. The low four bits
 * of a type code are the kind; for blend shapes and materials the upper bits carry a channel or a
 * packed name and component, which SetBoundCurveFloatValue unpacks. Bound entries hold raw
 * pointers, so they are usable only while their target lives. The shared binder caches type trees
 * between bindings.
 */
#include "Runtime/Animation/CurveBinding.h"

#include <cstring>
#include <set>

#include <mono/metadata/class.h>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/StringUtilities.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Characters are taken as signed on every platform, so bytes from 0x80 up are added as negative
// numbers and the hash does not depend on the compiler's plain char.
uint32_t ElfHash(const std::string& text)
{
    uint32_t h = 0;
    for (char c : text)
    {
        h = (h << 4) + (uint32_t)(int32_t)(signed char)c;
        // The top four bits are folded into bits 4 to 7 and then cleared, so the next shift loses
        // nothing and the result stays below 2^28: 0x12345678 becomes 0x02345668.
        const uint32_t g = h & 0xF0000000u;
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

CurveBinder* s_Binder = nullptr;

const char kBlendShapePrefix[] = "blendShape.";
constexpr size_t kBlendShapePrefixLength = sizeof(kBlendShapePrefix) - 1;

void InitializeCurveBinder()
{
    GetCurveBinder();
}
RegisterRuntimeInitializeAndCleanup s_RegisterBinder(&InitializeCurveBinder, &CleanupCurveBinder);

// The length is passed because name points into a longer path and does not end at its dot. Both
// length and text must match, so a mere prefix finds nothing.
const TypeTree* FindChildNamed(const TypeTree& node, const char* name, size_t length)
{
    for (const TypeTree& child : node.m_Children)
        if (std::strlen(child.m_Name.c_str()) == length && std::strncmp(child.m_Name.c_str(), name, length) == 0)
            return &child;
    return nullptr;
}

// The node of a dotted attribute path, walked child by child.
const TypeTree* FindPropertyNode(const TypeTree& root, const std::string& attribute)
{
    const TypeTree* node = &root;
    size_t begin = 0;
    // "a.b" looks up "a", then "b" below it; begin then passes the size and ends the walk. A
    // missing step makes node null. An empty attribute still looks for a child with an empty name.
    while (node != nullptr && begin <= attribute.size())
    {
        size_t dot = attribute.find('.', begin);
        if (dot == std::string::npos)
            dot = attribute.size();
        node = FindChildNamed(*node, attribute.c_str() + begin, dot - begin);
        begin = dot + 1;
    }
    return node;
}

// Splits "[2]._Color.g" into slot 2, name "_Color" and component 1. Without brackets the slot is
// 0, and without a dot after the name the property is a plain float.
bool BindMaterialProperty(const std::string& attribute, void*& outTarget, int32_t& outType)
{
    int32_t index = 0;
    std::string property = attribute;
    if (!attribute.empty() && attribute[0] == '[')
    {
        index = StringToInt(attribute.c_str() + 1);
        const size_t dot = attribute.find('.');
        // Negative slots name no material.
        if (dot == std::string::npos || index < 0)
            return false;
        property = attribute.substr(dot + 1);
    }
    int32_t kind = kBindMaterialFloat;
    int32_t component = 0;
    std::string name = property;
    const size_t dot = property.find('.');
    if (dot != std::string::npos)
    {
        name = property.substr(0, dot);
        const char c = dot + 1 < property.size() ? property[dot + 1] : '\0';
        const char last = attribute.back();
        const bool isLast = dot + 2 == property.size();
        kind = kBindMaterialColor;
        switch (c)
        {
        case 'x': component = 0; break;
        case 'y': case 'g': component = 1; break;
        case 'z': case 'b': component = 2; break;
        case 'w': case 'a': component = 3; break;
        case 'r':
            if (!isLast)
                return false;
            component = 0;
            break;
        // Scale and offset share one four-part vector, and the attribute's last character picks
        // the half: "scale.x" is 0, "scale.y" 1, "offset.x" 2, "offset.y" 3.
        case 's':
            kind = kBindMaterialScaleOffset;
            component = last == 'x' ? 0 : 1;
            break;
        case 'o':
            kind = kBindMaterialScaleOffset;
            component = last == 'x' ? 2 : 3;
            break;
        default:
            return false;
        }
    }
    FastPropertyName id;
    id.Init(name.c_str());
    // The pointer carries the slot number, not an address, so null means slot 0 here and does not
    // mean unbound.
    outTarget = reinterpret_cast<void*>((intptr_t)index);
    // Kind in bits 0 to 3, name index in bits 4 to 23, component from bit 28: index 5 with
    // component 2 gives 0x20000050 plus the kind.
    outType = (int32_t)((uint32_t)kind | ((uint32_t)(id.index & 0xFFFFF) << 4) | ((uint32_t)component << 28));
    return true;
}


Object* FindTargetObject(GameObject& gameObject, const CurveID& id)
{
    if (id.classID == ClassID_GameObject)
        return &gameObject;
    // Material curves bind to the renderer, through which the material is reached at each write.
    const int32_t classID = id.classID == ClassID_Material ? ClassID_Renderer : id.classID;
    if (classID == kMonoBehaviourClassID)
    {
        for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Component* component = gameObject.GetComponentPtrAtIndex(i);
            if (component != nullptr && Object::IsDerivedFromClassID(component->GetClassID(), kMonoBehaviourClassID) &&
                static_cast<MonoBehaviour*>(component)->GetScript() == id.script)
                return component;
        }
        return nullptr;
    }
    return gameObject.QueryComponent(classID);
}

// Collects the topmost animated transforms, depth first. The walk stops at each one it finds, so
// no result lies below another: with "a" and "a/b" animated under a still root, only "a" is
// returned.
void MarkAnimated(Transform& transform, std::set<Transform*>& animated, std::vector<Transform*>& out)
{
    if (animated.count(&transform) != 0)
    {
        out.push_back(&transform);
        return;
    }
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChildPtr(i))
            MarkAnimated(*child, animated, out);
}

bool BindOne(CurveBinder& binder, const CurveID& id, BoundCurve& bound, Transform& root, std::set<Transform*>* animated,
             uint32_t* mask)
{
    // Resetting first means a failure at any later step leaves a default, unbound entry.
    bound = BoundCurve();
    Transform* transform = id.path.empty() ? &root : root.FindChildByPath(id.path.c_str());
    if (transform == nullptr || transform->GetGameObjectPtr() == nullptr)
        return false;
    Object* target = FindTargetObject(*transform->GetGameObjectPtr(), id);
    if (target == nullptr)
        return false;
    void* address = nullptr;
    int32_t type = 0;
    if (!BindProperty(binder, id.classID, *target, id.attribute, address, type))
        return false;
    if (id.classID == ClassID_Transform)
    {
        if (animated != nullptr)
            animated->insert(transform);
        if (mask != nullptr)
        {
            // rfind from position 0 is a prefix test, so "m_LocalRotation.x" sets the rotation bit
            // as well as the whole attribute.
            if (id.attribute.rfind("m_LocalRotation", 0) == 0)
                *mask |= 2;
            else if (id.attribute.rfind("m_LocalPosition", 0) == 0)
                *mask |= 1;
            else if (id.attribute.rfind("m_LocalScale", 0) == 0)
                *mask |= 8;
        }
    }
    bound.targetInstanceID = target->GetInstanceID();
    bound.targetPtr = address;
    bound.targetType = type;
    bound.targetObject = target;
    return true;
}
} // namespace

bool IsInsideScriptInstance(Object& target, const void* address)
{
    if (address == nullptr || !Object::IsDerivedFromClassID(target.GetClassID(), kMonoBehaviourClassID))
        return false;
    const MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(target);
    const char* instance = reinterpret_cast<const char*>(behaviour.GetInstance());
    MonoClass* klass = behaviour.GetClass();
    if (instance == nullptr || klass == nullptr)
        return false;
    // The range is half open: for an instance size of 24, offset 23 is inside and 24 is not. This
    // turns away pointers into separately allocated objects.
    const intptr_t offset = static_cast<const char*>(address) - instance;
    return offset >= 0 && offset < (intptr_t)mono_class_instance_size(klass);
}

// Class and script take no part, so identities that differ only there collide and are left to the
// key comparison in Probe. Equal path and attribute cancel out and give 4.
uint32_t ComputeCurveIDHash(const std::string& path, const std::string& attribute)
{
    uint32_t hash = ElfHash(path) ^ ElfHash(attribute) ^ 4u;
    // 0 and 1 mark the set's empty and deleted entries.
    if (hash == 0 || hash == 1)
        hash = 2;
    return hash;
}

// Probe uses the stored hash, so run this again after changing the path or attribute.
void CurveID::ComputeHash()
{
    hash = ComputeCurveIDHash(path, attribute);
}

void CurveIDSet::Reset()
{
    // The slot count must be a power of two, because Probe masks with size - 1.
    m_Slots.assign(4096, -1);
    m_Keys.clear();
}

// Steps grow by one, so a start at bucket 10 goes on to 11, 13 and 16. With a power-of-two size
// this reaches every bucket, and Insert keeps half of them empty, so the loop ends. When the key
// is absent, the returned bucket is where it belongs.
int32_t CurveIDSet::Probe(const CurveID& id, bool& found) const
{
    const uint32_t mask = (uint32_t)m_Slots.size() - 1;
    uint32_t bucket = id.hash & mask;
    for (uint32_t k = 1;; ++k)
    {
        const int32_t index = m_Slots[bucket];
        if (index < 0)
        {
            found = false;
            return (int32_t)bucket;
        }
        if (m_Keys[(size_t)index] == id)
        {
            found = true;
            return (int32_t)bucket;
        }
        bucket = (bucket + k) & mask;
    }
}

void CurveIDSet::Grow()
{
    // Keys go over in the old bucket order, so colliding keys land where they always did.
    std::vector<int32_t> old;
    old.swap(m_Slots);
    // Only the buckets are rebuilt; m_Keys keeps its order, so indices already handed out stay
    // valid.
    m_Slots.assign(old.size() * 2, -1);
    for (int32_t index : old)
        if (index >= 0)
        {
            bool found = false;
            m_Slots[Probe(m_Keys[(size_t)index], found)] = index;
        }
}

int32_t CurveIDSet::Insert(const CurveID& id)
{
    bool found = false;
    int32_t bucket = Probe(id, found);
    if (found)
        return m_Slots[bucket];
    // With 4096 slots, 2048 keys fit and the next one doubles the table. The bucket found before
    // growing belongs to the old table, hence the second Probe.
    if (m_Keys.size() + 1 > m_Slots.size() / 2)
    {
        Grow();
        bucket = Probe(id, found);
    }
    const int32_t index = (int32_t)m_Keys.size();
    m_Keys.push_back(id);
    m_Slots[bucket] = index;
    return index;
}

int32_t CurveIDSet::Find(const CurveID& id) const
{
    bool found = false;
    const int32_t bucket = Probe(id, found);
    return found ? m_Slots[bucket] : -1;
}

CurveBinder::~CurveBinder()
{
    for (auto& entry : m_Trees)
        delete entry.second;
}

// Trees are cached by class and owned by the binder, built from the first object met. Script
// objects share one class ID but differ in fields, so theirs is built per call and handed over in
// temporary, which the caller must delete.
const TypeTree* CurveBinder::GetTypeTree(Object& object, TypeTree*& temporary)
{
    temporary = nullptr;
    const int32_t classID = object.GetClassID();
    if (classID == kMonoBehaviourClassID)
    {
        temporary = new TypeTree();
        GenerateTypeTree(object, *temporary, 0);
        return temporary;
    }
    auto found = m_Trees.find(classID);
    if (found != m_Trees.end())
        return found->second;
    TypeTree* tree = new TypeTree();
    GenerateTypeTree(object, *tree, 0);
    m_Trees[classID] = tree;
    return tree;
}

CurveBinder& GetCurveBinder()
{
    if (s_Binder == nullptr)
        s_Binder = new CurveBinder();
    return *s_Binder;
}

void CleanupCurveBinder()
{
    delete s_Binder;
    s_Binder = nullptr;
}

int32_t ClassifyPropertyType(const TypeTree& node)
{
    if (node.m_Type == "float")
        return kBindFloat;
    if (node.m_Type == "bool")
        return kBindBool;
    if (node.m_Type == "UInt8")
        return (node.m_MetaFlag & 0x100) != 0 ? kBindBool : kBindNone;
    if (node.m_Type == "PPtr<Material>")
        return kBindMaterialPPtr;
    if (node.m_Type == "PPtr<Sprite>")
        return kBindSpritePPtr;
    return kBindNone;
}

bool BindProperty(CurveBinder& binder, int32_t classID, Object& target, const std::string& attribute, void*& outTarget,
                  int32_t& outType)
{
    outTarget = nullptr;
    outType = kBindNone;
    // The special addresses of game objects, transforms and skinned mesh renderers apply to objects of
    // that class only (callers pass the object found for the class; a mismatched pair binds through
    // the object's own layout).
    const bool isClass = Object::IsDerivedFromClassID(target.GetClassID(), classID);
    if (classID == ClassID_GameObject && isClass && attribute == "m_IsActive")
    {
        outType = kBindGameObjectActive;
        outTarget = &target;
        return true;
    }
    // Only whole attributes match here; a single component such as "m_LocalPosition.x" goes on to
    // the type tree lookup below.
    if (classID == ClassID_Transform && isClass)
    {
        Transform& transform = static_cast<Transform&>(target);
        if (attribute == "m_LocalPosition")
        {
            outType = kBindTransformPosition;
            outTarget = const_cast<Vector3f*>(&transform.GetLocalPosition());
            return true;
        }
        if (attribute == "m_LocalRotation")
        {
            outType = kBindTransformRotation;
            outTarget = const_cast<Quaternionf*>(&transform.GetLocalRotation());
            return true;
        }
        if (attribute == "m_LocalScale")
        {
            outType = kBindTransformScale;
            outTarget = const_cast<Vector3f*>(&transform.GetLocalScale());
            return true;
        }
    }
    if (classID == ClassID_Material)
    {
        if (BindMaterialProperty(attribute, outTarget, outType))
            return true;
        outTarget = nullptr;
        outType = kBindNone;
        return false;
    }

    if (classID == ClassID_SkinnedMeshRenderer && isClass &&
        attribute.compare(0, kBlendShapePrefixLength, kBlendShapePrefix) == 0)
    {
        Mesh* mesh = static_cast<SkinnedMeshRenderer&>(target).GetMesh();
        const int32_t channel =
            mesh != nullptr ? GetBlendShapeChannelIndex(mesh->GetBlendShapeData(), attribute.c_str() + kBlendShapePrefixLength)
                            : -1;
        // Channels past what the upper bits hold name nothing.
        if (channel >= 0 && channel < (1 << 27))
        {
            // The target stays null, since writes go through the renderer with the channel from
            // the type: channel 3 becomes 0x30 plus the kind. The 27-bit limit keeps the sign bit
            // clear.
            outType = (int32_t)(((uint32_t)channel << 4) | kBindBlendShape);
            return true;
        }
    }

    TypeTree* temporary = nullptr;
    const TypeTree* tree = binder.GetTypeTree(target, temporary);
    const TypeTree* node = tree != nullptr ? FindPropertyNode(*tree, attribute) : nullptr;
    // A non-negative offset is relative to the native object; otherwise the node's direct pointer
    // is used, and only if it lies inside the script instance.
    if (node != nullptr && node->m_ByteOffset >= 0)
    {
        outType = ClassifyPropertyType(*node);
        outTarget = reinterpret_cast<char*>(&target) + node->m_ByteOffset;
    }
    else if (node != nullptr && IsInsideScriptInstance(target, node->m_DirectPtr))
    {
        outType = ClassifyPropertyType(*node);
        outTarget = node->m_DirectPtr;
    }
    // Must follow the last use of node, which may point into this tree.
    delete temporary;
    if (outType == kBindNone)
        outTarget = nullptr;
    return outType != kBindNone;
}

// Entries that fail to bind stay default, so table indices match the set's. MarkAnimated runs last
// because it needs the complete set of animated transforms.
void BindCurves(CurveBinder& binder, const CurveIDSet& set, Transform& root, std::vector<BoundCurve>& table,
                std::vector<Transform*>& transforms, uint32_t& mask)
{
    table.assign(set.size(), BoundCurve());
    transforms.clear();
    mask = 0;
    std::set<Transform*> animated;
    set.ForEach([&](const CurveID& id, int32_t index) { BindOne(binder, id, table[index], root, &animated, &mask); });
    MarkAnimated(root, animated, transforms);
}

void BindCurves(CurveBinder& binder, const CurveIDSet& set, GameObject& root, std::vector<BoundCurve>& table)
{
    Transform* transform = AsTransform(root.QueryComponentExactType(ClassID_Transform));
    if (transform == nullptr)
    {
        // The table still gets one unbound entry per key, so indexing by the set stays valid.
        table.assign(set.size(), BoundCurve());
        return;
    }
    std::vector<Transform*> transforms;
    uint32_t mask = 0;
    BindCurves(binder, set, *transform, table, transforms, mask);
}

bool BindCurve(CurveBinder& binder, const CurveID& id, BoundCurve& bound, Transform& root)
{
    return BindOne(binder, id, bound, root, nullptr, nullptr);
}

bool SetBoundCurveFloatValue(const BoundCurve& bound, float value)
{
    // Unsigned, so the shifts below bring in zeros.
    const uint32_t type = (uint32_t)bound.targetType;
    switch (type & 0xF)
    {
    case kBindFloat:
        *static_cast<float*>(bound.targetPtr) = value;
        return true;
    // Values within 0.001 of zero count as false: 0.0005 writes 0, -0.5 writes 1.
    case kBindBool:
        *static_cast<uint8_t*>(bound.targetPtr) = (value > 0.001f || value < -0.001f) ? 1 : 0;
        return true;
    case kBindBlendShape:
        static_cast<SkinnedMeshRenderer*>(bound.targetObject)->SetBlendShapeWeight(type >> 4, value);
        return true;
    case kBindGameObjectActive:
        static_cast<GameObject*>(bound.targetObject)->SetActive(value > 0.001f || value < -0.001f);
        return true;
    case kBindMaterialFloat:
    case kBindMaterialColor:
    case kBindMaterialScaleOffset:
    {
        Renderer* renderer = static_cast<Renderer*>(bound.targetObject);
        const int32_t index = (int32_t)reinterpret_cast<intptr_t>(bound.targetPtr);
        // Checked at each write, because binding does not compare the slot with the renderer's
        // material count.
        if (index < 0 || renderer->GetMaterialCount() <= index)
            return false;
        Material* material = renderer->GetMaterialInstance(index, true);
        if (material == nullptr)
            return false;
        FastPropertyName name;
        name.index = (int32_t)((type >> 4) & 0xFFFFF);
        const int32_t component = (int32_t)(type >> 28);
        if ((type & 0xF) == kBindMaterialFloat)
            material->SetFloat(name, value);
        else if ((type & 0xF) == kBindMaterialColor)
            material->SetColorComponent(name, component, value);
        else
            material->SetTextureScaleOffsetComponent(name, component, value);
        return true;
    }
    // Whole transform values and object references have no float form here and are refused.
    default:
        return false;
    }
}

// Float and bool kinds are written straight into memory, so the object learns of the change only
// through this call; the other kinds go through setters. Call it after the write.
void NotifyBoundCurveWritten(const BoundCurve& bound)
{
    const int32_t kind = bound.targetType & 0xF;
    if ((kind == kBindFloat || kind == kBindBool) && bound.targetObject != nullptr)
        bound.targetObject->PostLoad(0);
}
