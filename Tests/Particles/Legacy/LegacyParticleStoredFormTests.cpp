// The stored forms of the legacy particle animator and world collider: their type trees (names,
// types, versions, meta flags, alignment), their fields written by the data writer and loaded back
// through the asset file manager in both byte orders and through the converting reader, the
// damping clamp after every transfer kind, and the autodestruct flag's read rule.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/SerializedCopy.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Support/LogCapture.h"
#include "Support/RecordingRemapFunctor.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The comma operator gives the registration call a value to store, so the module is registered
// during static initialisation, before gtest runs a test.
const bool s_StoredFormModule = (RegisterModule_Particles(), true);

// Bit that ExpectNodes splits off from the other meta flags. The trees below carry it on a bool
// that is followed by Align().
constexpr uint32_t kAlignAfter = 0x4000;
// Expected on each Vector3f node in addition to the flags the field itself passes, so "force"
// carries 0x800 and this bit together.
constexpr uint32_t kVectorFlag = 0x200000;

// Steps through the child list from its start. Nothing checks i, so it must be below the number of
// children.
const TypeTree& Child(const TypeTree& node, size_t i)
{
    return *std::next(node.m_Children.begin(), (long)i);
}

struct NodeCase
{
    const char* name;
    const char* type;
    uint32_t metaFlags; // without the alignment bit
    // Compared apart from metaFlags, so a lost Align() call shows as its own failure.
    bool alignAfter;
};

// The object's own nodes after the component's "m_GameObject", checked in order.
void ExpectNodes(const TypeTree& tree, const NodeCase* cases, size_t count)
{
    // The extra one is "m_GameObject". ASSERT leaves this helper on a mismatch, so the loop below
    // never steps past the last child.
    ASSERT_EQ(count + 1, tree.m_Children.size());
    EXPECT_EQ(std::string("m_GameObject"), Child(tree, 0).m_Name.c_str());
    for (size_t i = 0; i < count; ++i)
    {
        const TypeTree& node = Child(tree, i + 1);
        SCOPED_TRACE(cases[i].name);
        // Wrapping one side in std::string compares the characters; two plain char pointers would
        // be compared by address.
        EXPECT_EQ(std::string(cases[i].name), node.m_Name.c_str());
        EXPECT_EQ(std::string(cases[i].type), node.m_Type.c_str());
        EXPECT_EQ(cases[i].metaFlags, node.m_MetaFlag & ~kAlignAfter);
        EXPECT_EQ(cases[i].alignAfter, (node.m_MetaFlag & kAlignAfter) != 0);
        // A vector must also have its three float children; the count with the first and last
        // names pins their order.
        if (std::string(cases[i].type) == "Vector3f")
        {
            ASSERT_EQ(3u, node.m_Children.size());
            EXPECT_EQ(std::string("x"), Child(node, 0).m_Name.c_str());
            EXPECT_EQ(std::string("z"), Child(node, 2).m_Name.c_str());
            EXPECT_EQ(std::string("float"), Child(node, 2).m_Type.c_str());
        }
    }
}

// Gives each field a value other than its default, so a field that was not stored or not loaded
// shows up. The floats are exact in binary, and the damping of 0.75 lies inside 0..1, where the
// clamp leaves it alone. Key 3, for example, becomes (30, 23, 197, 150), which tells keys and
// channels apart.
void FillAnimator(ParticleAnimator& a)
{
    a.SetDoesAnimateColor(false);
    for (int i = 0; i < 5; ++i)
        a.SetColorKey(i, ColorRGBA32((uint8_t)(10 * i), (uint8_t)(20 + i), (uint8_t)(200 - i), (uint8_t)(50 * i)));
    a.SetWorldRotationAxis(Vector3f(1.0f, 2.0f, 3.0f));
    a.SetLocalRotationAxis(Vector3f(-1.0f, 0.5f, 0.25f));
    a.SetSizeGrow(-0.25f);
    a.SetRndForce(Vector3f(4.0f, 5.0f, 6.0f));
    a.SetForce(Vector3f(0.0f, -9.5f, 0.0f));
    a.SetDamping(0.75f);
    a.SetStopSimulation(true);
    a.SetAutodestruct(true);
}

// Must mirror FillAnimator value for value; a field changed in one has to change in the other.
void ExpectFilledAnimator(ParticleAnimator& a)
{
    EXPECT_FALSE(a.GetDoesAnimateColor());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ColorRGBA32((uint8_t)(10 * i), (uint8_t)(20 + i), (uint8_t)(200 - i), (uint8_t)(50 * i)), a.GetColorKey(i))
            << i;
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), a.GetWorldRotationAxis());
    EXPECT_EQ(Vector3f(-1.0f, 0.5f, 0.25f), a.GetLocalRotationAxis());
    EXPECT_EQ(-0.25f, a.GetSizeGrow());
    EXPECT_EQ(Vector3f(4.0f, 5.0f, 6.0f), a.GetRndForce());
    EXPECT_EQ(Vector3f(0.0f, -9.5f, 0.0f), a.GetForce());
    EXPECT_EQ(0.75f, a.GetDamping());
    EXPECT_TRUE(a.GetStopSimulation());
    // Only an on/off flag is stored, so a freshly loaded animator that reads "on" is waiting,
    // never armed.
    EXPECT_EQ(ParticleAnimator::kAutodestructWaiting, a.GetAutodestructState());
}

// An animator as an older writer stored it: no "stopSimulation" and no "autodestruct", so the
// loader has to go through the converting reader.
struct AnimatorWithoutFlags
{
    ParticleAnimator& a;
    // Written straight from here, so a value outside 0..1 reaches the file without passing through
    // the animator's own Transfer and its clamp.
    float damping;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The qualified call transfers just the component part, which puts "m_GameObject" first,
        // and bypasses ParticleAnimator's own Transfer with the two flags.
        a.Component::Transfer(transfer);
        // The getters' results go into locals and are never set back, so this form can write data
        // and build a tree but cannot load an animator.
        bool animate = a.GetDoesAnimateColor();
        transfer.Transfer(animate, "Does Animate Color?");
        // Names, order, flags and alignment up to "damping" must match the current tree, so that
        // the two absent flags are the only difference in layout.
        transfer.Align();
        static const char* const kKeys[5] = {"colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]",
                                             "colorAnimation[3]", "colorAnimation[4]"};
        for (int i = 0; i < 5; ++i)
        {
            ColorRGBA32 key = a.GetColorKey(i);
            transfer.Transfer(key, kKeys[i], 0x800);
        }
        Vector3f world = a.GetWorldRotationAxis(), local = a.GetLocalRotationAxis();
        Vector3f rnd = a.GetRndForce(), force = a.GetForce();
        float grow = a.GetSizeGrow();
        transfer.Transfer(world, "worldRotationAxis");
        transfer.Transfer(local, "localRotationAxis");
        transfer.Transfer(grow, "sizeGrow", 0x800);
        transfer.Transfer(rnd, "rndForce", 0x800);
        transfer.Transfer(force, "force", 0x800);
        transfer.Transfer(damping, "damping", 0x800);
    }
    void TransferEntry(DirectWriter& transfer) { Transfer(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        // The root is named after the real class and not after this struct. Begin and End must
        // enclose the fields so that they become the root's children.
        transfer.BeginTransfer("Base", "ParticleAnimator", &a, 0);
        Transfer(transfer);
        transfer.EndTransfer();
    }
};

// A layer mask as version 1 stored it: 16 layers, bit 5 meaning every layer.
struct LayerMaskVersion1
{
    uint32_t bits;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Type name, field name and field flags are the same as in the current mask, whose tree
        // says version 2. The version number is therefore what marks this data as needing
        // conversion.
        transfer.SetVersion(1);
        transfer.Transfer(bits, "m_Bits", BitField::kBitsMetaFlags);
    }
};

// A world collider whose mask was stored as version 1.
struct ColliderWithVersion1Mask
{
    WorldParticleCollider& c;
    // The mask to store, independent of the collider's own one, which Reset() sets to all 32 bits.
    uint32_t bits;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        c.Component::Transfer(transfer);
        float bounce = c.GetBounceFactor(), loss = c.GetCollisionEnergyLoss(), kill = c.GetMinKillVelocity();
        bool send = c.GetSendCollisionMessage();
        LayerMaskVersion1 mask{bits};
        transfer.Transfer(bounce, "m_BounceFactor");
        transfer.Transfer(loss, "m_CollisionEnergyLoss");
        transfer.Transfer(mask, "m_CollidesWith");
        transfer.Transfer(send, "m_SendCollisionMessage");
        // The current tree aligns after this bool too; without the call the layout would differ in
        // more than the mask's version.
        transfer.Align();
        transfer.Transfer(kill, "m_MinKillVelocity");
    }
    void TransferEntry(DirectWriter& transfer) { Transfer(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "WorldParticleCollider", &c, 0);
        Transfer(transfer);
        transfer.EndTransfer();
    }
};

// Writes one object under file ID 1, then reads the file back as T. Stored may be a stand-alone
// older form, as long as classID names T's class. The result can be null, so callers assert on it,
// and they delete the loaded objects through the same path. EXPECT is used because gtest's ASSERT
// macros need a function that returns void.
template<class T, class Stored>
T* WriteAndLoad(ScopedDataFiles& data, const std::string& name, int32_t classID, Stored& stored, bool bigEndian)
{
    SerializedFileWriterOptions options;
    options.bigEndian = bigEndian;
    SerializedFileWriter writer(options);
    EXPECT_TRUE(writer.AddObject(1, classID, stored));
    EXPECT_TRUE(writer.WriteToFile(data.Path(name)));
    return ReadBack<T>(data, data.Path(name));
}
} // namespace

TEST(LegacyParticleStoredForm, TheAnimatorsTypeTreeHasItsFifteenNodesInOrder)
{
    ASSERT_TRUE(s_StoredFormModule);
    ParticleAnimator animator(kMemBaseObject, kCreateObjectDefault);
    TypeTree tree;
    GenerateTypeTree(animator, tree, 0, (int32_t)sizeof(ParticleAnimator));
    EXPECT_EQ(std::string("ParticleAnimator"), tree.m_Type.c_str());
    // Fourteen nodes of the animator's own; with "m_GameObject", which ExpectNodes checks itself,
    // they make fifteen.
    const NodeCase nodes[] = {
        {"Does Animate Color?", "bool", 0, true},
        {"colorAnimation[0]", "ColorRGBA", 0x800, false},
        {"colorAnimation[1]", "ColorRGBA", 0x800, false},
        {"colorAnimation[2]", "ColorRGBA", 0x800, false},
        {"colorAnimation[3]", "ColorRGBA", 0x800, false},
        {"colorAnimation[4]", "ColorRGBA", 0x800, false},
        {"worldRotationAxis", "Vector3f", kVectorFlag, false},
        {"localRotationAxis", "Vector3f", kVectorFlag, false},
        {"sizeGrow", "float", 0x800, false},
        {"rndForce", "Vector3f", 0x800 | kVectorFlag, false},
        {"force", "Vector3f", 0x800 | kVectorFlag, false},
        {"damping", "float", 0x800, false},
        {"stopSimulation", "bool", 1, false},
        {"autodestruct", "bool", 0, false},
    };
    ExpectNodes(tree, nodes, sizeof(nodes) / sizeof(nodes[0]));
    // Child 0 is "m_GameObject" and child 1 "Does Animate Color?", so child 2 is
    // colorAnimation[0].
    const TypeTree& key = Child(tree, 2);
    EXPECT_EQ(2, key.m_Version);
    ASSERT_EQ(1u, key.m_Children.size());
    EXPECT_EQ(std::string("rgba"), Child(key, 0).m_Name.c_str());
    EXPECT_EQ(std::string("unsigned int"), Child(key, 0).m_Type.c_str());
    // The key's own 0x800 reaches its child in the tree.
    EXPECT_EQ(1u, Child(key, 0).m_MetaFlag & ~0x800u);
}

TEST(LegacyParticleStoredForm, TheAnimatorLoadsThroughTheAssetFileManagerInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
        ScopedDataFiles data;
        ParticleAnimator stored(kMemBaseObject, kCreateObjectDefault);
        FillAnimator(stored);
        // Opened before the load, so that errors logged while writing or reading are counted
        // below.
        LogCapture log(LogCapture::kQuietConsole);
        ParticleAnimator* loaded = WriteAndLoad<ParticleAnimator>(data, "animator", ClassID_ParticleAnimator, stored, bigEndian);
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(ClassID_ParticleAnimator, loaded->GetClassIDVirtual());
        ExpectFilledAnimator(*loaded);
        EXPECT_EQ(0, log.Count(LogType::Error));
        DeleteLoadedObjects(data, data.Path("animator"));
    }
}

struct DampingCase
{
    // What the file holds, and below it what the animator must hold after loading.
    float stored;
    float loaded;
};

TEST(LegacyParticleStoredForm, DampingIsClampedAfterEveryTransferIncludingTheConvertingReaderAndTheRemap)
{
    // One value above the range, one below it and one inside, which must come through unchanged.
    const DampingCase cases[] = {{1.5f, 1.0f}, {-0.5f, 0.0f}, {0.25f, 0.25f}};
    for (const DampingCase& c : cases)
    {
        SCOPED_TRACE(c.stored);
        // A setter stores it as given.
        ParticleAnimator animator(kMemBaseObject, kCreateObjectDefault);
        animator.SetDamping(c.stored);
        EXPECT_EQ(c.stored, animator.GetDamping());

        // An older layout: the converting reader reads it and clamps; the missing flags keep their
        // defaults.
        ScopedDataFiles data;
        AnimatorWithoutFlags older{animator, c.stored};
        LogCapture log(LogCapture::kQuietConsole);
        ParticleAnimator* loaded = WriteAndLoad<ParticleAnimator>(data, "older", ClassID_ParticleAnimator, older, false);
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(c.loaded, loaded->GetDamping());
        EXPECT_FALSE(loaded->GetStopSimulation());
        EXPECT_FALSE(loaded->GetAutodestruct());
        DeleteLoadedObjects(data, data.Path("older"));

        // The reference walk visits the game object link only, and clamps as well.
        RecordingRemapFunctor recorder;
        // The animator still holds the unclamped value here: the setter kept it, and writing the
        // older form ran only its component part. With 1.5 stored, the walk itself must bring it
        // down to 1.
        ReferenceRemapTransfer walk(0, true, &recorder);
        animator.TransferEntry(walk);
        EXPECT_EQ(1u, recorder.seen.size());
        EXPECT_EQ(c.loaded, animator.GetDamping());
    }
}

struct AutodestructReadCase
{
    // 0 is off, 1 waiting and 2 armed, the numbers GetAutodestructState() returns.
    int32_t stateBefore; // of the object read into
    bool stored;
    int32_t stateAfter;
};

// An armed animator read in place from data that says "on" stays armed.
TEST(LegacyParticleStoredForm, TheAutodestructFlagReadsAsOffWaitingOrKeepsAnArmedState)
{
    // The stored flag alone cannot tell waiting from armed, so "on" keeps a state of 1 or 2 and
    // turns 0 into 1, while "off" gives 0 from each state.
    const AutodestructReadCase cases[] = {
        {0, true, 1}, {1, true, 1}, {2, true, 2}, {2, false, 0}, {1, false, 0}, {0, false, 0},
    };
    for (const AutodestructReadCase& c : cases)
    {
        ParticleAnimator source(kMemBaseObject, kCreateObjectDefault);
        source.SetAutodestruct(c.stored);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteObjectToVector(source, bytes, 0);

        ParticleAnimator target(kMemBaseObject, kCreateObjectDefault);
        // Armed is reached by way of waiting, so both non-zero cases begin with the setter.
        if (c.stateBefore != 0)
            target.SetAutodestruct(true);
        if (c.stateBefore == 2)
        {
            // Armed by an update that sees particles.
            ParticleArray particles(kMemParticles);
            EmitterParticle p{};
            // Far more energy than the 0.1 step takes, so the particle outlives the update that
            // arms the animator.
            p.energy = p.startEnergy = 5.0f;
            particles.push_back(p);
            ParticleEmitterInfo info;
            target.UpdateAnimator(particles, info, 0.1f);
        }
        ASSERT_EQ(c.stateBefore, target.GetAutodestructState());
        // Reads over an existing object. A file load makes a new one, which starts as off and
        // could not show the armed case.
        ReadObjectFromVector(target, bytes, 0);
        EXPECT_EQ(c.stateAfter, target.GetAutodestructState()) << c.stateBefore << " " << c.stored;
    }
}

TEST(LegacyParticleStoredForm, TheWorldColliderResetsStoresItsFiveFieldsAndLoadsInBothByteOrders)
{
    WorldParticleCollider collider(kMemBaseObject, kCreateObjectDefault);
    // Moves the factor off its default, so the 0.5 below can only come from Reset().
    collider.SetBounceFactor(3.0f);
    collider.Reset();
    EXPECT_EQ(0.0f, collider.GetMinKillVelocity());
    EXPECT_EQ(0.5f, collider.GetBounceFactor());
    EXPECT_EQ(0.0f, collider.GetCollisionEnergyLoss());
    EXPECT_EQ(0xFFFFFFFFu, collider.GetCollidesWith());
    EXPECT_FALSE(collider.GetSendCollisionMessage());

    TypeTree tree;
    GenerateTypeTree(collider, tree, 0, (int32_t)sizeof(WorldParticleCollider));
    EXPECT_EQ(std::string("WorldParticleCollider"), tree.m_Type.c_str());
    const NodeCase nodes[] = {
        {"m_BounceFactor", "float", 0, false},
        {"m_CollisionEnergyLoss", "float", 0, false},
        {"m_CollidesWith", "BitField", 0, false},
        {"m_SendCollisionMessage", "bool", 0, true},
        {"m_MinKillVelocity", "float", 0, false},
    };
    ExpectNodes(tree, nodes, sizeof(nodes) / sizeof(nodes[0]));
    // Child 3 is "m_CollidesWith", after "m_GameObject" and the two floats. Version 2 is what sets
    // it apart from LayerMaskVersion1.
    EXPECT_EQ(2, Child(tree, 3).m_Version);
    ASSERT_EQ(1u, Child(tree, 3).m_Children.size());
    EXPECT_EQ(std::string("m_Bits"), Child(Child(tree, 3), 0).m_Name.c_str());
    EXPECT_EQ(std::string("unsigned int"), Child(Child(tree, 3), 0).m_Type.c_str());

    collider.SetBounceFactor(0.8f);
    collider.SetCollisionEnergyLoss(0.125f);
    // Not the same when its bytes are reversed (0x0F00F000), so a missed swap shows. Bit 5 is
    // clear and some upper bits are set, a mix that must load untouched.
    collider.SetCollidesWith(0x00F0000Fu);
    collider.SetSendCollisionMessage(true);
    collider.SetMinKillVelocity(2.5f);
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
        ScopedDataFiles data;
        LogCapture log(LogCapture::kQuietConsole);
        WorldParticleCollider* loaded =
            WriteAndLoad<WorldParticleCollider>(data, "collider", ClassID_WorldParticleCollider, collider, bigEndian);
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(ClassID_WorldParticleCollider, loaded->GetClassIDVirtual());
        // Exact comparison holds even for 0.8, which binary cannot represent exactly, because the
        // same float bits are stored and loaded.
        EXPECT_EQ(0.8f, loaded->GetBounceFactor());
        EXPECT_EQ(0.125f, loaded->GetCollisionEnergyLoss());
        EXPECT_EQ(0x00F0000Fu, loaded->GetCollidesWith());
        EXPECT_TRUE(loaded->GetSendCollisionMessage());
        EXPECT_EQ(2.5f, loaded->GetMinKillVelocity());
        EXPECT_EQ(0, log.Count(LogType::Error));
        DeleteLoadedObjects(data, data.Path("collider"));
    }
}

struct OldMaskCase
{
    uint32_t stored;
    uint32_t loaded;
};

// The converting reader widens a version-1 "everything" bit to the 16 layers added since.
TEST(LegacyParticleStoredForm, AVersion1ColliderMaskWithBit5ReadsWithTheUpperLayersSet)
{
    // 0x21 has bits 0 and 5, so bits 16 to 31 are added: 0xFFFF0021. 0x01 lacks bit 5 and stays as
    // it is. 0xFFFF includes bit 5 and becomes all 32 bits.
    const OldMaskCase cases[] = {{0x21u, 0xFFFF0021u}, {0x01u, 0x01u}, {0xFFFFu, 0xFFFFFFFFu}};
    for (const OldMaskCase& c : cases)
    {
        SCOPED_TRACE(c.stored);
        WorldParticleCollider collider(kMemBaseObject, kCreateObjectDefault);
        collider.Reset();
        // These two fields lie on either side of the mask in the stored order, so converting it
        // must not shift or lose its neighbours.
        collider.SetBounceFactor(0.75f);
        collider.SetMinKillVelocity(1.5f);
        ColliderWithVersion1Mask older{collider, c.stored};
        ScopedDataFiles data;
        LogCapture log(LogCapture::kQuietConsole);
        WorldParticleCollider* loaded =
            WriteAndLoad<WorldParticleCollider>(data, "older", ClassID_WorldParticleCollider, older, false);
        ASSERT_NE(nullptr, loaded);
        // The collider written from had all bits set after Reset(), so 0x01 here proves that the
        // stored mask was read.
        EXPECT_EQ(c.loaded, loaded->GetCollidesWith());
        EXPECT_EQ(0.75f, loaded->GetBounceFactor());
        EXPECT_EQ(1.5f, loaded->GetMinKillVelocity());
        EXPECT_EQ(0, log.Count(LogType::Error));
        DeleteLoadedObjects(data, data.Path("older"));
    }
}
