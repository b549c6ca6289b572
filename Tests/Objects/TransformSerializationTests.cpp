/*
 * Sends Transform objects through the serialization back ends and checks the bytes, tree nodes,
 * visited links and restored fields, then feeds CheckConsistency damaged poses and parent links.
 * The serialization tests mostly take the transform from Scene, turn it into bytes with Write and
 * load those into a fresh copy with Read or a reader set up by hand. TransferEntry is the shared
 * route: the object passed to it decides whether fields are written, read, described or remapped.
 * Loaded links hold instance IDs that resolve to live objects, so the scene has to outlive the
 * checks, and copies drop their child lists before they are deleted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "GameObjectTestSupport.h"
#include "ObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/ResourceImage.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Support/TempFiles.h"

namespace
{
// The flags choose the layout, so the bytes have to be read back with the same flags. For the
// Scene subject, 0 gives 76 bytes and the cloning flag gives 40.
dynamic_array<uint8_t> Write(Object& object, uint32_t flags)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter memory(bytes);
    DirectWriter writer(flags);
    writer.GetCachedWriter().StartWriting(memory);
    object.TransferEntry(writer);
    writer.GetCachedWriter().FinishWriting();
    return bytes;
}

// Returns the position the reader reached, taken before FinishReading ends the session. Comparing
// it with the buffer size shows whether the transfer consumed everything or stopped early.
template<class Reader>
size_t Read(Object& object, dynamic_array<uint8_t>& bytes, uint32_t flags)
{
    MemoryCacheReader memory(bytes);
    Reader reader(flags);
    reader.GetCachedReader().StartReading(memory, 0, bytes.size());
    object.TransferEntry(reader);
    const size_t end = reader.GetCachedReader().GetAbsolutePosition();
    reader.GetCachedReader().FinishReading();
    return end;
}

// The division drops an incomplete last word: 41 bytes give 10 words. Words are in host byte
// order, so they compare directly with IDs and FloatBits values.
std::vector<uint32_t> Words(const dynamic_array<uint8_t>& bytes)
{
    std::vector<uint32_t> words(bytes.size() / 4);
    memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// Allows floats to be compared bit for bit inside a list of words; 1.0f becomes 0x3F800000. The
// copy through memcpy avoids the undefined behaviour of reading a float through an integer
// pointer.
uint32_t FloatBits(float f)
{
    uint32_t bits;
    memcpy(&bits, &f, 4);
    return bits;
}

// A game object "Parent" with the transform under test ("Subject") and two children.
struct Scene
{
    GameObject* parent;
    GameObject* subject;
    GameObject* childA;
    GameObject* childB;

    Scene()
    {
        parent = NewGameObject("Parent");
        subject = NewGameObject("Subject");
        childA = NewGameObject("A");
        childB = NewGameObject("B");
        GetTransform(*subject)->SetParent(GetTransform(*parent), 0);
        GetTransform(*childA)->SetParent(GetTransform(*subject), 0);
        GetTransform(*childB)->SetParent(GetTransform(*subject), 0);
        // The rotation has unit length (0.36 + 0.64 = 1) and the three scale factors differ, which
        // is what makes the scale kind kNonUniformScale in the tests.
        GetTransform(*subject)->SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0, 0.6f, 0, 0.8f), Vector3f(4, 5, 6));
    }
    // The subject and both children hang below the parent, so one call on the root covers all four
    // objects.
    ~Scene() { DeleteGameObjectTree(parent); }
    Transform& Subject() { return *GetTransform(*subject); }
};

// Records the links in the order the transfer visits them, with the flags of each, and answers
// with the ID that a rewriting transfer stores back.
struct Collect : ReferenceRemapFunctor
{
    std::vector<int32_t> ids;
    std::vector<uint32_t> flags;
    // At 0 the remap is the identity, so rewritten links still name the same objects.
    int32_t offset = 0;
    int32_t Remap(int32_t id, uint32_t f) override
    {
        ids.push_back(id);
        flags.push_back(f);
        return id + offset;
    }
};
}

TEST(TransformSerialization, BinaryLayoutWithAndWithoutCloningOption)
{
    Scene scene;
    Transform& t = scene.Subject();
    const dynamic_array<uint8_t> bytes = Write(t, 0);
    // 19 words, 76 bytes. A link takes two words, the instance ID and then 0. The pose fills words
    // 2 to 11, and the child count is word 12, at byte 48, followed by one link per child and the
    // father last.
    const std::vector<uint32_t> expected = {
        (uint32_t)scene.subject->GetInstanceID(), 0,
        FloatBits(0), FloatBits(0.6f), FloatBits(0), FloatBits(0.8f),
        FloatBits(1), FloatBits(2), FloatBits(3),
        FloatBits(4), FloatBits(5), FloatBits(6),
        2,
        (uint32_t)GetTransform(*scene.childA)->GetInstanceID(), 0,
        (uint32_t)GetTransform(*scene.childB)->GetInstanceID(), 0,
        (uint32_t)GetTransform(*scene.parent)->GetInstanceID(), 0,
    };
    EXPECT_EQ(Words(bytes), expected);

    dynamic_array<uint8_t> clone = Write(t, TransferInstructionFlags::kIsCloningObject);
    // Cloning leaves out the game object, the children and the father, so just the ten pose floats
    // remain: words 2 to 11 of the full form.
    EXPECT_EQ(Words(clone), std::vector<uint32_t>(expected.begin() + 2, expected.begin() + 12));

    // A cloning read consumes 40 bytes and keeps the hierarchy fields as they are.
    Transform* target = NewTransform();
    Transform* keptChild = NewTransform();
    keptChild->SetParent(target, 0);
    dynamic_array<uint8_t> padded = clone;
    // One stray byte makes the buffer 41 bytes long, so a result of 40 shows that the reader
    // stopped after the pose and not at the end of the data.
    padded.push_back(0xEE);
    EXPECT_EQ(Read<DirectReader>(*target, padded, TransferInstructionFlags::kIsCloningObject), 40u);
    EXPECT_EQ(target->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(target->GetLocalScaleKind(), kNonUniformScale);
    ASSERT_EQ(target->GetChildrenCount(), 1);
    EXPECT_EQ(target->GetChildPtr(0), keptChild);
    // Unlinked first, so that neither object is deleted while the other still links to it.
    keptChild->UnlinkFromFather();
    DeleteObjectInternal(keptChild);
    DeleteObjectInternal(target);
}

TEST(TransformSerialization, DirectAndSwappedReadsRestoreTheFields)
{
    Scene scene;
    Transform& t = scene.Subject();
    dynamic_array<uint8_t> bytes = Write(t, 0);
    // Every item is a 32-bit word: the big-endian form swaps each one.
    dynamic_array<uint8_t> swapped = bytes;
    // Exchanging the outer and the inner pair reverses a word: 01 02 03 04 becomes 04 03 02 01.
    // Writing the bound as i + 4 <= size avoids the unsigned wrap that size - 4 would have on a
    // short buffer.
    for (size_t i = 0; i + 4 <= swapped.size(); i += 4)
    {
        std::swap(swapped[i], swapped[i + 3]);
        std::swap(swapped[i + 1], swapped[i + 2]);
    }

    // Pass 0 reads the native bytes and pass 1 the swapped ones; both must give the same object.
    for (int pass = 0; pass < 2; ++pass)
    {
        Transform* copy = NewObject<Transform>();
        // Spare capacity and a stale child: the read sizes the list exactly.
        copy->GetChildrenInternal().reserve(8);
        // The read has to replace the list and not append to it: afterwards the size is 2, not 3,
        // and the capacity is 2, not 8.
        copy->GetChildrenInternal().push_back(TaggedObjectPtr<Transform>(&t));
        const size_t end = pass == 0 ? Read<DirectReader>(*copy, bytes, 0) : Read<DirectReaderSwapped>(*copy, swapped, 0);
        EXPECT_EQ(end, bytes.size());
        EXPECT_EQ(copy->GetLocalRotation(), Quaternionf(0, 0.6f, 0, 0.8f));
        EXPECT_EQ(copy->GetLocalPosition(), Vector3f(1, 2, 3));
        EXPECT_EQ(copy->GetLocalScale(), Vector3f(4, 5, 6));
        EXPECT_EQ(copy->GetLocalScaleKind(), kNonUniformScale);
        EXPECT_FALSE(copy->IsWorldMatrixValid()); // never made valid, nothing sent
        Transform::TransformComList& children = copy->GetChildrenInternal();
        ASSERT_EQ(children.size(), 2u);
        EXPECT_EQ(children.capacity(), 2u);
        // Has to be checked before Get, because the first use resolves the link.
        EXPECT_FALSE(children[0].IsResolved());
        EXPECT_EQ(children[0].Get(), GetTransform(*scene.childA));
        EXPECT_EQ(children[1].Get(), GetTransform(*scene.childB));
        EXPECT_FALSE(copy->GetFatherLinkInternal().IsResolved());
        EXPECT_EQ(copy->GetParent(), GetTransform(*scene.parent));
        EXPECT_EQ(copy->GetGameObjectPtr(), scene.subject);
        // These links name transforms that the scene still owns, so the copy lets go of them
        // before it is deleted.
        copy->GetChildrenInternal().clear();
        DeleteObjectInternal(copy);
    }

    // A stored count of 0: an empty list, no element reads.
    Transform* empty = NewObject<Transform>();
    // Child A has a father but no children: 8 bytes of game object link, 40 of pose, 4 of count
    // and 8 of father make 60.
    dynamic_array<uint8_t> noChildren = Write(*GetTransform(*scene.childA), 0);
    EXPECT_EQ(Read<DirectReader>(*empty, noChildren, 0), noChildren.size());
    EXPECT_EQ(empty->GetChildrenCount(), 0);
    DeleteObjectInternal(empty);
}

// The builder goes through the same TransferEntry as the writer, so the nodes must appear in the
// order of the binary layout.
TEST(TransformSerialization, TypeTree)
{
    Scene scene;
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    scene.Subject().TransferEntry(builder);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "Transform");
    EXPECT_EQ(tree.m_MetaFlag, 0u);
    struct Field
    {
        const char* name;
        const char* type;
        uint32_t flags;
        // Number of direct child nodes: a link has its two ID words, a quaternion four floats, and
        // a vector a single Array node that holds the size and the element.
        size_t children;
    } fields[] = {
        {"m_GameObject", "PPtr<GameObject>", 0x10041, 2},
        {"m_LocalRotation", "Quaternionf", 0x200800, 4},
        {"m_LocalPosition", "Vector3f", 0x200800, 3},
        {"m_LocalScale", "Vector3f", 0x200800, 3},
        {"m_Children", "vector", 0x10041, 1},
        {"m_Father", "PPtr<Transform>", 0x10001, 2},
    };
    // Has to stop the test on a mismatch, since the loop below indexes the six-entry table without
    // a bounds check.
    ASSERT_EQ(tree.m_Children.size(), 6u);
    int i = 0;
    for (const TypeTree& node : tree.m_Children)
    {
        const Field& f = fields[i++];
        EXPECT_EQ(node.m_Name, f.name);
        EXPECT_EQ(node.m_Type, f.type);
        // Tests just the listed bits, so a node may carry further flags without failing.
        EXPECT_EQ(node.m_MetaFlag & f.flags, f.flags) << f.name;
        EXPECT_EQ(node.m_Children.size(), f.children) << f.name;
        if (std::string(f.type) == "Vector3f" || std::string(f.type) == "Quaternionf")
        {
            for (const TypeTree& component : node.m_Children)
            {
                EXPECT_EQ(component.m_Type, "float");
                EXPECT_EQ(component.m_ByteSize, 4);
            }
        }
    }
    // Steps from the front of the child list without checking the index; the count of six asserted
    // above makes 0 to 5 valid.
    auto field = [&](int index) -> const TypeTree& { return *std::next(tree.m_Children.begin(), index); };
    // The list nests as m_Children, then Array, then size and data. The data node describes one
    // element, however many children the subject has.
    const TypeTree& array = field(4).m_Children.front();
    EXPECT_EQ(array.m_Name, "Array");
    EXPECT_EQ(array.m_Type, "Array");
    ASSERT_EQ(array.m_Children.size(), 2u);
    EXPECT_EQ(array.m_Children.front().m_Name, "size");
    EXPECT_EQ(array.m_Children.front().m_Type, "int");
    const TypeTree& element = array.m_Children.back();
    EXPECT_EQ(element.m_Name, "data");
    EXPECT_EQ(element.m_Type, "PPtr<Transform>");
    ASSERT_EQ(element.m_Children.size(), 2u);
    for (const TypeTree& word : element.m_Children)
    {
        EXPECT_EQ(word.m_Type, "int");
        EXPECT_EQ(word.m_ByteSize, 4);
        EXPECT_EQ(word.m_MetaFlag & 1u, 1u);
    }
    EXPECT_EQ(field(5).m_Children.front().m_Name, "m_FileID");
    EXPECT_EQ(field(5).m_Children.back().m_Name, "m_PathID");
    EXPECT_STREQ(Transform::GetPPtrTypeName(), "PPtr<Transform>");

    TypeTree cloneTree;
    TypeTreeBuilder cloneBuilder(cloneTree, TransferInstructionFlags::kIsCloningObject);
    scene.Subject().TransferEntry(cloneBuilder);
    // With the cloning flag the tree loses the same fields as the bytes, which keeps the two
    // usable together.
    ASSERT_EQ(cloneTree.m_Children.size(), 3u);
    EXPECT_EQ(cloneTree.m_Children.front().m_Name, "m_LocalRotation");
    EXPECT_EQ(cloneTree.m_Children.back().m_Name, "m_LocalScale");
}

TEST(TransformSerialization, ReferenceRemapVisitsChildrenThenFather)
{
    Scene scene;
    Transform& t = scene.Subject();
    const int32_t a = GetTransform(*scene.childA)->GetInstanceID();
    const int32_t b = GetTransform(*scene.childB)->GetInstanceID();
    const int32_t father = GetTransform(*scene.parent)->GetInstanceID();

    Collect collect;
    // With false the walk just reports the IDs. The rewrite further down passes true, and there
    // the results of Remap are stored in the links.
    ReferenceRemapTransfer walk(0, false, &collect);
    t.TransferEntry(walk);
    EXPECT_EQ(collect.ids, (std::vector<int32_t>{scene.subject->GetInstanceID(), a, b, father}));
    ASSERT_EQ(collect.flags.size(), 4u);
    EXPECT_EQ(collect.flags[1] & 0x10041u, 0x10041u);
    EXPECT_EQ(collect.flags[2] & 0x10041u, 0x10041u);
    EXPECT_EQ(collect.flags[3] & 0x10001u, 0x10001u);
    // Child links carry the 0x40 bit and the father link does not, so a functor can tell them
    // apart by flags alone.
    EXPECT_EQ(collect.flags[3] & 0x40u, 0u);

    Collect none;
    ReferenceRemapTransfer cloneWalk(TransferInstructionFlags::kIsCloningObject, false, &none);
    t.TransferEntry(cloneWalk);
    // A cloning transfer skips the links altogether, so Remap is not called even once.
    EXPECT_TRUE(none.ids.empty());

    // Written back: unresolved IDs, resolved on first use. An empty slot is passed as 0.
    Transform* copy = NewObject<Transform>();
    copy->GetChildrenInternal().push_back(TaggedObjectPtr<Transform>(GetTransform(*scene.childA)));
    copy->GetChildrenInternal().push_back(TaggedObjectPtr<Transform>());
    copy->SetFatherInternal(GetTransform(*scene.childB));
    Collect shift;
    shift.offset = 0;
    ReferenceRemapTransfer rewrite(0, true, &shift);
    copy->TransferEntry(rewrite);
    // The leading 0 is the copy's unset game object and the second 0 its empty child slot. Both
    // still reach Remap, which therefore has to cope with an ID of 0.
    EXPECT_EQ(shift.ids, (std::vector<int32_t>{0, a, 0, b}));
    // This slot was made from a pointer, so being unresolved shows that the rewrite replaced it
    // with an ID.
    EXPECT_FALSE(copy->GetChildrenInternal()[0].IsResolved());
    EXPECT_EQ(copy->GetChildPtr(0), GetTransform(*scene.childA));
    EXPECT_EQ(copy->GetParent(), GetTransform(*scene.childB));
    copy->GetChildrenInternal().clear();
    DeleteObjectInternal(copy);
}

TEST(TransformSerialization, ConvertingReaderByName)
{
    Scene scene;
    Transform& t = scene.Subject();

    struct Stored
    {
        dynamic_array<uint8_t> bytes;
        TypeTree tree;
    };
    // Bytes and tree are made with the same flags, because the tree is the converting reader's
    // only description of what the bytes contain.
    auto store = [&](uint32_t flags) {
        Stored s;
        s.bytes = Write(t, flags);
        TypeTreeBuilder builder(s.tree, flags, &t, (int32_t)sizeof(Transform));
        t.TransferEntry(builder);
        return s;
    };
    // The reader matches fields by their names in the stored tree. A field the tree lacks is no
    // corruption: the target keeps its current value.
    auto read = [](Stored& s, Transform& target) {
        MemoryCacheReader source(s.bytes);
        ConvertingReader reader;
        reader.Init(&s.tree, 0, (int64_t)s.bytes.size(), 0).InitRead(source, 0, s.bytes.size());
        target.TransferEntry(reader);
        EXPECT_FALSE(reader.IsCorrupted());
    };

    Stored full = store(0);
    Transform* copy = NewObject<Transform>();
    read(full, *copy);
    EXPECT_EQ(copy->GetLocalRotation(), Quaternionf(0, 0.6f, 0, 0.8f));
    EXPECT_EQ(copy->GetLocalScale(), Vector3f(4, 5, 6));
    EXPECT_EQ(copy->GetLocalScaleKind(), kNonUniformScale);
    ASSERT_EQ(copy->GetChildrenCount(), 2);
    EXPECT_EQ(copy->GetChildrenInternal().capacity(), 2u);
    EXPECT_EQ(copy->GetChildPtr(1), GetTransform(*scene.childB));
    EXPECT_EQ(copy->GetParent(), GetTransform(*scene.parent));
    // Detaches the copy from the scene, so that in the second half its only child is one added by
    // hand.
    copy->GetChildrenInternal().clear();
    copy->SetFatherInternal(nullptr);

    // Stored without the hierarchy fields: the list and the father are left unchanged.
    Stored bare = store(TransferInstructionFlags::kIsCloningObject);
    Transform* kept = NewTransform();
    kept->SetParent(copy, 0);
    // A uniform scale here means that the kNonUniformScale expected below has to come from the
    // second read.
    copy->SetLocalScale(Vector3f::one);
    read(bare, *copy);
    EXPECT_EQ(copy->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(copy->GetLocalScaleKind(), kNonUniformScale);
    ASSERT_EQ(copy->GetChildrenCount(), 1);
    EXPECT_EQ(copy->GetChildPtr(0), kept);
    kept->UnlinkFromFather();
    DeleteObjectInternal(kept);
    DeleteObjectInternal(copy);
}

TEST(TransformSerialization, RandomBytesNeverCrashTheReaders)
{
    // The fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
    std::mt19937 engine(99);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 120);
    LogCapture quiet(LogCapture::kQuietConsole);
    for (int round = 0; round < 300; ++round)
    {
        dynamic_array<uint8_t> bytes;
        bytes.resize_initialized((size_t)length(engine), 0);
        for (uint8_t& b : bytes)
            b = (uint8_t)byte(engine);
        // A small child count now and then, so the element reads run.
        if (bytes.size() >= 52 && round % 2 == 0)
        {
            // Byte 48 is the low byte of the child count, which ends at byte 52, hence the size
            // condition. Round 6 stores a count of 1. The swapped reader sees the same word as
            // 0x01000000, a count far beyond the data.
            bytes[48] = (uint8_t)(round % 5);
            bytes[49] = bytes[50] = bytes[51] = 0;
        }
        for (int swapped = 0; swapped < 2; ++swapped)
        {
            Transform* t = NewObject<Transform>();
            if (swapped)
                Read<DirectReaderSwapped>(*t, bytes, 0);
            else
                Read<DirectReader>(*t, bytes, 0);
            // A stored child link takes 8 bytes, so a list longer than size / 8 would mean that a
            // random count was believed. With 120 bytes the limit is 15.
            EXPECT_LE((size_t)t->GetChildrenCount() * 8, bytes.size());
            // Loaded links are never followed here: the IDs are random.
            t->GetChildrenInternal().clear();
            t->SetFatherInternal(nullptr);
            t->GetGameObjectLink() = nullptr;
            DeleteObjectInternal(t);
        }
    }
}

TEST(TransformConsistency, NumbersAreRepaired)
{
    Transform* t = NewTransform();
    Transform::TransformComList& unused = t->GetChildrenInternal();
    (void)unused;
    // Through a read, as loaded data arrives.
    const float nan = std::nanf("");
    const float inf = INFINITY;
    dynamic_array<uint8_t> bytes = Write(*t, TransferInstructionFlags::kIsCloningObject);
    // In stream order this is rotation (0, 0, 0, 0), position (nan, 2, -inf) and scale (3, inf,
    // nan). The repair turns the zero rotation into identity and each non-finite component into 0,
    // and keeps 2 and 3.
    float values[10] = {0, 0, 0, 0, nan, 2, -inf, 3, inf, nan};
    // The ten floats cover the 40 bytes of a cloning stream exactly.
    memcpy(bytes.data(), values, sizeof(values));
    Read<DirectReader>(*t, bytes, TransferInstructionFlags::kIsCloningObject);
    // Taken after the read, so the later comparison shows what CheckConsistency alone does to the
    // kind.
    const uint8_t kindBefore = t->GetLocalScaleKind();
    LogCapture log(LogCapture::kQuietConsole);
    t->CheckConsistency();
    // Number repairs are silent, unlike the child list repairs, which log errors.
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf::identity());
    EXPECT_EQ(t->GetLocalPosition(), Vector3f(0, 2, 0));
    EXPECT_EQ(t->GetLocalScale(), Vector3f(3, 0, 0));
    EXPECT_EQ(t->GetLocalScaleKind(), kindBefore); // re-classified by post-load, not here

    // Length 2 instead of 1: normalizing divides w by 2 and gives identity.
    t->SetLocalRotation(Quaternionf(0, 0, 0, 2));
    t->CheckConsistency();
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf::identity());
    DeleteObjectInternal(t);
}

TEST(TransformConsistency, ChildListsAreRepaired)
{
    ScopedAssetFileManager files;
    Transform* first = NewTransform();
    Transform* second = NewTransform();
    Transform* child = NewTransform();
    Transform* other = NewTransform();
    Transform* orphanLink = NewTransform();
    // SetFatherInternal sets one side of the link only. The father's list stays as it is, which
    // lets the test build lists and fathers that disagree.
    other->SetFatherInternal(second);
    child->SetFatherInternal(first);

    // first lists: child three times, a slot nobody can load, and other (which names second).
    Transform::TransformComList& list = first->GetChildrenInternal();
    list.push_back(TaggedObjectPtr<Transform>(child));
    TaggedObjectPtr<Transform> missing;
    missing.SetInstanceID(987654);
    list.push_back(missing);
    list.push_back(TaggedObjectPtr<Transform>(child));
    list.push_back(TaggedObjectPtr<Transform>(other));
    list.push_back(TaggedObjectPtr<Transform>(child));
    // A correct entry, so that the append expected later lands at index 1.
    second->GetChildrenInternal().push_back(TaggedObjectPtr<Transform>(orphanLink));
    orphanLink->SetFatherInternal(second);

    LogCapture log(LogCapture::kQuietConsole);
    first->CheckConsistency();
    EXPECT_EQ(first->GetChildrenCount(), 1);
    EXPECT_EQ(first->GetChildPtr(0), child);
    // Five slots shrink to one with three messages: the two extra links to child share a single
    // one, and it comes first. The missing slot is reported against first, because there is no
    // object to name.
    ASSERT_EQ(log.Entries().size(), 3u);
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with this prefix, whatever follows it.
    EXPECT_EQ(log.Entries()[0].text.rfind("CheckConsistency: Transform child is linked multiple times to parent; "
                                        "removed extraneous links from parent",
                                        0),
              0u);
    EXPECT_EQ(log.Entries()[0].instanceID, child->GetInstanceID());
    EXPECT_EQ(log.Entries()[1].text.rfind("CheckConsistency: Transform child can't be loaded", 0), 0u);
    EXPECT_EQ(log.Entries()[1].instanceID, first->GetInstanceID());
    EXPECT_EQ(log.Entries()[2].text.rfind("CheckConsistency: Transform child has another parent", 0), 0u);
    EXPECT_EQ(log.Entries()[2].instanceID, other->GetInstanceID());
    for (const LogEntry& e : log.Entries())
        EXPECT_EQ(e.mode, LogMode::Error);

    // A father that does not list the transform gets it appended at the end.
    other->CheckConsistency();
    ASSERT_EQ(second->GetChildrenCount(), 2);
    EXPECT_EQ(second->GetChildPtr(1), other);
    // A second run finds other already listed and must not add it again.
    other->CheckConsistency();
    EXPECT_EQ(second->GetChildrenCount(), 2);

    // Both lists are emptied before the first delete, so neither still holds a link to a deleted
    // transform.
    for (Transform* t : {first, second})
        t->GetChildrenInternal().clear();
    for (Transform* t : {first, second, child, other, orphanLink})
        DeleteObjectInternal(t);
}

TEST(TransformConsistency, AParentChainThatLoopsIsBroken)
{
    // Loaded data can name parents in a loop, which would make every world query spin.
    Transform* a = NewTransform();
    Transform* b = NewTransform();
    Transform* c = NewTransform();
    a->SetFatherInternal(b);
    b->SetFatherInternal(c);
    c->SetFatherInternal(a);
    a->GetChildrenInternal().push_back(TaggedObjectPtr<Transform>(c));
    b->GetChildrenInternal().push_back(TaggedObjectPtr<Transform>(a));
    c->GetChildrenInternal().push_back(TaggedObjectPtr<Transform>(b));
    LogCapture log(LogCapture::kQuietConsole);
    // The chain is a to b to c to a. Checking b cuts its own father link and takes it out of c's
    // list, which leaves b as the root, a below it and c below a.
    b->CheckConsistency();
    EXPECT_EQ(log.Count("loops back"), 1);
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(c->GetChildrenCount(), 0);
    EXPECT_EQ(a->GetDepth(), 1);
    EXPECT_EQ(&a->GetRoot(), b);
    // With the loop gone, the other two members pass without a further message.
    for (Transform* t : {a, c})
        t->CheckConsistency();
    EXPECT_EQ(log.Count("loops back"), 1);

    // Its own parent.
    Transform* self = NewTransform();
    // The list does not contain the transform, which normally gets it appended to its father's
    // list. Here the link has to go instead, and the list stays empty.
    self->SetFatherInternal(self);
    self->CheckConsistency();
    EXPECT_EQ(self->GetParent(), nullptr);
    EXPECT_EQ(self->GetChildrenCount(), 0);
    EXPECT_EQ(log.Count("loops back"), 2);
    for (Transform* t : {a, b, c, self})
    {
        t->GetChildrenInternal().clear();
        DeleteObjectInternal(t);
    }
}

TEST(TransformSerialization, ChildListFromAResourceImage)
{
    Scene scene;
    const uint32_t a = (uint32_t)GetTransform(*scene.childA)->GetInstanceID();
    const uint32_t b = (uint32_t)GetTransform(*scene.childB)->GetInstanceID();
    // Stored link words at offset 4: two tagged IDs, a null word and an untagged word (no valid link).
    const uint32_t image[] = {0xDEADBEEFu, a | 1u, 0u, b | 1u, 8u};
    // The order of declaration matters: the group points to the image and the image is opened from
    // the file, and destruction runs in reverse.
    const TempFile file(image, sizeof(image));
    ResourceImage loaded(file.Path(), false);
    ResourceImageGroup group;
    group.images[kResourceImageDefault] = &loaded;

    // The image is 20 bytes long. Four links from offset 4 end exactly at 20; a count of 0 at
    // offset 20 is a valid empty list; five links would end at 24 and are refused. In the last
    // case offset plus size, 0xFFFFFFFC + 4, wraps to 0 in 32 bits, yet it must be refused too.
    struct Case
    {
        uint32_t count, offset;
        size_t children;
    } cases[] = {{4, 4, 4}, {0, 20, 0}, {5, 4, 0}, {1, 0xFFFFFFFCu, 0}};
    for (const Case& c : cases)
    {
        // Everything before the list as written, then count and offset, then the father.
        dynamic_array<uint8_t> bytes = Write(scene.Subject(), TransferInstructionFlags::kIsCloningObject);
        std::vector<uint32_t> words = {(uint32_t)scene.subject->GetInstanceID(), 0};
        const std::vector<uint32_t> pose = Words(bytes);
        words.insert(words.end(), pose.begin(), pose.end());
        // With an image the list takes two words whatever its length, so each stream has 16 words,
        // 64 bytes.
        words.insert(words.end(), {c.count, c.offset, (uint32_t)GetTransform(*scene.parent)->GetInstanceID(), 0});
        dynamic_array<uint8_t> stream;
        stream.resize_initialized(words.size() * 4, 0);
        memcpy(stream.data(), words.data(), stream.size());

        Transform* copy = NewObject<Transform>();
        MemoryCacheReader memory(stream);
        DirectReader reader(0);
        CachedReader& cache = reader.GetCachedReader();
        // Done by hand instead of through Read, because the images have to be attached and
        // activated between InitRead and the transfer.
        cache.InitRead(memory, 0, stream.size());
        cache.SetResourceImageGroup(group);
        ASSERT_TRUE(cache.ActivateResourceImage(kResourceImageDefault));
        LogCapture log(LogCapture::kQuietConsole);
        copy->TransferEntry(reader);
        // The transfer itself ends the use of the image.
        EXPECT_EQ(cache.GetActiveResourceImage(), nullptr);
        // Holds for refused lists too: the reader still gets past count and offset, so the father
        // after them is read correctly.
        EXPECT_EQ(cache.End(), stream.size());
        EXPECT_EQ(copy->GetLocalScale(), Vector3f(4, 5, 6));
        EXPECT_EQ(copy->GetParent(), GetTransform(*scene.parent));
        ASSERT_EQ((size_t)copy->GetChildrenCount(), c.children);
        // A refused list is reported once, while a stored count of 0 is empty without a message.
        EXPECT_EQ(log.Count("couldn't be loaded"), c.children == 0 && c.count != 0 ? 1 : 0);
        if (c.children == 4)
        {
            EXPECT_EQ(copy->GetChildPtr(0), GetTransform(*scene.childA));
            // Null and untagged words keep their slots as null links, so child B stays at index 2.
            EXPECT_EQ(copy->GetChildPtr(1), nullptr);
            EXPECT_EQ(copy->GetChildPtr(2), GetTransform(*scene.childB));
            EXPECT_EQ(copy->GetChildPtr(3), nullptr);
            EXPECT_EQ(copy->GetChildrenInternal().capacity(), 4u);
        }
        copy->GetChildrenInternal().clear();
        DeleteObjectInternal(copy);
    }
}
