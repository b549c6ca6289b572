// The particle system component's stored form: its fields and modules written by the data writer
// and read back through the direct, byte-swapped and converting readers, the clamps that run after
// every transfer, and files from which whole modules are missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Support/FuzzSerializedObjects.h"
#include "Support/LogCapture.h"
#include "Support/RecordingRemapFunctor.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Owns one system by value, built with the base-object label and default creation mode, so each
// test starts from default values. The arrow operator lets a test write
// stored->TransferEntry(...), while stored.system gives the reference that the fill helpers and
// write targets take.
struct StoredSystemHeld
{
    ParticleSystem system{kMemBaseObject, kCreateObjectDefault};
    ParticleSystem* operator->() { return &system; }
};

// Writes a system as a file that leaves out one module node (nullptr: none), as an older or
// trimmed writer would.
// The shape module as version 1 stored it: no randomDirection flag.
struct ShapeModuleVersion1
{
    // A reference, so the old layout is written with whatever values the live module holds at that
    // moment.
    ShapeModule& shape;
    static const char* GetTypeString() { return "ShapeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is stored with the node. A type-tree reader can therefore tell this layout
        // from the current one and make up for the absent randomDirection field.
        transfer.SetVersion(1);
        // The flag is read through its getter into a local. That makes this type good for writing
        // only: a value transferred into the local would never reach the module.
        bool enabled = shape.GetEnabled();
        transfer.Transfer(enabled, "enabled");
        // The bool takes one byte. The alignment pads it so that type begins on a four-byte
        // boundary, as in the other module layouts.
        transfer.Align();
        transfer.Transfer(shape.type, "type");
        transfer.Transfer(shape.radius, "radius");
        transfer.Transfer(shape.angle, "angle");
        transfer.Transfer(shape.length, "length");
        transfer.Transfer(shape.boxX, "boxX");
        transfer.Transfer(shape.boxY, "boxY");
        transfer.Transfer(shape.boxZ, "boxZ");
        transfer.Transfer(shape.placementMode, "placementMode");
        transfer.Transfer(shape.m_Mesh, "m_Mesh");
    }
};

// Stands in for the system as a write target. Apart from the omitted or replaced module, its field
// order must equal the order in which ParticleSystem reads itself, because OutOfRangeSystem also
// writes it without type trees, where values are matched by position alone. A field added to the
// system's own transfer has to be added here at the same place.
struct SystemWithoutModule
{
    ParticleSystem& system;
    const char* skipped;
    // Takes precedence over skipped for the shape module: when this is true the version 1 layout
    // is written and skipped is not consulted for that module.
    bool version1Shape = false;

    template<class TransferFunction, class Module>
    void TransferUnlessSkipped(TransferFunction& transfer, Module& module)
    {
        // Compares the text, not the pointers, and the same string serves as the node name. A name
        // that matches no module leaves nothing out and gives no error, so a test that passes one
        // must spell it exactly as GetTypeString returns it.
        if (!skipped || std::strcmp(skipped, Module::GetTypeString()) != 0)
            transfer.Transfer(module, Module::GetTypeString());
    }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The component part has to come first. It holds the game object reference, eight bytes in
        // the direct layout, and the offsets in the byte-level tests start counting after it.
        system.Component::Transfer(transfer);
        ParticleSystemReadOnlyState& ro = system.GetCore().GetReadOnlyState();
        transfer.Transfer(ro.lengthInSec, "lengthInSec");
        transfer.Transfer(ro.startDelay, "startDelay");
        transfer.Transfer(ro.speed, "speed");
        transfer.Transfer(ro.randomSeed, "randomSeed");
        // The four bools fill exactly four bytes, so the first module starts aligned without
        // padding: 8 bytes of reference, 16 of numbers and 4 of bools put it at offset 28. A fifth
        // bool would need an alignment call after it.
        transfer.Transfer(ro.looping, "looping");
        transfer.Transfer(ro.prewarm, "prewarm");
        transfer.Transfer(ro.playOnAwake, "playOnAwake");
        transfer.Transfer(ro.moveWithTransform, "moveWithTransform");
        TransferUnlessSkipped(transfer, system.GetCore().GetInitialModule());
        if (version1Shape)
        {
            ShapeModuleVersion1 old{system.GetShapeModule()};
            transfer.Transfer(old, "ShapeModule");
        }
        else
            TransferUnlessSkipped(transfer, system.GetShapeModule());
        TransferUnlessSkipped(transfer, system.GetCore().GetEmissionModule());
        TransferUnlessSkipped(transfer, system.sizeModule);
        TransferUnlessSkipped(transfer, system.rotationModule);
        TransferUnlessSkipped(transfer, system.colorModule);
        TransferUnlessSkipped(transfer, system.uvModule);
        TransferUnlessSkipped(transfer, system.velocityModule);
        TransferUnlessSkipped(transfer, system.forceModule);
        TransferUnlessSkipped(transfer, system.externalForcesModule);
        TransferUnlessSkipped(transfer, system.clampVelocityModule);
        TransferUnlessSkipped(transfer, system.sizeBySpeedModule);
        TransferUnlessSkipped(transfer, system.rotationBySpeedModule);
        TransferUnlessSkipped(transfer, system.colorBySpeedModule);
        TransferUnlessSkipped(transfer, system.collisionModule);
        TransferUnlessSkipped(transfer, system.subModule);
    }
    // The writer has two entry points. DirectWriter needs only the values, while the tree builder
    // must first be given a root node, which Transfer does not open itself.
    void TransferEntry(DirectWriter& transfer) { Transfer(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        // The root is named and typed as a real particle system, so the file describes the object
        // as ParticleSystem and not as this substitute. The begin and end calls must stay paired
        // around the whole transfer, or the fields would not become children of the root.
        transfer.BeginTransfer("Base", "ParticleSystem", &system, 0);
        Transfer(transfer);
        transfer.EndTransfer();
    }
};

// Sets values that all lie inside the allowed ranges, so that a read returns them unchanged and
// any difference in ExpectStoredSystem points to the transfer and not to a clamp. It also lets one
// filled system be written several times. Change the two functions together.
void FillStoredSystem(ParticleSystem& s)
{
    ParticleSystemReadOnlyState& ro = s.GetCore().GetReadOnlyState();
    ro.lengthInSec = 3.5f;
    ro.startDelay = 0.25f;
    ro.speed = 2.0f;
    ro.randomSeed = 7;
    ro.looping = false;
    ro.prewarm = true;
    ro.playOnAwake = false;
    ro.moveWithTransform = false;
    InitialModule& initial = s.GetCore().GetInitialModule();
    initial.startLifetime.scalar = 2.0f;
    // Negative start speed and rotation are legal and must survive, unlike a negative size or
    // lifetime.
    initial.startSpeed.scalar = -3.0f;
    initial.startSize.scalar = 0.5f;
    initial.startRotation.scalar = -1.25f;
    initial.startColor.maxColor = ColorRGBA32(255, 128, 64, 255);
    initial.gravityModifier = 1.0f;
    initial.inheritVelocity = 0.5f;
    initial.maxNumParticles = 321;
    EmissionModule& emission = s.GetCore().GetEmissionModule();
    emission.m_Type = kEmissionTypeDistance;
    emission.rate.scalar = 10.0f;
    emission.time[0] = 0.5f;
    emission.time[1] = 1.5f;
    emission.cnt[0] = 12;
    // Larger than a signed 16-bit number can hold: read back as one, 40000 would become 40000 -
    // 65536 = -25536. The value therefore shows that burst counts keep their full unsigned range.
    emission.cnt[1] = 40000;
    emission.m_BurstCount = 2;
    ShapeModule& shape = s.GetShapeModule();
    shape.SetEnabled(false);
    shape.type = kShapeBox;
    shape.radius = 2.0f;
    shape.angle = 30.0f;
    shape.length = 4.0f;
    shape.boxX = 1.5f;
    shape.boxY = 2.5f;
    shape.boxZ = 3.5f;
    // The highest placement mode that the clamp lets through; ExpectClampedSystem sees a stored 5
    // come back as this same value.
    shape.placementMode = kShapeMeshTriangle;
    shape.randomDirection = true;
}

void ExpectStoredSystem(ParticleSystem& s)
{
    ParticleSystemReadOnlyState& ro = s.GetCore().GetReadOnlyState();
    EXPECT_EQ(3.5f, ro.lengthInSec);
    EXPECT_EQ(0.25f, ro.startDelay);
    EXPECT_EQ(2.0f, ro.speed);
    EXPECT_EQ(7u, ro.randomSeed);
    EXPECT_FALSE(ro.looping);
    EXPECT_TRUE(ro.prewarm);
    EXPECT_FALSE(ro.playOnAwake);
    EXPECT_FALSE(ro.moveWithTransform);
    InitialModule& initial = s.GetCore().GetInitialModule();
    // FillStoredSystem never sets this flag. The initial module is stored as enabled whatever its
    // state, so it has to read back as on.
    EXPECT_TRUE(initial.GetEnabled());
    EXPECT_EQ(2.0f, initial.startLifetime.scalar);
    EXPECT_EQ(-3.0f, initial.startSpeed.scalar);
    EXPECT_EQ(0.5f, initial.startSize.scalar);
    EXPECT_EQ(-1.25f, initial.startRotation.scalar);
    EXPECT_EQ(128, initial.startColor.maxColor.g);
    EXPECT_EQ(1.0f, initial.gravityModifier);
    EXPECT_EQ(0.5f, initial.inheritVelocity);
    EXPECT_EQ(321, initial.maxNumParticles);
    EmissionModule& emission = s.GetCore().GetEmissionModule();
    EXPECT_EQ(kEmissionTypeDistance, emission.m_Type);
    EXPECT_EQ(10.0f, emission.rate.scalar);
    EXPECT_EQ(0.5f, emission.time[0]);
    EXPECT_EQ(1.5f, emission.time[1]);
    EXPECT_EQ(12, emission.cnt[0]);
    EXPECT_EQ(40000, emission.cnt[1]);
    EXPECT_EQ(2, emission.m_BurstCount);
    ShapeModule& shape = s.GetShapeModule();
    EXPECT_FALSE(shape.GetEnabled());
    EXPECT_EQ(kShapeBox, shape.type);
    EXPECT_EQ(2.0f, shape.radius);
    EXPECT_EQ(30.0f, shape.angle);
    EXPECT_EQ(4.0f, shape.length);
    EXPECT_EQ(1.5f, shape.boxX);
    EXPECT_EQ(2.5f, shape.boxY);
    EXPECT_EQ(3.5f, shape.boxZ);
    EXPECT_EQ(kShapeMeshTriangle, shape.placementMode);
    EXPECT_TRUE(shape.randomDirection);
    // Reading sets this flag on the loaded system. Writing alone leaves it false, which
    // WritingStoresTheValueAndClampsMemoryAfterwards checks.
    EXPECT_TRUE(s.GetCore().GetState().invalidateProcedural);
}

// Writes the target as object 1 of an in-memory file, opens that file and runs check on each
// particle system found in it. The count is returned so that callers can require exactly 1;
// without that, a file that yielded no system would pass with check never run. Because check is a
// plain function pointer, a lambda passed here cannot capture anything.
template<class Target>
int ReadStoredSystems(const SerializedFileWriterOptions& options, Target& stored, void (*check)(ParticleSystem&))
{
    SerializedFileWriter writer(options);
    // These are EXPECT checks because the ASSERT forms return without a value and do not compile
    // in a function that returns int. After a failure here the code carries on with whatever bytes
    // it has.
    EXPECT_TRUE(writer.AddObject(1, ClassID_ParticleSystem, stored));
    dynamic_array<uint8_t> bytes;
    EXPECT_TRUE(writer.Write(bytes));
    int read = 0;
    // The file is given a pointer into bytes, which is declared earlier and so outlives it.
    FuzzSerializedFile file(bytes.data(), bytes.size());
    EXPECT_TRUE(file.IsOpen());
    file.ReadEach<ParticleSystem>(ClassID_ParticleSystem, "ParticleSystem", [&](ParticleSystem& loaded) {
        ++read;
        check(loaded);
    });
    return read;
}

SerializedFileWriterOptions StoredOptions(bool bigEndian, bool typeTrees)
{
    SerializedFileWriterOptions options;
    options.bigEndian = bigEndian;
    options.typeTrees = typeTrees;
    return options;
}
} // namespace

TEST(ParticleSystemStoredForm, FieldsAndModulesGoThroughWrittenFilesInBothByteOrders)
{
    StoredSystemHeld stored;
    FillStoredSystem(stored.system);
    // The four combinations cover the different ways of reading: with or without a stored type
    // tree, in either byte order. The same filled system is written each time, which works because
    // its values are in range and the clamps after a write leave them alone.
    for (bool bigEndian : {false, true})
        for (bool typeTrees : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "bigEndian " << bigEndian << " typeTrees " << typeTrees);
            EXPECT_EQ(1, ReadStoredSystems(StoredOptions(bigEndian, typeTrees), stored.system, &ExpectStoredSystem));
        }
}

TEST(ParticleSystemStoredForm, DirectLayoutIsTheStateThenModulesEachWithAPaddedEnabledByte)
{
    StoredSystemHeld stored;
    FillStoredSystem(stored.system);
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter memory(bytes);
    DirectWriter writer(0);
    writer.GetCachedWriter().StartWriting(memory);
    stored->TransferEntry(writer);
    // The writer works through a cache, so the bytes are looked at only once writing has finished.
    writer.GetCachedWriter().FinishWriting();
    // The component part: the game object reference (file ID, path ID).
    const size_t state = 8;
    ASSERT_GT(bytes.size(), state + 20 + 4);
    float length;
    uint32_t seed;
    // The offsets follow from the field order: length at 0, start delay at 4, speed at 8 and seed
    // at 12, counted from the end of the component part. Copying the bytes out avoids reading a
    // float or integer through a pointer of the wrong type.
    std::memcpy(&length, &bytes[state], 4);
    std::memcpy(&seed, &bytes[state + 12], 4);
    EXPECT_EQ(3.5f, length);
    EXPECT_EQ(7u, seed);
    // One byte per bool, in the order looping, prewarm, playOnAwake, moveWithTransform. Only
    // prewarm was filled as true, so a swap that involves it shows up here.
    EXPECT_EQ(0, bytes[state + 16]);
    EXPECT_EQ(1, bytes[state + 17]);
    EXPECT_EQ(0, bytes[state + 18]);
    EXPECT_EQ(0, bytes[state + 19]);
    // The initial module begins right after the four bools: enabled (always written as on), padding.
    EXPECT_EQ(1, bytes[state + 20]);
    EXPECT_EQ(0, bytes[state + 21]);
    EXPECT_EQ(0, bytes[state + 22]);
    EXPECT_EQ(0, bytes[state + 23]);
    float lifetime;
    // The scalar of startLifetime is the first value after the padded enabled byte, hence 20 + 4 =
    // 24.
    std::memcpy(&lifetime, &bytes[state + 24], 4);
    EXPECT_EQ(2.0f, lifetime);
}

namespace
{
// The expected result of reading what OutOfRangeSystem writes. Most values move to the nearest
// limit, such as an angle of 400 to 90 and a length of 0 to 0.1. A start speed of -2 is legal and
// stays.
void ExpectClampedSystem(ParticleSystem& s)
{
    ParticleSystemReadOnlyState& ro = s.GetCore().GetReadOnlyState();
    EXPECT_EQ(0.1f, ro.lengthInSec);
    EXPECT_EQ(0.0f, ro.startDelay);
    EXPECT_EQ(0.0f, ro.speed);
    InitialModule& initial = s.GetCore().GetInitialModule();
    EXPECT_EQ(0.05f, initial.startLifetime.scalar);
    EXPECT_EQ(0.0f, initial.startSize.scalar);
    EXPECT_EQ(0, initial.maxNumParticles);
    EXPECT_EQ(-2.0f, initial.startSpeed.scalar);
    EmissionModule& emission = s.GetCore().GetEmissionModule();
    EXPECT_EQ(0.0f, emission.rate.scalar);
    EXPECT_EQ(0.0f, emission.time[0]);
    // The stored count of 9 is kept as it is, and the limit is applied when the count is used:
    // GetUsedBurstCount returns 4. Code that walks the burst arrays has to go by the used count.
    EXPECT_EQ(9, emission.m_BurstCount);
    EXPECT_EQ(4, emission.GetUsedBurstCount());
    ShapeModule& shape = s.GetShapeModule();
    EXPECT_EQ(kShapeTypeCount - 1, shape.type);
    EXPECT_EQ(kShapeMeshTriangle, shape.placementMode);
    EXPECT_EQ(90.0f, shape.angle);
    EXPECT_EQ(0.01f, shape.radius);
    EXPECT_EQ(0.0f, shape.length);
    // The stored value was NaN, which an ordinary minimum or maximum may let through, depending on
    // the order of its operands. The clamp has to turn it into 0.
    EXPECT_EQ(0.0f, shape.boxX);
}

// Writes out-of-range values as stored bytes: the writer's own validation would clamp them in
// memory only after writing, which is what the clamp-after-write test checks.
struct OutOfRangeSystem
{
    ParticleSystem& system;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The bad values are set on every call and not once in the test, because a transfer can
        // leave clamped values in memory and the test writes the same target four times. Set only
        // once, the later files could hold values already corrected.
        ParticleSystemReadOnlyState& ro = system.GetCore().GetReadOnlyState();
        ro.lengthInSec = 0.0f;
        ro.startDelay = -1.0f;
        ro.speed = -1.0f;
        InitialModule& initial = system.GetCore().GetInitialModule();
        initial.startLifetime.scalar = 0.0f;
        initial.startSize.scalar = -1.0f;
        initial.startSpeed.scalar = -2.0f;
        initial.maxNumParticles = -5;
        EmissionModule& emission = system.GetCore().GetEmissionModule();
        emission.rate.scalar = -4.0f;
        emission.time[0] = -1.0f;
        emission.m_BurstCount = 9;
        ShapeModule& shape = system.GetShapeModule();
        shape.type = 77;
        shape.placementMode = 5;
        shape.angle = 400.0f;
        shape.radius = 0.0f;
        shape.length = -1.0f;
        shape.boxX = std::numeric_limits<float>::quiet_NaN();
        // With no module skipped this writes the complete layout, so these files can also be read
        // without type trees.
        SystemWithoutModule all{system, nullptr};
        all.Transfer(transfer);
    }
    void TransferEntry(DirectWriter& transfer) { Transfer(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "ParticleSystem", &system, 0);
        Transfer(transfer);
        transfer.EndTransfer();
    }
};
} // namespace

TEST(ParticleSystemStoredForm, OutOfRangeStoredValuesAreClampedByEveryReader)
{
    StoredSystemHeld stored;
    OutOfRangeSystem target{stored.system};
    for (bool bigEndian : {false, true})
        for (bool typeTrees : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "bigEndian " << bigEndian << " typeTrees " << typeTrees);
            EXPECT_EQ(1, ReadStoredSystems(StoredOptions(bigEndian, typeTrees), target, &ExpectClampedSystem));
        }
}

TEST(ParticleSystemStoredForm, WritingStoresTheValueAndClampsMemoryAfterwards)
{
    StoredSystemHeld stored;
    stored->GetCore().GetReadOnlyState().speed = -1.0f;
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter memory(bytes);
    DirectWriter writer(0);
    writer.GetCachedWriter().StartWriting(memory);
    stored->TransferEntry(writer);
    writer.GetCachedWriter().FinishWriting();
    float speed;
    // Speed is the third number of the state: 8 bytes of object reference, then 4 for the length
    // and 4 for the start delay.
    std::memcpy(&speed, &bytes[8 + 8], 4);
    EXPECT_EQ(-1.0f, speed);
    // The file keeps -1 while the object in memory now holds 0, so the clamp ran after the value
    // was stored. A second write of the same object would store 0.
    EXPECT_EQ(0.0f, stored->GetCore().GetReadOnlyState().speed);
    EXPECT_FALSE(stored->GetCore().GetState().invalidateProcedural);
}

namespace
{
// Compares with a newly built EmissionModule and not with literals, so a change of the defaults
// needs no edit here. The length and the shape type are checked as well, to show that the parts
// stored ahead of the omitted module still arrive.
void ExpectEmissionAtDefaults(ParticleSystem& s)
{
    EmissionModule defaults;
    EmissionModule& emission = s.GetCore().GetEmissionModule();
    EXPECT_EQ(defaults.GetEnabled(), emission.GetEnabled());
    EXPECT_EQ(defaults.rate.scalar, emission.rate.scalar);
    EXPECT_EQ(defaults.m_BurstCount, emission.m_BurstCount);
    EXPECT_EQ(3.5f, s.GetCore().GetReadOnlyState().lengthInSec);
    EXPECT_EQ(kShapeBox, s.GetShapeModule().type);
}
} // namespace

TEST(ParticleSystemStoredForm, AFileWithoutAModuleLoadsItWithItsDefaults)
{
    StoredSystemHeld stored;
    FillStoredSystem(stored.system);
    SystemWithoutModule target{stored.system, "EmissionModule"};
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
        // Type trees stay on in this test. Without the stored names a reader could not notice the
        // gap and would take the next module's bytes for emission values.
        EXPECT_EQ(1, ReadStoredSystems(StoredOptions(bigEndian, true), target, &ExpectEmissionAtDefaults));
    }
}

namespace
{
// Fills the thirteen modules that FillStoredSystem does not touch, again with values inside their
// limits: a bounce of 1.5 is below 2, cycles is a whole number, and row 2 is the last one of three
// tiles down. ExpectLaterModules holds the matching checks.
void FillLaterModules(ParticleSystem& s)
{
    s.colorBySpeedModule.SetEnabled(true);
    s.colorBySpeedModule.range = Vector2f(2.0f, 5.0f);
    s.colorBySpeedModule.gradient.maxColor = ColorRGBA32(10, 20, 30, 40);
    s.collisionModule.SetEnabled(true);
    s.collisionModule.bounce = 1.5f;
    s.collisionModule.voxelSize = 0.75f;
    s.collisionModule.collisionMessages = true;
    s.collisionModule.collidesWith = BitField(0x0000FF00u);
    s.uvModule.tilesX = 4;
    s.uvModule.tilesY = 3;
    s.uvModule.rowIndex = 2;
    s.uvModule.cycles = 3.0f;
    s.uvModule.randomRow = false;
    s.clampVelocityModule.dampen = 0.25f;
    s.clampVelocityModule.separateAxis = true;
    s.externalForcesModule.multiplier = 2.5f;
    s.forceModule.randomizePerFrame = true;
    s.forceModule.y.scalar = -9.0f;
    s.velocityModule.inWorldSpace = true;
    s.sizeBySpeedModule.range = Vector2f(1.0f, 3.0f);
    s.rotationBySpeedModule.range = Vector2f(0.5f, 4.0f);
    s.rotationModule.curve.scalar = 6.0f;
    s.sizeModule.curve.scalar = 0.5f;
    s.colorModule.gradient.maxColor = ColorRGBA32(1, 2, 3, 4);
    s.subModule.SetEnabled(true);
}

// Pass false for colorBySpeedStored when the file was written without that module; its values must
// then equal the defaults, although the stored system had it enabled with a range of (2, 5). All
// the other modules are checked the same way in both cases.
void ExpectLaterModules(ParticleSystem& s, bool colorBySpeedStored)
{
    if (colorBySpeedStored)
    {
        EXPECT_TRUE(s.colorBySpeedModule.GetEnabled());
        EXPECT_EQ(2.0f, s.colorBySpeedModule.range.x);
        EXPECT_EQ(40, s.colorBySpeedModule.gradient.maxColor.a);
    }
    else
    {
        ColorBySpeedModule defaults;
        EXPECT_FALSE(s.colorBySpeedModule.GetEnabled());
        // The defaults, validated: (0, 1) is a valid range and stays.
        EXPECT_EQ(0.0f, s.colorBySpeedModule.range.x);
        EXPECT_EQ(1.0f, s.colorBySpeedModule.range.y);
        EXPECT_EQ(1.0f, s.colorBySpeedModule.range.y);
        EXPECT_EQ(defaults.gradient.maxColor.r, s.colorBySpeedModule.gradient.maxColor.r);
    }
    EXPECT_TRUE(s.collisionModule.GetEnabled());
    EXPECT_EQ(1.5f, s.collisionModule.bounce);
    EXPECT_EQ(0.75f, s.collisionModule.voxelSize);
    EXPECT_TRUE(s.collisionModule.collisionMessages);
    EXPECT_EQ(0x0000FF00u, s.collisionModule.collidesWith.m_Bits);
    EXPECT_EQ(4, s.uvModule.tilesX);
    EXPECT_EQ(3, s.uvModule.tilesY);
    EXPECT_EQ(2, s.uvModule.rowIndex);
    EXPECT_EQ(3.0f, s.uvModule.cycles);
    EXPECT_FALSE(s.uvModule.randomRow);
    EXPECT_EQ(0.25f, s.clampVelocityModule.dampen);
    EXPECT_TRUE(s.clampVelocityModule.separateAxis);
    EXPECT_FALSE(s.clampVelocityModule.inWorldSpace);
    EXPECT_EQ(2.5f, s.externalForcesModule.multiplier);
    EXPECT_TRUE(s.forceModule.randomizePerFrame);
    EXPECT_EQ(-9.0f, s.forceModule.y.scalar);
    EXPECT_TRUE(s.velocityModule.inWorldSpace);
    EXPECT_EQ(1.0f, s.sizeBySpeedModule.range.x);
    EXPECT_EQ(4.0f, s.rotationBySpeedModule.range.y);
    EXPECT_EQ(6.0f, s.rotationModule.curve.scalar);
    EXPECT_EQ(0.5f, s.sizeModule.curve.scalar);
    EXPECT_EQ(3, s.colorModule.gradient.maxColor.b);
    EXPECT_TRUE(s.subModule.GetEnabled());
    // Set by FillStoredSystem, not by FillLaterModules, so both must have run on the system that
    // was written.
    EXPECT_EQ(3.5f, s.GetCore().GetReadOnlyState().lengthInSec);
}
} // namespace

TEST(ParticleSystemStoredForm, AllSixteenModulesGoThroughWrittenFiles)
{
    StoredSystemHeld stored;
    FillStoredSystem(stored.system);
    FillLaterModules(stored.system);
    for (bool bigEndian : {false, true})
        for (bool typeTrees : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "bigEndian " << bigEndian << " typeTrees " << typeTrees);
            EXPECT_EQ(1, ReadStoredSystems(StoredOptions(bigEndian, typeTrees), stored.system, [](ParticleSystem& s) {
                ExpectStoredSystem(s);
                ExpectLaterModules(s, true);
            }));
        }
}

TEST(ParticleSystemStoredForm, AFileWithoutColorBySpeedModuleLoadsItAtItsValidatedDefaults)
{
    StoredSystemHeld stored;
    FillStoredSystem(stored.system);
    FillLaterModules(stored.system);
    SystemWithoutModule target{stored.system, "ColorBySpeedModule"};
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
        EXPECT_EQ(1, ReadStoredSystems(StoredOptions(bigEndian, true), target, [](ParticleSystem& s) {
            // Running the full checks around the gap shows that leaving out one module disturbs
            // neither the fields before it nor the collision and sub-emitter modules stored after
            // it.
            ExpectStoredSystem(s);
            ExpectLaterModules(s, false);
        }));
    }
}

// Calls Validate directly on single modules, with no file involved, so a wrong limit shows up here
// apart from any reading problem.
TEST(ParticleSystemStoredForm, ModuleClampTables)
{
    UVModule uv;
    // Cycles is cut down to a whole number and then held to at least 1: 2.9 gives 2, while 0.5 and
    // -3 give 1. Only the first entry names std::pair; the braced entries after it take their type
    // from that one.
    for (auto [stored, expected] : {std::pair{2.9f, 2.0f}, {1.7f, 1.0f}, {0.5f, 1.0f}, {-3.0f, 1.0f}, {7.0f, 7.0f}})
    {
        uv.cycles = stored;
        uv.Validate();
        EXPECT_EQ(expected, uv.cycles) << stored;
    }
    uv.cycles = std::numeric_limits<float>::quiet_NaN();
    uv.Validate();
    EXPECT_EQ(1.0f, uv.cycles);
    uv.animationType = 5;
    uv.tilesX = 0;
    uv.tilesY = -2;
    // The row limit depends on the corrected tile count. A tilesY of -2 first becomes 1, which
    // leaves row 0 as the only valid one, so row 3 becomes 0. Limiting the row before the tiles
    // would work from the wrong count.
    uv.rowIndex = 3;
    uv.frameOverTime.scalar = 2.0f;
    uv.Validate();
    EXPECT_EQ(1, uv.animationType);
    EXPECT_EQ(1, uv.tilesX);
    EXPECT_EQ(1, uv.tilesY);
    EXPECT_EQ(0, uv.rowIndex);
    EXPECT_EQ(1.0f, uv.frameOverTime.scalar);
    uv.animationType = -1;
    uv.tilesY = 4;
    // With four tiles down, the last row is 4 - 1 = 3, so 9 is lowered to 3.
    uv.rowIndex = 9;
    uv.frameOverTime.scalar = -1.0f;
    uv.Validate();
    EXPECT_EQ(0, uv.animationType);
    EXPECT_EQ(3, uv.rowIndex);
    EXPECT_EQ(0.0f, uv.frameOverTime.scalar);

    ClampVelocityModule clamp;
    clamp.dampen = 2.0f;
    // Velocity limits may not be negative, so -1 and -0.5 rise to 0. The y limit of 3 has no upper
    // bound to meet and stays.
    clamp.x.scalar = -1.0f;
    clamp.magnitude.scalar = -0.5f;
    clamp.y.scalar = 3.0f;
    clamp.Validate();
    EXPECT_EQ(1.0f, clamp.dampen);
    EXPECT_EQ(0.0f, clamp.x.scalar);
    EXPECT_EQ(0.0f, clamp.magnitude.scalar);
    EXPECT_EQ(3.0f, clamp.y.scalar);
    clamp.dampen = -1.0f;
    clamp.Validate();
    EXPECT_EQ(0.0f, clamp.dampen);

    CollisionModule collision;
    collision.dampen = 3.0f;
    // Bounce may go up to 2, while dampen and energy loss stop at 1. The radius has a lower limit
    // of 0.01 and not 0.
    collision.bounce = 5.0f;
    collision.energyLossOnCollision = -1.0f;
    collision.particleRadius = 0.0f;
    collision.quality = -4;
    collision.voxelSize = -1.0f;
    collision.Validate();
    EXPECT_EQ(1.0f, collision.dampen);
    EXPECT_EQ(2.0f, collision.bounce);
    EXPECT_EQ(0.0f, collision.energyLossOnCollision);
    EXPECT_EQ(0.01f, collision.particleRadius);
    // Not corrected.
    EXPECT_EQ(-4, collision.quality);
    EXPECT_EQ(-1.0f, collision.voxelSize);
    collision.bounce = -1.0f;
    collision.dampen = -1.0f;
    collision.energyLossOnCollision = 4.0f;
    collision.Validate();
    EXPECT_EQ(0.0f, collision.bounce);
    EXPECT_EQ(0.0f, collision.dampen);
    EXPECT_EQ(1.0f, collision.energyLossOnCollision);

    // The colour one lowers the lower end, the rotation and size ones as their tables say.
    ColorBySpeedModule colorBySpeed;
    // The upper end is kept and the lower one is put 0.001 beneath it: (3, 1) becomes (0.999, 1).
    colorBySpeed.range = Vector2f(3.0f, 1.0f);
    colorBySpeed.Validate();
    EXPECT_FLOAT_EQ(0.999f, colorBySpeed.range.x);
    EXPECT_EQ(1.0f, colorBySpeed.range.y);
    RotationBySpeedModule rotationBySpeed;
    // The rotation module does the reverse for the same input: the lower end stays at 3 and the
    // upper one rises to 3.001.
    rotationBySpeed.range = Vector2f(3.0f, 1.0f);
    rotationBySpeed.Validate();
    EXPECT_EQ(3.0f, rotationBySpeed.range.x);
    EXPECT_FLOAT_EQ(3.001f, rotationBySpeed.range.y);
    SizeBySpeedModule sizeBySpeed;
    // Equal ends count as invalid too, so the range never ends up with zero width: (2, 2) becomes
    // (1.999, 2). The (0, 1) case below is valid and is left alone.
    sizeBySpeed.range = Vector2f(2.0f, 2.0f);
    sizeBySpeed.Validate();
    EXPECT_FLOAT_EQ(1.999f, sizeBySpeed.range.x);
    sizeBySpeed.range = Vector2f(0.0f, 1.0f);
    sizeBySpeed.Validate();
    EXPECT_EQ(0.0f, sizeBySpeed.range.x);
}

TEST(ParticleSystemStoredForm, DamagedCurvesAndGradientsAreRepairedAndTheSystemIsLoggedAndPlaysNothing)
{
    StoredSystemHeld stored;
    FillStoredSystem(stored.system);
    // Four separate kinds of damage: a curve state out of range, an infinite rate, too many colour
    // keys and a negative gradient state. They are set once and the system is written four times,
    // so the test also relies on writing not undoing all of them.
    stored->GetCore().GetInitialModule().startSpeed.minMaxState = 9;
    stored->GetCore().GetEmissionModule().rate.scalar = std::numeric_limits<float>::infinity();
    stored->colorModule.gradient.maxGradient.SetNumColorKeys(200);
    stored->colorBySpeedModule.gradient.minMaxState = -3;
    for (bool bigEndian : {false, true})
        for (bool typeTrees : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "bigEndian " << bigEndian << " typeTrees " << typeTrees);
            // Made anew for each combination, so the error count below belongs to a single file.
            LogCapture log(LogCapture::kQuietConsole);
            EXPECT_EQ(1, ReadStoredSystems(StoredOptions(bigEndian, typeTrees), stored.system, [](ParticleSystem& s) {
                EXPECT_FALSE(s.IsLoadValid());
                EXPECT_EQ(kMinMaxCurveScalar, s.GetCore().GetInitialModule().startSpeed.minMaxState);
                EXPECT_EQ(Gradient::kMaxNumKeys, s.colorModule.gradient.maxGradient.GetNumColorKeys());
                EXPECT_EQ(kMinMaxGradientColor, s.colorBySpeedModule.gradient.minMaxState);
                EXPECT_TRUE(std::isfinite(s.GetCore().GetEmissionModule().rate.scalar));
                // The repaired values are checked before this call and its effects after it. An
                // invalid system ends with a particle cap of 0, although 321 was stored, and with
                // emission turned off.
                s.PostLoad(kPostLoadReadFromFileBit);
                EXPECT_EQ(0u, s.GetCore().GetParticleCap());
                EXPECT_FALSE(s.GetCore().GetEmissionModule().GetEnabled());
            }));
            // One message for each loaded system, however many of its values were repaired.
            EXPECT_EQ(1, log.Count(LogType::Error));
            EXPECT_TRUE(log.Contains("Particle system 'ParticleSystem'")) << log.Text();
        }
    // An intact system reads as valid and logs nothing.
    StoredSystemHeld intact;
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(1, ReadStoredSystems(StoredOptions(false, true), intact.system, [](ParticleSystem& s) {
        EXPECT_TRUE(s.IsLoadValid());
        s.PostLoad(kPostLoadReadFromFileBit);
        // The cap of a system left at its defaults; nothing in this test sets a particle count.
        EXPECT_EQ(1000u, s.GetCore().GetParticleCap());
    }));
    EXPECT_EQ(0, log.Count(LogType::Error));
}

TEST(ParticleSystemStoredForm, AVersion1ConeShapeReadsWithRandomDirection)
{
    // The casts give both list entries the type int32_t, the type in which the shape is stored
    // here. The box is the counter-example: the cone must gain the flag and the box must not.
    for (int32_t type : {(int32_t)kShapeCone, (int32_t)kShapeBox})
    {
        StoredSystemHeld stored;
        FillStoredSystem(stored.system);
        stored->GetShapeModule().type = type;
        SystemWithoutModule target{stored.system, nullptr, true};
        // The check passed to ReadStoredSystems cannot capture, so the expected type reaches it
        // through a static, which is set anew on each pass because its initialiser would run only
        // once.
        static int32_t s_ShapeType;
        s_ShapeType = type;
        EXPECT_EQ(1, ReadStoredSystems(StoredOptions(false, true), target, [](ParticleSystem& s) {
            EXPECT_EQ(s_ShapeType, s.GetShapeModule().type);
            // FillStoredSystem sets randomDirection to true for both shapes, but version 1 has no
            // place for it. The value seen here therefore comes from the upgrade on reading, which
            // turns it on for the cone alone.
            EXPECT_EQ(s_ShapeType == kShapeCone, s.GetShapeModule().randomDirection);
            EXPECT_EQ(2.0f, s.GetShapeModule().radius);
            // The initial module is stored before the shape and emission after it, so these two
            // show that the shorter shape node does not shift its neighbours.
            EXPECT_EQ(2.0f, s.GetCore().GetInitialModule().startLifetime.scalar);
            EXPECT_EQ(10.0f, s.GetCore().GetEmissionModule().rate.scalar);
        }));
    }
}

TEST(ParticleSystemStoredForm, ReferenceRemappingVisitsTheMeshPlanesAndSubEmittersAndWritesThemBack)
{
    StoredSystemHeld stored;
    // Each group of references gets its own number range, so a recorded ID tells which field it
    // came from.
    stored->GetShapeModule().m_Mesh.SetInstanceID(42);
    for (int i = 0; i < CollisionModule::kMaxPlanes; ++i)
        stored->collisionModule.planes[i].SetInstanceID(100 + i);
    for (int i = 0; i < SubModule::kSlots; ++i)
        stored->subModule.subEmitters[i].SetInstanceID(200 + i);
    RecordingRemapFunctor recorder;
    ReferenceRemapTransfer walk(0, true, &recorder);
    stored->TransferEntry(walk);
    // The component's game object (null), the mesh, six planes, six sub-emitters.
    ASSERT_EQ(14u, recorder.seen.size());
    EXPECT_EQ(42, recorder.seen[1]);
    EXPECT_EQ(100, recorder.seen[2]);
    EXPECT_EQ(205, recorder.seen[13]);
    // The recording functor answers with the old ID plus 1000, and the walk stores that answer in
    // the field: 42 becomes 1042 and plane 3 goes from 103 to 1103.
    EXPECT_EQ(1042, stored->GetShapeModule().m_Mesh.GetInstanceID());
    EXPECT_EQ(1103, stored->collisionModule.planes[3].GetInstanceID());
    EXPECT_EQ(1201, stored->subModule.subEmitters[1].GetInstanceID());
}

namespace
{
// Looks only at direct children and returns the first match, or null when there is none, so
// callers check the result before going a level deeper. The pointer refers into the tree passed in
// and must not outlive it.
const TypeTree* ChildNamed(const TypeTree& node, const char* name)
{
    for (const TypeTree& child : node.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}
} // namespace

// Type-tree readers match the stored curve nodes by version: both curves of a MinMaxCurve are
// version-2 AnimationCurves whose fields carry the editor-hidden flag.
TEST(ParticleSystemStoredForm, CurvesAreVersion2AnimationCurvesInTheTypeTree)
{
    StoredSystemHeld stored;
    SystemWithoutModule all{stored.system, nullptr};
    TypeTree tree;
    GenerateTypeTree(all, tree, 0, (int32_t)sizeof(ParticleSystem));
    const TypeTree* initial = ChildNamed(tree, "InitialModule");
    ASSERT_NE(nullptr, initial);
    const TypeTree* lifetime = ChildNamed(*initial, "startLifetime");
    ASSERT_NE(nullptr, lifetime);
    // Both sides are made into std::string so that the text is compared and not two character
    // pointers.
    EXPECT_EQ(std::string("MinMaxCurve"), std::string(lifetime->m_Type.c_str()));
    for (const char* name : {"maxCurve", "minCurve"})
    {
        SCOPED_TRACE(name);
        const TypeTree* curve = ChildNamed(*lifetime, name);
        ASSERT_NE(nullptr, curve);
        EXPECT_EQ(std::string("AnimationCurve"), std::string(curve->m_Type.c_str()));
        EXPECT_EQ(2, curve->m_Version);
        for (const char* field : {"m_Curve", "m_PreInfinity", "m_PostInfinity"})
        {
            const TypeTree* f = ChildNamed(*curve, field);
            ASSERT_NE(nullptr, f) << field;
            // Masked, so that other flags on the node do not matter to this check.
            EXPECT_EQ(0x1u, f->m_MetaFlag & 0x1u) << field;
        }
    }
}

TEST(ParticleSystemStoredForm, NonFiniteModuleValuesAreRepairedAndTheSystemIsLoggedOnce)
{
    StoredSystemHeld stored;
    FillStoredSystem(stored.system);
    stored->sizeBySpeedModule.range = Vector2f(0.0f, std::numeric_limits<float>::infinity());
    stored->colorBySpeedModule.range = Vector2f(1.0f, std::numeric_limits<float>::quiet_NaN());
    stored->uvModule.cycles = std::numeric_limits<float>::infinity();
    stored->externalForcesModule.multiplier = std::numeric_limits<float>::quiet_NaN();
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(1, ReadStoredSystems(StoredOptions(false, true), stored.system, [](ParticleSystem& s) {
        EXPECT_FALSE(s.IsLoadValid());
        EXPECT_EQ(1.0f, s.sizeBySpeedModule.range.y);
        // The stored range was (1, NaN). Its lower end was a good number and still becomes 0, so a
        // range with a non-finite end is replaced as a whole by (0, 1).
        EXPECT_EQ(0.0f, s.colorBySpeedModule.range.x);
        EXPECT_EQ(1.0f, s.colorBySpeedModule.range.y);
        EXPECT_EQ(1.0f, s.uvModule.cycles);
        EXPECT_EQ(0.0f, s.externalForcesModule.multiplier);
        s.PostLoad(kPostLoadReadFromFileBit);
    }));
    // Four modules held bad values, yet the load reports them in one error.
    EXPECT_EQ(1, log.Count(LogType::Error));
    EXPECT_TRUE(log.Contains("module values")) << log.Text();
}

TEST(ParticleSystemStoredForm, LoadedColourSizeAndSheetModulesShapeTheRenderValues)
{
    StoredSystemHeld stored;
    FillStoredSystem(stored.system);
    stored->colorModule.SetEnabled(true);
    stored->colorModule.gradient.minMaxState = kMinMaxGradientColor;
    stored->colorModule.gradient.maxColor = ColorRGBA32(127, 255, 0, 63);
    stored->sizeModule.SetEnabled(true);
    stored->sizeModule.curve.minMaxState = kMinMaxCurveScalar;
    stored->sizeModule.curve.scalar = 0.5f;
    stored->uvModule.SetEnabled(true);
    stored->uvModule.tilesX = 4;
    stored->uvModule.tilesY = 2;
    EXPECT_EQ(1, ReadStoredSystems(StoredOptions(false, true), stored.system, [](ParticleSystem& s) {
        ParticleSystemCore& core = s.GetCore();
        ParticleSystemParticles& ps = core.GetParticles();
        // One particle is filled in by hand, without running the simulation, so the results depend
        // only on the loaded modules and these inputs. It is halfway through its life, with 1 of 2
        // seconds left.
        ps.Resize(1);
        ps.color[0] = ColorRGBA32(200, 100, 50, 255);
        ps.size[0] = 3.0f;
        ps.velocity[0] = ps.animatedVelocity[0] = Vector3f(0, 0, 0);
        ps.randomSeed[0] = 5u;
        ps.startLifetime[0] = 2.0f;
        ps.lifetime[0] = 1.0f;
        ColorRGBA32 color;
        float size = 0.0f;
        ParticleRenderValues values;
        // The outputs point at single local variables, so the capacity and the requested range
        // must both stay at one particle.
        values.colors = &color;
        values.sizes = &size;
        values.capacity = 1;
        core.ComputeRenderValues(ps, values, 0, 1);
        // Each gradient component is raised by one before the multiply and the shift by 8, so 255
        // becomes 256 and leaves a colour unchanged. Here red is 200 * 128 >> 8 = 100, green stays
        // at 100, blue is 50 >> 8 = 0 and alpha is 255 * 64 >> 8 = 63.
        EXPECT_EQ(color.r, (200 * 128) >> 8);
        EXPECT_EQ(color.g, (100 * 256) >> 8);
        EXPECT_EQ(color.b, (50 * 1) >> 8);
        EXPECT_EQ(color.a, (255 * 64) >> 8);
        EXPECT_FLOAT_EQ(size, 1.5f);
        // The test never sets sheetFrames: ComputeRenderValues allocates the array when the sheet
        // module is on, and the caller has to free it with the temporary label.
        ASSERT_NE(values.sheetFrames, nullptr);
        FreeWithLabel(values.sheetFrames, kMemTempAlloc);
        int tx = 0, ty = 0;
        core.GetNumTiles(tx, ty);
        EXPECT_EQ(tx, 4);
        EXPECT_EQ(ty, 2);
    }));
}
