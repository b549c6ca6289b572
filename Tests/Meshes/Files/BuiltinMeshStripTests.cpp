// Strips of the built-in meshes as the player reads them from "kavra default resources": a strip
// made of a mesh's triangles gives back each non-degenerate triangle once, in its winding.
#include <gtest/gtest.h>

#include <vector>

#include "Meshes/Fuzz/StripifyFuzzBody.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Meshes/TriStripper.h"
#include "Support/BuiltinMeshFiles.h"

TEST(BuiltinMeshStrips, DestripifiedStripsGiveEachTriangleOnceInItsWinding)
{
    ScopedDataFiles data;
    BuiltinMeshFiles files;
    ASSERT_EQ(files.meshes.size(), 13u);
    for (const BuiltinMeshFiles::Entry& entry : files.meshes)
    {
        SCOPED_TRACE(entry.name);
        dynamic_array<uint32_t> triangles(kMemTempAlloc);
        entry.mesh->GetTriangles(triangles);
        ASSERT_GE(triangles.size(), 6u);
        const std::vector<StripifyFuzz::Triangle> expected =
            StripifyFuzz::CanonicalTriangles(triangles.data(), triangles.size());
        // The generator makes no degenerate triangles: every one must come back.
        EXPECT_EQ(expected.size() * 3, (size_t)triangles.size());

        dynamic_array<uint32_t> strip(kMemTempAlloc);
        ASSERT_TRUE(Stripify(triangles.data(), (int)triangles.size(), strip));
        EXPECT_LT(strip.size(), triangles.size() * 7 / 3 + 1);
        EXPECT_EQ(CountTrianglesInStrip(strip.data(), (int)strip.size()), (int)expected.size());
        dynamic_array<uint32_t> list(kMemTempAlloc);
        ASSERT_TRUE(Destripify(strip.data(), (int)strip.size(), list));
        // Sorted canonical triangles: equal lists mean each triangle once, winding kept.
        EXPECT_EQ(StripifyFuzz::CanonicalTriangles(list.data(), list.size()), expected);
        // The 16-bit strip forms agree.
        EXPECT_EQ(StripifyFuzz::CheckDestripify(strip.data(), (int)strip.size()), "");
    }
}
