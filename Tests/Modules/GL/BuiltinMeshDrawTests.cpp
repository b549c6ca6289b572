// The built-in meshes of "kavra default resources", as the generator writes them and the
// asset-file manager reads them, drawn with DrawMeshRaw on the OpenGL device (llvmpipe): their
// pixels are the ones their projected triangles cover; stored with half and byte stream layouts
// they draw their normals (as colours) like the float layout does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Gfx/GL/VBOGL.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Objects/GameObjectTestSupport.h"
#include "Support/BuiltinMeshFiles.h"

namespace
{
constexpr int kWidth = 640, kHeight = 480;
// Pixels per unit at distance 1 under the 60-degree vertical field of view.
const float kFocal = (kHeight / 2) / std::tan(30.0f * 3.14159265f / 180.0f);

// Where a mesh is drawn: a translation and, for some, a rotation about X or Y (world = R v + t).
struct Placement
{
    Vector3f position;
    float rows[3][3];

    Vector3f Apply(const Vector3f& v) const
    {
        return Vector3f(rows[0][0] * v.x + rows[0][1] * v.y + rows[0][2] * v.z + position.x,
                        rows[1][0] * v.x + rows[1][1] * v.y + rows[1][2] * v.z + position.y,
                        rows[2][0] * v.x + rows[2][1] * v.y + rows[2][2] * v.z + position.z);
    }
    Matrix4x4f Matrix() const
    {
        Matrix4x4f m;
        m.SetIdentity();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m.Get(r, c) = rows[r][c];
        m.SetPosition(position);
        return m;
    }
};

const Placement kAhead = {Vector3f(0, 0, 5), {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
// The plane lies in XZ: turned a quarter about X to face the camera, far enough to fit.
const Placement kPlaneUpright = {Vector3f(0, 0, 20), {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}};
// Half a turn about Y: the cube's +z face, normal (0, 0, 1), faces the camera.
const Placement kTurned = {Vector3f(0, 0, 5), {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};

Placement PlacementFor(const std::string& name)
{
    return name.find("Plane") != std::string::npos ? kPlaneUpright : kAhead;
}

// A camera at the origin looking along +z under the 60-degree projection, black target, white
// current colour (the unlit pass), the mesh's world matrix.
void SetUpCamera(const Placement& placement)
{
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    device.SetViewport(0, 0, kWidth, kHeight);
    Matrix4x4f projection, view;
    projection.SetPerspective(60.0f, (float)kWidth / kHeight, 0.3f, 1000.0f);
    view.SetScale(Vector3f(1, 1, -1));
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(placement.Matrix());
    const float black[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearAll, black, 1.0f, 0);
    const float white[4] = {1, 1, 1, 1};
    device.SetColor(white);
}

std::vector<uint8_t> Screen()
{
    std::vector<uint8_t> rgba((size_t)kWidth * kHeight * 4);
    EXPECT_TRUE(TestGLDevice().CaptureScreenshot(0, 0, kWidth, kHeight, rgba.data()));
    return rgba;
}

// Per pixel, how far (in pixels) its centre lies inside the nearest-covering projected triangle:
// positive inside, negative outside. Computed from the mesh's own vertices and triangles.
std::vector<float> Coverage(const Mesh& mesh, const Placement& placement)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    EXPECT_TRUE(mesh.ExtractVertices(vertices));
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    const_cast<Mesh&>(mesh).GetTriangles(triangles);
    std::vector<float> screen(vertices.size() * 2);
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        const Vector3f w = placement.Apply(vertices[i]);
        screen[i * 2] = kWidth / 2 + kFocal * w.x / w.z;
        screen[i * 2 + 1] = kHeight / 2 + kFocal * w.y / w.z;
    }
    std::vector<float> inside((size_t)kWidth * kHeight, -1e9f);
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const float* p[3] = {&screen[triangles[t] * 2], &screen[triangles[t + 1] * 2], &screen[triangles[t + 2] * 2]};
        const float area = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]);
        if (std::fabs(area) < 1e-6f)
            continue;
        const float sign = area > 0 ? 1.0f : -1.0f;
        const int left = std::max(0, (int)std::floor(std::min({p[0][0], p[1][0], p[2][0]})) - 1);
        const int right = std::min(kWidth - 1, (int)std::ceil(std::max({p[0][0], p[1][0], p[2][0]})) + 1);
        const int bottom = std::max(0, (int)std::floor(std::min({p[0][1], p[1][1], p[2][1]})) - 1);
        const int top = std::min(kHeight - 1, (int)std::ceil(std::max({p[0][1], p[1][1], p[2][1]})) + 1);
        for (int y = bottom; y <= top; ++y)
        {
            for (int x = left; x <= right; ++x)
            {
                const float cx = x + 0.5f, cy = y + 0.5f;
                float nearest = 1e9f;
                for (int e = 0; e < 3; ++e)
                {
                    const float* a = p[e];
                    const float* b = p[(e + 1) % 3];
                    const float dx = b[0] - a[0], dy = b[1] - a[1];
                    const float length = std::sqrt(dx * dx + dy * dy);
                    const float distance = length > 0 ? sign * (dx * (cy - a[1]) - dy * (cx - a[0])) / length : -1e9f;
                    nearest = std::min(nearest, distance);
                }
                float& cell = inside[(size_t)y * kWidth + x];
                cell = std::max(cell, nearest);
            }
        }
    }
    return inside;
}

// White where a centre lies clearly inside, black where clearly outside; centres within 0.02
// pixels of an edge may go either way by the fill rule. Returns the white pixels counted.
int ExpectCoverage(const std::vector<uint8_t>& rgba, const std::vector<float>& inside)
{
    int wrong = 0, white = 0;
    for (size_t i = 0; i < inside.size(); ++i)
    {
        const uint8_t value = rgba[i * 4];
        white += value == 255;
        if (std::fabs(inside[i]) < 0.02f)
            continue;
        if (value != (inside[i] > 0 ? 255 : 0) && wrong++ < 5)
            ADD_FAILURE() << "pixel (" << i % kWidth << ", " << i / kWidth << ") is " << (int)value << ", "
                          << inside[i] << " pixels inside";
    }
    EXPECT_EQ(0, wrong);
    return white;
}

// The nearest surface shows (its normal, as a colour); the target's depth was cleared to 1.
void EnableDepthTest()
{
    gGL.glEnable(GL_DEPTH_TEST);
    gGL.glDepthFunc(GL_LESS);
    gGL.glDepthMask(GL_TRUE);
}

VertexChannelBindings PositionsOnly()
{
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
    return bindings;
}

VertexChannelBindings NormalsAsColours()
{
    VertexChannelBindings bindings = PositionsOnly();
    bindings.Bind(kVertexChannelNormal, kVertexTargetColor);
    return bindings;
}
} // namespace

TEST(BuiltinMeshDrawing, EachMeshCoversThePixelsOfItsProjectedTriangles)
{
    ASSERT_GE(TestGLDevice().GetCurrentTargetWidth(), kWidth);
    ASSERT_GE(TestGLDevice().GetCurrentTargetHeight(), kHeight);
    BuiltinMeshFiles files;
    ASSERT_EQ(files.meshes.size(), 13u);
    for (const BuiltinMeshFiles::Entry& entry : files.meshes)
    {
        SCOPED_TRACE(entry.name);
        Mesh& mesh = *entry.mesh;
        ASSERT_EQ(mesh.GetSubMeshCount(), 1u);
        const Placement placement = PlacementFor(entry.name);
        SetUpCamera(placement);
        DrawMeshRaw(PositionsOnly(), mesh, 0);
        const std::vector<uint8_t> rgba = Screen();
        const int white = ExpectCoverage(rgba, Coverage(mesh, placement));
        EXPECT_GT(white, 2000); // the shape is there, not a speck

        // The geometry itself, by formula: the shapes' extents.
        const Vector3f extent = mesh.GetBounds().GetExtent();
        const bool tall = entry.name.find("Capsule") != std::string::npos || entry.name.find("Cylinder") != std::string::npos;
        if (entry.name.find("Plane") != std::string::npos)
        {
            EXPECT_NEAR(extent.x, 5.0f, 1e-5f);
        }
        else if (entry.name == "pyramid.fbx")
        {
            // The spot light volume: apex at the origin, the 2 x 2 base at z = 1.
            EXPECT_NEAR(extent.x, 1.0f, 1e-5f);
            EXPECT_NEAR(extent.y, 1.0f, 1e-5f);
            EXPECT_NEAR(extent.z, 0.5f, 1e-5f);
        }
        else if (entry.name.find("ico") == std::string::npos)
        {
            EXPECT_NEAR(extent.y, tall ? 1.0f : 0.5f, 1e-5f);
        }
        else
        {
            // The point light volumes hold the unit sphere: every face at least 1 from the centre,
            // facing out.
            dynamic_array<Vector3f> vertices(kMemTempAlloc);
            ASSERT_TRUE(mesh.ExtractVertices(vertices));
            dynamic_array<uint32_t> triangles(kMemTempAlloc);
            mesh.GetTriangles(triangles);
            for (size_t t = 0; t + 2 < triangles.size(); t += 3)
            {
                const Vector3f& a = vertices[triangles[t]];
                const Vector3f n = Normalize(Cross(vertices[triangles[t + 1]] - a, vertices[triangles[t + 2]] - a));
                EXPECT_GE(Dot(n, a), 1.0f - 1e-4f) << t;
            }
        }

        // The quad: a 1x1 square at z = 5, half-size 0.5 / 5 x 415.69 = 41.57 pixels.
        if (entry.name == "Quad.fbx")
        {
            int wrong = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                {
                    const bool in = x >= 278 && x <= 361 && y >= 198 && y <= 281;
                    wrong += rgba[((size_t)y * kWidth + x) * 4] != (in ? 255 : 0);
                }
            EXPECT_EQ(wrong, 0);
        }
        // The cube's front face hides the rest: a square of half-size 0.5 / 4.5 x 415.69 = 46.19.
        if (entry.name == "Cube.fbx")
        {
            EXPECT_EQ(white, 92 * 92);
        }
    }
}

TEST(BuiltinMeshDrawing, HalfAndByteStreamLayoutsDrawTheSameNormals)
{
    BuiltinMeshFiles files;
    ASSERT_EQ(files.meshes.size(), 13u);
    const std::vector<Mesh*> half = files.WithStreamCompression(1);
    const std::vector<Mesh*> bytes = files.WithStreamCompression(2);
    ASSERT_EQ(half.size(), files.meshes.size());
    ASSERT_EQ(bytes.size(), files.meshes.size());
    for (size_t i = 0; i < files.meshes.size(); ++i)
    {
        const std::string& name = files.meshes[i].name;
        SCOPED_TRACE(name);
        // Really stored small: normals in halves and in bytes, positions still float.
        EXPECT_EQ(half[i]->GetStreamCompression(), 1);
        EXPECT_EQ(half[i]->GetVertexData().GetChannel(kVertexChannelNormal).format, kChannelFormatFloat16);
        EXPECT_EQ(bytes[i]->GetVertexData().GetChannel(kVertexChannelNormal).format, kChannelFormatByte);
        EXPECT_EQ(bytes[i]->GetVertexData().GetChannel(kVertexChannelVertex).format, kChannelFormatFloat);

        const bool isCube = name == "Cube.fbx";
        const Placement placement = isCube ? kTurned : PlacementFor(name);
        SetUpCamera(placement);
        EnableDepthTest();
        DrawMeshRaw(NormalsAsColours(), *files.meshes[i].mesh, 0);
        const std::vector<uint8_t> reference = Screen();
        if (isCube)
        {
            // Normal (0, 0, 1) as a colour: blue.
            EXPECT_TRUE(PixelNear(ReadPixel(320, 240), 0, 0, 255, 255, 0));
        }
        int lit = 0;
        for (size_t p = 0; p < reference.size(); p += 4)
            lit += reference[p] + reference[p + 1] + reference[p + 2] > 0;
        if (name.find("Quad") == std::string::npos)
        {
            EXPECT_GT(lit, 500); // normals with positive parts show
        }
        for (Mesh* small : {half[i], bytes[i]})
        {
            SetUpCamera(placement);
            EnableDepthTest();
            DrawMeshRaw(NormalsAsColours(), *small, 0);
            const std::vector<uint8_t> drawn = Screen();
            int wrong = 0, worst = 0;
            for (size_t p = 0; p < drawn.size(); p += 4)
            {
                for (int c = 0; c < 3; ++c)
                {
                    const int difference = std::abs((int)drawn[p + c] - (int)reference[p + c]);
                    worst = std::max(worst, difference);
                    wrong += difference > 2;
                }
            }
            EXPECT_EQ(wrong, 0) << "compression " << (int)small->GetStreamCompression() << ", largest difference "
                                << worst;
        }
    }
}

// A loaded mesh's first upload keeps vertices and indices in one driver buffer; new indices and
// then new vertices, each uploaded alone after a draw, are what the next draws cover.
TEST(BuiltinMeshDrawing, PartsUploadedAgainAfterTheFirstDrawAreDrawn)
{
    BuiltinMeshFiles files;
    Mesh* cube = nullptr;
    for (const BuiltinMeshFiles::Entry& entry : files.meshes)
        if (entry.name == "Cube.fbx")
            cube = entry.mesh;
    ASSERT_NE(cube, nullptr);
    const Placement placement = PlacementFor("Cube.fbx");
    SetUpCamera(placement);
    DrawMeshRaw(PositionsOnly(), *cube, 0);
    EXPECT_EQ(ExpectCoverage(Screen(), Coverage(*cube, placement)), 92 * 92);
    const VBOGL* vbo = static_cast<const VBOGL*>(cube->GetDeviceBuffer(1u << kVertexChannelVertex));
    ASSERT_NE(vbo, nullptr);
    EXPECT_EQ(vbo->GetVertexBufferName(), vbo->GetIndexBufferName());

    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    cube->GetTriangles(triangles);
    ASSERT_GE(triangles.size(), 12u);
    // Every other triangle: half of each face is left.
    std::vector<uint32_t> half;
    for (size_t t = 0; t + 2 < triangles.size(); t += 6)
        half.insert(half.end(), {triangles[t], triangles[t + 1], triangles[t + 2]});
    ASSERT_TRUE(cube->SetIndices(half.data(), (uint32_t)half.size(), 0, kMeshTopologyTriangles));
    SetUpCamera(placement);
    DrawMeshRaw(PositionsOnly(), *cube, 0);
    const int halfWhite = ExpectCoverage(Screen(), Coverage(*cube, placement));
    EXPECT_GT(halfWhite, 2000);
    EXPECT_LT(halfWhite, 92 * 92);
    vbo = static_cast<const VBOGL*>(cube->GetDeviceBuffer(1u << kVertexChannelVertex));
    EXPECT_NE(vbo->GetVertexBufferName(), vbo->GetIndexBufferName());

    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    ASSERT_TRUE(cube->ExtractVertices(vertices));
    for (Vector3f& v : vertices)
        v = v * 0.5f;
    ASSERT_TRUE(cube->SetVertices(vertices.data(), (uint32_t)vertices.size()));
    SetUpCamera(placement);
    DrawMeshRaw(PositionsOnly(), *cube, 0);
    const int smallWhite = ExpectCoverage(Screen(), Coverage(*cube, placement));
    EXPECT_GT(smallWhite, 200);
    EXPECT_LT(smallWhite, halfWhite);
}

// The cube's texture coordinates are the built-in face table's: each face, (+z, -z, +x, -x, +y, -y),
// holds the whole texture, its corners (at +-0.5) given u, v by the table. Drawn turned so that its +z
// face looks at the camera, with an 8 x 8 checker (one texel per cell, nearest filtering, raw GL) on
// unit 0, the face shows 8 x 8 cells where u = 0.5 - x, v = y + 0.5 put them: the table's u mirrored,
// so the texture reads the right way round from outside.
TEST(BuiltinMeshDrawing, TheCubeShowsTheWholeTextureOnEachFace)
{
    struct Corner
    {
        float x, y, z, u, v;
    };
    static const Corner kTable[6][4] = {
        {{-1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, -1, 1, 1, 0}, {-1, -1, 1, 0, 0}},
        {{1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}},
        {{1, 1, 1, 0, 1}, {1, 1, -1, 1, 1}, {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0}},
        {{-1, 1, -1, 0, 1}, {-1, 1, 1, 1, 1}, {-1, -1, 1, 1, 0}, {-1, -1, -1, 0, 0}},
        {{-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1}, {1, 1, 1, 1, 0}, {-1, 1, 1, 0, 0}},
        {{-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1}, {1, -1, -1, 1, 0}, {-1, -1, -1, 0, 0}},
    };
    BuiltinMeshFiles files;
    Mesh* cube = nullptr;
    for (const BuiltinMeshFiles::Entry& entry : files.meshes)
        if (entry.name == "Cube.fbx")
            cube = entry.mesh;
    ASSERT_NE(cube, nullptr);
    dynamic_array<Vector3f> vertices(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<Vector2f> uv(kMemTempAlloc);
    ASSERT_TRUE(cube->ExtractVertices(vertices));
    ASSERT_TRUE(cube->ExtractNormals(normals));
    ASSERT_TRUE(cube->ExtractUv(0, uv));
    ASSERT_EQ(vertices.size(), 24u);
    // Every vertex is a table corner of the face its normal names, with that corner's u, v.
    int matched = 0;
    for (size_t i = 0; i < vertices.size(); ++i)
        for (const auto& face : kTable)
        {
            const Vector3f centre = (Vector3f(face[0].x, face[0].y, face[0].z) + Vector3f(face[2].x, face[2].y, face[2].z)) * 0.5f;
            if (Dot(centre, normals[i]) < 0.99f)
                continue;
            for (const Corner& c : face)
                if (vertices[i] == Vector3f(c.x, c.y, c.z) * 0.5f)
                {
                    EXPECT_EQ(uv[i].x, 1.0f - c.u) << i; // seen from outside: u mirrored
                    EXPECT_EQ(uv[i].y, c.v) << i;
                    ++matched;
                }
        }
    EXPECT_EQ(matched, 24);

    uint8_t texels[8 * 8 * 4];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const uint8_t value = (x + y) % 2 == 0 ? 255 : 0;
            uint8_t* t = &texels[(y * 8 + x) * 4];
            t[0] = value;
            t[1] = value;
            t[2] = value;
            t[3] = 255;
        }
    GLuint texture = 0;
    gGL.glGenTextures(1, &texture);
    gGL.glActiveTextureARB(GL_TEXTURE0_ARB);
    gGL.glBindTexture(GL_TEXTURE_2D, texture);
    gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    SetUpCamera(kTurned);
    EnableDepthTest();
    gGL.glEnable(GL_TEXTURE_2D);
    gGL.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    VertexChannelBindings bindings = PositionsOnly();
    bindings.Bind(kVertexChannelTexCoord0, kVertexTargetTexCoord0);
    DrawMeshRaw(bindings, *cube, 0);
    const std::vector<uint8_t> rgba = Screen();
    gGL.glDisable(GL_TEXTURE_2D);
    gGL.glBindTexture(GL_TEXTURE_2D, 0);
    gGL.glDeleteTextures(1, &texture);
    TestGLDevice().InvalidateState();

    // The face lies at depth 4.5; turned half about y, local x is minus world x.
    int checked = 0, wrong = 0;
    std::set<int> cells;
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px)
        {
            const float x = -((float)px + 0.5f - kWidth / 2) * 4.5f / kFocal;
            const float y = ((float)py + 0.5f - kHeight / 2) * 4.5f / kFocal;
            // Read from outside, u runs to the viewer's right: local -x.
            const float u = (0.5f - x) * 8.0f, v = (y + 0.5f) * 8.0f;
            // Pixels within a tenth of a cell of a cell edge may go either way.
            if (u < 0.1f || v < 0.1f || u > 7.9f || v > 7.9f || std::fabs(u - std::round(u)) < 0.1f ||
                std::fabs(v - std::round(v)) < 0.1f)
                continue;
            const int cu = (int)std::floor(u), cv = (int)std::floor(v);
            const int expected = (cu + cv) % 2 == 0 ? 255 : 0;
            ++checked;
            cells.insert(cv * 8 + cu);
            const uint8_t* p = &rgba[((size_t)py * kWidth + px) * 4];
            if (p[0] != expected && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << px << ", " << py << ") is " << (int)p[0] << ", cell " << cu << ", " << cv;
        }
    EXPECT_EQ(cells.size(), 64u);
    EXPECT_GT(checked, 4000);
    EXPECT_EQ(wrong, 0);
}
