/*
 * Decides which component classes may sit together on a game object and which others a class
 * needs. Fixed rules are expanded into one shared set of tables indexed by class ID, built on the
 * first query and again on the first query after a reset. Requirement and conflict rules are
 * spread to derived classes during the build, so a lookup is a plain index with no walk up the
 * class hierarchy. The add check combines the repeat flag and the conflict lists with what the
 * game object already holds; requirements are collected separately.
 */
#include "Runtime/Objects/ComponentRequirement.h"

#include <algorithm>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
struct ComponentRequirementTables
{
    // Indexed by class ID.
    dynamic_array<int32_t> required[kClassIDCount];
    dynamic_array<int32_t> conflicting[kClassIDCount];
    // Set for the exact class IDs listed in BuildTables; unlike the two rule tables, it is not
    // spread to derived classes.
    bool repeatable[kClassIDCount];
    // False after Clear, which makes the next query rebuild the tables.
    bool built;

    ComponentRequirementTables() { Clear(); }
    void Clear()
    {
        for (int32_t i = 0; i < kClassIDCount; ++i)
        {
            required[i].clear();
            conflicting[i].clear();
            repeatable[i] = false;
        }
        built = false;
    }
};

ComponentRequirementTables* s_RequirementTables = nullptr;
const dynamic_array<int32_t> s_NoClasses(kMemBaseObject);

void CreateTables()
{
    // A query may have created the tables before the initialise callback runs, so an existing set
    // is kept.
    if (s_RequirementTables == nullptr)
        s_RequirementTables = KAVRA_NEW(ComponentRequirementTables, kMemBaseObject)();
}

void DestroyTables()
{
    if (s_RequirementTables != nullptr)
        KAVRA_DELETE(s_RequirementTables, kMemBaseObject);
}

RegisterRuntimeInitializeAndCleanup s_RegisterTables(CreateTables, DestroyTables);

// Keeps the list ascending and free of duplicates, so overlapping rules for a base and a derived
// class leave one entry. Inserting 20 into {4, 33} gives {4, 20, 33}; inserting 33 again changes
// nothing. The end test comes first because the position may be past the last element.
void InsertSorted(dynamic_array<int32_t>& values, int32_t value)
{
    int32_t* at = std::lower_bound(values.begin(), values.end(), value);
    if (at == values.end() || *at != value)
        values.insert(at, value);
}

// The rule is entered under the class and every registered class derived from it.
void AddRule(dynamic_array<int32_t> (&table)[kClassIDCount], int32_t classID, int32_t otherClassID)
{
    dynamic_array<int32_t> derived(kMemTempAlloc);
    Object::FindAllDerivedClasses(classID, derived, false);
    for (int32_t each : derived)
        InsertSorted(table[each], otherClassID);
}

void AddRequirement(ComponentRequirementTables& tables, int32_t classID, int32_t requiredClassID)
{
    AddRule(tables.required, classID, requiredClassID);
}

void AddConflict(ComponentRequirementTables& tables, int32_t classA, int32_t classB)
{
    // One unregistered class drops the whole pair, in both directions.
    if (!Object::IsClassRegistered(classA) || !Object::IsClassRegistered(classB))
        return;
    // Entered both ways, so the answer does not depend on which of the two was added first.
    // Derived classes are expanded as table keys here, while the entry itself stays the class
    // named in the rule; FindConflictingComponent covers classes derived from that entry.
    AddRule(tables.conflicting, classA, classB);
    AddRule(tables.conflicting, classB, classA);
}

void BuildTables(ComponentRequirementTables& tables)
{
    tables.Clear();

    const int32_t transformUsers[] = {
        ClassID_Renderer, ClassID_MeshFilter, ClassID_ParticleAnimator, ClassID_EllipsoidParticleEmitter,
        ClassID_WorldParticleCollider, ClassID_ParticleSystem, ClassID_ParticleSystemRenderer, ClassID_Camera,
        ClassID_Light, ClassID_SpriteRenderer, ClassID_Rigidbody, ClassID_Rigidbody2D, ClassID_Collider2D,
        ClassID_Joint2D};
    for (int32_t classID : transformUsers)
        AddRequirement(tables, classID, ClassID_Transform);
    AddRequirement(tables, ClassID_Joint2D, ClassID_Rigidbody2D);

    const int32_t moreTransformUsers[] = {ClassID_GUIElement, ClassID_AudioSource, ClassID_AudioListener,
                                          ClassID_AudioReverbZone};
    for (int32_t classID : moreTransformUsers)
        AddRequirement(tables, classID, ClassID_Transform);

    const int32_t audioFilters[] = {ClassID_AudioLowPassFilter, ClassID_AudioEchoFilter,
                                    ClassID_AudioDistortionFilter, ClassID_AudioReverbFilter,
                                    ClassID_AudioHighPassFilter, ClassID_AudioChorusFilter};
    for (int32_t classID : audioFilters)
        AddRequirement(tables, classID, ClassID_AudioBehaviour);

    AddRequirement(tables, ClassID_TextMesh, ClassID_Transform);
    AddRequirement(tables, ClassID_TextMesh, ClassID_MeshRenderer);
    AddRequirement(tables, ClassID_Collider, ClassID_Transform);
    // Direct needs suffice here: Joint names Rigidbody, and Rigidbody brings Transform when the
    // requirements are collected recursively.
    AddRequirement(tables, ClassID_Joint, ClassID_Rigidbody);
    AddRequirement(tables, ClassID_ConstantForce, ClassID_Rigidbody);
    AddRequirement(tables, ClassID_FlareLayer, ClassID_Camera);
    AddRequirement(tables, ClassID_GUILayer, ClassID_Camera);
    AddRequirement(tables, ClassID_Halo, ClassID_Transform);
    AddRequirement(tables, ClassID_Cloth, ClassID_Transform);
    AddRequirement(tables, ClassID_ClothRenderer, ClassID_InteractiveCloth);
    AddRequirement(tables, ClassID_SkinnedCloth, ClassID_SkinnedMeshRenderer);

    AddConflict(tables, ClassID_MeshFilter, ClassID_SpriteRenderer);
    AddConflict(tables, ClassID_MeshRenderer, ClassID_SpriteRenderer);
    const int32_t physics3D[] = {ClassID_Rigidbody, ClassID_Collider, ClassID_Joint, ClassID_ConstantForce};
    const int32_t physics2D[] = {ClassID_Rigidbody2D, ClassID_Collider2D, ClassID_Joint2D};
    // Four 3D classes against three 2D classes give 12 pairs, each entered in both directions.
    for (int32_t a : physics3D)
    {
        for (int32_t b : physics2D)
            AddConflict(tables, a, b);
    }

    const int32_t repeatable[] = {
        ClassID_SpringJoint2D, ClassID_DistanceJoint2D, ClassID_HingeJoint2D, ClassID_HingeJoint,
        ClassID_FixedJoint, ClassID_CharacterJoint, ClassID_ConfigurableJoint, ClassID_SpringJoint,
        ClassID_AudioSource, ClassID_OffMeshLink, ClassID_Skybox, ClassID_MonoBehaviour,
        ClassID_NetworkView, ClassID_BoxCollider, ClassID_SphereCollider, ClassID_CapsuleCollider,
        ClassID_MeshCollider, ClassID_CircleCollider2D, ClassID_BoxCollider2D, ClassID_EdgeCollider2D,
        ClassID_PolygonCollider2D};
    for (int32_t classID : repeatable)
        tables.repeatable[classID] = true;

    // Marked last, once every rule and flag is in place.
    tables.built = true;
}

ComponentRequirementTables& GetBuiltTables()
{
    // Queries before the initialise callback ran still get tables.
    CreateTables();
    if (!s_RequirementTables->built)
        BuildTables(*s_RequirementTables);
    return *s_RequirementTables;
}

bool IsValidClassID(int32_t classID)
{
    // The unsigned cast covers both bounds with one comparison: -1 becomes 4294967295 and fails
    // like any ID that is too large.
    return (uint32_t)classID < (uint32_t)kClassIDCount;
}
}

const dynamic_array<int32_t>& GetRequiredComponents(int32_t classID)
{
    ComponentRequirementTables& tables = GetBuiltTables();
    // An ID out of range gets the shared empty list, so the returned reference is valid for any
    // input. The reference points into the tables, and a reset empties the list behind it.
    return IsValidClassID(classID) ? tables.required[classID] : s_NoClasses;
}

const dynamic_array<int32_t>& GetConflictingComponents(int32_t classID)
{
    ComponentRequirementTables& tables = GetBuiltTables();
    return IsValidClassID(classID) ? tables.conflicting[classID] : s_NoClasses;
}

bool IsComponentRepeatable(int32_t classID)
{
    ComponentRequirementTables& tables = GetBuiltTables();
    return IsValidClassID(classID) && tables.repeatable[classID];
}

// Derived classes are looked up while the tables are built, so a class registered afterwards gets
// its inherited rules only after a reset. Nothing is rebuilt here; the next query does that.
void ResetComponentRequirementTables()
{
    if (s_RequirementTables != nullptr)
        s_RequirementTables->Clear();
}

// Adds the class and everything it needs, directly or through other classes. The list must already
// be sorted on entry, and a class it already holds is skipped along with its requirements.
// FlareLayer, for example, adds itself, then Camera, then Transform, stored in ID order and not in
// order of need.
void CollectRequiredComponentsRecursive(int32_t classID, dynamic_array<int32_t>& sortedClassIDs)
{
    int32_t* at = std::lower_bound(sortedClassIDs.begin(), sortedClassIDs.end(), classID);
    if (at != sortedClassIDs.end() && *at == classID)
        return;
    // Inserted before the recursion, so a cycle of requirements would end at the lookup above.
    sortedClassIDs.insert(at, classID);
    const dynamic_array<int32_t>& required = GetRequiredComponents(classID);
    for (int32_t requiredClassID : required)
        CollectRequiredComponentsRecursive(requiredClassID, sortedClassIDs);
}

Component* FindConflictingComponent(GameObject& gameObject, int32_t classID)
{
    const dynamic_array<int32_t>& conflicts = GetConflictingComponents(classID);
    if (conflicts.empty())
        return nullptr;
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const int32_t existingClassID = gameObject.GetComponentClassIDAtIndex(i);
        for (int32_t conflict : conflicts)
        {
            // A conflict entry can be a base class, so the existing component is tested for
            // derivation: the entry Collider also matches a component of a class derived from it.
            if (Object::IsDerivedFromClassID(existingClassID, conflict))
                return gameObject.GetComponentPtrAtIndex(i);
        }
    }
    return nullptr;
}

bool CanAddComponent(GameObject& gameObject, int32_t classID)
{
    // A repeatable class passes this test whatever the count, but still has to pass the conflict
    // check. Missing required components do not make the answer false.
    if (gameObject.CountDerivedComponents(classID) > 0 && !IsComponentRepeatable(classID))
        return false;
    return FindConflictingComponent(gameObject, classID) == nullptr;
}
