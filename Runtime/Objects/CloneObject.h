#pragma once
// Run-time copies of objects: a single object, or a game object with its components and its whole
// child hierarchy (also when one of its components is given). Every source is written with its own
// Transfer and read back into a fresh object of its class; references between copied objects are
// then redirected to the copies, references to anything else keep their target. The copies are
// awakened like freshly loaded objects once all of them hold their data. Main thread only.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"

class Object;
class GameObject;
class Transform;

struct CloneRemapPair
{
    int32_t source;
    int32_t clone;
};

// Source instance ID -> clone instance ID for one clone operation, sorted by source ID, keys unique.
class CloneRemapTable
{
public:
    static constexpr size_t kReservedPairs = 64;

    explicit CloneRemapTable(MemoryLabel label = kMemTempAlloc) : m_Pairs(label) {}

    void Reserve(size_t count) { m_Pairs.reserve(count); }
    // At its sorted position; a source that is already present keeps its pair.
    void Insert(int32_t source, int32_t clone);
    // The clone's ID, or 0 when the ID is not a source of this table.
    int32_t FindClone(int32_t source) const;
    bool Contains(int32_t source) const;

    size_t Size() const { return m_Pairs.size(); }
    bool IsEmpty() const { return m_Pairs.empty(); }
    const CloneRemapPair& operator[](size_t index) const { return m_Pairs[index]; }
    const CloneRemapPair* begin() const { return m_Pairs.begin(); }
    const CloneRemapPair* end() const { return m_Pairs.end(); }

    // The production steps append in production order; SortAppended orders the pairs from `first`
    // on and MergeAppended merges them into the sorted front. SortAppended answers false when a
    // source was appended twice or is already a source of the front.
    void Append(int32_t source, int32_t clone) { m_Pairs.push_back(CloneRemapPair{source, clone}); }
    bool SortAppended(size_t first);
    void MergeAppended(size_t first);
    void Truncate(size_t size) { m_Pairs.resize_uninitialized(size); }
    void Clear() { m_Pairs.clear(); }

private:
    dynamic_array<CloneRemapPair> m_Pairs;
};

// Answers a copied source's clone ID for every reference; any other ID (null, outside objects) is
// returned unchanged.
class CloneIDRemapper : public ReferenceRemapFunctor
{
public:
    explicit CloneIDRemapper(const CloneRemapTable& table) : m_Table(&table) {}
    int32_t Remap(int32_t instanceID, uint32_t metaFlags) override;

private:
    const CloneRemapTable* m_Table;
};

// The copy of source named with "(Clone)" appended, awakened; null when source is null or cannot be
// cloned (the reason is logged and nothing is left behind).
Object* CloneObject(Object* source);
// CloneObject, then the copy's transform (its own, or its game object's) is placed at the world
// position and rotation before the copies are awakened.
Object* InstantiateObject(Object* source, const Vector3f& position, const Quaternionf& rotation);
// Clones, renames and places like InstantiateObject into the caller's table without awakening: the
// caller awakes the table once with AwakeClonedObjects after its last clone.
Object* CloneAndPlaceObject(Object* source, const Vector3f& position, const Quaternionf& rotation,
                            CloneRemapTable& table);
// Produces, copies and remaps the copies of source into the table; the copy of source itself, or
// null (logged, the copies made so far destroyed, the table as before).
Object* CloneObjectImpl(Object* source, CloneRemapTable& table);
// The empty copies of source's game object and its hierarchy (or of source alone), recorded in the
// table in source order. False when something cannot be cloned: logged, nothing left behind.
bool CollectAndProduceClones(Object& source, CloneRemapTable& table);
// Appends the empty copies of the game object, its components and (with its transform) its
// descendants; the copies' ownership and hierarchy links are set. clonedTransform receives the
// copy of transform (null without one). False when something cannot be cloned (logged); the copies
// made so far stay in the table for the caller to destroy.
bool ProduceClonedGameObjectHierarchy(GameObject& gameObject, Transform* transform, CloneRemapTable& table,
                                      Transform** clonedTransform = nullptr);
// Appends the empty copy of one object that is neither a game object nor part of one.
bool ProduceClonedObject(Object& source, CloneRemapTable& table);
// Hide flags 0 on every copy of the table, then PostLoad with mode 4 in the awake queue's order.
void AwakeClonedObjects(const CloneRemapTable& table);
// A new object of source's class bound to the same script, recorded nowhere; null when the class
// cannot be produced.
Object* ProduceEmptyClone(Object& source);
// Destroys the copies of pairs [first, end) that still exist and drops the pairs.
void DestroyClonesFrom(CloneRemapTable& table, size_t first);

// The script host binds a new script component to its source's script before data is copied into
// it; false when it cannot. Without a binder script components cannot be cloned.
using CloneScriptBinder = bool (*)(Object& source, Object& clone);
CloneScriptBinder SetCloneScriptBinder(CloneScriptBinder binder);
