// Cloning objects and game-object hierarchies. Own program: the engine's class roster plus the probe
// classes below, started the way the engine starts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/BlockMemoryCacheReader.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Support/LogCapture.h"
#include "Support/MathNear.h"

namespace
{
// The fixed underlying type matches the int32_t class IDs, so the constants can be passed and
// compared without a cast. ProbeScript is not listed because it takes the ID of MonoBehaviour.
enum : int32_t
{
    kProbeClassID = 35,
    kProbeAssetClassID = 36,
    kUncreatableClassID = 37,
};

// A snapshot taken during PostLoad. Keeping the flags by value lets a test check what the object
// looked like when it was awakened, whatever happens to it later.
struct PostLoadRecord
{
    int32_t instanceID;
    int32_t mode;
    int32_t hideFlags;
};
// In call order and shared by all probes. The fixture's SetUp empties it, so its size counts the
// probes awakened since the test began.
std::vector<PostLoadRecord> gPostLoads;
// Runs inside every probe's PostLoad.
std::function<void(Object&)> gOnPostLoad;

void RecordPostLoad(Object& object, int32_t mode)
{
    // Recorded before the hook runs, so the entry exists even if a failed assertion makes the hook
    // return early.
    gPostLoads.push_back(PostLoadRecord{object.GetInstanceID(), mode, object.GetHideFlags()});
    if (gOnPostLoad)
        gOnPostLoad(object);
}
} // namespace

// A component with data and two references.
class CloneProbe : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(CloneProbe, Component, kProbeClassID, false)
    KAVRA_DECLARE_SERIALIZE(CloneProbe)
public:
    CloneProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    // The base class does its work first, so the hook sees the component after
    // Component::PostLoad.
    void PostLoad(int32_t mode) override
    {
        Component::PostLoad(mode);
        RecordPostLoad(*this, mode);
    }
    // The initial values are what a freshly made copy holds until its data is transferred. The
    // production test relies on 0 here to tell an empty shell from a filled one.
    int32_t value = 0;
    std::string text;
    PPtr<Object> first;
    PPtr<Object> second;
};

// A single function describes the fields for writing and for reading. The stream is positional for
// both, so a change to the order or to the alignment has to be made here, where it affects both
// directions alike.
template<class TransferFunction>
void CloneProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(value, "value");
    transfer.Transfer(text, "text");
    // The string has any length, so the stream is padded after it and the references start on an
    // aligned position again.
    transfer.Align();
    transfer.Transfer(first, "first");
    transfer.Transfer(second, "second");
}
KAVRA_IMPLEMENT_SERIALIZE(CloneProbe)

// A named asset with data and a reference.
class CloneProbeAsset : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(CloneProbeAsset, NamedObject, kProbeAssetClassID, false)
    KAVRA_DECLARE_SERIALIZE(CloneProbeAsset)
public:
    CloneProbeAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    // Unlike the component probes, this one does not call its base class. It just records.
    void PostLoad(int32_t mode) override { RecordPostLoad(*this, mode); }
    int32_t value = 0;
    PPtr<Object> target;
};

template<class TransferFunction>
void CloneProbeAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(value, "value");
    // References go through the same transfer as plain values, which is where a clone's reference
    // is exchanged if its target is in the copied set.
    transfer.Transfer(target, "target");
}
KAVRA_IMPLEMENT_SERIALIZE(CloneProbeAsset)

// Registered without a factory: objects exist only when made directly.
class UncreatableComponent : public Component
{
    // Since the class has no factory, Make cannot produce it. The tests construct it themselves
    // and then assign an instance ID.
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(UncreatableComponent, Component, kUncreatableClassID, true)
public:
    UncreatableComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
};

// Stands in for script components (class 114): the binder gives it its source's script.
class ProbeScript : public Component
{
    // Uses the class ID of MonoBehaviour, so cloning treats it as a script component and asks the
    // binder for it.
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(ProbeScript, Component, ClassID_MonoBehaviour, false)
    KAVRA_DECLARE_SERIALIZE(ProbeScript)
public:
    ProbeScript(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    void PostLoad(int32_t mode) override
    {
        Component::PostLoad(mode);
        RecordPostLoad(*this, mode);
    }
    int32_t script = 0; // bound, not serialized
    int32_t field = 0;
    // The value of field at the moment of binding, stored by the binder. It stays -1 if the binder
    // has not run, 0 means bound before the data was copied, and the source's value would mean
    // bound too late.
    int32_t fieldWhenBound = -1;
};

// Neither script nor fieldWhenBound is transferred, so a copy can have them from the binder alone.
template<class TransferFunction>
void ProbeScript::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(field, "field");
}
KAVRA_IMPLEMENT_SERIALIZE(ProbeScript)

namespace
{
// Installed as the registration callback of a single ID, yet it registers all four probe classes.
// The other three need no callbacks of their own.
void RegisterProbeClasses()
{
    CloneProbe::RegisterClass();
    CloneProbeAsset::RegisterClass();
    UncreatableComponent::RegisterClass();
    // Before the roster's record for class 114: the first registration wins.
    ProbeScript::RegisterClass();
}

class CloneEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Has to come before the object model is initialized, because that is when the
        // registration callbacks run. Later the roster's own class 114 would already hold the ID.
        Object::RegisterClassCallbacks(kProbeClassID, RegisterProbeClasses, nullptr, nullptr, nullptr);
        InitializeObjectModel();
        FinishObjectModelInitialization();
    }
};
// The global's initializer makes the call before main starts. GoogleTest takes ownership of the
// environment, so it must not be deleted here, and runs its SetUp once before the first test.
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new CloneEnvironment);

// What the running test logged, kept off the console.
std::unique_ptr<LogCapture> gLog;

// Keeps the instance IDs of objects made by a test or by a clone and deletes them afterwards. A
// test hands a clone over through one of the Own functions before its first fatal assertion on it,
// so that a failure does not leave the copy for later tests to count.
class CloneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gPostLoads.clear();
        gOnPostLoad = nullptr;
        gLog = std::make_unique<LogCapture>(LogCapture::kQuietConsole);
        // The binder is global. Null stands for having no script host, which is the state each
        // test starts from.
        SetCloneScriptBinder(nullptr);
    }
    void TearDown() override
    {
        // Newest first, so components that were added after their game object go before it.
        for (auto it = m_Owned.rbegin(); it != m_Owned.rend(); ++it)
            DeleteOwned(*it);
        SetCloneScriptBinder(nullptr);
        // Released after the deletions, so messages logged by them are still captured.
        gLog.reset();
        // The hook may hold references to locals of the finished test, for instance when a failed
        // assertion skipped the reset in the test body.
        gOnPostLoad = nullptr;
    }

public:
    // Produces an object through the class's registered factory, sets its defaults and hands it to
    // the fixture. T must be a registered class with a factory, otherwise there is no object to
    // call Reset on.
    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        object->Reset();
        // The ID is kept instead of the pointer, so a test or a binder may destroy the object
        // early without leaving a dangling entry.
        m_Owned.push_back(object->GetInstanceID());
        return object;
    }
    GameObject* MakeGameObject(const char* name)
    {
        GameObject* gameObject = Make<GameObject>();
        gameObject->SetName(name);
        return gameObject;
    }
    // The component is owned by the fixture separately from its game object. The pair is linked
    // without notifications, so setting up a source does not run component code.
    template<class T>
    T* AddComponent(GameObject& gameObject)
    {
        T* component = Make<T>();
        gameObject.AddComponentPairNoNotify(*component);
        return component;
    }
    // Objects made by a clone are deleted with the test.
    void Own(Object* object)
    {
        // Null is accepted, so a failed clone can be passed in before the test asserts on it.
        if (object != nullptr)
            m_Owned.push_back(object->GetInstanceID());
    }
    void OwnClonesOf(const CloneRemapTable& table)
    {
        // Takes the clone side of the pairs. The sources already belong to the fixture.
        for (const CloneRemapPair& pair : table)
            m_Owned.push_back(pair.clone);
    }
    // Owns the clone's game object and its components, or the clone alone.
    void OwnGameObjectOf(Object* clone)
    {
        if (clone == nullptr)
            return;
        GameObject* gameObject = nullptr;
        // The class ID is checked before each static_cast, since the cast itself does not check
        // the type.
        if (Object::IsDerivedFromClassID(clone->GetClassID(), ClassID_GameObject))
            gameObject = static_cast<GameObject*>(clone);
        else if (Object::IsDerivedFromClassID(clone->GetClassID(), ClassID_Component))
            gameObject = static_cast<Component*>(clone)->GetGameObjectPtr();
        // An asset, or a component without a game object, was cloned alone and has nothing else to
        // own.
        if (gameObject == nullptr)
        {
            Own(clone);
            return;
        }
        // The game object is added before its components, so the reverse order of TearDown deletes
        // the components first.
        Own(gameObject);
        for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
            Own(gameObject->GetComponentPtrAtIndex(i));
    }
    // Counts occurrences since the test began or since the log was last cleared, so repeated
    // failures with the same text add up.
    static int Logged(const std::string& part) { return gLog->Count(part); }
    static int PostLoadsOf(int32_t instanceID, int32_t mode)
    {
        int count = 0;
        for (const PostLoadRecord& record : gPostLoads)
            count += record.instanceID == instanceID && record.mode == mode ? 1 : 0;
        return count;
    }

private:
    // Deletes one object after cutting its links. Its neighbours may already be gone, or are still
    // waiting for their own turn, so the object must not refer to them when it is deleted.
    static void DeleteOwned(int32_t instanceID)
    {
        Object* object = Object::IDToPointerNoLoad(instanceID);
        // Already destroyed by the test, or listed twice in m_Owned.
        if (object == nullptr)
            return;
        if (Object::IsDerivedFromClassID(object->GetClassID(), ClassID_GameObject))
            static_cast<GameObject*>(object)->GetComponentContainerInternal().clear();
        // A transform is a component too, so it passes through this block and through the one
        // below it.
        if (Object::IsDerivedFromClassID(object->GetClassID(), ClassID_Transform))
        {
            Transform* transform = static_cast<Transform*>(object);
            transform->GetChildrenInternal().clear();
            transform->SetFatherInternal(nullptr);
        }
        if (Object::IsDerivedFromClassID(object->GetClassID(), ClassID_Component))
            static_cast<Component*>(object)->SetGameObjectInternal(nullptr);
        DeleteObjectInternal(object);
    }

    std::vector<int32_t> m_Owned;
};
} // namespace

// --- The remap table and the block stream ---

TEST(CloneRemapTable, InsertKeepsSourceOrderAndTheFirstPairOfAKey)
{
    CloneRemapTable table;
    const int32_t sources[] = {8, -4, 2, -20, 8, 100};
    // The value marks which insert won: the first 8 maps to 80 and the second would map to 81.
    // FindClone(8) giving 80 shows that the earlier pair is kept.
    for (int32_t source : sources)
        table.Insert(source, source * 10 + (source == 8 && table.Contains(8) ? 1 : 0));
    ASSERT_EQ(table.Size(), 5u);
    const int32_t expected[] = {-20, -4, 2, 8, 100};
    for (size_t i = 0; i < table.Size(); ++i)
        EXPECT_EQ(table[i].source, expected[i]);
    EXPECT_EQ(table.FindClone(8), 80);
    // 0 means that there is no clone for the source.
    EXPECT_EQ(table.FindClone(3), 0);

    CloneIDRemapper remapper(table);
    // An ID without a pair comes back unchanged. 3 lies between two sources, -21 below the lowest
    // and 101 above the highest, so both ends of the search are covered, and the null reference 0
    // stays 0.
    const struct
    {
        int32_t in;
        int32_t out;
    } cases[] = {{-20, -200}, {2, 20}, {100, 1000}, {0, 0}, {3, 3}, {-21, -21}, {101, 101}};
    for (const auto& c : cases)
        EXPECT_EQ(remapper.Remap(c.in, 0), c.out) << c.in;
}

TEST(CloneRemapTable, AppendedPairsAreSortedMergedAndCheckedForRepeats)
{
    CloneRemapTable table;
    table.Insert(10, 11);
    table.Insert(30, 31);
    // Append puts pairs at the end without sorting, so the table is in order again only after the
    // two steps below.
    table.Append(20, 21);
    table.Append(-6, -5);
    // The argument is the size of the sorted front. Here entries 0 and 1 are the front, and the
    // pairs for 20 and -6 are sorted behind it before the merge joins both parts.
    ASSERT_TRUE(table.SortAppended(2));
    table.MergeAppended(2);
    const int32_t expected[] = {-6, 10, 20, 30};
    ASSERT_EQ(table.Size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(table[i].source, expected[i]);

    table.Append(40, 41);
    table.Append(40, 42);
    EXPECT_FALSE(table.SortAppended(4)); // twice among the new pairs
    // Drops the refused pairs and brings the table back to its four merged entries for the next
    // attempt.
    table.Truncate(4);
    table.Append(10, 12);
    EXPECT_FALSE(table.SortAppended(4)); // already a source of the front
    table.Truncate(4);
    // Still 11 and not 12: the refused pair has not replaced the existing one.
    EXPECT_EQ(table.FindClone(10), 11);
}

TEST(BlockMemoryCacheWriter, KeepsSizeOver256PlusOneBlocksAndReadsBack)
{
    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    EXPECT_EQ(blocks.GetPathName(), "MemoryStream");
    EXPECT_EQ(blocks.GetCacheSize(), 256u);
    // Sizes around the block limit of 256, a long one and finally a short one, so the same writer
    // is also reused for less data than it held before.
    const size_t sizes[] = {0, 4, 255, 256, 257, 1000, 70000, 12};
    for (size_t size : sizes)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = (uint8_t)(i * 7 + size);
        // The bytes depend on the size as well as on the position, so data left over from an
        // earlier round would not match.
        CachedWriter writer;
        // Starting again on the same block list begins an empty stream. The length checked below
        // is that of this round and not a running total.
        writer.StartWriting(blocks);
        if (size != 0)
            writer.Write(bytes.data(), size);
        ASSERT_TRUE(writer.FinishWriting());
        EXPECT_EQ(blocks.GetFileLength(), size);
        // Whole blocks plus one: 255 bytes take 1 block, 256 take 2 and 70000 take 274. An exact
        // multiple of 256 therefore has an unused block at the end, and an empty stream still has
        // one block.
        EXPECT_EQ(blocks.GetBlockCount(), size / 256 + 1);
        // Each block locked during writing has to be unlocked again by the time writing is
        // finished.
        EXPECT_EQ(blocks.GetLockCount(), 0);

        BlockListCacheReader source(blocks.GetBlocks(), blocks.GetFileLength(), 256);
        CachedReader reader;
        reader.StartReading(source, 0, size);
        std::vector<uint8_t> back(size);
        if (size != 0)
            reader.ReadDirect(back.data(), size);
        // Reading exactly the written length must not count as running past the end.
        EXPECT_FALSE(reader.IsOutOfBounds());
        reader.FinishReading();
        EXPECT_EQ(back, bytes) << size;
    }
}

// --- Single objects ---

TEST_F(CloneTest, AssetCopiesItsDataKeepsOutsideReferencesAndRedirectsItself)
{
    CloneProbeAsset* other = Make<CloneProbeAsset>();
    CloneProbeAsset* source = Make<CloneProbeAsset>();
    source->SetName("Material");
    source->value = 42;
    // other is not part of the copied set, so the clone is expected to keep pointing at it.
    source->target = other;
    source->SetHideFlags(5);

    Object* clone = CloneObject(source);
    Own(clone);
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone, source);
    ASSERT_EQ(clone->GetClassID(), kProbeAssetClassID);
    CloneProbeAsset* copy = static_cast<CloneProbeAsset*>(clone);
    EXPECT_STREQ(copy->GetName(), "Material(Clone)");
    EXPECT_STREQ(source->GetName(), "Material");
    EXPECT_EQ(copy->value, 42);
    EXPECT_EQ(copy->target.GetInstanceID(), other->GetInstanceID());
    EXPECT_EQ(copy->GetHideFlags(), 0);
    EXPECT_EQ(source->GetHideFlags(), 5);
    EXPECT_EQ(PostLoadsOf(copy->GetInstanceID(), 4), 1);
    EXPECT_EQ(gPostLoads.size(), 1u);
    // The flags were 0 inside PostLoad already, so they are cleared before the copy is awakened
    // and not afterwards.
    EXPECT_EQ(gPostLoads[0].hideFlags, 0);

    // A reference to the source itself is inside the copied set.
    source->target = source;
    Object* second = CloneObject(source);
    Own(second);
    ASSERT_NE(second, nullptr);
    // The source's ID has a pair in the remap table, so the reference is exchanged for the ID of
    // the new copy.
    EXPECT_EQ(static_cast<CloneProbeAsset*>(second)->target.GetInstanceID(), second->GetInstanceID());

    // Cloning a clone appends the suffix again.
    Object* third = CloneObject(copy);
    Own(third);
    ASSERT_NE(third, nullptr);
    EXPECT_STREQ(third->GetName(), "Material(Clone)(Clone)");
    // A successful clone logs nothing.
    EXPECT_EQ(gLog->Text(), "");
}

TEST_F(CloneTest, BadInputsAreRefusedWithAMessageAndLeaveNothingBehind)
{
    const size_t before = Object::GetLoadedObjectCount();
    EXPECT_EQ(CloneObject(nullptr), nullptr);
    // The counts run on within the test: the null source given to InstantiateObject raises this
    // one to 2.
    EXPECT_EQ(Logged("Cannot clone a null object."), 1);
    EXPECT_EQ(InstantiateObject(nullptr, Vector3f(1, 2, 3), Quaternionf::identity()), nullptr);
    EXPECT_EQ(Logged("Cannot clone a null object."), 2);

    // An object whose class has no factory.
    UncreatableComponent* loose = static_cast<UncreatableComponent*>(
        Object::AllocateAndAssignInstanceID(KAVRA_NEW(UncreatableComponent, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault)));
    // The object has an instance ID, so the fixture can find it and delete it.
    Own(loose);
    EXPECT_EQ(CloneObject(loose), nullptr);
    EXPECT_EQ(Logged("objects of class UncreatableComponent cannot be created."), 1);

    // An object that is not registered.
    CloneProbeAsset* unregistered =
        static_cast<CloneProbeAsset*>(CloneProbeAsset::Factory(kMemBaseObject, kCreateObjectDefault));
    // Made by the factory alone, without an instance ID. There is no ID that a remap pair could
    // use as its source.
    EXPECT_EQ(CloneObject(unregistered), nullptr);
    EXPECT_EQ(Logged("Cannot clone an object that is not registered."), 1);
    // TearDown looks objects up by ID and could not find this one, so it is freed here.
    Object::DestroyAndFree(unregistered);

    // The one extra object is loose. None of the refused calls left a copy, and the unregistered
    // object does not count as loaded.
    EXPECT_EQ(Object::GetLoadedObjectCount(), before + 1);
    EXPECT_TRUE(gPostLoads.empty());
}

// --- Game objects and components (no transform) ---

TEST_F(CloneTest, ComponentCloneCopiesItsGameObjectAndRedirectsInternalReferences)
{
    CloneProbeAsset* asset = Make<CloneProbeAsset>();
    GameObject* outside = MakeGameObject("Outside");
    GameObject* source = MakeGameObject("Player");
    source->SetLayer(9);
    source->SetHideFlags(3);
    CloneProbe* a = AddComponent<CloneProbe>(*source);
    CloneProbe* b = AddComponent<CloneProbe>(*source);
    a->value = 1;
    a->text = std::string(600, 'x'); // crosses several stream blocks
    // Points to a component that comes later in the list, so redirecting has to work for targets
    // whose own data has not been copied yet.
    a->first = b;
    a->second = asset;
    b->value = 2;
    b->first = source;
    b->second = outside;

    // Cloning a component copies its whole game object and returns the counterpart of that
    // component, not the game object.
    Object* clone = CloneObject(b);
    OwnGameObjectOf(clone);
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->GetClassID(), kProbeClassID);
    CloneProbe* b2 = static_cast<CloneProbe*>(clone);
    GameObject* go2 = b2->GetGameObjectPtr();
    ASSERT_NE(go2, nullptr);
    ASSERT_NE(go2, source);
    // The suffix goes to the copied game object, while the source keeps its name.
    EXPECT_STREQ(go2->GetName(), "Player(Clone)");
    EXPECT_STREQ(source->GetName(), "Player");
    EXPECT_EQ(go2->GetLayer(), 9u);
    ASSERT_EQ(go2->GetComponentCount(), 2);
    // b was the second component. Its copy at index 1 shows that the order of the list is
    // preserved.
    EXPECT_EQ(go2->GetComponentPtrAtIndex(1), b2);
    EXPECT_EQ(go2->GetComponentClassIDAtIndex(0), kProbeClassID);
    CloneProbe* a2 = static_cast<CloneProbe*>(go2->GetComponentPtrAtIndex(0));
    EXPECT_EQ(a2->GetGameObjectPtr(), go2);
    EXPECT_NE(a2, a);

    EXPECT_EQ(a2->value, 1);
    EXPECT_EQ(a2->text, a->text);
    EXPECT_EQ(a2->first.GetInstanceID(), b2->GetInstanceID()); // internal: to the copy
    EXPECT_EQ(a2->second.GetInstanceID(), asset->GetInstanceID()); // asset: kept
    EXPECT_EQ(b2->value, 2);
    EXPECT_EQ(b2->first.GetInstanceID(), go2->GetInstanceID());
    // A game object outside the copied set is kept as a reference, just like the asset.
    EXPECT_EQ(b2->second.GetInstanceID(), outside->GetInstanceID());
    // The sources are untouched.
    EXPECT_EQ(a->first.GetInstanceID(), b->GetInstanceID());
    EXPECT_EQ(b->GetGameObjectPtr(), source);

    EXPECT_EQ(go2->GetHideFlags(), 0);
    EXPECT_EQ(a2->GetHideFlags(), 0);
    EXPECT_EQ(b2->GetHideFlags(), 0);
    EXPECT_EQ(source->GetHideFlags(), 3);
    EXPECT_EQ(gLog->Text(), "");
}

TEST_F(CloneTest, EveryCopyIsAwakenedOnceWithMode4AfterAllCopiesHoldTheirData)
{
    GameObject* source = MakeGameObject("Group");
    std::vector<CloneProbe*> probes;
    for (int i = 0; i < 5; ++i)
    {
        CloneProbe* probe = AddComponent<CloneProbe>(*source);
        probe->value = 100 + i;
        probes.push_back(probe);
    }
    // Links the probes in a ring, with the last one pointing at the first. No copying order could
    // then have all targets finished before the objects that refer to them.
    for (int i = 0; i < 5; ++i)
        probes[i]->first = probes[(i + 1) % 5];

    std::vector<CloneProbe*> copies;
    int checkedCalls = 0;
    gOnPostLoad = [&](Object& object) {
        // Every copy already has its data and its redirected references.
        GameObject* go = static_cast<Component&>(object).GetGameObjectPtr();
        // A fatal assertion returns from the hook and not from the test. The count of completed
        // calls checked below reveals such an early return.
        ASSERT_NE(go, nullptr);
        // Looks at all components from within each call. Already in the first call, the last copy
        // must have its value of 104 and its redirected reference.
        for (int i = 0; i < go->GetComponentCount(); ++i)
        {
            CloneProbe* copy = static_cast<CloneProbe*>(go->GetComponentPtrAtIndex(i));
            EXPECT_EQ(copy->value, 100 + i);
            EXPECT_EQ(copy->first.GetInstanceID(), go->GetComponentPtrAtIndex((i + 1) % 5)->GetInstanceID());
            EXPECT_EQ(copy->GetHideFlags(), 0);
        }
        ++checkedCalls;
    };
    Object* clone = CloneObject(source);
    // The hook captures locals by reference, so it is dropped as soon as the clone is done.
    gOnPostLoad = nullptr;
    OwnGameObjectOf(clone);
    ASSERT_NE(clone, nullptr);
    GameObject* go2 = static_cast<GameObject*>(clone);
    ASSERT_EQ(go2->GetComponentCount(), 5);
    // One call for each probe. The game object is copied as well, but it is not a probe and does
    // not record.
    EXPECT_EQ(checkedCalls, 5);
    EXPECT_EQ(gPostLoads.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(PostLoadsOf(go2->GetComponentPtrAtIndex(i)->GetInstanceID(), 4), 1) << i;
    // Cloning must not awaken the sources again.
    for (CloneProbe* probe : probes)
        EXPECT_EQ(PostLoadsOf(probe->GetInstanceID(), 4), 0);
}

TEST_F(CloneTest, AComponentOfAnUncreatableClassRefusesTheWholeClone)
{
    GameObject* source = MakeGameObject("Broken");
    AddComponent<CloneProbe>(*source);
    UncreatableComponent* odd = static_cast<UncreatableComponent*>(Object::AllocateAndAssignInstanceID(
        KAVRA_NEW(UncreatableComponent, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault)));
    Own(odd);
    source->AddComponentPairNoNotify(*odd);
    // Placed after the uncreatable component, so the refusal happens in the middle of the list and
    // not at its end.
    AddComponent<CloneProbe>(*source);

    const size_t before = Object::GetLoadedObjectCount();
    // IDs that were handed out are not given back. A changed counter beside an unchanged object
    // count shows that shells were made and removed again.
    const int32_t counter = Object::GetRuntimeInstanceIDCounter();
    EXPECT_EQ(CloneObject(source), nullptr);
    EXPECT_EQ(Logged("objects of class UncreatableComponent cannot be created."), 1);
    EXPECT_EQ(Object::GetLoadedObjectCount(), before);
    EXPECT_NE(Object::GetRuntimeInstanceIDCounter(), counter); // shells were made, then destroyed
    EXPECT_TRUE(gPostLoads.empty());
}

TEST_F(CloneTest, InconsistentComponentListsAreRefused)
{
    const size_t baseline = Object::GetLoadedObjectCount();
    // build sets up one kind of damage and returns the object to clone. It receives the fixture as
    // an argument, so everything it makes is owned and deleted at the end.
    struct Case
    {
        const char* name;
        const char* message;
        std::function<Object*(CloneTest&)> build;
    };
    const Case cases[] = {
        {"missing component", "component 1 of game object 'G' is missing.",
         [](CloneTest& t) -> Object* {
             GameObject* go = t.MakeGameObject("G");
             t.AddComponent<CloneProbe>(*go);
             ComponentPair empty;
             empty.classID = kProbeClassID;
             // The pair names a class but has no object behind it. It is the second entry, hence
             // index 1 in the expected message.
             go->GetComponentContainerInternal().push_back(empty);
             return go;
         }},
        {"foreign component", "belongs to another game object",
         [](CloneTest& t) -> Object* {
             GameObject* go = t.MakeGameObject("G");
             GameObject* other = t.MakeGameObject("Other");
             CloneProbe* shared = t.AddComponent<CloneProbe>(*other);
             // The component is now in two lists, but its own link still names the other game
             // object, and this mismatch has to be noticed.
             go->GetComponentContainerInternal().push_back(ComponentPair{kProbeClassID, shared});
             return go;
         }},
        {"component listed twice", "links an object more than once",
         [](CloneTest& t) -> Object* {
             GameObject* go = t.MakeGameObject("G");
             CloneProbe* twice = t.AddComponent<CloneProbe>(*go);
             go->GetComponentContainerInternal().push_back(ComponentPair{kProbeClassID, twice});
             return go;
         }},
        {"component not listed", "is not in the component list of its game object",
         [](CloneTest& t) -> Object* {
             GameObject* go = t.MakeGameObject("G");
             CloneProbe* loose = t.Make<CloneProbe>();
             // The link exists in one direction only: the component names the game object, whose
             // list does not contain it. The clone starts from the component because the game
             // object alone looks consistent.
             loose->SetGameObjectInternal(go);
             return loose;
         }},
    };
    for (const Case& c : cases)
    {
        gLog->Clear();
        Object* source = c.build(*this);
        // Counted after the build, since the build itself makes objects that stay until the end of
        // the test.
        const size_t before = Object::GetLoadedObjectCount();
        EXPECT_EQ(CloneObject(source), nullptr) << c.name;
        EXPECT_EQ(Logged(c.message), 1) << c.name;
        EXPECT_EQ(Object::GetLoadedObjectCount(), before) << c.name;
    }
    EXPECT_TRUE(gPostLoads.empty());
    EXPECT_GT(Object::GetLoadedObjectCount(), baseline);
}

TEST_F(CloneTest, ALooseComponentIsClonedAlone)
{
    CloneProbe* loose = Make<CloneProbe>();
    loose->value = 7;
    // A reference to itself is inside the copied set even when that set is a single object.
    loose->first = loose;
    Object* clone = CloneObject(loose);
    Own(clone);
    ASSERT_NE(clone, nullptr);
    CloneProbe* copy = static_cast<CloneProbe*>(clone);
    EXPECT_EQ(copy->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(copy->value, 7);
    EXPECT_EQ(copy->first.GetInstanceID(), copy->GetInstanceID());
    // Without a game object the component reports its class name, and there is no name to which a
    // suffix could be added.
    EXPECT_STREQ(copy->GetName(), "CloneProbe");
    EXPECT_EQ(PostLoadsOf(copy->GetInstanceID(), 4), 1);
}

TEST_F(CloneTest, ASharedTableCopiesEachOperationsObjectsOnceAndAwakesThemTogether)
{
    CloneProbeAsset* source = Make<CloneProbeAsset>();
    source->SetName("Shared");
    source->value = 3;
    CloneProbeAsset* sourceB = Make<CloneProbeAsset>();
    sourceB->value = 4;
    // Refers to an object that is cloned by an earlier call, so redirecting has to use pairs from
    // the whole table and not just those of the current call.
    sourceB->target = source;

    CloneRemapTable table;
    Object* first = CloneAndPlaceObject(source, Vector3f(0, 0, 0), Quaternionf::identity(), table);
    ASSERT_NE(first, nullptr);
    // A marker: if the second call copied the data of the first source again, the value would be
    // back at 3.
    static_cast<CloneProbeAsset*>(first)->value = 30; // changed before the table is awakened
    Object* second = CloneAndPlaceObject(sourceB, Vector3f(0, 0, 0), Quaternionf::identity(), table);
    ASSERT_NE(second, nullptr);
    OwnClonesOf(table);
    EXPECT_EQ(table.Size(), 2u);
    EXPECT_EQ(static_cast<CloneProbeAsset*>(first)->value, 30);
    // References into an earlier clone of the same table go to that clone.
    EXPECT_EQ(static_cast<CloneProbeAsset*>(second)->target.GetInstanceID(), first->GetInstanceID());
    // CloneAndPlaceObject leaves awakening to the caller, so that several operations can share one
    // table first.
    EXPECT_TRUE(gPostLoads.empty());

    // The same source twice in one table cannot be told apart by the remapper: refused.
    EXPECT_EQ(CloneAndPlaceObject(source, Vector3f(0, 0, 0), Quaternionf::identity(), table), nullptr);
    EXPECT_EQ(Logged("links an object more than once"), 1);
    // The refused call takes its own pairs back out and leaves the earlier ones in place.
    EXPECT_EQ(table.Size(), 2u);

    // Awakens the clones of both calls together. Up to here they are complete but have not had
    // PostLoad.
    AwakeClonedObjects(table);
    EXPECT_EQ(PostLoadsOf(first->GetInstanceID(), 4), 1);
    EXPECT_EQ(PostLoadsOf(second->GetInstanceID(), 4), 1);
    EXPECT_EQ(gPostLoads.size(), 2u);
}

// --- Script components ---

namespace
{
int gBinderCalls = 0;
bool gBinderDestroysSource = false;

// Plays the part of a script host: it gives the copy the script of its source and notes how far
// the copy's data has come. On request it also destroys the source, as script code running at this
// point might.
bool BindProbeScript(Object& source, Object& clone)
{
    ++gBinderCalls;
    ProbeScript& copy = static_cast<ProbeScript&>(clone);
    copy.script = static_cast<ProbeScript&>(source).script;
    copy.fieldWhenBound = copy.field;
    if (gBinderDestroysSource)
    {
        ProbeScript& doomed = static_cast<ProbeScript&>(source);
        // The script is taken out of its game object's list before it is deleted, so the list
        // keeps no pointer to freed memory. A script without a game object skips this.
        if (GameObject* go = doomed.GetGameObjectPtr())
            go->RemoveComponentAtIndex(go->GetComponentIndex(&doomed));
        DeleteObjectInternal(&doomed);
    }
    // Reports success even after destroying the source, so the cloning code has to notice the loss
    // by itself.
    return true;
}
} // namespace

TEST_F(CloneTest, ScriptComponentsAreBoundToTheirScriptBeforeTheirDataIsCopied)
{
    GameObject* source = MakeGameObject("Scripted");
    ProbeScript* script = AddComponent<ProbeScript>(*source);
    script->script = 77;
    script->field = 5;

    // Without a script host nothing can bind it.
    const size_t before = Object::GetLoadedObjectCount();
    // The fixture starts without a binder, so a single script component is enough to refuse the
    // whole clone.
    EXPECT_EQ(CloneObject(source), nullptr);
    EXPECT_EQ(Logged("no script host can bind"), 1);
    EXPECT_EQ(Object::GetLoadedObjectCount(), before);

    gBinderCalls = 0;
    gBinderDestroysSource = false;
    SetCloneScriptBinder(BindProbeScript);
    Object* clone = CloneObject(script);
    OwnGameObjectOf(clone);
    ASSERT_NE(clone, nullptr);
    ProbeScript* copy = static_cast<ProbeScript*>(clone);
    EXPECT_EQ(gBinderCalls, 1);
    EXPECT_EQ(copy->script, 77);
    // The default of field and not the source's 5: the script was bound while the copy was still
    // empty.
    EXPECT_EQ(copy->fieldWhenBound, 0);
    EXPECT_EQ(copy->field, 5);
    EXPECT_EQ(PostLoadsOf(copy->GetInstanceID(), 4), 1);

    // Script code that destroys the source while binding: refused, no crash, nothing left.
    gBinderDestroysSource = true;
    const size_t beforeDestroying = Object::GetLoadedObjectCount();
    EXPECT_EQ(CloneObject(source), nullptr);
    // Either message is accepted, but exactly one of them has to be logged, hence the sum.
    EXPECT_EQ(Logged("destroyed while its script components were bound")
                  + Logged("could not be bound to its script"),
              1);
    // One object fewer, namely the script destroyed by the binder. All shells of the refused clone
    // are gone too.
    EXPECT_EQ(Object::GetLoadedObjectCount(), beforeDestroying - 1);

    // The same when the object being cloned is the one destroyed.
    ProbeScript* alone = Make<ProbeScript>();
    gLog->Clear();
    const size_t beforeAlone = Object::GetLoadedObjectCount();
    EXPECT_EQ(CloneObject(alone), nullptr);
    EXPECT_EQ(Logged("the object was destroyed while its script components were bound"), 1);
    EXPECT_EQ(Object::GetLoadedObjectCount(), beforeAlone - 1);
    // The flag is a global and is not reset by the fixture, so it must not stay set for a later
    // test.
    gBinderDestroysSource = false;
}

// --- Hierarchies ---

namespace
{
// Finds the component by exact class ID. The cast keeps null as null, so a game object without a
// transform gives null.
Transform* TransformOf(GameObject& gameObject)
{
    return static_cast<Transform*>(gameObject.QueryComponentExactType(ClassID_Transform));
}
} // namespace

// Adds helpers for game objects linked by transforms. The transform is added to a node first, so
// it has index 0 in the component list and a probe added afterwards has index 1. The tests read
// copied probes by that index.
class CloneHierarchyTest : public CloneTest
{
public:
    // A game object with a transform at the local pose, under parent (or a root).
    GameObject* MakeNode(const char* name, GameObject* parent, const Vector3f& position,
                         const Quaternionf& rotation = Quaternionf::identity(), const Vector3f& scale = Vector3f(1, 1, 1))
    {
        GameObject* gameObject = MakeGameObject(name);
        Transform* transform = AddComponent<Transform>(*gameObject);
        transform->Reset();
        if (parent != nullptr)
        {
            // A nonfatal check, because a fatal assertion cannot be used in a function that
            // returns a value.
            EXPECT_TRUE(transform->SetParent(TransformOf(*parent), 0));
        }
        // Set after the parent, so the given pose is the local one whatever SetParent does to it.
        transform->SetLocalTRS(position, rotation, scale);
        return gameObject;
    }
    // Owns every game object and component of the clone's hierarchy.
    void OwnHierarchyOf(Object* clone)
    {
        if (clone == nullptr)
            return;
        GameObject* gameObject = Object::IsDerivedFromClassID(clone->GetClassID(), ClassID_GameObject)
                                     ? static_cast<GameObject*>(clone)
                                     : static_cast<Component*>(clone)->GetGameObjectPtr();
        // Works with its own list of pending nodes instead of recursion, so the chain of 1000
        // links does not use up the call stack.
        std::vector<GameObject*> pending{gameObject};
        while (!pending.empty())
        {
            GameObject* next = pending.back();
            pending.pop_back();
            // A parent is owned before its children are visited, so TearDown later deletes from
            // the leaves upwards.
            OwnGameObjectOf(next);
            if (Transform* transform = TransformOf(*next))
            {
                for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
                    pending.push_back(transform->GetChild(i).GetGameObjectPtr());
            }
        }
    }
};

TEST_F(CloneHierarchyTest, TheCopyMirrorsTheSubtreeAndItsRootHasNoParent)
{
    // The parts are the sine and cosine of half the angle: sin 22.5° is 0.3827 and cos 22.5° is
    // 0.9239.
    const Quaternionf turn(0.0f, 0.38268343f, 0.0f, 0.92387953f); // 45 degrees about y
    GameObject* parent = MakeNode("Parent", nullptr, Vector3f(100, 0, 0));
    GameObject* sibling = MakeNode("Sibling", parent, Vector3f(0, 5, 0));
    GameObject* subject = MakeNode("Subject", parent, Vector3f(1, 2, 3), turn, Vector3f(2, 2, 2));
    GameObject* childA = MakeNode("A", subject, Vector3f(0, 1, 0));
    GameObject* childB = MakeNode("B", subject, Vector3f(0, 0, 4), turn);
    GameObject* grandchild = MakeNode("A1", childA, Vector3f(7, 0, 0));
    subject->SetHideFlags(2);
    grandchild->SetHideFlags(1);

    CloneProbe* probe = AddComponent<CloneProbe>(*grandchild);
    probe->value = 11;
    probe->first = TransformOf(*childB); // inside: to the copy
    probe->second = TransformOf(*parent); // outside: kept
    CloneProbe* outward = AddComponent<CloneProbe>(*subject);
    outward->first = sibling; // outside: kept
    outward->second = grandchild; // inside

    Object* clone = CloneObject(subject);
    OwnHierarchyOf(clone);
    ASSERT_NE(clone, nullptr);
    GameObject* root = static_cast<GameObject*>(clone);
    EXPECT_STREQ(root->GetName(), "Subject(Clone)");
    Transform* rootTransform = TransformOf(*root);
    ASSERT_NE(rootTransform, nullptr);
    EXPECT_EQ(rootTransform->GetParent(), nullptr);
    EXPECT_EQ(TransformOf(*subject)->GetParent(), TransformOf(*parent));
    // Still Sibling and Subject: the copy was not added beside its source.
    EXPECT_EQ(TransformOf(*parent)->GetChildrenCount(), 2);
    // Local values as in the source; as a root its world pose is the local one.
    EXPECT_TRUE(VectorsNear(rootTransform->GetLocalPosition(), Vector3f(1, 2, 3), 1e-4f));
    EXPECT_TRUE(SameRotation(rootTransform->GetLocalRotation(), turn, 1e-4f));
    EXPECT_TRUE(VectorsNear(rootTransform->GetLocalScale(), Vector3f(2, 2, 2), 1e-4f));
    // The source's world position is (101, 2, 3) because of its parent at (100, 0, 0). The copy
    // has no parent, so this offset is gone.
    EXPECT_TRUE(VectorsNear(rootTransform->GetPosition(), Vector3f(1, 2, 3), 1e-4f));

    ASSERT_EQ(rootTransform->GetChildrenCount(), 2);
    Transform& a2 = rootTransform->GetChild(0);
    Transform& b2 = rootTransform->GetChild(1);
    EXPECT_STREQ(a2.GetGameObjectPtr()->GetName(), "A");
    EXPECT_STREQ(b2.GetGameObjectPtr()->GetName(), "B");
    EXPECT_EQ(a2.GetParent(), rootTransform);
    EXPECT_EQ(b2.GetParent(), rootTransform);
    EXPECT_NE(&a2, TransformOf(*childA));
    EXPECT_TRUE(SameRotation(b2.GetLocalRotation(), turn, 1e-4f));
    ASSERT_EQ(a2.GetChildrenCount(), 1);
    Transform& a12 = a2.GetChild(0);
    EXPECT_EQ(a12.GetParent(), &a2);
    EXPECT_EQ(a12.GetChildrenCount(), 0);
    EXPECT_TRUE(VectorsNear(a12.GetLocalPosition(), Vector3f(7, 0, 0), 1e-4f));
    // The parent has no rotation and unit scale, so moving the subtree out of it is a pure shift.
    // The offset from the subtree's root to the grandchild must be the same in source and copy.
    EXPECT_TRUE(VectorsNear(a12.GetPosition(),
                            TransformOf(*grandchild)->GetPosition() - TransformOf(*subject)->GetPosition() +
                                rootTransform->GetPosition(),
                            1e-4f));
    // The child lists are allocated at exactly the size they need: nothing for a leaf and two
    // entries for the root.
    EXPECT_EQ(a12.GetChildrenInternal().capacity(), 0u);
    EXPECT_EQ(rootTransform->GetChildrenInternal().capacity(), 2u);

    GameObject* grandchild2 = a12.GetGameObjectPtr();
    ASSERT_EQ(grandchild2->GetComponentCount(), 2);
    // Index 0 is the transform that MakeNode added, and the probe follows it.
    CloneProbe* probe2 = static_cast<CloneProbe*>(grandchild2->GetComponentPtrAtIndex(1));
    EXPECT_EQ(probe2->value, 11);
    EXPECT_EQ(probe2->first.GetInstanceID(), b2.GetInstanceID());
    EXPECT_EQ(probe2->second.GetInstanceID(), TransformOf(*parent)->GetInstanceID());
    CloneProbe* outward2 = static_cast<CloneProbe*>(root->GetComponentPtrAtIndex(1));
    EXPECT_EQ(outward2->first.GetInstanceID(), sibling->GetInstanceID());
    EXPECT_EQ(outward2->second.GetInstanceID(), grandchild2->GetInstanceID());

    EXPECT_EQ(root->GetHideFlags(), 0);
    EXPECT_EQ(grandchild2->GetHideFlags(), 0);
    EXPECT_EQ(a12.GetHideFlags(), 0);
    EXPECT_EQ(PostLoadsOf(probe2->GetInstanceID(), 4), 1);
    EXPECT_EQ(PostLoadsOf(outward2->GetInstanceID(), 4), 1);
    // The two copied probes. Transforms and game objects are copied too but do not record.
    EXPECT_EQ(gPostLoads.size(), 2u);
    EXPECT_EQ(gLog->Text(), "");
}

TEST_F(CloneHierarchyTest, AComponentOfAChildClonesThatChildsSubtreeOnly)
{
    GameObject* top = MakeNode("Top", nullptr, Vector3f(0, 0, 0));
    GameObject* middle = MakeNode("Middle", top, Vector3f(1, 0, 0));
    GameObject* leaf = MakeNode("Leaf", middle, Vector3f(0, 1, 0));
    CloneProbe* probe = AddComponent<CloneProbe>(*middle);
    probe->first = top; // the parent is outside the copy
    probe->second = leaf;

    const size_t before = Object::GetLoadedObjectCount();
    Object* clone = CloneObject(probe);
    OwnHierarchyOf(clone);
    ASSERT_NE(clone, nullptr);
    // Three objects for the middle node (game object, transform and probe) and two for the leaf.
    // Top is not copied.
    EXPECT_EQ(Object::GetLoadedObjectCount(), before + 5); // middle and leaf with their components
    CloneProbe* probe2 = static_cast<CloneProbe*>(clone);
    GameObject* middle2 = probe2->GetGameObjectPtr();
    EXPECT_STREQ(middle2->GetName(), "Middle(Clone)");
    // The former parent lies outside the copied set, so the reference to it is kept even though
    // the copy is now a root.
    EXPECT_EQ(probe2->first.GetInstanceID(), top->GetInstanceID());
    Transform* middleTransform2 = TransformOf(*middle2);
    EXPECT_EQ(middleTransform2->GetParent(), nullptr);
    ASSERT_EQ(middleTransform2->GetChildrenCount(), 1);
    EXPECT_EQ(probe2->second.GetInstanceID(), middleTransform2->GetChild(0).GetGameObjectPtr()->GetInstanceID());
    EXPECT_STREQ(middleTransform2->GetChild(0).GetGameObjectPtr()->GetName(), "Leaf");
}

TEST_F(CloneHierarchyTest, InstantiatePlacesTheCopyAtTheWorldPoseBeforeAwakening)
{
    GameObject* parent = MakeNode("Parent", nullptr, Vector3f(10, 0, 0));
    GameObject* subject = MakeNode("Subject", parent, Vector3f(1, 1, 1));
    GameObject* child = MakeNode("Child", subject, Vector3f(0, 2, 0));
    CloneProbe* probe = AddComponent<CloneProbe>(*child);
    const Quaternionf rotation(0.0f, 0.0f, 0.70710677f, 0.70710677f); // 90 degrees about z
    // Starts at a value different from the expected position, so the check below fails if the hook
    // does not run.
    Vector3f positionAtAwake(0, 0, 0);
    gOnPostLoad = [&](Object& object) {
        positionAtAwake = TransformOf(*static_cast<Component&>(object).GetGameObjectPtr())->GetPosition();
    };
    // The pose is in world space, so neither the source's local position nor its parent at (10, 0,
    // 0) has any part in the result.
    Object* clone = InstantiateObject(subject, Vector3f(5, 6, 7), rotation);
    gOnPostLoad = nullptr;
    OwnHierarchyOf(clone);
    ASSERT_NE(clone, nullptr);
    Transform* root = TransformOf(*static_cast<GameObject*>(clone));
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_TRUE(VectorsNear(root->GetPosition(), Vector3f(5, 6, 7), 1e-4f));
    EXPECT_TRUE(SameRotation(root->GetRotation(), rotation, 1e-4f));
    // The child's local (0, 2, 0) turned by 90 degrees about z is (-2, 0, 0).
    EXPECT_TRUE(VectorsNear(root->GetChild(0).GetPosition(), Vector3f(3, 6, 7), 1e-4f));
    // The hook already saw the final position, so the copy is placed before its components are
    // awakened.
    EXPECT_TRUE(VectorsNear(positionAtAwake, Vector3f(3, 6, 7), 1e-4f));
    EXPECT_STREQ(static_cast<GameObject*>(clone)->GetName(), "Subject(Clone)");
    // Instantiating a component places its game object's transform.
    Object* componentClone = InstantiateObject(probe, Vector3f(-1, 0, 0), Quaternionf::identity());
    OwnHierarchyOf(componentClone);
    ASSERT_NE(componentClone, nullptr);
    // The probe sits on the child, so the child is the root of this copy and receives the given
    // position directly.
    EXPECT_TRUE(VectorsNear(TransformOf(*static_cast<Component*>(componentClone)->GetGameObjectPtr())->GetPosition(),
                            Vector3f(-1, 0, 0), 1e-4f));
}

TEST_F(CloneHierarchyTest, ADeepChainIsClonedLinkByLink)
{
    // Deep enough to show that cloning follows a long chain of parents and children completely.
    constexpr int kDepth = 1000;
    GameObject* top = MakeNode("Chain", nullptr, Vector3f(0, 0, 0));
    GameObject* last = top;
    for (int i = 1; i < kDepth; ++i)
        last = MakeNode("Link", last, Vector3f(0, 1, 0));
    Object* clone = CloneObject(top);
    OwnHierarchyOf(clone);
    ASSERT_NE(clone, nullptr);
    int depth = 1;
    Transform* walk = TransformOf(*static_cast<GameObject*>(clone));
    // Ends at the last link, which has no child. Top counts as 1 and the loop above added 999
    // links, so a complete copy reaches 1000.
    while (walk->GetChildrenCount() == 1)
    {
        Transform* next = &walk->GetChild(0);
        ASSERT_EQ(next->GetParent(), walk);
        walk = next;
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
}

TEST_F(CloneHierarchyTest, BrokenHierarchyLinksAreRefusedAndLeaveNothingBehind)
{
    // Damage and repair come in pairs because all cases share one hierarchy. Every repair has to
    // undo exactly what its corrupt function did, or the next case meets two faults at once.
    struct Case
    {
        const char* name;
        const char* message;
        std::function<void(Transform& root, Transform& child, Transform& other)> corrupt;
        std::function<void(Transform& root, Transform& child, Transform& other)> repair;
    };
    const Case cases[] = {
        {"cycle", "the hierarchy loops back to",
         [](Transform& root, Transform& child, Transform&) {
             // Both directions are linked, so parent and child agree with each other and the loop
             // itself is the fault that has to be found.
             child.GetChildrenInternal().push_back(TaggedObjectPtr<Transform>(&root));
             root.SetFatherInternal(&child);
         },
         [](Transform& root, Transform& child, Transform&) {
             child.GetChildrenInternal().pop_back();
             root.SetFatherInternal(nullptr);
         }},
        {"foreign child", "has another parent",
         [](Transform& root, Transform&, Transform& other) {
             // other still has no parent of its own, so the root's list and the link in the child
             // disagree.
             root.GetChildrenInternal().push_back(TaggedObjectPtr<Transform>(&other));
         },
         [](Transform& root, Transform&, Transform&) { root.GetChildrenInternal().pop_back(); }},
        {"missing child", "cannot be loaded",
         [](Transform& root, Transform&, Transform&) {
             TaggedObjectPtr<Transform> missing;
             // The reference carries just an ID to which no object belongs, as for a child that is
             // gone.
             missing.SetInstanceID(-999998);
             root.GetChildrenInternal().push_back(missing);
         },
         [](Transform& root, Transform&, Transform&) { root.GetChildrenInternal().pop_back(); }},
        {"child listed twice", "links an object more than once",
         [](Transform& root, Transform& child, Transform&) {
             // The child is already in the list once, and its parent link is correct for both
             // entries, so the repetition is what has to be refused.
             root.GetChildrenInternal().push_back(TaggedObjectPtr<Transform>(&child));
         },
         [](Transform& root, Transform&, Transform&) { root.GetChildrenInternal().pop_back(); }},
    };
    GameObject* rootObject = MakeNode("Root", nullptr, Vector3f(0, 0, 0));
    GameObject* childObject = MakeNode("Child", rootObject, Vector3f(0, 1, 0));
    MakeNode("Grandchild", childObject, Vector3f(0, 1, 0));
    GameObject* otherObject = MakeNode("Other", nullptr, Vector3f(0, 0, 0));
    Transform& root = *TransformOf(*rootObject);
    Transform& child = *TransformOf(*childObject);
    Transform& other = *TransformOf(*otherObject);
    for (const Case& c : cases)
    {
        gLog->Clear();
        c.corrupt(root, child, other);
        // Counted after the damage is done and compared after the refused clone, so any shell left
        // behind shows up.
        const size_t before = Object::GetLoadedObjectCount();
        // Nonfatal checks in this loop let the repair below run even if one of them fails.
        EXPECT_EQ(CloneObject(rootObject), nullptr) << c.name;
        EXPECT_EQ(Logged(c.message), 1) << c.name;
        EXPECT_EQ(Object::GetLoadedObjectCount(), before) << c.name;
        c.repair(root, child, other);
    }
    EXPECT_TRUE(gPostLoads.empty());
    // Repaired, the same hierarchy clones.
    gLog->Clear();
    Object* clone = CloneObject(rootObject);
    OwnHierarchyOf(clone);
    EXPECT_NE(clone, nullptr);
    EXPECT_EQ(gLog->Text(), "");
}

TEST_F(CloneHierarchyTest, ProductionMakesLinkedEmptyShellsRecordedInSourceOrder)
{
    GameObject* root = MakeNode("Root", nullptr, Vector3f(1, 2, 3));
    GameObject* child = MakeNode("Child", root, Vector3f(0, 1, 0));
    CloneProbe* probe = AddComponent<CloneProbe>(*child);
    probe->value = 9;

    const size_t before = Object::GetLoadedObjectCount();
    CloneRemapTable table;
    ASSERT_TRUE(CollectAndProduceClones(*root, table));
    // Root has a game object and a transform, and Child has these two and the probe.
    EXPECT_EQ(table.Size(), 5u);
    EXPECT_EQ(Object::GetLoadedObjectCount(), before + 5);
    // The remapper searches by source, so the table has to leave this function sorted and without
    // repeats.
    for (size_t i = 1; i < table.Size(); ++i)
        EXPECT_LT(table[i - 1].source, table[i].source);

    // Links are in place, data is not copied yet.
    GameObject* root2 = static_cast<GameObject*>(Object::IDToPointer(table.FindClone(root->GetInstanceID())));
    ASSERT_NE(root2, nullptr);
    // Names, like the probe's value of 0 below, show that nothing has been transferred yet,
    // although the shells are already connected.
    EXPECT_STREQ(root2->GetName(), "");
    Transform* rootTransform2 = TransformOf(*root2);
    ASSERT_NE(rootTransform2, nullptr);
    EXPECT_EQ(rootTransform2->GetGameObjectPtr(), root2);
    ASSERT_EQ(rootTransform2->GetChildrenCount(), 1);
    Transform& childTransform2 = rootTransform2->GetChild(0);
    EXPECT_EQ(childTransform2.GetParent(), rootTransform2);
    EXPECT_EQ(childTransform2.GetInstanceID(), table.FindClone(TransformOf(*child)->GetInstanceID()));
    CloneProbe* probe2 = static_cast<CloneProbe*>(Object::IDToPointer(table.FindClone(probe->GetInstanceID())));
    ASSERT_NE(probe2, nullptr);
    EXPECT_EQ(probe2->value, 0);
    EXPECT_EQ(probe2->GetGameObjectPtr(), childTransform2.GetGameObjectPtr());

    // Destroys the clones from the given index on and takes their pairs out of the table. With 0
    // this undoes the whole operation.
    DestroyClonesFrom(table, 0);
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_EQ(Object::GetLoadedObjectCount(), before);
    EXPECT_TRUE(gPostLoads.empty());

    // A transform that is not the game object's own.
    Transform* copyTransform = reinterpret_cast<Transform*>(1);
    // The output pointer was preset to a value that is neither null nor ever dereferenced. Finding
    // null afterwards proves that the failing call writes it.
    EXPECT_FALSE(ProduceClonedGameObjectHierarchy(*root, TransformOf(*child), table, &copyTransform));
    EXPECT_EQ(copyTransform, nullptr);
    EXPECT_EQ(Logged("is not the transform of the game object"), 1);
    // The call refuses before any clone is recorded, so there is nothing to destroy and the same
    // table can be used again.
    EXPECT_TRUE(table.IsEmpty());
    Transform* rootCopy = nullptr;
    ASSERT_TRUE(ProduceClonedGameObjectHierarchy(*root, TransformOf(*root), table, &rootCopy));
    ASSERT_NE(rootCopy, nullptr);
    // Appended in production order: the game object first, then its transform.
    ASSERT_GE(table.Size(), 2u);
    // This lower-level call leaves its pairs unsorted, unlike CollectAndProduceClones above, so
    // the table can be read by position here.
    EXPECT_EQ(table[0].source, root->GetInstanceID());
    EXPECT_EQ(table[1].clone, rootCopy->GetInstanceID());
    EXPECT_EQ(rootCopy->GetParent(), nullptr);
    EXPECT_EQ(rootCopy->GetChildrenCount(), 1);
    // The fixture does not know these shells, so the test has to remove them itself.
    DestroyClonesFrom(table, 0);
    EXPECT_EQ(Object::GetLoadedObjectCount(), before);
}
