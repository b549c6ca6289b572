/*
 * Clones an object, or a whole game object hierarchy, in stages that share one table of source and
 * clone instance IDs. Empty shells are produced and recorded first; then the new pairs are sorted,
 * script components are bound to their scripts, and the pairs are merged into the table. Next each
 * source is serialized into memory and read back into its clone, and references to cloned sources
 * are turned to the clones. If this fails, the operation's copies are destroyed and the earlier
 * pairs kept. Awakening is a separate last step, so names and positions can be set before it.
 */
#include "Runtime/Objects/CloneObject.h"

#include <algorithm>
#include <string>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/BlockMemoryCacheReader.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/PostLoadAwakeQueue.h"
#include "Runtime/Serialization/TransferFlags.h"

namespace
{
// The write, the read and the remap pass all run with these flags, so a TransferEntry that looks
// at them sees the same in every pass.
constexpr uint32_t kCloneTransferFlags = TransferInstructionFlags::kIsCloningObject;

// Null until SetCloneScriptBinder installs one; until then cloning anything with a script
// component is refused.
CloneScriptBinder s_ScriptBinder = nullptr;

struct SourceLessType
{
    bool operator()(const CloneRemapPair& a, const CloneRemapPair& b) const { return a.source < b.source; }
};
constexpr SourceLessType SourceLess;

// Finds the first pair whose source is not below the given one. The range must be sorted by
// source; the clone value in the key plays no part in the comparison.
const CloneRemapPair* LowerBound(const CloneRemapPair* first, const CloneRemapPair* last, int32_t source)
{
    return std::lower_bound(first, last, CloneRemapPair{source, 0}, SourceLess);
}

bool IsDerived(const Object& object, int32_t classID)
{
    return Object::IsDerivedFromClassID(object.GetClassID(), classID);
}

void LogRefusal(const Object& source, const std::string& reason)
{
    const std::string text = FormatString("Cannot clone '%s' (%s): %s", source.GetName(), source.GetClassName(),
                                          reason.c_str());
    ErrorStringObject(text.c_str(), source.GetInstanceID());
}

bool IsScriptComponent(const Object& object)
{
    return IsDerived(object, ClassID_MonoBehaviour);
}

// What one production pass needs besides the table: the object being cloned (named in refusals)
// and how many script components were produced (they are bound to their scripts afterwards).
struct Production
{
    CloneRemapTable& table;
    Object& subject;
    int32_t scriptShells = 0;
};

// A new, empty object of the source's class, registered under a fresh ID and recorded; null when
// the class has no factory (logged).
Object* ProduceShell(Object& source, Production& production)
{
    Object* clone = Object::Produce(source.GetClassID(), 0, kMemBaseObject, kCreateObjectDefault);
    if (clone == nullptr)
    {
        LogRefusal(production.subject, FormatString("objects of class %s cannot be created.", source.GetClassName()));
        return nullptr;
    }
    // Appending breaks the table's order, so no lookup may be made in it until SortAppended and
    // MergeAppended have run.
    production.table.Append(source.GetInstanceID(), clone->GetInstanceID());
    // Only counted here: binding runs script code, which must not see a half-built hierarchy.
    if (IsScriptComponent(*clone))
        ++production.scriptShells;
    return clone;
}

// A new script component gets its source's script before any data is copied into it; the binding
// runs script code, which may destroy objects, so everything is checked again by ID afterwards.
bool BindScript(Object& source, Object& clone, Object& subject)
{
    if (s_ScriptBinder == nullptr)
    {
        LogRefusal(subject, "no script host can bind the copy of a script component.");
        return false;
    }
    // The IDs are taken before the call, since the references may be dangling once it returns.
    const int32_t sourceID = source.GetInstanceID();
    const int32_t cloneID = clone.GetInstanceID();
    const int32_t subjectID = subject.GetInstanceID();
    const bool bound = s_ScriptBinder(source, clone);
    // Comparing addresses, and not just testing for null, also catches an ID that now leads to
    // another object.
    if (!bound || Object::IDToPointerNoLoad(sourceID) != &source || Object::IDToPointerNoLoad(cloneID) != &clone)
    {
        // The subject's name may be read only if it still lives; otherwise the message has to do
        // without it.
        if (Object::IDToPointerNoLoad(subjectID) == &subject)
            LogRefusal(subject, "a script component could not be bound to its script.");
        else
            ErrorString("Cannot clone: the object was destroyed while its script components were bound.");
        return false;
    }
    return true;
}

// Binds the pairs from first on. Only IDs and an index are kept between rounds and each object is
// looked up again, because binding one component may destroy others. The pairs are sorted by now,
// so the order is that of the source IDs, not of the hierarchy.
bool BindScripts(CloneRemapTable& table, size_t first, Object& subject)
{
    const int32_t subjectID = subject.GetInstanceID();
    for (size_t i = first; i < table.Size(); ++i)
    {
        Object* clone = Object::IDToPointerNoLoad(table[i].clone);
        // A clone that is gone, or is no script component, is passed over, whereas a missing
        // source or subject ends the operation.
        if (clone == nullptr || !IsScriptComponent(*clone))
            continue;
        Object* source = Object::IDToPointerNoLoad(table[i].source);
        Object* liveSubject = Object::IDToPointerNoLoad(subjectID);
        if (source == nullptr || liveSubject == nullptr)
        {
            ErrorString("Cannot clone: the object was destroyed while its script components were bound.");
            return false;
        }
        if (!BindScript(*source, *clone, *liveSubject))
            return false;
    }
    return true;
}

// Copies the data of every pair's source into its clone and redirects the clone's references. The
// stream is reused: each object is written from block 0 again.
bool CopyIntoClones(const CloneRemapPair* first, const CloneRemapPair* last, const CloneRemapTable& table)
{
    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    CloneIDRemapper remapper(table);
    ReferenceRemapTransfer remap(kCloneTransferFlags, true, &remapper);
    for (const CloneRemapPair* pair = first; pair != last; ++pair)
    {
        Object* source = Object::IDToPointer(pair->source);
        Object* clone = Object::IDToPointer(pair->clone);
        if (source == nullptr || clone == nullptr)
        {
            ErrorStringFormat("Cannot clone: object %d (or its copy) no longer exists.", (int)pair->source);
            return false;
        }

        // Every object gets a fresh writer while the blocks are shared, so memory taken for one
        // object can serve the next.
        DirectWriter writer(kCloneTransferFlags);
        writer.GetCachedWriter().StartWriting(blocks);
        source->TransferEntry(writer);
        if (!writer.GetCachedWriter().FinishWriting())
        {
            LogRefusal(*source, "its serialized data is too large to be copied.");
            return false;
        }

        // The length is asked for only after FinishWriting has succeeded, and it bounds the read,
        // as the blocks may still hold bytes of a larger earlier object.
        const uint32_t size = blocks.GetFileLength();
        BlockListCacheReader stream(blocks.GetBlocks(), size, BlockMemoryCacheWriter::kBlockSize);
        DirectReader reader(kCloneTransferFlags);
        reader.GetCachedReader().StartReading(stream, 0, size);
        clone->TransferEntry(reader);
        // Must be asked before FinishReading ends the read; an overrun means the clone took in
        // values its source never wrote.
        const bool overrun = reader.GetCachedReader().IsOutOfBounds();
        reader.GetCachedReader().FinishReading();
        if (overrun)
        {
            LogRefusal(*source, "its copy read more data than was written.");
            return false;
        }

        // The data just read still holds the source's references. If A (10) refers to B (11) and
        // B's clone is 21, A's clone holds 11 until this pass makes it 21. This works in any copy
        // order, since all shells are in the table before the first copy.
        clone->TransferEntry(remap);
    }
    return true;
}
} // namespace

// --- CloneRemapTable ---

void CloneRemapTable::Insert(int32_t source, int32_t clone)
{
    // The table must be sorted, and inserting at the found position keeps it so. A source that is
    // already recorded keeps its first clone.
    const CloneRemapPair* position = LowerBound(m_Pairs.begin(), m_Pairs.end(), source);
    if (position != m_Pairs.end() && position->source == source)
        return;
    m_Pairs.insert(position, CloneRemapPair{source, clone});
}

// Returns 0 when the source has no clone, so callers can test the result directly.
int32_t CloneRemapTable::FindClone(int32_t source) const
{
    const CloneRemapPair* position = LowerBound(m_Pairs.begin(), m_Pairs.end(), source);
    if (position != m_Pairs.end() && position->source == source)
        return position->clone;
    return 0;
}

bool CloneRemapTable::Contains(int32_t source) const
{
    const CloneRemapPair* position = LowerBound(m_Pairs.begin(), m_Pairs.end(), source);
    return position != m_Pairs.end() && position->source == source;
}

// Sorts the pairs from first on and reports whether their sources are unique, among themselves and
// against the sorted pairs before them. With old sources 3 and 8 and new ones 9, 5, 9 the tail
// becomes 5, 9, 9 and the result is false. No pair is dropped on failure, so the caller can still
// destroy the clones from first on.
bool CloneRemapTable::SortAppended(size_t first)
{
    CloneRemapPair* begin = m_Pairs.begin() + first;
    CloneRemapPair* end = m_Pairs.end();
    std::sort(begin, end, SourceLess);
    for (CloneRemapPair* pair = begin; pair != end; ++pair)
    {
        if (pair + 1 != end && pair[1].source == pair->source)
            return false;
        if (first != 0)
        {
            const CloneRemapPair* old = LowerBound(m_Pairs.begin(), begin, pair->source);
            if (old != begin && old->source == pair->source)
                return false;
        }
    }
    return true;
}

// Both parts must already be sorted. With first at 0 the tail is the whole table, and with first
// at the end nothing was added, so neither needs a merge. Afterwards old and new pairs are mixed
// and first no longer marks the new ones.
void CloneRemapTable::MergeAppended(size_t first)
{
    if (first == 0 || first == m_Pairs.size())
        return;
    dynamic_array<CloneRemapPair> merged(m_Pairs.get_memory_label());
    // The slots may stay uninitialised because the merge writes every one of them.
    merged.resize_uninitialized(m_Pairs.size());
    std::merge(m_Pairs.begin(), m_Pairs.begin() + first, m_Pairs.begin() + first, m_Pairs.end(), merged.begin(),
               SourceLess);
    m_Pairs.swap(merged);
}

int32_t CloneIDRemapper::Remap(int32_t instanceID, uint32_t)
{
    const CloneRemapPair* begin = m_Table->begin();
    const CloneRemapPair* end = m_Table->end();
    const CloneRemapPair* position = LowerBound(begin, end, instanceID);
    if (position != end && position->source == instanceID)
        return position->clone;
    // A reference to something outside the cloned set stays as it is, so the clone shares that
    // object with its source.
    return instanceID;
}

// Returns the binder it replaces, so a caller can put it back later; null removes the binder.
CloneScriptBinder SetCloneScriptBinder(CloneScriptBinder binder)
{
    CloneScriptBinder previous = s_ScriptBinder;
    s_ScriptBinder = binder;
    return previous;
}

// --- Production ---

Object* ProduceEmptyClone(Object& source)
{
    // This clone goes into no table, so its script, if it has one, is bound right here and not in
    // a later pass.
    Object* clone = Object::Produce(source.GetClassID(), 0, kMemBaseObject, kCreateObjectDefault);
    if (clone == nullptr)
    {
        LogRefusal(source, FormatString("objects of class %s cannot be created.", source.GetClassName()));
        return nullptr;
    }
    if (IsScriptComponent(*clone))
    {
        const int32_t cloneID = clone->GetInstanceID();
        if (!BindScript(source, *clone, source))
        {
            // Looked up by ID because the failed binding may have destroyed the clone already.
            if (Object* stillThere = Object::IDToPointerNoLoad(cloneID))
                DeleteObjectInternal(stillThere);
            return nullptr;
        }
    }
    return clone;
}

namespace
{
Transform* TransformOf(GameObject& gameObject)
{
    return static_cast<Transform*>(gameObject.QueryComponentExactType(ClassID_Transform));
}

// The empty copy of one game object and its components, linked to each other and recorded.
GameObject* ProduceGameObjectShell(GameObject& source, Production& production)
{
    Object* produced = ProduceShell(source, production);
    if (produced == nullptr)
        return nullptr;
    GameObject& clone = *static_cast<GameObject*>(produced);

    GameObject::Container& sourceComponents = source.GetComponentContainerInternal();
    GameObject::Container& cloneComponents = clone.GetComponentContainerInternal();
    // Announces the change before the container is touched; DestroyClonesFrom keeps the same order
    // when it clears one.
    NoteSceneStructureWrite();
    const size_t componentCount = sourceComponents.size();
    // Sized once, so every copied component lands in the slot its source has and the two lists
    // match index by index.
    cloneComponents.resize_initialized(componentCount, ComponentPair());
    for (size_t i = 0; i < componentCount; ++i)
    {
        Component* component = sourceComponents[i].component.Get();
        if (component == nullptr)
        {
            LogRefusal(production.subject,
                       FormatString("component %d of game object '%s' is missing.", (int)i, source.GetName()));
            return nullptr;
        }
        // A component listed here but owned by another game object would get a clone tied to the
        // wrong owner, so the whole operation is refused.
        if (component->GetGameObjectPtr() != &source)
        {
            LogRefusal(production.subject, FormatString("component %s of game object '%s' belongs to another game object.",
                                                        component->GetClassName(), source.GetName()));
            return nullptr;
        }
        Object* copy = ProduceShell(*component, production);
        if (copy == nullptr)
            return nullptr;
        Component& componentClone = *static_cast<Component*>(copy);
        cloneComponents[i].classID = sourceComponents[i].classID;
        cloneComponents[i].component = &componentClone;
        // Links the shells in both directions now, before any data is copied, so that TransformOf
        // and GetGameObjectPtr already work on them.
        componentClone.SetGameObjectInternal(&clone);
    }
    return &clone;
}

// A child slot that the walk may descend into: it resolves, names its parent as father, is not the
// walk's own root (a loop) and is the transform of its game object.
GameObject* CheckedChildGameObject(Transform& parent, int32_t index, Transform& root, Object& subject)
{
    Transform* child = parent.GetChildPtr(index);
    GameObject* parentObject = parent.GetGameObjectPtr();
    const char* parentName = parentObject != nullptr ? parentObject->GetName() : "";
    if (child == nullptr)
    {
        LogRefusal(subject, FormatString("child %d of '%s' cannot be loaded.", (int)index, parentName));
        return nullptr;
    }
    GameObject* childObject = child->GetGameObjectPtr();
    const char* childName = childObject != nullptr ? childObject->GetName() : "";
    // Only the root needs a loop test. Every other child must name its parent as father, and a
    // transform has one father, so a loop cannot close further down. A child listed twice by the
    // same parent passes here and is caught later by SortAppended.
    if (child == &root)
    {
        LogRefusal(subject, FormatString("the hierarchy loops back to '%s' below '%s'.", childName, parentName));
        return nullptr;
    }
    if (child->GetParent() != &parent)
    {
        LogRefusal(subject, FormatString("child '%s' of '%s' has another parent.", childName, parentName));
        return nullptr;
    }
    if (childObject == nullptr || TransformOf(*childObject) != child)
    {
        LogRefusal(subject, FormatString("child %d of '%s' is not the transform of a game object.", (int)index,
                                         parentName));
        return nullptr;
    }
    return childObject;
}

bool ProduceHierarchy(GameObject& gameObject, Transform* transform, Production& production,
                      Transform** clonedTransform)
{
    // Cleared first, so the caller never reads a stale pointer after a failure or when there is no
    // transform.
    if (clonedTransform != nullptr)
        *clonedTransform = nullptr;
    if (transform != nullptr && TransformOf(gameObject) != transform)
    {
        LogRefusal(production.subject, "the given transform is not the transform of the game object.");
        return false;
    }

    // Depth first in child order, like a recursion would go, but on an explicit stack so that deep
    // hierarchies cannot exhaust the thread's stack.
    struct Pending
    {
        GameObject* source;
        Transform* transform;
        Transform* cloneParent;
        int32_t childIndex;
    };
    // Each entry holds a source still to be produced and the place its clone will take;
    // cloneParent is null for the root.
    dynamic_array<Pending> pending(kMemTempAlloc);
    pending.push_back(Pending{&gameObject, transform, nullptr, 0});
    while (!pending.empty())
    {
        // Taken by value, since pop_back ends the element and the pushes below may reuse its
        // place.
        const Pending item = pending.back();
        pending.pop_back();
        GameObject* clone = ProduceGameObjectShell(*item.source, production);
        if (clone == nullptr)
            return false;
        // Without a transform there are no children to follow, and the game object is cloned
        // alone.
        if (item.transform == nullptr)
            continue;

        Transform* cloneTransform = TransformOf(*clone);
        if (cloneTransform == nullptr)
        {
            LogRefusal(production.subject, FormatString("the transform of '%s' is not one of its components.",
                                                        item.source->GetName()));
            return false;
        }
        if (item.cloneParent != nullptr)
        {
            // Fills the slot that was reserved when the parent was handled, so child order does
            // not depend on when a child is produced.
            item.cloneParent->GetChildrenInternal()[item.childIndex] = cloneTransform;
            cloneTransform->SetFatherInternal(item.cloneParent);
        }
        else if (clonedTransform != nullptr)
            *clonedTransform = cloneTransform;

        const int32_t childCount = item.transform->GetChildrenCount();
        Transform::TransformComList& children = cloneTransform->GetChildrenInternal();
        children.clear();
        children.reserve(childCount);
        // Creates empty slots for all children at once; each child writes its own slot when its
        // turn comes.
        children.resize_initialized(childCount, TaggedObjectPtr<Transform>());
        // Pushed from last to first because the stack hands out the newest entry: children 2, 1, 0
        // go on and 0 comes off first. All children of a node are checked before the first of them
        // is produced.
        for (int32_t i = childCount - 1; i >= 0; --i)
        {
            GameObject* childObject = CheckedChildGameObject(*item.transform, i, *transform, production.subject);
            if (childObject == nullptr)
                return false;
            pending.push_back(Pending{childObject, item.transform->GetChildPtr(i), cloneTransform, i});
        }
    }
    return true;
}
} // namespace

// Records one shell without sorting the table or binding a script; those steps are left to the
// caller. On failure nothing has been added.
bool ProduceClonedObject(Object& source, CloneRemapTable& table)
{
    Production production{table, source};
    return ProduceShell(source, production) != nullptr;
}

// On failure the shells made so far stay recorded in the table, so the caller has to remove them,
// as CollectAndProduceClones does through DestroyClonesFrom.
bool ProduceClonedGameObjectHierarchy(GameObject& gameObject, Transform* transform, CloneRemapTable& table,
                                      Transform** clonedTransform)
{
    Production production{table, gameObject};
    return ProduceHierarchy(gameObject, transform, production, clonedTransform);
}

bool CollectAndProduceClones(Object& source, CloneRemapTable& table)
{
    // Marks where this operation's pairs begin; sorting, binding and undoing all work from here to
    // the end.
    const size_t first = table.Size();
    table.Reserve(first + CloneRemapTable::kReservedPairs);

    GameObject* subject = nullptr;
    if (IsDerived(source, ClassID_Component))
    {
        subject = static_cast<Component&>(source).GetGameObjectPtr();
        // Cloning a component clones its whole game object. One missing from the component list
        // would be passed over by that walk, and no clone of it could be found at the end.
        if (subject != nullptr && subject->GetComponentIndex(static_cast<Component*>(&source)) == -1)
        {
            LogRefusal(source, FormatString("the component is not in the component list of its game object '%s'.",
                                            subject->GetName()));
            return false;
        }
    }
    else if (IsDerived(source, ClassID_GameObject))
        subject = static_cast<GameObject*>(&source);

    Production production{table, source};
    bool produced;
    // An object that has no game object is cloned alone.
    if (subject != nullptr)
        produced = ProduceHierarchy(*subject, TransformOf(*subject), production, nullptr);
    else
        produced = ProduceShell(source, production) != nullptr;

    // Has to precede the binding, so that no script code runs for a hierarchy that is about to be
    // refused.
    if (produced && !table.SortAppended(first))
    {
        LogRefusal(source, "the hierarchy links an object more than once.");
        produced = false;
    }
    if (produced && production.scriptShells != 0)
        produced = BindScripts(table, first, source);
    if (!produced)
    {
        DestroyClonesFrom(table, first);
        return false;
    }
    // Comes last because the undo above needs the new pairs to be together at the end of the
    // table.
    table.MergeAppended(first);
    return true;
}

void DestroyClonesFrom(CloneRemapTable& table, size_t first)
{
    // Shells point at each other; every link is cut before the first one is deleted.
    for (size_t i = first; i < table.Size(); ++i)
    {
        Object* clone = Object::IDToPointerNoLoad(table[i].clone);
        if (clone == nullptr)
            continue;
        if (IsDerived(*clone, ClassID_GameObject))
        {
            NoteSceneStructureWrite();
            static_cast<GameObject*>(clone)->GetComponentContainerInternal().clear();
        }
        if (IsDerived(*clone, ClassID_Transform))
        {
            Transform* transform = static_cast<Transform*>(clone);
            transform->GetChildrenInternal().clear();
            transform->SetFatherInternal(nullptr);
        }
        if (IsDerived(*clone, ClassID_Component))
            static_cast<Component*>(clone)->SetGameObjectInternal(nullptr);
    }
    // Looks every clone up again, since deleting one may already have taken another with it.
    for (size_t i = first; i < table.Size(); ++i)
    {
        if (Object* clone = Object::IDToPointerNoLoad(table[i].clone))
            DeleteObjectInternal(clone);
    }
    // The pairs are dropped only now, as both loops needed them to find the clones.
    table.Truncate(first);
}

// --- Copy, awake and the entry points ---

Object* CloneObjectImpl(Object* source, CloneRemapTable& table)
{
    if (source == nullptr)
    {
        ErrorString("Cannot clone a null object.");
        return nullptr;
    }
    const int32_t sourceID = source->GetInstanceID();
    // All later stages find objects by ID, so the source must be the very object its ID leads to.
    if (sourceID == 0 || Object::IDToPointerNoLoad(sourceID) != source)
    {
        ErrorString("Cannot clone an object that is not registered.");
        return nullptr;
    }

    // A table that already holds the clones of an earlier operation keeps them as they are: only the
    // pairs added now are copied.
    const size_t first = table.Size();
    // The merge will mix old and new pairs, so a copy of the old ones is needed to tell them apart
    // and to restore the table on failure. An empty table needs none.
    dynamic_array<CloneRemapPair> earlier(kMemTempAlloc);
    if (first != 0)
        earlier.assign(table.begin(), table.end());

    if (!CollectAndProduceClones(*source, table))
        return nullptr;

    dynamic_array<CloneRemapPair> added(kMemTempAlloc);
    const CloneRemapPair* copyBegin = table.begin();
    const CloneRemapPair* copyEnd = table.end();
    if (first != 0)
    {
        added.reserve(table.Size() - first);
        // Walking the table in order and leaving out the earlier sources gives the new pairs,
        // still sorted.
        for (const CloneRemapPair& pair : table)
        {
            const CloneRemapPair* old = LowerBound(earlier.begin(), earlier.end(), pair.source);
            if (old == earlier.end() || old->source != pair.source)
                added.push_back(pair);
        }
        copyBegin = added.begin();
        copyEnd = added.end();
    }

    if (!CopyIntoClones(copyBegin, copyEnd, table))
    {
        // Keep the earlier pairs, destroy this operation's copies.
        dynamic_array<CloneRemapPair> doomed(kMemTempAlloc);
        // Copied out before the table is cleared, because for a table that began empty copyBegin
        // points into the table itself.
        doomed.assign(copyBegin, copyEnd);
        table.Clear();
        for (const CloneRemapPair& pair : earlier)
            table.Append(pair.source, pair.clone);
        // The earlier pairs are back in their sorted order in front, so cutting the table here
        // restores its former content.
        const size_t doomedFirst = table.Size();
        for (const CloneRemapPair& pair : doomed)
            table.Append(pair.source, pair.clone);
        DestroyClonesFrom(table, doomedFirst);
        return nullptr;
    }

    // Asks for the clone of the object passed in: for a component that is the copied component,
    // not its game object.
    const int32_t cloneID = table.FindClone(sourceID);
    return cloneID != 0 ? Object::IDToPointer(cloneID) : nullptr;
}

// Queues every clone before the first one awakes. It covers the whole table, so pairs from earlier
// operations on the same table are awakened as well.
void AwakeClonedObjects(const CloneRemapTable& table)
{
    PostLoadAwakeQueue queue(kMemTempAlloc);
    queue.Reserve(table.Size());
    for (const CloneRemapPair& pair : table)
    {
        Object* clone = Object::IDToPointer(pair.clone);
        if (clone == nullptr)
            continue;
        // Clears whatever hide flags the copied data brought along.
        clone->SetHideFlags(0);
        queue.Add(*clone);
    }
    queue.AwakeAll(kPostLoadCreated);
}

namespace
{
void AppendCloneSuffix(Object& clone)
{
    std::string name(clone.GetName());
    // Cloning "Crate" gives "Crate(Clone)", and cloning that gives "Crate(Clone)(Clone)".
    name += "(Clone)";
    clone.SetName(name.c_str());
}

// A game object's own transform, or the transform of a component's game object.
void PlaceClone(Object& clone, const Vector3f& position, const Quaternionf& rotation)
{
    GameObject* gameObject = nullptr;
    if (IsDerived(clone, ClassID_GameObject))
        gameObject = static_cast<GameObject*>(&clone);
    else if (IsDerived(clone, ClassID_Component))
        gameObject = static_cast<Component&>(clone).GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? TransformOf(*gameObject) : nullptr;
    // Objects without a transform have no place, so the position and rotation are ignored without
    // an error.
    if (transform == nullptr)
        return;
    transform->SetPosition(position);
    transform->SetRotationNormalized(rotation);
}
} // namespace

// Does not awaken anything: the caller must pass the table to AwakeClonedObjects afterwards, as
// InstantiateObject does.
Object* CloneAndPlaceObject(Object* source, const Vector3f& position, const Quaternionf& rotation,
                            CloneRemapTable& table)
{
    Object* clone = CloneObjectImpl(source, table);
    if (clone == nullptr)
        return nullptr;
    AppendCloneSuffix(*clone);
    PlaceClone(*clone, position, rotation);
    return clone;
}

Object* CloneObject(Object* source)
{
    CloneRemapTable table(kMemTempAlloc);
    Object* clone = CloneObjectImpl(source, table);
    if (clone == nullptr)
        return nullptr;
    AppendCloneSuffix(*clone);
    // The ID has to be read now, as the pointer may be dangling after the awakening.
    const int32_t cloneID = clone->GetInstanceID();
    AwakeClonedObjects(table);
    // Script code run by the awakening may have destroyed the copy already.
    return Object::IDToPointerNoLoad(cloneID);
}

Object* InstantiateObject(Object* source, const Vector3f& position, const Quaternionf& rotation)
{
    CloneRemapTable table(kMemTempAlloc);
    // The clone is named and placed before it awakes, so script code run by the awakening already
    // sees the final position.
    Object* clone = CloneAndPlaceObject(source, position, rotation, table);
    if (clone == nullptr)
        return nullptr;
    const int32_t cloneID = clone->GetInstanceID();
    AwakeClonedObjects(table);
    // Null if the awakening destroyed the clone, so callers must check even when cloning itself
    // worked.
    return Object::IDToPointerNoLoad(cloneID);
}
