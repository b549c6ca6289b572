/*
 * Builds small meshes from literal arrays, changes them through the Mesh calls and compares what
 * the readers give back with values worked out by hand. Most tests follow one path: SetVertices
 * first, because the vertex count decides which attribute arrays and indices are accepted, then
 * attributes or indices, then the extractors. Refusals are checked twice, by the false result or
 * the exact error text caught in a LogCapture, and by the state the mesh keeps afterwards. Change
 * notices are counted by a small mesh user, which is registered only once the setup is done where
 * the setup itself would raise notices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Meshes/Mesh.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"

namespace
{
// The box of all four corners runs from (-1, -2, 0) to (3, 4, 6), so its centre is (1, 1, 3). The
// values are small integers, which both float and half float hold exactly, so positions can be
// compared byte for byte.
const Vector3f kCorners[] = {Vector3f(-1, 0, 2), Vector3f(3, 4, 2), Vector3f(1, -2, 6), Vector3f(0, 0, 0)};

// Entries of exactly this text, reported as errors without a context object.
int CountLogged(const LogCapture& log, const std::string& text)
{
    int n = 0;
    // The conditional binds more loosely than &&, so an entry adds 1 only when text, missing
    // context object and error type all match.
    for (const LogEntry& e : log.Entries())
        n += e.text == text && e.instanceID == 0 && e.Type() == LogType::Error ? 1 : 0;
    return n;
}

// Copies into a standard vector so that EXPECT_EQ can compare it with a literal list and print
// both on failure.
std::vector<uint32_t> Vec(const dynamic_array<uint32_t>& a)
{
    return std::vector<uint32_t>(a.begin(), a.end());
}

// The triangles of all sub-meshes in one list. The result of GetTriangles is not checked: a mesh
// with a line sub-mesh still yields the triangles of its other sub-meshes, and logs an error while
// doing so.
std::vector<uint32_t> Triangles(const Mesh& mesh)
{
    dynamic_array<uint32_t> out(kMemTempAlloc);
    mesh.GetTriangles(out);
    return Vec(out);
}

// Counts the notices a mesh sends, one counter per mode. The mode is used directly as the index,
// so it has to be 0 or 1.
class CountingUser : public IntermediateMeshUser
{
public:
    void OnMeshNotify(int mode) override { ++counts[mode]; }
    int counts[2] = {0, 0};
};

// Owns one mesh for the length of a scope. The destructor also runs when an ASSERT leaves the test
// early. Do not copy a holder: both copies would delete the same mesh.
struct MeshHolder
{
    Mesh* mesh = NewObject<Mesh>();
    ~MeshHolder() { DeleteObjectInternal(mesh); }
    Mesh* operator->() const { return mesh; }
};

// The refusal text for one attribute array, so "uv2" gives "Mesh.uv2 is out of bounds. ...". The
// pointer refers to a static string and holds only until the next call; use or copy it at once.
const char* OutOfBounds(const char* name)
{
    static std::string text;
    text = std::string("Mesh.") + name +
           " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";
    return text.c_str();
}
} // namespace

// One row per attribute family: set, read back, refuse a wrong count, remove with null.
TEST(MeshGeometry, AttributeSettersRoundTripRefuseWrongCountsAndRemoveTheirChannel)
{
    // The second normal has length 2 and the last is not of unit length either, so a setter that
    // normalised its input would fail the byte comparison.
    const Vector3f normals[] = {Vector3f(0, 0, 1), Vector3f(0, 2, 0), Vector3f(1, 0, 0), Vector3f(0.5f, 0.5f, 0)};
    const Vector4f tangents[] = {Vector4f(1, 0, 0, -1), Vector4f(0, 1, 0, 1), Vector4f(0, 0, 1, 1),
                                 Vector4f(3, 2, 1, -1)};
    // The last pair lies outside 0 to 1 to show that coordinates are stored without clamping.
    const Vector2f uvs[] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0.25f, 1), Vector2f(7, -3)};
    const ColorRGBA32 colors32[] = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(255, 0, 128, 9), ColorRGBA32(10, 20, 30, 40),
                                    ColorRGBA32(0, 0, 0, 0)};
    const ColorRGBAf colors[] = {ColorRGBAf(0, 1, 0.5f, 1), ColorRGBAf(1, 1, 1, 1), ColorRGBAf(0, 0, 0, 0),
                                 ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f)};

    struct Case
    {
        const char* name;
        int channel;
        std::function<bool(Mesh&, uint32_t)> set; // the family's data with a count
        // Rows pass null with a count of 0 or of 4; both must remove the channel, so the count
        // does not matter once the pointer is null.
        std::function<bool(Mesh&)> remove;
        std::function<bool(const Mesh&)> readBack; // true when the values came back
    };
    // The lambdas capture the arrays above by reference, so the table must not outlive them. The
    // two "colors" rows write the same channel, once from bytes and once from floats, and expect
    // the same refusal text.
    const Case cases[] = {
        {"normals", kVertexChannelNormal, [&](Mesh& m, uint32_t n) { return m.SetNormals(normals, n); },
         [](Mesh& m) { return m.SetNormals(nullptr, 4); },
         [&](const Mesh& m) {
             Vector3f out[4];
             // The extractor's result is tested first, so the array is compared only after it has
             // been filled. Comparing bytes demands the exact stored floats, without a tolerance.
             return m.ExtractNormalArray(out) && memcmp(out, normals, sizeof(out)) == 0;
         }},
        {"tangents", kVertexChannelTangent, [&](Mesh& m, uint32_t n) { return m.SetTangents(tangents, n); },
         [](Mesh& m) { return m.SetTangents(nullptr, 0); },
         [&](const Mesh& m) {
             Vector4f out[4];
             return m.ExtractTangentArray(out) && memcmp(out, tangents, sizeof(out)) == 0;
         }},
        {"uv", kVertexChannelTexCoord0, [&](Mesh& m, uint32_t n) { return m.SetUv(0, uvs, n); },
         [](Mesh& m) { return m.SetUv(0, nullptr, 0); },
         [&](const Mesh& m) {
             Vector2f out[4];
             return m.ExtractUvArray(0, out) && memcmp(out, uvs, sizeof(out)) == 0;
         }},
        {"uv2", kVertexChannelTexCoord1, [&](Mesh& m, uint32_t n) { return m.SetUv(1, uvs, n); },
         [](Mesh& m) { return m.SetUv(1, nullptr, 4); },
         [&](const Mesh& m) {
             Vector2f out[4];
             return m.ExtractUvArray(1, out) && memcmp(out, uvs, sizeof(out)) == 0;
         }},
        {"colors", kVertexChannelColor, [&](Mesh& m, uint32_t n) { return m.SetColors32(colors32, n); },
         [](Mesh& m) { return m.SetColors32(nullptr, 0); },
         [&](const Mesh& m) {
             ColorRGBA32 out[4];
             ColorRGBAf outF[4];
             if (!m.ExtractColorArray32(out) || memcmp(out, colors32, sizeof(out)) != 0 || !m.ExtractColorArray(outF))
                 return false;
             // Byte colours read back as floats are divided by 255: entry 1, (255, 0, 128, 9),
             // becomes (1, 0, 128/255, 9/255).
             return outF[1] == ColorRGBAf(1, 0, 128 / 255.0f, 9 / 255.0f);
         }},
        {"colors", kVertexChannelColor, [&](Mesh& m, uint32_t n) { return m.SetColors(colors, n); },
         [](Mesh& m) { return m.SetColors(nullptr, 0); },
         [&](const Mesh& m) {
             ColorRGBA32 out[4];
             // Float colours are scaled by 255 and rounded: 0.5 gives 127.5 and is stored as 128,
             // while 0.2, 0.4, 0.6 and 0.8 give 51, 102, 153 and 204.
             return m.ExtractColorArray32(out) && out[0] == ColorRGBA32(0, 255, 128, 255) &&
                    out[3] == ColorRGBA32(51, 102, 153, 204);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshHolder mesh;
        // Each row gets a fresh mesh of four vertices, so a count of 4 is the only one its setter
        // may accept and no channel is left over from the row before.
        ASSERT_TRUE(mesh->SetVertices(kCorners, 4));
        {
            LogCapture log(LogCapture::kQuietConsole);
            EXPECT_FALSE(c.set(*mesh.mesh, 3));
            EXPECT_EQ(1, CountLogged(log, OutOfBounds(c.name)));
        }
        // The refused call must not have created the channel either.
        EXPECT_FALSE(mesh->GetVertexData().HasChannel(c.channel));
        EXPECT_FALSE(c.readBack(*mesh.mesh)); // an absent channel extracts nothing
        ASSERT_TRUE(c.set(*mesh.mesh, 4));
        EXPECT_TRUE(mesh->GetVertexData().HasChannel(c.channel));
        EXPECT_TRUE(c.readBack(*mesh.mesh));
        // A wrong count leaves the values as they were.
        {
            LogCapture log(LogCapture::kQuietConsole);
            // The source arrays hold four entries, so a count of 5 has to be refused before any
            // element is read.
            EXPECT_FALSE(c.set(*mesh.mesh, 5));
        }
        EXPECT_TRUE(c.readBack(*mesh.mesh));
        EXPECT_TRUE(c.remove(*mesh.mesh));
        EXPECT_FALSE(mesh->GetVertexData().HasChannel(c.channel));
        // Removing one attribute rebuilds nothing else: the positions stay.
        EXPECT_TRUE(mesh->GetVertexData().HasChannel(kVertexChannelVertex));
    }
}

// Components are clamped to 0 to 1 before they are scaled: 1.2 becomes 255, -0.1 becomes 0, and
// 0.5 rounds from 127.5 up to 128.
TEST(MeshGeometry, ColorsAreClampedAndRoundedToBytes)
{
    MeshHolder mesh;
    ASSERT_TRUE(mesh->SetVertices(kCorners, 1));
    const ColorRGBAf color(1.2f, -0.1f, 0.5f, 1.0f);
    ASSERT_TRUE(mesh->SetColors(&color, 1));
    ColorRGBA32 out;
    ASSERT_TRUE(mesh->ExtractColorArray32(&out));
    EXPECT_EQ(ColorRGBA32(255, 0, 128, 255), out);
}

// Covers the upper limit of the vertex count, when bounds are computed anew, and the lower limit
// set by the indices in use.
TEST(MeshGeometry, VertexCountLimitsAndBoundsFollowTheCount)
{
    MeshHolder mesh;
    std::vector<Vector3f> many(65536, Vector3f(1, 2, 3));
    // Index 65534 is the last vertex of a 65535-vertex mesh. Being the only one that differs, it
    // shows in the bounds only if the scan reaches the very end.
    many[65534] = Vector3f(-4, 0, 0);
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(mesh->SetVertices(many.data(), 65536));
        EXPECT_EQ(1, CountLogged(log, "Mesh.vertices is too large. A mesh may not have more than 65000 vertices."));
        // A refused array leaves the mesh as empty as it was.
        EXPECT_EQ(0u, mesh->GetVertexCount());
    }
    // The largest count accepted here; one vertex more was refused above.
    ASSERT_TRUE(mesh->SetVertices(many.data(), 65535));
    EXPECT_EQ(65535u, mesh->GetVertexCount());
    // The box spans (-4, 0, 0) to (1, 2, 3), so its centre is (-1.5, 1, 1.5).
    EXPECT_EQ(Vector3f(-1.5f, 1, 1.5f), mesh->GetBounds().GetCenter());

    // Same count: positions change, bounds stay; another count: recomputed and announced.
    MeshHolder small;
    CountingUser user;
    ASSERT_TRUE(small->SetVertices(kCorners, 4));
    small->AddIntermediateUser(user);
    const Vector3f moved[] = {Vector3f(10, 10, 10), Vector3f(11, 10, 10), Vector3f(10, 12, 10), Vector3f(10, 10, 13)};
    ASSERT_TRUE(small->SetVertices(moved, 4));
    EXPECT_EQ(0, user.counts[IntermediateMeshUser::kMeshBoundsChanged]);
    // Still the centre of the box of kCorners, although all four positions have moved. A caller
    // that moves vertices without changing their count has to ask for new bounds itself.
    EXPECT_EQ(Vector3f(1, 1, 3), small->GetBounds().GetCenter());
    ASSERT_TRUE(small->SetVertices(moved, 3));
    EXPECT_EQ(1, user.counts[IntermediateMeshUser::kMeshBoundsChanged]);
    // The first three moved points span (10, 10, 10) to (11, 12, 10), which gives this centre and
    // a half size of (0.5, 1, 0).
    EXPECT_EQ(Vector3f(10.5f, 11, 10), small->GetBounds().GetCenter());
    EXPECT_EQ(Vector3f(0.5f, 1, 0), small->GetBounds().GetExtent());

    // Shrinking below an index of any sub-mesh is refused.
    small->SetSubMeshCount(2);
    // Only sub-mesh 1 refers to vertex 2, while sub-mesh 0 is empty. A check that looked at the
    // first sub-mesh alone would let the count drop to 2 and leave index 2 without a vertex.
    const uint32_t line[] = {0, 2};
    ASSERT_TRUE(small->SetIndices(line, 2, 1, kMeshTopologyLines));
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(small->SetVertices(moved, 2));
        EXPECT_EQ(1, CountLogged(log, "Mesh.vertices is too small. The supplied vertex array has less vertices than "
                                      "are referenced by the triangles array."));
    }
    EXPECT_EQ(3u, small->GetVertexCount());
}

// Growing from three to five vertices must keep the old attribute values and fill the new entries:
// zero for normals and both coordinate sets, opaque white for colours. Every channel is set before
// the growth, because only channels that exist are extended.
TEST(MeshGeometry, GrownVerticesGetWhiteColoursAndZeroAttributes)
{
    MeshHolder mesh;
    ASSERT_TRUE(mesh->SetVertices(kCorners, 3));
    const Vector3f normals[] = {Vector3f(0, 0, 1), Vector3f(0, 1, 0), Vector3f(1, 0, 0)};
    const Vector2f uv[] = {Vector2f(1, 2), Vector2f(3, 4), Vector2f(5, 6)};
    const ColorRGBA32 colors[] = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8), ColorRGBA32(9, 10, 11, 12)};
    ASSERT_TRUE(mesh->SetNormals(normals, 3));
    ASSERT_TRUE(mesh->SetUv(0, uv, 3));
    ASSERT_TRUE(mesh->SetUv(1, uv, 3));
    ASSERT_TRUE(mesh->SetColors32(colors, 3));
    // The first three positions repeat the old ones; the last two are new and have no attributes
    // supplied.
    const Vector3f five[] = {kCorners[0], kCorners[1], kCorners[2], Vector3f(7, 7, 7), Vector3f(8, 8, 8)};
    ASSERT_TRUE(mesh->SetVertices(five, 5));

    Vector3f n[5];
    Vector2f u0[5], u1[5];
    ColorRGBA32 c[5];
    ASSERT_TRUE(mesh->ExtractNormalArray(n));
    ASSERT_TRUE(mesh->ExtractUvArray(0, u0));
    ASSERT_TRUE(mesh->ExtractUvArray(1, u1));
    ASSERT_TRUE(mesh->ExtractColorArray32(c));
    // Old vertices keep their values even though the vertex data had to be laid out again for the
    // larger count.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(normals[i], n[i]);
        EXPECT_EQ(uv[i], u1[i]);
        EXPECT_EQ(colors[i], c[i]);
    }
    for (int i = 3; i < 5; ++i)
    {
        EXPECT_EQ(Vector3f(0, 0, 0), n[i]);
        EXPECT_EQ(Vector2f(0, 0), u0[i]);
        EXPECT_EQ(Vector2f(0, 0), u1[i]);
        EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), c[i]);
    }
}

// Once stream compression is set, the vertex writers refuse and change nothing. The vertices
// therefore have to be supplied before SetStreamCompression, as here.
TEST(MeshGeometry, StoredCompressedMeshesIgnoreVertexWriters)
{
    MeshHolder mesh;
    ASSERT_TRUE(mesh->SetVertices(kCorners, 4));
    mesh->SetStreamCompression(1);
    const Vector3f normals[4] = {};
    EXPECT_FALSE(mesh->SetVertices(kCorners, 3));
    EXPECT_FALSE(mesh->SetNormals(normals, 4));
    // This call has no result to test; the missing normal channel below shows that it did nothing.
    mesh->RecalculateNormals();
    EXPECT_EQ(4u, mesh->GetVertexCount());
    EXPECT_FALSE(mesh->GetVertexData().HasChannel(kVertexChannelNormal));
}

// A channel stored in half floats (a mesh laid out before its compression changed) is converted
// before float values are written into it.
TEST(MeshGeometry, WritersConvertAChannelStoredInAnotherFormat)
{
    MeshHolder mesh;
    ASSERT_TRUE(mesh->SetVertices(kCorners, 4));
    const Vector3f normals[] = {Vector3f(0.1f, 0.2f, 0.3f), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    // Keeps the count at 4 but adds a normal channel and lays the data out again with half-float
    // channels, which gives the starting state the test needs.
    mesh->ResizeVertices(4, mesh->GetAvailableChannels() | (1u << kVertexChannelNormal), kVertexStreamsSingle,
                         kVertexChannelsHalf);
    // Without a half-float channel at this point the conversion checked below would not be
    // exercised.
    ASSERT_EQ(kChannelFormatFloat16, mesh->GetVertexData().GetChannel(kVertexChannelNormal).format);
    ASSERT_TRUE(mesh->SetNormals(normals, 4));
    EXPECT_EQ(kChannelFormatFloat, mesh->GetVertexData().GetChannel(kVertexChannelNormal).format);
    Vector3f out[4];
    ASSERT_TRUE(mesh->ExtractNormalArray(out));
    // 0.1, 0.2 and 0.3 have no exact half-float form, so equal bytes show that the values were
    // written as full floats and did not pass through the old format.
    EXPECT_EQ(0, memcmp(out, normals, sizeof(out)));
    Vector3f positions[4];
    ASSERT_TRUE(mesh->ExtractVertexArray(positions));
    // Converting the normal channel lays the vertex data out again, and the positions have to
    // survive that move.
    EXPECT_EQ(0, memcmp(positions, kCorners, sizeof(positions)));
}

// Checks which refusal wins when an input breaks several rules, then follows the shared index
// buffer as sub-mesh 1 is filled before sub-mesh 0. The sub-meshes' indices lie in one 16-bit
// buffer in sub-mesh order, without gaps.
TEST(MeshGeometry, IndexSettingChecksInOrderAndKeepsSubMeshesBackToBack)
{
    MeshHolder mesh;
    ASSERT_TRUE(mesh->SetVertices(kCorners, 4));
    mesh->SetSubMeshCount(2);
    const uint32_t quad[] = {0, 1, 2, 3};
    const uint32_t outside[] = {0, 1, 4};
    struct Case
    {
        const uint32_t* indices;
        uint32_t count;
        uint32_t subMesh;
        int32_t topology;
        const char* message;
    };
    // The first row is wrong twice, null indices and sub-mesh 5 of 2, and must report the null
    // pointer. In the last row three indices do not form whole lines, yet what is reported is
    // index 4 on a mesh with vertices 0 to 3.
    const Case refused[] = {
        {nullptr, 3, 5, kMeshTopologyTriangles, "failed setting triangles. triangles is NULL"},
        {quad, 3, 2, kMeshTopologyTriangles, "Failed setting triangles. Submesh index is out of bounds."},
        {quad, 4, 0, kMeshTopologyTriangles,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {outside, 3, 0, kMeshTopologyLines, "Failed setting triangles. Some indices are referencing out of bounds vertices."},
    };
    for (const Case& c : refused)
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(mesh->SetIndices(c.indices, c.count, c.subMesh, c.topology)) << c.message;
        EXPECT_EQ(1, CountLogged(log, c.message)) << c.message;
    }
    // None of the refused calls may leave indices behind.
    EXPECT_EQ(0u, mesh->GetTotalIndexCount());

    // The four refused as triangles are two triangles as a quad.
    ASSERT_TRUE(mesh->SetIndices(quad, 4, 1, kMeshTopologyQuads));
    dynamic_array<uint32_t> out(kMemTempAlloc);
    ASSERT_TRUE(mesh->GetTrianglesOfSubMesh(out, 1));
    // A quad a, b, c, d is read as the triangles a, b, c and a, c, d.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), Vec(out));
    // Sub-mesh 0 is still empty, so sub-mesh 1 starts at the beginning of the buffer.
    EXPECT_EQ(0u, mesh->GetSubMeshFast(1).firstByte);

    // A longer list for sub-mesh 0 moves sub-mesh 1's indices behind it.
    const uint16_t first[] = {2, 1, 3};
    ASSERT_TRUE(mesh->SetIndicesComplex16(first, 3, 0, kMeshTopologyTriangles));
    // Three indices of two bytes each now lie in front.
    EXPECT_EQ(6u, mesh->GetSubMeshFast(1).firstByte);
    // The vertex range is computed from the indices: 2, 1, 3 start at vertex 1 and span three
    // vertices.
    EXPECT_EQ(1u, mesh->GetSubMeshFast(0).firstVertex);
    EXPECT_EQ(3u, mesh->GetSubMeshFast(0).vertexCount);
    EXPECT_EQ((std::vector<uint32_t>{2, 1, 3, 0, 1, 2, 0, 2, 3}), Triangles(*mesh.mesh));
    // GetIndices returns the stored quad unexpanded and replaces the six entries that out still
    // held.
    ASSERT_TRUE(mesh->GetIndices(out, 1));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3}), Vec(out));

    // Triangle k exists for k below the triangle count.
    uint32_t triangle[3];
    // Triangles are numbered across sub-meshes: 0 is the single triangle of sub-mesh 0, while 1
    // and 2 are the halves of the quad. Number 2 is therefore 0, 2, 3.
    ASSERT_TRUE(mesh->GetTriangle(2, triangle));
    EXPECT_EQ(0u, triangle[0]);
    EXPECT_EQ(3u, triangle[2]);
    EXPECT_FALSE(mesh->GetTriangle(3, triangle));
    // The largest value guards against wrap-around: a test written as k + 1 <= count would compute
    // 0 and accept it.
    EXPECT_FALSE(mesh->GetTriangle(0xFFFFFFFFu, triangle));
}

// One sub-mesh each of triangles, lines and a strip, to show how the readers treat topologies they
// cannot return as triangles or as a strip.
TEST(MeshGeometry, ReadersRefuseBadSubMeshesAndLinesGiveNoTriangles)
{
    MeshHolder mesh;
    ASSERT_TRUE(mesh->SetVertices(kCorners, 4));
    mesh->SetSubMeshCount(3);
    const uint32_t tri[] = {0, 1, 2};
    const uint32_t lines[] = {0, 1, 1, 2};
    // The repeated 3 at the end makes a third triangle, 2, 3, 3, which has no area.
    const uint32_t strip[] = {0, 1, 2, 3, 3};
    ASSERT_TRUE(mesh->SetIndices(tri, 3, 0, kMeshTopologyTriangles));
    ASSERT_TRUE(mesh->SetIndices(lines, 4, 1, kMeshTopologyLines));
    ASSERT_TRUE(mesh->SetIndices(strip, 5, 2, kMeshTopologyTriangleStrip));
    dynamic_array<uint32_t> out(kMemTempAlloc);
    struct Case
    {
        std::function<bool()> call;
        const char* message;
    };
    // Valid sub-meshes are 0 to 2, so 3 is the first index past the end. The last row names an
    // existing sub-mesh and is refused for its topology alone.
    const Case cases[] = {
        {[&] { return mesh->GetIndices(out, 3); }, "Failed getting indices. Submesh index is out of bounds."},
        {[&] { return mesh->GetTriangleStrip(out, 3); }, "Failed getting triangles. Submesh index is out of bounds."},
        {[&] { return mesh->GetTrianglesOfSubMesh(out, 7); }, "Failed getting triangles. Submesh index is out of bounds."},
        {[&] { return mesh->GetTrianglesOfSubMesh(out, 1); }, "Failed getting triangles. Submesh topology is lines or points."},
    };
    for (const Case& c : cases)
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(c.call()) << c.message;
        // The cases share one list that starts empty, so a refused call must not add anything to
        // it.
        EXPECT_TRUE(out.empty()) << c.message;
        EXPECT_EQ(1, CountLogged(log, c.message)) << c.message;
    }
    // The strip reads back as it is and as its non-degenerate triangles; all triangles skip the lines.
    ASSERT_TRUE(mesh->GetTriangleStrip(out, 2));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 3}), Vec(out));
    // Asking a triangle-list sub-mesh for its strip is not an error: the call succeeds and clears
    // the five indices left from the call before.
    ASSERT_TRUE(mesh->GetTriangleStrip(out, 0));
    EXPECT_TRUE(out.empty());
    {
        LogCapture log(LogCapture::kQuietConsole);
        // The strip's second triangle is 1, 2, 3 with its first two indices swapped to 2, 1, 3,
        // which keeps the facing of the first. The degenerate third one is dropped.
        EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 1, 2, 2, 1, 3}), Triangles(*mesh.mesh));
        EXPECT_EQ(1, CountLogged(log, "Failed getting triangles. Submesh topology is lines or points."));
    }
}

// Changing the number of sub-meshes is announced once; setting the same number again is not. Added
// records are empty, and removed ones take their indices with them.
TEST(MeshGeometry, SubMeshCountAppendsEmptyRecordsAndCutsTheBuffer)
{
    MeshHolder mesh;
    ASSERT_TRUE(mesh->SetVertices(kCorners, 4));
    const uint32_t tri[] = {0, 1, 2};
    // Accepted without a call to SetSubMeshCount, so a new mesh already has one sub-mesh.
    ASSERT_TRUE(mesh->SetIndices(tri, 3, 0, kMeshTopologyTriangles));
    CountingUser user;
    mesh->AddIntermediateUser(user);
    mesh->SetSubMeshCount(3);
    EXPECT_EQ(1, user.counts[IntermediateMeshUser::kMeshBoundsChanged]);
    for (uint32_t i = 1; i < 3; ++i)
    {
        // An empty record starts where the used part of the buffer ends: three indices of two
        // bytes make 6.
        EXPECT_EQ(6u, mesh->GetSubMeshFast(i).firstByte);
        EXPECT_EQ(0u, mesh->GetSubMeshFast(i).indexCount);
        EXPECT_EQ(AABB::zero, mesh->GetSubMeshFast(i).localAABB);
    }
    mesh->SetSubMeshCount(3);
    EXPECT_EQ(1, user.counts[IntermediateMeshUser::kMeshBoundsChanged]);
    // Dropping the last record also empties the index buffer, so no indices remain without an
    // owner.
    mesh->SetSubMeshCount(0);
    EXPECT_EQ(0u, mesh->GetSubMeshCount());
    EXPECT_EQ(0u, mesh->GetTotalIndexCount());
}

// The terrain's mode: the first sub-mesh covers every vertex within the mesh's bounds, unannounced.
TEST(MeshGeometry, KnownBoundsModeAppliesToTheFirstSubMeshOnly)
{
    MeshHolder mesh;
    ASSERT_TRUE(mesh->SetVertices(kCorners, 4));
    mesh->SetSubMeshCount(2);
    CountingUser user;
    mesh->AddIntermediateUser(user);
    // Only vertices 1 and 2 are used, so a computed range would be 1 to 2. That differs from the
    // full range of four vertices expected for sub-mesh 0.
    const uint16_t tri[] = {1, 2, 1};
    ASSERT_TRUE(mesh->SetIndicesComplex(tri, 3, 0, kMeshTopologyTriangles, Mesh::kIndexInput16 | Mesh::kIndexKnownBounds));
    // The user was added after SetSubMeshCount, so its counter starts at zero and reflects the
    // index calls only.
    EXPECT_EQ(0, user.counts[IntermediateMeshUser::kMeshBoundsChanged]);
    EXPECT_EQ(0u, mesh->GetSubMeshFast(0).firstVertex);
    EXPECT_EQ(4u, mesh->GetSubMeshFast(0).vertexCount);
    EXPECT_EQ(mesh->GetBounds(), mesh->GetSubMeshFast(0).localAABB);
    // For another sub-mesh the range is computed as usual.
    ASSERT_TRUE(mesh->SetIndicesComplex(tri, 3, 1, kMeshTopologyTriangles, Mesh::kIndexInput16 | Mesh::kIndexKnownBounds));
    // The same flags on sub-mesh 1 do not suppress the notice.
    EXPECT_EQ(1, user.counts[IntermediateMeshUser::kMeshBoundsChanged]);
    EXPECT_EQ(1u, mesh->GetSubMeshFast(1).firstVertex);
    EXPECT_EQ(2u, mesh->GetSubMeshFast(1).vertexCount);
}

// Each vertex normal is the sum of the cross products of its triangles, normalised at the end. A
// cross product is twice as long as the triangle's area, so larger faces weigh more. Here the
// faces give (0, 0, 1) and (0, -3, 0); vertices 0 and 1 get (0, -3, 1) divided by the root of 10,
// where equal weights would give (0, -0.707, 0.707).
TEST(MeshGeometry, RecalculatedNormalsAreAreaWeightedUnitSums)
{
    // Two triangles of different areas and planes share the edge 0-1; a line sub-mesh is skipped.
    const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0.5f, 0, -3),
                                  Vector3f(9, 9, 9)};
    MeshHolder mesh;
    ASSERT_TRUE(mesh->SetVertices(positions, 5));
    mesh->SetSubMeshCount(2);
    const uint32_t triangles[] = {0, 1, 2, 1, 0, 3};
    // Joins vertex 2, which has a triangle, with vertex 4, which has none. The line must not add
    // to either.
    const uint32_t line[] = {2, 4};
    ASSERT_TRUE(mesh->SetIndices(triangles, 6, 0, kMeshTopologyTriangles));
    ASSERT_TRUE(mesh->SetIndices(line, 2, 1, kMeshTopologyLines));
    {
        LogCapture log(LogCapture::kQuietConsole);
        mesh->RecalculateNormals();
        EXPECT_EQ(1, CountLogged(log, "Failed getting triangles. Submesh topology is lines or points."));
    }
    // The expected sums, from the face cross products computed in double.
    auto faceNormal = [&](int a, int b, int c) {
        const Vector3f u = positions[b] - positions[a], v = positions[c] - positions[a];
        return std::vector<double>{(double)u.y * v.z - (double)u.z * v.y, (double)u.z * v.x - (double)u.x * v.z,
                                   (double)u.x * v.y - (double)u.y * v.x};
    };
    const std::vector<double> f0 = faceNormal(0, 1, 2), f1 = faceNormal(1, 0, 3);
    // One sum per vertex: 0 and 1 lie on the shared edge and get both faces, 2 and 3 get one each,
    // and 4 belongs to no triangle.
    std::vector<std::vector<double>> expected = {
        {f0[0] + f1[0], f0[1] + f1[1], f0[2] + f1[2]}, {f0[0] + f1[0], f0[1] + f1[1], f0[2] + f1[2]}, f0, f1, {0, 0, 0}};
    Vector3f out[5];
    ASSERT_TRUE(mesh->ExtractNormalArray(out));
    for (int i = 0; i < 5; ++i)
    {
        const std::vector<double>& e = expected[i];
        const double length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
        // A zero sum is left at zero, since dividing by its length would give NaN.
        const double scale = length > 0 ? 1 / length : 0;
        EXPECT_NEAR(e[0] * scale, out[i].x, 1e-6) << i;
        EXPECT_NEAR(e[1] * scale, out[i].y, 1e-6) << i;
        EXPECT_NEAR(e[2] * scale, out[i].z, 1e-6) << i;
    }
    // Neighbouring floats near 1 are about 6e-8 apart, so this tolerance demands exactly (0, 0, 1)
    // in x and z for a vertex with a single axis-aligned face.
    EXPECT_NEAR(0.0, out[2].x, 1e-9);
    EXPECT_NEAR(1.0, out[2].z, 1e-9);
}

// The mesh box covers all vertices, the sub-mesh box only those its indices use. Vertex 0 is left
// out of the triangle, so the two boxes differ.
TEST(MeshGeometry, RecalculatedBoundsMatchTheComputedBoxes)
{
    const Vector3f positions[] = {Vector3f(-2, 5, 1), Vector3f(4, -1, 3), Vector3f(0, 0, -7), Vector3f(1, 1, 1)};
    MeshHolder mesh;
    ASSERT_TRUE(mesh->SetVertices(positions, 4));
    const uint32_t tri[] = {1, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(tri, 3, 0, kMeshTopologyTriangles));
    // Clears the box that SetVertices computed, so that the values below can come only from
    // RecalculateBounds.
    mesh->SetBounds(AABB::zero);
    mesh->RecalculateBounds();
    // All four points span (-2, -1, -7) to (4, 5, 3).
    EXPECT_EQ(Vector3f(1, 2, -2), mesh->GetBounds().GetCenter());
    EXPECT_EQ(Vector3f(3, 3, 5), mesh->GetBounds().GetExtent());
    // Vertices 1 to 3 span (0, -1, -7) to (4, 1, 3).
    EXPECT_EQ(Vector3f(2, 0, -2), mesh->GetSubMeshFast(0).localAABB.GetCenter());
    EXPECT_EQ(Vector3f(2, 1, 5), mesh->GetSubMeshFast(0).localAABB.GetExtent());
}

// An uneven scale separates the right treatment of normals from plain multiplication by the
// matrix. Colours, coordinates and the w of the tangents must pass through unchanged.
TEST(MeshGeometry, TransformedCopyPlacesPositionsNormalsAndTangents)
{
    MeshHolder source;
    ASSERT_TRUE(source->SetVertices(kCorners, 3));
    const Vector3f normals[] = {Vector3f(1, 1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0)};
    const Vector4f tangents[] = {Vector4f(1, 0, 0, -1), Vector4f(0, 1, 0, 1), Vector4f(1, 1, 1, -1)};
    const Vector2f uv[] = {Vector2f(1, 2), Vector2f(3, 4), Vector2f(5, 6)};
    const ColorRGBA32 colors[] = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8), ColorRGBA32(9, 10, 11, 12)};
    ASSERT_TRUE(source->SetNormals(normals, 3));
    ASSERT_TRUE(source->SetTangents(tangents, 3));
    ASSERT_TRUE(source->SetUv(0, uv, 3));
    ASSERT_TRUE(source->SetColors32(colors, 3));
    const uint32_t tri[] = {0, 1, 2};
    ASSERT_TRUE(source->SetIndices(tri, 3, 0, kMeshTopologyTriangles));

    // Scale (2, 1, 1), then a shift: normals go through the inverse transpose, (1/2, 1, 0).
    Matrix4x4f m;
    m.SetIdentity();
    // Get takes row, then column: the diagonal holds the scale and column 3 the shift.
    m.Get(0, 0) = 2;
    m.Get(0, 3) = 10;
    m.Get(2, 3) = -1;
    MeshHolder copy;
    copy->CopyTransformed(*source.mesh, m);
    ASSERT_EQ(3u, copy->GetVertexCount());
    Vector3f p[3], n[3];
    Vector4f t[3];
    Vector2f u[3];
    ColorRGBA32 c[3];
    ASSERT_TRUE(copy->ExtractVertexArray(p));
    ASSERT_TRUE(copy->ExtractNormalArray(n));
    ASSERT_TRUE(copy->ExtractTangentArray(t));
    ASSERT_TRUE(copy->ExtractUvArray(0, u));
    ASSERT_TRUE(copy->ExtractColorArray32(c));
    for (int i = 0; i < 3; ++i)
    {
        // Corner 0, (-1, 0, 2), becomes (8, 0, 1).
        EXPECT_EQ(Vector3f(kCorners[i].x * 2 + 10, kCorners[i].y, kCorners[i].z - 1), p[i]) << i;
        EXPECT_EQ(uv[i], u[i]);
        EXPECT_EQ(colors[i], c[i]);
        EXPECT_EQ(tangents[i].w, t[i].w);
    }
    // The normal (1, 1, 0) turns into (1/2, 1, 0), whose squared length is 1.25. Scaling it like a
    // position would give (2, 1, 0) instead.
    const float k = 1.0f / std::sqrt(1.25f);
    EXPECT_NEAR(0.5f * k, n[0].x, 1e-6f);
    EXPECT_NEAR(k, n[0].y, 1e-6f);
    EXPECT_EQ(Vector3f(0, 0, 1), n[1]);
    EXPECT_EQ(Vector3f(0, 0, 0), n[2]); // too short to normalise
    // The tangent (1, 0, 0) shrinks to (1/2, 0, 0) and is brought back to length 1.
    EXPECT_NEAR(1.0f, t[0].x, 1e-6f);
    EXPECT_NEAR(1.0f / 3.0f, t[2].x, 1e-6f); // (1/2, 1, 1) / 1.5
    EXPECT_NEAR(2.0f / 3.0f, t[2].z, 1e-6f);
    // Indices and bounds are copied, not transformed.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), Triangles(*copy.mesh));
    // The copied box no longer encloses the moved vertices; a caller that needs a fitting one has
    // to recalculate it.
    EXPECT_EQ(source->GetBounds(), copy->GetBounds());
}

// Adding bone weights switches the mesh to the skinned stream layout, and removing them switches
// it back. Both steps rearrange the stored vertex data.
TEST(MeshGeometry, SkinOfAnotherCountIsRefusedAndNoSkinReturnsToOneStream)
{
    MeshHolder mesh;
    ASSERT_TRUE(mesh->SetVertices(kCorners, 4));
    BoneInfluence skin[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        // Each vertex follows one bone of its own with full weight.
        skin[i].weight[0] = 1;
        skin[i].boneIndex[0] = i;
    }
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 4));
    // Compares addresses: the mesh refers to the shared layout constant rather than to a copy of
    // it.
    EXPECT_EQ(&kVertexStreamsSkinned, &mesh->GetStreamsLayout());
    EXPECT_TRUE(mesh->GetVertexData().ConformsToStreamsLayout(kVertexStreamsSkinned));
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(mesh->SetBoneWeights(skin, 3));
        EXPECT_EQ(1, CountLogged(log, OutOfBounds("boneWeights")));
    }
    // The refused skin of three leaves the earlier four weights in place.
    EXPECT_EQ(4u, mesh->GetBoneWeights().size());
    ASSERT_TRUE(mesh->SetBoneWeights(nullptr, 0));
    EXPECT_TRUE(mesh->GetBoneWeights().empty());
    EXPECT_TRUE(mesh->GetVertexData().ConformsToStreamsLayout(kVertexStreamsSingle));
    Vector3f back[4];
    ASSERT_TRUE(mesh->ExtractVertexArray(back));
    // The positions went from one stream to the skinned layout and back, and must return with the
    // same bytes.
    EXPECT_EQ(0, memcmp(back, kCorners, sizeof(back)));
}

// Older records hold either faces or a strip, and store normal, tangent and sign together. Both
// index forms become triangle lists, and the sign becomes the w of the tangent.
TEST(MeshGeometry, OldFormsGiveTriangleListsNormalsAndTangents)
{
    MeshHolder mesh;
    ASSERT_TRUE(mesh->SetVertices(kCorners, 4));
    MeshOldSubMesh records[2];
    records[0].faces.push_back(MeshOldFace{{0, 1, 2}});
    const uint16_t strip[] = {0, 1, 2, 3};
    records[1].strip.assign(strip, strip + 4);
    // The mesh had one sub-mesh until now; the records replace it and set the count to two.
    ASSERT_TRUE(mesh->SetIndicesFromOldForm(records, 2));
    ASSERT_EQ(2u, mesh->GetSubMeshCount());
    EXPECT_EQ(kMeshTopologyTriangles, mesh->GetSubMeshFast(1).topology);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 1, 2, 2, 1, 3}), Triangles(*mesh.mesh));

    MeshOldTangent tangents[4];
    // Every entry differs, so a mix-up between vertices shows: vertex 3 has normal (0, 0, 3),
    // tangent (3, 0, 0) and sign 1, and even vertices have sign -1.
    for (int i = 0; i < 4; ++i)
        tangents[i] = MeshOldTangent{Vector3f(0, 0, (float)i), Vector3f((float)i, 0, 0), i % 2 ? 1.0f : -1.0f};
    // Another count than the vertices is refused: it would drop or invent vertices.
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(mesh->SetNormalsAndTangentsOldForm(tangents, 3));
        EXPECT_EQ(1u, log.Entries().size());
    }
    EXPECT_EQ(4u, mesh->GetVertexCount());
    ASSERT_TRUE(mesh->SetNormalsAndTangentsOldForm(tangents, 4));
    Vector3f n[4];
    Vector4f t[4];
    ASSERT_TRUE(mesh->ExtractNormalArray(n));
    ASSERT_TRUE(mesh->ExtractTangentArray(t));
    EXPECT_EQ(Vector3f(0, 0, 3), n[3]);
    EXPECT_EQ(Vector4f(3, 0, 0, 1), t[3]);
    EXPECT_EQ(Vector4f(2, 0, 0, -1), t[2]);
}

// Both conversions must give the same triangles and buffer layout; they differ in that only the
// checked one notifies the mesh's users.
TEST(MeshGeometry, StripsBecomeTriangleListsWithOrWithoutChecks)
{
    // Gives 0, 1, 2 and 2, 1, 3. The repeated 3 makes the other two triangles degenerate, so six
    // indices remain.
    const uint32_t strip[] = {0, 1, 2, 3, 3, 0};
    const uint32_t tri[] = {3, 2, 1};
    for (bool raw : {false, true})
    {
        SCOPED_TRACE(raw ? "raw" : "checked");
        MeshHolder mesh;
        ASSERT_TRUE(mesh->SetVertices(kCorners, 4));
        mesh->SetSubMeshCount(2);
        ASSERT_TRUE(mesh->SetIndices(strip, 6, 0, kMeshTopologyTriangleStrip));
        ASSERT_TRUE(mesh->SetIndices(tri, 3, 1, kMeshTopologyTriangles));
        // Triangles already expands strips while reading, so the list taken before the conversion
        // can be compared directly with the one after it.
        const std::vector<uint32_t> before = Triangles(*mesh.mesh);
        CountingUser user;
        mesh->AddIntermediateUser(user);
        if (raw)
            mesh->DestripifySubMeshesRaw();
        else
            mesh->DestripifySubMeshes();
        EXPECT_EQ(before, Triangles(*mesh.mesh));
        EXPECT_EQ(kMeshTopologyTriangles, mesh->GetSubMeshFast(0).topology);
        EXPECT_EQ(6u, mesh->GetSubMeshFast(0).indexCount);
        // Sub-mesh 1 has to start right behind the six converted indices of two bytes each.
        EXPECT_EQ(12u, mesh->GetSubMeshFast(1).firstByte);
        // Reduced to 0 or 1 because the checked form may send more than one notice.
        EXPECT_EQ(raw ? 0 : 1, user.counts[IntermediateMeshUser::kMeshBoundsChanged] > 0 ? 1 : 0);
    }
}

// The limit is exclusive: a highest index of 3 passes for four vertices and fails for three.
TEST(MeshGeometry, IndexBufferChecksAndByteSwap)
{
    MeshHolder mesh;
    ASSERT_TRUE(mesh->SetVertices(kCorners, 4));
    const uint32_t tri[] = {0, 1, 3};
    ASSERT_TRUE(mesh->SetIndices(tri, 3, 0, kMeshTopologyTriangles));
    // With null and 0 the mesh's own index buffer is checked.
    EXPECT_TRUE(mesh->IndicesBelowVertexCount(4, nullptr, 0));
    EXPECT_FALSE(mesh->IndicesBelowVertexCount(3, nullptr, 0));
    const uint16_t own[] = {1, 2};
    // A supplied list is checked instead of the mesh's buffer, whose index 3 would fail this
    // limit.
    EXPECT_TRUE(mesh->IndicesBelowVertexCount(3, own, 2));
    mesh->SwapIndexByteOrder();
    // Each 16-bit index is swapped on its own: 0x0001 becomes 0x0100 and 0x0003 becomes 0x0300.
    // The values now exceed the vertex count, and GetTriangles returns them all the same.
    EXPECT_EQ((std::vector<uint32_t>{0, 0x100, 0x300}), Triangles(*mesh.mesh));
    // A second swap restores the original order.
    mesh->SwapIndexByteOrder();
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 3}), Triangles(*mesh.mesh));
}

// Values are read through the source's formats and written as floats before the destination's own
// layout is applied, so half-float storage on either side gives the right values.
TEST(MeshGeometry, TransformedCopyReadsAndWritesThroughStoredFormats)
{
    MeshHolder source;
    // All values, including the shifted results, are exact in half floats, so the checks need no
    // tolerance.
    const Vector3f positions[] = {Vector3f(1, 2, 3), Vector3f(-4, 0.5f, 8)};
    const Vector3f normals[] = {Vector3f(0, 1, 0), Vector3f(0, 0, -1)};
    ASSERT_TRUE(source->SetVertices(positions, 2));
    ASSERT_TRUE(source->SetNormals(normals, 2));
    // Keeps count and channels and changes only how they are stored.
    source->ResizeVertices(2, source->GetAvailableChannels(), kVertexStreamsSingle, kVertexChannelsHalf);
    ASSERT_EQ(kChannelFormatFloat16, source->GetVertexData().GetChannel(kVertexChannelNormal).format);

    MeshHolder copy;
    // Set on the destination before the copy. SetVertices refuses on such a mesh, but
    // CopyTransformed must still fill it.
    copy->SetStreamCompression(1);
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(1, 3) = 4;
    copy->CopyTransformed(*source.mesh, m);
    Vector3f p[2], n[2];
    ASSERT_TRUE(copy->ExtractVertexArray(p));
    ASSERT_TRUE(copy->ExtractNormalArray(n));
    // Only y is shifted, by 4: 2 becomes 6, and in the second vertex 0.5 becomes 4.5. The normals
    // ignore the shift.
    EXPECT_EQ(Vector3f(1, 6, 3), p[0]);
    EXPECT_EQ(Vector3f(-4, 4.5f, 8), p[1]);
    EXPECT_EQ(normals[0], n[0]);
    EXPECT_EQ(normals[1], n[1]);
    // After the float values are written, the copy must end in the channel layout its own settings
    // ask for.
    EXPECT_TRUE(copy->GetVertexData().ConformsToChannelsLayout(copy->GetChannelsLayout()));
}
