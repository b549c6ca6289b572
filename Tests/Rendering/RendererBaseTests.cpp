/*
 * Checks the state a renderer keeps for the render loops: its defaults, cached bounds, lightmap
 * index and block of custom properties. A small subclass supplies fixed bounds and counts how
 * often they are recomputed, which makes the lazy refresh behind the bounds getters visible. The
 * property tests follow a block from its creation on first request, through its hash, to the two
 * places its values can go: a material, filtered by a list of used properties, or the device, for
 * a single draw.
 */
#include <gtest/gtest.h>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Foundation/HashFunctions.h"
#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Rendering/RendererBase.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"

namespace
{
// A renderable that counts its transform updates and moves its bounds by a fixed offset.
class TestRenderable : public RendererBase
{
public:
    TestRenderable() : RendererBase(kRendererIntermediate) {}
    void Render(int32_t, const VertexChannelBindings&) override {}
    // The bounds getters call this when something is dirty, and it has to fill the matrix and both
    // boxes in one go. The world box is the local one moved by the matrix: centre (1, 2, 3) plus 5
    // along x gives (6, 2, 3).
    void UpdateTransformInfo() override
    {
        ++updates;
        m_WorldMatrix.SetTranslate(Vector3f(5, 0, 0));
        m_LocalAABB = AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
        m_WorldAABB = AABB(Vector3f(6, 2, 3), Vector3f(1, 1, 1));
    }
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int32_t) const override { return PPtr<Material>(); }
    int updates = 0;
};
} // namespace

TEST(RendererBase, StartsUnlitVisibleToNothingWithDirtyBounds)
{
    TestRenderable r;
    EXPECT_EQ(Vector4f(1, 1, 0, 0), r.GetLightmapTilingOffset());
    EXPECT_EQ(kRendererIntermediate, r.GetRendererType());
    // No lightmap reads as -1 through the int getter, although the index is stored in a byte as
    // 255.
    EXPECT_EQ(-1, r.GetLightmapIndexInt());
    EXPECT_FALSE(r.IsLightmapped());
    EXPECT_TRUE(r.GetCastShadows());
    EXPECT_TRUE(r.GetReceiveShadows());
    EXPECT_FALSE(r.IsVisibleInScene());
    EXPECT_TRUE(r.IsTransformDirty());
    EXPECT_TRUE(r.IsBoundsDirty());
    EXPECT_EQ(nullptr, r.GetCustomProperties());
    EXPECT_EQ(0u, r.GetCustomPropertiesHash());
    EXPECT_EQ(0, r.GetSortingLayer());
    EXPECT_EQ(0, r.GetSortingOrder());
    EXPECT_EQ(3, r.GetSubsetIndex(3));
    EXPECT_EQ(0.0f, r.GetSortingFudge());
    r.RendererBecameVisible();
    EXPECT_TRUE(r.IsVisibleInScene());
    r.RendererBecameInvisible();
    EXPECT_FALSE(r.IsVisibleInScene());
}

// Follows the update counter through the getters. A new renderer starts dirty, so the first
// request costs one update, and that update serves both boxes.
TEST(RendererBase, BoundsAreRefreshedOnlyWhenDirty)
{
    TestRenderable r;
    AABB world, local;
    r.GetWorldAABB(world);
    EXPECT_EQ(1, r.updates);
    EXPECT_EQ(Vector3f(6, 2, 3), world.GetCenter());
    r.GetLocalAABB(local);
    EXPECT_EQ(1, r.updates); // both dirty bytes were cleared
    EXPECT_EQ(Vector3f(1, 2, 3), local.GetCenter());
    r.SetBoundsDirty();
    r.GetLocalAABB(local);
    EXPECT_EQ(2, r.updates);
    // Marking only the transform must be enough to refresh the world box, just as marking only the
    // bounds was enough for the local one.
    r.SetTransformDirty();
    r.GetWorldAABB(world);
    EXPECT_EQ(3, r.updates);
}

// The index is kept in one byte. Values from 0 to 255 are stored as they are, -1 becomes 255
// silently, and anything else logs an error and also ends up as 255.
TEST(RendererBase, LightmapIndexRules)
{
    struct Case
    {
        int32_t set;
        uint8_t stored;
        bool error;
    };
    const Case cases[] = {{-1, 255, false}, {0, 0, false},    {253, 253, false}, {254, 254, false},
                          {255, 255, false}, {256, 255, true}, {-2, 255, true},   {INT32_MIN, 255, true}};
    for (const Case& c : cases)
    {
        TestRenderable r;
        // Starting from 7 shows that a rejected value replaces the old index with 255 and doesn't
        // leave it in place. The capture begins afterwards, so it sees only the call under test.
        r.SetLightmapIndexInt(7);
        LogCapture log(LogCapture::kQuietConsole);
        r.SetLightmapIndexInt(c.set);
        EXPECT_EQ(c.stored, r.GetLightmapIndex()) << c.set;
        EXPECT_EQ(c.error ? 1 : 0, log.Count("Lightmap index must be less than 256")) << c.set;
        EXPECT_EQ(c.stored == 255 ? -1 : (int)c.stored, r.GetLightmapIndexInt());
    }
    TestRenderable r;
    r.SetLightmapIndexInt(254);
    // Index 254 counts as lightmapped but not for rendering; 253 is accepted for both. Code that
    // picks a lightmap to draw with needs the stricter question.
    EXPECT_TRUE(r.IsLightmapped());
    EXPECT_FALSE(r.IsLightmappedForRendering());
    r.SetLightmapIndexInt(253);
    EXPECT_TRUE(r.IsLightmappedForRendering());
}

TEST(RendererBase, PropertyHashIsMurmurOfTheValuesOnly)
{
    TestRenderable r;
    // Without a block the hash is 0, which differs from the hash of an empty block below.
    EXPECT_EQ(0u, r.ComputeCustomPropertiesHash());
    // An empty block holds no values (a label given in braces once became a first value): the
    // reference hash of no bytes with the seed.
    EXPECT_EQ(0u, r.GetOrCreateCustomProperties().GetValueCount());
    // Computing also stores the result, which the plain getter then returns.
    EXPECT_EQ(0xE37C4F59u, r.ComputeCustomPropertiesHash());
    EXPECT_EQ(0xE37C4F59u, r.GetCustomPropertiesHash());

    r.GetOrCreateCustomProperties().AddPropertyFloat(FastPropertyName("_A"), 0.5f);
    r.GetOrCreateCustomProperties().AddPropertyVector(FastPropertyName("_B"), Vector4f(1, 2, 3, 4));
    // Values are packed in the order they were added, the float at offset 0 and the vector right
    // after it. The hash thus covers five floats in a row, 20 bytes, with no names or padding
    // between them.
    EXPECT_EQ(0, r.GetCustomProperties()->GetPropertyAt(0).offset);
    const float values[] = {0.5f, 1, 2, 3, 4};
    const uint32_t expected = MurmurHash2A(values, sizeof(values), 0x9747b28c);
    EXPECT_EQ(expected, r.ComputeCustomPropertiesHash());
    // Other names with the same values hash the same.
    TestRenderable other;
    other.GetOrCreateCustomProperties().AddPropertyFloat(FastPropertyName("_C"), 0.5f);
    other.GetOrCreateCustomProperties().AddPropertyVector(FastPropertyName("_D"), Vector4f(1, 2, 3, 4));
    EXPECT_EQ(expected, other.ComputeCustomPropertiesHash());
    r.ClearCustomProperties();
    EXPECT_EQ(0u, r.GetCustomPropertiesHash());
}

TEST(RendererBase, OnlyPropertiesTheSubShaderUsesReachTheMaterial)
{
    TestRenderable r;
    Material* material = NewObject<Material>();
    const FastPropertyName f("_Gloss"), c("_Tint"), m("_Warp"), unused("_Other");
    // Holds the name indices of the properties a sub-shader uses. Only block entries listed here
    // are copied to the material.
    dynamic_array<int32_t> used;
    // Nothing without a block.
    r.ApplyCustomPropertiesToMaterial(*material, used);
    MaterialPropertyBlock& block = r.GetOrCreateCustomProperties();
    block.AddPropertyFloat(f, 0.25f);
    block.AddPropertyVector(c, Vector4f(0.1f, 0.2f, 0.3f, 0.4f));
    Matrix4x4f warp;
    warp.SetTranslate(Vector3f(1, 2, 3));
    block.AddPropertyMatrix(m, warp);
    block.AddPropertyFloat(unused, 9);
    // An empty list of used properties changes nothing.
    r.ApplyCustomPropertiesToMaterial(*material, used);
    EXPECT_FALSE(material->HasProperty(f));

    // The order differs from the one in which the block was filled, so matching has to go by name
    // index and not by position.
    used.push_back(m.index);
    used.push_back(f.index);
    used.push_back(c.index);
    r.ApplyCustomPropertiesToMaterial(*material, used);
    EXPECT_EQ(0.25f, material->GetFloat(f));
    EXPECT_EQ(0.3f, material->GetColor(c).b);
    EXPECT_EQ(Vector3f(1, 2, 3), material->GetMatrix(m).GetPosition());
    EXPECT_FALSE(material->HasProperty(unused));
    // The test created the material itself, so it must also destroy it.
    DeleteObjectInternal(material);
}

// Render loops hand the renderer's block to the device right after the pass: its values become the
// next draw's overrides; a renderer without a block hands over nothing.
TEST(RendererBase, TheBlockReachesTheDeviceForTheNextDraw)
{
    GfxNullDevice device;
    TestRenderable r;
    r.ApplyCustomProperties(device);
    EXPECT_TRUE(device.GetPendingMaterialValues().empty());
    const FastPropertyName tint("_RendererTint");
    r.GetOrCreateCustomProperties().AddPropertyVector(tint, Vector4f(0.25f, 0.5f, 0.75f, 1));
    r.ApplyCustomProperties(device);
    ASSERT_EQ(device.GetPendingMaterialValues().size(), 1u);
    EXPECT_EQ(device.GetPendingMaterialValues()[0].name, tint.index);
    EXPECT_EQ(device.GetPendingMaterialValues()[0].values[2], 0.75f);
    // Applying the per-draw parameters uses up the pending values. They hold for one draw, so a
    // loop has to hand the block over again before the next one.
    device.ApplyPerDrawParams();
    EXPECT_TRUE(device.GetPendingMaterialValues().empty());
}
