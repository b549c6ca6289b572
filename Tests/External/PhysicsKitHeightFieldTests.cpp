// Height fields of the physics kit: refused descriptions, the shape's frame (rows along X, columns
// along Z, the first sample at the origin), refused shape scales, reloads that leave live shapes
// alone, and a field kept while a shape uses it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PhysicsKit/PhysicsKit.h"

namespace
{
// Builds small height fields with known samples and probes the shapes made from them with rays.
// Ramp or a flat vector supplies the samples, Describe wraps them, the SDK makes a field, and
// FieldWorld::Ground puts it into a scene as an actor. HeightAt then reads the surface back as a
// ray hit. The description only points at the samples, so the vector has to live until the field
// is created or reloaded. Refusals are checked by a null result, mostly with a count of the errors
// gathered in the stream.
class CountingStream : public NxUserOutputStream
{
public:
    void reportError(int, const char* message, const char*, int) override { errors.push_back(message); }
    int reportAssertViolation(const char*, const char*, int) override { return 0; }
    void print(const char*) override {}
    std::vector<std::string> errors;
};

// rows x columns samples; height of (row, column) = 10 x row + column.
std::vector<NxHeightFieldSample> Ramp(uint32_t rows, uint32_t columns)
{
    std::vector<NxHeightFieldSample> samples(rows * columns);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
        {
            // Rows and columns weigh differently, so swapped axes show: (2, 1) gives 21 and (1, 2)
            // gives 12.
            samples[r * columns + c].height = (int16_t)(10 * r + c);
            samples[r * columns + c].materialWord = 0x80;
        }
    return samples;
}

NxHeightFieldDesc Describe(uint32_t rows, uint32_t columns, const std::vector<NxHeightFieldSample>& samples)
{
    NxHeightFieldDesc desc;
    desc.nbRows = rows;
    desc.nbColumns = columns;
    desc.samples = samples.data();
    // Exactly the bytes the samples take, with nothing spare, so one byte less or a wider stride
    // no longer fits.
    desc.samplesByteSize = samples.size() * sizeof(NxHeightFieldSample);
    desc.convexEdgeThreshold = 4.0f;
    return desc;
}

struct FieldWorld
{
    FieldWorld()
    {
        sdk.reset(NxPhysicsSDK::Create(kNxSDKVersion, &stream));
        scene = sdk->createScene(NxSceneDesc());
    }
    // Gives a null actor when the shape is refused, which the scale test relies on. The three
    // scales multiply height, X and Z in that order.
    NxActor* Ground(NxHeightField* field, float heightScale, float rowScale, float columnScale)
    {
        NxShapeDesc shape;
        shape.type = NX_SHAPE_HEIGHTFIELD;
        shape.heightField = field;
        shape.heightScale = heightScale;
        shape.rowScale = rowScale;
        shape.columnScale = columnScale;
        NxActorDesc actor;
        actor.shapes.push_back(&shape);
        return scene->createActor(actor);
    }
    // Declared ahead of the SDK that reports to it, so it is destroyed after it.
    CountingStream stream;
    std::unique_ptr<NxPhysicsSDK> sdk;
    NxScene* scene = nullptr;
};

// The ray runs from y = 100 down to -900, so -1000 cannot be a real hit and stands for a miss.
float HeightAt(NxShape& shape, float x, float z)
{
    NxRaycastHit hit;
    return shape.raycast(NxVec3(x, 100.0f, z), NxVec3(0, -1, 0), 1000.0f, hit) ? hit.worldImpact.y : -1000.0f;
}
} // namespace

TEST(PhysicsKitHeightField, RefusedDescriptionsMakeNoField)
{
    const std::vector<NxHeightFieldSample> samples = Ramp(4, 4);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case changes one thing in a valid 4 x 4 description. In "huge", 70000 * 70000 is 4.9
    // billion, more than 32 bits hold, so the size check must not rely on a wrapped product.
    struct Case
    {
        const char* what;
        void (*change)(NxHeightFieldDesc&);
    } cases[] = {
        {"one row", [](NxHeightFieldDesc& d) { d.nbRows = 1; }},
        {"short samples", [](NxHeightFieldDesc& d) { d.samplesByteSize -= 1; }},
        {"no samples", [](NxHeightFieldDesc& d) { d.samples = nullptr; }},
        {"narrow stride", [](NxHeightFieldDesc& d) { d.sampleStride = 3; }},
        {"wide stride over the block", [](NxHeightFieldDesc& d) { d.sampleStride = 8; }},
        {"format", [](NxHeightFieldDesc& d) { d.format = 2; }},
        {"flags", [](NxHeightFieldDesc& d) { d.flags = 1; }},
        {"huge", [](NxHeightFieldDesc& d) { d.nbRows = d.nbColumns = 70000; }},
    };
    FieldWorld world;
    for (const Case& c : cases)
    {
        NxHeightFieldDesc desc = Describe(4, 4, samples);
        c.change(desc);
        // isValid and createHeightField must agree: the same description fails the first and gets
        // null and a single error from the second.
        EXPECT_FALSE(desc.isValid()) << c.what;
        world.stream.errors.clear();
        EXPECT_EQ(nullptr, world.sdk->createHeightField(desc)) << c.what;
        EXPECT_EQ(1u, world.stream.errors.size()) << c.what;
    }
    NxHeightFieldDesc threshold = Describe(4, 4, samples);
    // NaN makes every ordered comparison false, so a plain "below zero" test would let it through.
    threshold.convexEdgeThreshold = nan;
    EXPECT_FALSE(threshold.isValid());
    EXPECT_EQ(0u, world.sdk->getNbHeightFields());
}

TEST(PhysicsKitHeightField, RowsRunAlongXFromTheOrigin)
{
    FieldWorld world;
    const std::vector<NxHeightFieldSample> samples = Ramp(3, 5);
    NxHeightField* field = world.sdk->createHeightField(Describe(3, 5, samples));
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(3u, field->getNbRows());
    EXPECT_EQ(5u, field->getNbColumns());
    EXPECT_EQ(24, field->getSample(2, 4).height);
    // Three rows span 2 * 2 = 4 along X, five columns 4 * 3 = 12 along Z, and the top sample 24
    // stands at 24 * 0.5 = 12.
    NxActor* ground = world.Ground(field, 0.5f, 2.0f, 3.0f);
    ASSERT_NE(nullptr, ground);
    NxShape& shape = *ground->getShapes()[0];
    // Probes lie 0.01 inside the corners to keep off the border. The far one reads about 11.97,
    // hence the wider tolerance.
    EXPECT_NEAR(0.0f, HeightAt(shape, 0.01f, 0.01f), 0.05f);
    EXPECT_NEAR(12.0f, HeightAt(shape, 3.99f, 11.99f), 0.05f);
    // x = 2 is row 1 and z = 3 is column 1, where the sample is 11.
    EXPECT_NEAR(0.5f * 11.0f, HeightAt(shape, 2.0f, 3.0f), 0.01f);
    NxVec3 lo, hi;
    shape.getWorldBounds(lo, hi);
    EXPECT_NEAR(0.0f, lo.x, 1e-4f);
    EXPECT_NEAR(0.0f, lo.y, 1e-4f);
    EXPECT_NEAR(4.0f, hi.x, 1e-4f);
    EXPECT_NEAR(12.0f, hi.y, 1e-4f);
    EXPECT_NEAR(12.0f, hi.z, 1e-4f);
    // Outside the field the ray finds nothing.
    EXPECT_EQ(-1000.0f, HeightAt(shape, 5.0f, 5.0f));
}

TEST(PhysicsKitHeightField, ShapeScalesMustBePositive)
{
    FieldWorld world;
    const std::vector<NxHeightFieldSample> samples = Ramp(3, 3);
    NxHeightField* field = world.sdk->createHeightField(Describe(3, 3, samples));
    ASSERT_NE(nullptr, field);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Also scales the collision code cannot step through: denormal, tiny, or a field wider than 1e9.
    for (const NxVec3& scales : {NxVec3(0, 1, 1), NxVec3(1, -1, 1), NxVec3(1, 1, 0), NxVec3(nan, 1, 1),
                                 NxVec3(1, 5e-39f, 1), NxVec3(1, 1, 1e-7f), NxVec3(4e28f, 1, 1), NxVec3(1, 1e9f, 1)})
        EXPECT_EQ(nullptr, world.Ground(field, scales.x, scales.y, scales.z)) << scales.x << " " << scales.y;
    // A refused shape must leave no reference behind, since a field still referenced cannot be
    // released.
    EXPECT_EQ(0u, field->getReferenceCount());
}

TEST(PhysicsKitHeightField, ReloadsLeaveLiveShapesAndUsedFieldsStay)
{
    FieldWorld world;
    std::vector<NxHeightFieldSample> samples = Ramp(3, 3);
    NxHeightField* field = world.sdk->createHeightField(Describe(3, 3, samples));
    ASSERT_NE(nullptr, field);
    NxActor* ground = world.Ground(field, 1.0f, 1.0f, 1.0f);
    ASSERT_NE(nullptr, ground);
    EXPECT_EQ(1u, field->getReferenceCount());
    // Changing this vector does nothing to the field until loadFromDesc reads it again.
    for (NxHeightFieldSample& sample : samples)
        sample.height = 50;
    ASSERT_TRUE(field->loadFromDesc(Describe(3, 3, samples)));
    EXPECT_EQ(50, field->getSample(1, 1).height);
    // The live shape keeps the samples it was made with; a new one sees the reload.
    EXPECT_NEAR(11.0f, HeightAt(*ground->getShapes()[0], 1.0f, 1.0f), 0.01f);
    world.stream.errors.clear();
    // Refused while the ground still uses the field: one error, and the field stays counted and
    // usable.
    world.sdk->releaseHeightField(*field);
    EXPECT_EQ(1u, world.stream.errors.size());
    EXPECT_EQ(1u, world.sdk->getNbHeightFields());
    // Drops the last reference. The next ground is made from the reloaded samples, and must itself
    // go before the field can be released.
    world.scene->releaseActor(*ground);
    NxActor* again = world.Ground(field, 1.0f, 1.0f, 1.0f);
    ASSERT_NE(nullptr, again);
    EXPECT_NEAR(50.0f, HeightAt(*again->getShapes()[0], 1.0f, 1.0f), 0.01f);
    world.scene->releaseActor(*again);
    world.sdk->releaseHeightField(*field);
    EXPECT_EQ(0u, world.sdk->getNbHeightFields());
}

TEST(PhysicsKitHeightField, LongRaysOverSmallCellsHitWhereTheyCross)
{
    // A flat field 0.02 across under rays thousands of times longer: the cell walk is kept to the
    // field's box, the distance still measured along the whole ray.
    FieldWorld world;
    std::vector<NxHeightFieldSample> samples(9);
    for (NxHeightFieldSample& s : samples)
        s.materialWord = 0x80;
    NxHeightField* field = world.sdk->createHeightField(Describe(3, 3, samples));
    ASSERT_NE(nullptr, field);
    // Two cells of 0.01 each way make the field 0.02 wide.
    NxActor* ground = world.Ground(field, 1.0f, 0.01f, 0.01f);
    ASSERT_NE(nullptr, ground);
    NxShape& shape = *ground->getShapes()[0];
    struct Case
    {
        // The slanted ray falls 1 while crossing 10,000, so it meets y = 0 at x = 0.01 after
        // sqrt(10000 * 10000 + 1) = 10000.00005. Cut to 9999 it ends about 1 short.
        NxVec3 origin, direction;
        float length, distance; // -1: no hit
    } cases[] = {
        // Slanted through the middle of the field from 10,000 away.
        {NxVec3(0.01f - 10000.0f, 1.0f, 0.01f), NxVec3(10000.0f, -1.0f, 0.0f), 20000.0f, 10000.00005f},
        // The same line stopping short of the field, and one passing beside it.
        {NxVec3(0.01f - 10000.0f, 1.0f, 0.01f), NxVec3(10000.0f, -1.0f, 0.0f), 9999.0f, -1.0f},
        {NxVec3(0.01f - 10000.0f, 1.0f, 5.0f), NxVec3(10000.0f, -1.0f, 0.0f), 20000.0f, -1.0f},
        // Straight down onto it.
        {NxVec3(0.015f, 5.0f, 0.005f), NxVec3(0.0f, -1.0f, 0.0f), 1e6f, 5.0f},
    };
    for (const Case& c : cases)
    {
        // Summed in double: near 100,000,000 neighbouring floats are 8 apart, so the 1 from the y
        // part would vanish.
        const double norm = std::sqrt((double)c.direction.x * c.direction.x + (double)c.direction.y * c.direction.y +
                                      (double)c.direction.z * c.direction.z);
        const NxVec3 direction((float)(c.direction.x / norm), (float)(c.direction.y / norm),
                               (float)(c.direction.z / norm));
        NxRaycastHit hit;
        const bool found = shape.raycast(c.origin, direction, c.length, hit);
        if (c.distance < 0.0f)
        {
            EXPECT_FALSE(found) << c.length;
            continue;
        }
        ASSERT_TRUE(found) << c.length;
        // The tolerance grows with the distance, about 0.1 at 10,000 and 0.001 at 5, because float
        // results get coarser far out.
        EXPECT_NEAR(c.distance, hit.distance, 1e-5f * c.distance + 1e-3f);
        EXPECT_NEAR(0.0f, hit.worldImpact.y, 1e-3f);
    }
}
