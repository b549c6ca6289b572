// References from script fields to engine objects and other scripts: stored as instance IDs,
// read back as the objects' wrappers, null for objects that are gone or of another type, and
// shown to the reference walk.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "MonoFields/ScriptFieldTestSupport.h"
#include "Runtime/Serialization/TransferFlags.h"

namespace
{
// The form in which FieldText prints a reference, used to build the expected texts of arrays.
std::string IDText(Object& object)
{
    return "#" + std::to_string(object.GetInstanceID());
}

// Maps instance IDs as a table says and records what it was shown.
class TableFunctor : public ReferenceRemapFunctor
{
public:
    // An ID that isn't in the table is returned unchanged. Null references are recorded as well,
    // as 0, so the list shows each visit in order.
    int32_t Remap(int32_t instanceID, uint32_t metaFlags) override
    {
        seen.push_back(instanceID);
        flags.push_back(metaFlags);
        auto found = table.find(instanceID);
        return found != table.end() ? found->second : instanceID;
    }
    std::map<int32_t, int32_t> table;
    std::vector<int32_t> seen;
    std::vector<uint32_t> flags;
};
} // namespace

TEST(ScriptFieldReferences, EngineObjectsReadBackAsTheirWrappers)
{
    GameObject* first = NewFieldTestGameObject();
    GameObject* second = NewFieldTestGameObject();
    MonoObject* script = NewScriptInstance("Referrer");
    // A script instance has no instance ID of its own. The behaviour that holds it provides the
    // one that is stored for the field part.
    MonoBehaviour* behaviour = NewFieldTestBehaviour(script);
    // The threaded flag must not change the result, so the same data is written and read once
    // without it and once with it.
    for (uint32_t flags : {0u, (uint32_t)TransferInstructionFlags::kThreadedSerialization})
    {
        SCOPED_TRACE(flags);
        MonoObject* source = NewScriptInstance("AllTypes");
        SetObjectField(source, "target", WrapperOf(*first));
        SetObjectField(source, "part", script);
        MonoArray* targets = mono_array_new(mono_domain_get(), mono_object_get_class(WrapperOf(*first)), 3);
        mono_array_setref(targets, 0, WrapperOf(*second));
        // Element 1 is left null, to check that a null between two references keeps its place.
        mono_array_setref(targets, 2, WrapperOf(*first));
        SetObjectField(source, "targets", reinterpret_cast<MonoObject*>(targets));
        dynamic_array<uint8_t> bytes = WriteScriptFields(source, flags);
        MonoObject* target = NewScriptInstance("AllTypes");
        ReadScriptFields(bytes, target, flags);
        // Compares pointers: the read must find the object's existing wrapper, not make a second
        // one for the same object.
        EXPECT_EQ(GetObjectField(target, "target"), WrapperOf(*first));
        EXPECT_EQ(GetObjectField(target, "part"), script);
        EXPECT_EQ(FieldText(target, "targets"), "[" + IDText(*second) + ",null," + IDText(*first) + "]");
    }
    DeleteObjectInternal(behaviour);
    DeleteObjectInternal(first);
    DeleteObjectInternal(second);
}

TEST(ScriptFieldReferences, DestroyedObjectsReadAsNull)
{
    GameObject* kept = NewFieldTestGameObject();
    GameObject* destroyed = NewFieldTestGameObject();
    MonoObject* source = NewScriptInstance("AllTypes");
    SetObjectField(source, "target", WrapperOf(*destroyed));
    MonoArray* targets = mono_array_new(mono_domain_get(), mono_object_get_class(WrapperOf(*kept)), 2);
    mono_array_setref(targets, 0, WrapperOf(*destroyed));
    mono_array_setref(targets, 1, WrapperOf(*kept));
    SetObjectField(source, "targets", reinterpret_cast<MonoObject*>(targets));
    dynamic_array<uint8_t> bytes = WriteScriptFields(source);
    // Deleted between the write and the read, so the stream holds an ID that no longer leads to an
    // object.
    DeleteObjectInternal(destroyed);

    MonoObject* target = NewScriptInstance("AllTypes");
    // The field starts with a live object, so a null afterwards shows that the read cleared it
    // rather than left it alone.
    SetObjectField(target, "target", WrapperOf(*kept));
    ReadScriptFields(bytes, target);
    EXPECT_EQ(GetObjectField(target, "target"), nullptr);
    EXPECT_EQ(FieldText(target, "targets"), "[null," + IDText(*kept) + "]");
    DeleteObjectInternal(kept);
}

TEST(ScriptFieldReferences, ObjectsOfAnotherTypeReadAsNull)
{
    // A script reference whose object now holds an instance of another script class, and a
    // stored game object where a script is expected: the fields stay null, never a cast.
    MonoObject* peer = NewScriptInstance("Referrer");
    // Gives peer an instance ID to be stored under; the source itself is never referenced and
    // needs no behaviour.
    MonoBehaviour* peerBehaviour = NewFieldTestBehaviour(peer);
    GameObject* gameObject = NewFieldTestGameObject();
    MonoObject* source = NewScriptInstance("Referrer");
    SetObjectField(source, "peer", peer);
    SetObjectField(source, "anyScript", peer);
    MonoArray* peers = mono_array_new(mono_domain_get(), FieldClass("Referrer"), 2);
    mono_array_setref(peers, 0, peer);
    SetObjectField(source, "peers", reinterpret_cast<MonoObject*>(peers));
    dynamic_array<uint8_t> bytes = WriteScriptFields(source);
    // Stored as peer, other, anyScript, peers: the third reference becomes the game object.
    const int32_t gameObjectID = gameObject->GetInstanceID();
    // A reference takes 8 bytes, so peer is at 0, other at 8 and anyScript at 16. The instance ID
    // is in the first 4 of them, and overwriting those redirects this reference alone.
    memcpy(bytes.data() + 16, &gameObjectID, 4);

    MonoObject* sameClass = NewScriptInstance("Referrer");
    ReadScriptFields(bytes, sameClass);
    // The control case: while the behaviour still holds peer, the untouched reference is found, so
    // the nulls further down come from the change of class.
    EXPECT_EQ(GetObjectField(sameClass, "peer"), peer);
    EXPECT_EQ(GetObjectField(sameClass, "anyScript"), nullptr);

    // The behaviour's script instance is now of another class.
    MonoObject* other = NewScriptInstance("AllTypes");
    // The behaviour keeps its instance ID while its script instance changes. The stored bytes
    // still lead to it, but what they find is now an AllTypes object, which doesn't fit a field of
    // type Referrer.
    peerBehaviour->SetScript(FieldTestScript("AllTypes")->GetInstanceID(), other);
    ASSERT_EQ(WrapperOf(*peerBehaviour), other);
    MonoObject* target = NewScriptInstance("Referrer");
    SetObjectField(target, "peer", peer);
    ReadScriptFields(bytes, target);
    EXPECT_EQ(GetObjectField(target, "peer"), nullptr);
    // Element 0 is null because its object no longer fits, element 1 because it was null when
    // stored.
    EXPECT_EQ(FieldText(target, "peers"), "[null,null]");
    DeleteObjectInternal(peerBehaviour);
    DeleteObjectInternal(gameObject);
}

TEST(ScriptFieldReferences, RemapShowsEveryReferenceAndStoresTheAnswers)
{
    GameObject* first = NewFieldTestGameObject();
    GameObject* second = NewFieldTestGameObject();
    for (bool writeBack : {true, false})
    {
        SCOPED_TRACE(writeBack);
        MonoObject* instance = NewScriptInstance("AllTypes");
        SetObjectField(instance, "target", WrapperOf(*first));
        MonoArray* targets = mono_array_new(mono_domain_get(), mono_object_get_class(WrapperOf(*first)), 2);
        mono_array_setref(targets, 1, WrapperOf(*first));
        SetObjectField(instance, "targets", reinterpret_cast<MonoObject*>(targets));
        TableFunctor functor;
        // Only first is mapped. The null references come back from the functor as 0 and stay null.
        functor.table[first->GetInstanceID()] = second->GetInstanceID();
        // With writeBack false the functor is shown the same references, but its answers are
        // dropped and the fields keep first.
        RemapScriptFields(instance, functor, writeBack);
        // target, part, the two elements of targets; the null list partList is made, not shown.
        EXPECT_EQ(functor.seen, (std::vector<int32_t>{first->GetInstanceID(), 0, 0, first->GetInstanceID()}));
        EXPECT_EQ(functor.flags, (std::vector<uint32_t>{0x800, 0x800, 0x800, 0x800}));
        GameObject* expected = writeBack ? second : first;
        EXPECT_EQ(GetObjectField(instance, "target"), WrapperOf(*expected));
        EXPECT_EQ(FieldText(instance, "targets"), "[null," + IDText(*expected) + "]");
        // The walk changes elements inside the existing array, unlike a read, which replaces the
        // array. Other holders of the array therefore see the new references too.
        EXPECT_EQ(GetObjectField(instance, "targets"), reinterpret_cast<MonoObject*>(targets));
        // The missing list is made even when nothing is written back, so a walk that only looks at
        // references can still change the instance.
        EXPECT_EQ(FieldText(instance, "partList"), "[]");
    }
    DeleteObjectInternal(first);
    DeleteObjectInternal(second);
}
