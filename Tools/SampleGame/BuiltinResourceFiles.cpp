/*
 * Builds the two built-in resource files of the player from code, shader texts and an installed
 * font. WriteBuiltinResourceFiles walks the resource table and hands each row of a handled class
 * to AddRow, which makes a temporary engine object or a plain stored struct, fills it and adds it
 * to a SerializedFileWriter under a fixed local file ID. Objects refer to each other through
 * made-up negative instance IDs that are mapped to those file IDs, so a row can name another that
 * comes later in the table. The second file holds only the shaders marked as not belonging to the
 * default resources.
 */
#include "Tools/SampleGame/BuiltinResourceFiles.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/SampleGame/StoredGUISkin.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace
{
const float kPi = 3.14159265358979f;

// Makes an object with default values, or returns null when none can be produced. The cast is
// unchecked, so T must be the class that classID stands for. The caller owns the object and ends
// it with DeleteObjectInternal.
template<class T>
T* NewObject(int32_t classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    object->Reset();
    return static_cast<T*>(object);
}

// "GameSkin/button on.png" -> "button on".
std::string AssetName(const char* rowName)
{
    return DeletePathNameExtension(GetLastPathNameComponent(rowName));
}

// --- Meshes ---

struct Geometry
{
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> indices;
    // Given texture coordinates and tangents; empty: derived from the direction from the centre.
    std::vector<Vector2f> uv;
    // Must have one entry per vertex whenever uv is filled: FillMesh tests uv alone and then reads
    // both at the same index.
    std::vector<Vector4f> tangents;

    void Triangle(uint32_t a, uint32_t b, uint32_t c)
    {
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(c);
    }
    // Takes the corners in order around the edge and splits along the diagonal from a to c. Both
    // triangles keep the winding of a, b, c.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
};

// A surface of revolution about the Y axis through the profile's (radius, height) points, top to
// bottom; rings of radius 0 close the ends.
Geometry Revolve(const std::vector<std::pair<float, float>>& profile, int segments)
{
    // Each profile point becomes a ring of segments + 1 vertices, the last at the same place as
    // the first, so the faces never have to wrap their indices. Sphere's 17 points with 24
    // segments give 17 * 25 = 425 vertices and 16 * 24 * 2 = 768 triangles.
    Geometry g;
    for (const std::pair<float, float>& point : profile)
    {
        for (int s = 0; s <= segments; ++s)
        {
            const float angle = 2.0f * kPi * (float)s / (float)segments;
            g.vertices.push_back(Vector3f(point.first * std::cos(angle), point.second, point.first * std::sin(angle)));
        }
    }
    const uint32_t ring = (uint32_t)segments + 1;
    for (uint32_t r = 0; r + 1 < (uint32_t)profile.size(); ++r)
    {
        // With the profile running from top to bottom these quads wind outwards; a profile from
        // bottom to top would turn the faces and the normals inwards. Next to a ring of radius 0,
        // one triangle of each quad has no area.
        for (uint32_t s = 0; s < (uint32_t)segments; ++s)
            g.Quad(r * ring + s, r * ring + s + 1, (r + 1) * ring + s + 1, (r + 1) * ring + s);
    }
    return g;
}

// Quarter circle of radius r around height centre: from the pole (up or down) to the equator.
void AddCap(std::vector<std::pair<float, float>>& profile, float radius, float centre, bool top, int steps)
{
    // Adds steps + 1 points, both ends included. The top cap runs from pole to equator and the
    // bottom one from equator to pole, so the two can follow each other in one profile. With
    // radius 0.5, centre 0 and 8 steps, i = 4 gives t = pi / 4 and the point (0.354, 0.354), or
    // (0.354, -0.354) for the bottom.
    for (int i = 0; i <= steps; ++i)
    {
        const float t = (top ? (float)i : (float)(steps - i)) / (float)steps * (kPi / 2.0f);
        profile.push_back({radius * std::sin(t), centre + (top ? 1.0f : -1.0f) * radius * std::cos(t)});
    }
}

Geometry Sphere()
{
    std::vector<std::pair<float, float>> profile;
    AddCap(profile, 0.5f, 0.0f, true, 8);
    // Both caps end on the same equator here, so one copy is dropped; keeping it would add a band
    // of quads without height.
    profile.pop_back();
    AddCap(profile, 0.5f, 0.0f, false, 8);
    return Revolve(profile, 24);
}

Geometry Capsule()
{
    std::vector<std::pair<float, float>> profile;
    // The two equators lie at heights 0.5 and -0.5, so both are kept and the band between them is
    // the straight side. The whole shape reaches from height -1 to 1.
    AddCap(profile, 0.5f, 0.5f, true, 6);
    AddCap(profile, 0.5f, -0.5f, false, 6);
    return Revolve(profile, 24);
}

Geometry Cylinder()
{
    // Radius 0.5 and height 2. Each rim is a single ring shared by the side and the end, so
    // FillMesh averages the normals across the edge.
    return Revolve({{0.0f, 1.0f}, {0.5f, 1.0f}, {0.5f, -1.0f}, {0.0f, -1.0f}}, 20);
}

// The cube of the built-in face table: per face (+z, -z, +x, -x, +y, -y) its four corners in drawing
// order, each with the whole texture's corner (u mirrored for the outside view), so every face shows
// the whole texture once, read the right way round from outside. Corners at
// +-0.5, triangles facing out, tangents along u with the handedness of v.
Geometry Cube()
{
    struct Corner
    {
        float x, y, z, u, v;
    };
    static const Corner kFaces[6][4] = {
        {{-1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, -1, 1, 1, 0}, {-1, -1, 1, 0, 0}},
        {{1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}},
        {{1, 1, 1, 0, 1}, {1, 1, -1, 1, 1}, {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0}},
        {{-1, 1, -1, 0, 1}, {-1, 1, 1, 1, 1}, {-1, -1, 1, 1, 0}, {-1, -1, -1, 0, 0}},
        {{-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1}, {1, 1, 1, 1, 0}, {-1, 1, 1, 0, 0}},
        {{-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1}, {1, -1, -1, 1, 0}, {-1, -1, -1, 0, 0}},
    };
    Geometry g;
    for (const auto& face : kFaces)
    {
        // Each face gets four vertices of its own, 24 in all, so normals, texture coordinates and
        // tangents are not shared across the cube's edges.
        const uint32_t first = (uint32_t)g.vertices.size();
        Vector3f p[4];
        for (int k = 0; k < 4; ++k)
        {
            p[k] = Vector3f(face[k].x, face[k].y, face[k].z) * 0.5f;
            g.vertices.push_back(p[k]);
            // The table is laid out for a sky seen from inside; a cube is seen from outside, so u
            // runs the other way and no face reads mirrored.
            g.uv.push_back(Vector2f(1.0f - face[k].u, face[k].v));
        }
        const Vector3f outward = p[0] + p[2]; // twice the face's centre: its unit normal
        // Corner 1 to 0 runs along u at v = 1, corner 2 to 1 along v.
        const Vector3f tangent = Normalize(p[0] - p[1]);
        // The sign tells whether normal x tangent points along v or against it. For the +z face
        // the normal is (0, 0, 1) and the tangent (-1, 0, 0); their cross product (0, -1, 0) is
        // opposite to v, which runs up, so the result is -1.
        const float handedness = Dot(Cross(outward, tangent), p[1] - p[2]) >= 0.0f ? 1.0f : -1.0f;
        for (int k = 0; k < 4; ++k)
            g.tangents.push_back(Vector4f(tangent.x, tangent.y, tangent.z, handedness));
        // Picks the order whose triangles face out, whichever way the table lists the corners. On
        // the +z face the cross product points to -z, so the reversed order is used.
        if (Dot(Cross(p[1] - p[0], p[2] - p[0]), outward) > 0.0f)
            g.Quad(first, first + 1, first + 2, first + 3);
        else
            g.Quad(first, first + 3, first + 2, first + 1);
    }
    return g;
}

// A grid of cells in the XZ plane, size units wide.
Geometry Plane(int cells, float size)
{
    // Each side has one more vertex than it has cells: Plane(10, 10) makes 11 * 11 = 121 vertices
    // from -5 to 5 and 200 triangles. cells must be above 0, as it divides.
    Geometry g;
    for (int z = 0; z <= cells; ++z)
    {
        for (int x = 0; x <= cells; ++x)
            g.vertices.push_back(Vector3f(size * ((float)x / (float)cells - 0.5f), 0.0f, size * ((float)z / (float)cells - 0.5f)));
    }
    const uint32_t row = (uint32_t)cells + 1;
    for (uint32_t z = 0; z < (uint32_t)cells; ++z)
    {
        // Going along z before x makes the faces look up, towards +Y.
        for (uint32_t x = 0; x < (uint32_t)cells; ++x)
            g.Quad(z * row + x, (z + 1) * row + x, (z + 1) * row + x + 1, z * row + x + 1);
    }
    return g;
}

Geometry Quad()
{
    Geometry g;
    g.vertices = {Vector3f(-0.5f, -0.5f, 0.0f), Vector3f(0.5f, -0.5f, 0.0f), Vector3f(0.5f, 0.5f, 0.0f),
                  Vector3f(-0.5f, 0.5f, 0.0f)};
    // The corners are listed counter to the vertex order so that the face looks towards -Z.
    g.Quad(0, 3, 2, 1);
    return g;
}

Geometry Icosahedron()
{
    Geometry g;
    // The golden ratio: with it the twelve points below are the corners of three crossed
    // rectangles, all equally far from the centre and from their neighbours.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    const float points[12][3] = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                 {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    // Scaled to radius 0.5. The faces share these twelve vertices, so the normals come out smooth
    // rather than flat.
    for (const float* p : points)
        g.vertices.push_back(Normalize(Vector3f(p[0], p[1], p[2])) * 0.5f);
    const uint32_t faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                                   {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                                   {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (const uint32_t* f : faces)
        g.Triangle(f[0], f[1], f[2]);
    return g;
}

Geometry Icosphere(int subdivisions)
{
    Geometry g = Icosahedron();
    for (int level = 0; level < subdivisions; ++level)
    {
        // The middle of an edge is remembered under its two corners, smaller index first, because
        // the neighbouring triangle walks the same edge the other way. Both then use one vertex
        // and no seam opens. The map starts empty at each level, since splitting replaces the
        // edges.
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> middles;
        auto middle = [&](uint32_t a, uint32_t b) {
            const std::pair<uint32_t, uint32_t> key(std::min(a, b), std::max(a, b));
            auto found = middles.find(key);
            if (found != middles.end())
                return found->second;
            // The middle of a chord lies inside the sphere; normalising pushes it back out to
            // radius 0.5.
            g.vertices.push_back(Normalize(g.vertices[a] + g.vertices[b]) * 0.5f);
            const uint32_t index = (uint32_t)g.vertices.size() - 1;
            middles[key] = index;
            return index;
        };
        std::vector<uint32_t> previous;
        // The old triangles are moved aside and the index list starts empty, as each triangle is
        // replaced by four. Two levels turn 20 triangles into 320 and 12 vertices into 162.
        previous.swap(g.indices);
        for (size_t i = 0; i + 2 < previous.size(); i += 3)
        {
            const uint32_t a = previous[i], b = previous[i + 1], c = previous[i + 2];
            const uint32_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
            // Three corner triangles and the middle one, each wound like the triangle they
            // replace.
            g.Triangle(a, ab, ca);
            g.Triangle(b, bc, ab);
            g.Triangle(c, ca, bc);
            g.Triangle(ab, bc, ca);
        }
    }
    return g;
}

Geometry Pyramid()
{
    Geometry g;
    g.vertices = {Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, -0.5f, -0.5f), Vector3f(0.5f, -0.5f, 0.5f),
                  Vector3f(-0.5f, -0.5f, 0.5f), Vector3f(0.0f, 0.5f, 0.0f)};
    // The base faces down and the four sides face out. The sides share the base corners and the
    // apex, so the lighting is smooth across the edges.
    g.Quad(0, 1, 2, 3);
    g.Triangle(0, 4, 1);
    g.Triangle(1, 4, 2);
    g.Triangle(2, 4, 3);
    g.Triangle(3, 4, 0);
    return g;
}

// The deferred light volumes are drawn scaled by the light's range: the sphere meshes must hold
// the whole unit sphere (their faces lie inside the circle through their vertices, so the vertices
// are pushed out until every face is at least 1 from the centre).
Geometry EnclosingUnitSphere(Geometry g)
{
    // Stays infinite when there are no triangles. The check after the loop then leaves the
    // vertices alone, as it does when a face's plane passes through the centre, where the division
    // would fail.
    float nearest = INFINITY;
    for (size_t i = 0; i + 2 < g.indices.size(); i += 3)
    {
        const Vector3f& a = g.vertices[g.indices[i]];
        const Vector3f normal = Normalize(Cross(g.vertices[g.indices[i + 1]] - a, g.vertices[g.indices[i + 2]] - a));
        // The dot product of a unit normal with a point of the face is the distance of the face's
        // plane from the centre. For the icosahedron of radius 0.5 this is about 0.397, so its
        // vertices end up about 1.26 from the centre.
        nearest = std::min(nearest, std::fabs(Dot(normal, a)));
    }
    if (nearest > 0.0f && nearest < INFINITY)
        for (Vector3f& v : g.vertices)
            v = v / nearest;
    return g;
}

// The spot light volume: apex at the origin, the square base at z = 1 with corners (+-1, +-1);
// scaled by (range / cotangent, range / cotangent, range) it holds the light's cone.
Geometry SpotVolume()
{
    Geometry g;
    g.vertices = {Vector3f(0, 0, 0), Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)};
    // Four sides around the apex and a two-triangle base, all wound to face out.
    g.Triangle(0, 2, 1);
    g.Triangle(0, 3, 2);
    g.Triangle(0, 4, 3);
    g.Triangle(0, 1, 4);
    g.Quad(1, 2, 3, 4);
    return g;
}

// Picks the shape by the asset name without folder or extension; the comparison is exact and
// case-sensitive.
Geometry MeshGeometry(const std::string& name)
{
    if (name == "Cube")
        return Cube();
    if (name == "Sphere" || name == "New-Sphere")
        return Sphere();
    if (name == "Capsule" || name == "New-Capsule")
        return Capsule();
    if (name == "Cylinder" || name == "New-Cylinder")
        return Cylinder();
    if (name == "Plane" || name == "New-Plane")
        return Plane(10, 10.0f);
    if (name == "Quad")
        return Quad();
    if (name == "icosahedron")
        return EnclosingUnitSphere(Icosahedron());
    if (name == "icosphere")
        return EnclosingUnitSphere(Icosphere(2));
    // This name belongs to the spot light volume. The solid from Pyramid() is what a name matched
    // by no test above gets.
    if (name == "pyramid")
        return SpotVolume();
    return Pyramid();
}

// Stores the geometry with what drawing and lighting need: smooth normals (the area-weighted face
// normals of each vertex), uv0 and tangents as the geometry gives them or else by the direction from
// the centre (longitude, height) with tangents along u, one triangle sub-mesh and the bounds.
void FillMesh(Mesh& mesh, const Geometry& g)
{
    const size_t n = g.vertices.size();
    std::vector<Vector3f> normals(n, Vector3f::zero);
    for (size_t i = 0; i + 2 < g.indices.size(); i += 3)
    {
        const Vector3f& a = g.vertices[g.indices[i]];
        const Vector3f& b = g.vertices[g.indices[i + 1]];
        const Vector3f& c = g.vertices[g.indices[i + 2]];
        // Left unnormalised on purpose: its length is twice the triangle's area, which gives the
        // weighting. Triangles without area, such as those at the poles of a revolved shape, add
        // nothing.
        const Vector3f face = Cross(b - a, c - a);
        for (int k = 0; k < 3; ++k)
            normals[g.indices[i + k]] += face;
    }
    std::vector<Vector2f> uv(n);
    std::vector<Vector4f> tangents(n);
    for (size_t i = 0; i < n; ++i)
    {
        const float length = Magnitude(normals[i]);
        // A vertex used by no triangle with area has no direction of its own and gets the up
        // vector instead of a division by zero.
        normals[i] = length > 0.0f ? normals[i] / length : Vector3f(0.0f, 1.0f, 0.0f);
        if (!g.uv.empty())
        {
            uv[i] = g.uv[i];
            tangents[i] = g.tangents[i];
            continue;
        }
        const Vector3f& v = g.vertices[i];
        // The point (0.5, 0, 0) gives (0.5, 0.5) and (0, 0, 0.5) gives (0.75, 0.5). A sphere's
        // heights of +-0.5 fill v from 0 to 1, while the capsule's top at height 1 reaches 1.5.
        uv[i] = Vector2f(0.5f + std::atan2(v.z, v.x) / (2.0f * kPi), 0.5f + v.y);
        // Along u: around the Y axis, or along X where the normal is vertical.
        Vector3f t = Cross(Vector3f(0.0f, 1.0f, 0.0f), normals[i]);
        // Near a vertical normal the cross product shrinks to almost nothing, and dividing by its
        // length would give a wild direction; hence the threshold and the fixed X axis.
        const float tl = Magnitude(t);
        t = tl > 1e-4f ? t / tl : Vector3f(1.0f, 0.0f, 0.0f);
        tangents[i] = Vector4f(t.x, t.y, t.z, 1.0f);
    }
    mesh.SetVertices(g.vertices.data(), (uint32_t)n);
    mesh.SetNormals(normals.data(), (uint32_t)n);
    mesh.SetUv(0, uv.data(), (uint32_t)n);
    mesh.SetTangents(tangents.data(), (uint32_t)n);
    mesh.SetIndices(g.indices.data(), (uint32_t)g.indices.size(), 0, kMeshTopologyTriangles);
    mesh.RecalculateBounds();
}

// --- Textures ---

// Small stand-ins with real texels: the skin images a flat grey with a darker border, the soft
// particle a white radial fade in alpha (opaque at the centre, clear from the inscribed circle on),
// the font's texture an empty alpha map (a dynamic font fills it).
void FillTexture(Texture2D& texture, const std::string& name)
{
    // The names arrive without folder and extension, so the texture row "Arial.ttf" is tested as
    // "Arial".
    const bool alphaOnly = name == "Arial";
    const bool soft = name == "Soft";
    const int size = soft ? 64 : 16;
    if (!texture.CreateImage(size, size, alphaOnly ? kTexFormatAlpha8 : kTexFormatRGBA32,
                             soft ? Texture2D::kMipmapMask : 0))
        return;
    uint8_t* pixels = texture.GetRawImageData();
    if (pixels == nullptr)
        return;
    if (alphaOnly)
    {
        // One byte per texel here, so the four-byte loop below must not run on this texture.
        memset(pixels, 0, texture.GetRawImageDataSize());
        return;
    }
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            uint8_t* p = pixels + (y * size + x) * 4;
            const bool border = x == 0 || y == 0 || x == size - 1 || y == size - 1;
            uint8_t value = border ? 96 : 192;
            uint8_t alpha = 255;
            if (soft)
            {
                // Measured from the texel's middle, in texture widths from the centre. At (32, 32)
                // of 64 the distance is about 0.011, the fade 0.978 and the alpha 249. At the
                // corner the distance is 0.696 and the negative fade is held at 0.
                const float dx = ((float)x + 0.5f) / size - 0.5f, dy = ((float)y + 0.5f) / size - 0.5f;
                const float fade = 1.0f - std::sqrt(dx * dx + dy * dy) * 2.0f;
                value = 255;
                alpha = (uint8_t)(255.0f * (fade > 0.0f ? fade : 0.0f) + 0.5f);
            }
            p[0] = p[1] = p[2] = value;
            p[3] = alpha;
        }
    }
    // Comes after the texels are written, because the smaller levels are made from them.
    texture.RegenerateMipmaps();
}

// --- The font, as the font class stores it ---

// A reference field typed by the referenced class's name.
template<const char* kTypeName>
struct TypedReference
{
    // 0 stands for no reference, which is also what MapRowReference returns for a missing row.
    int32_t instanceID = 0;
    int32_t GetInstanceID() const { return instanceID; }
    void SetInstanceID(int32_t id) { instanceID = id; }
    static const char* GetTypeString() { return kTypeName; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(*this);
    }
};
// Named arrays rather than literals, since a string literal cannot be a template argument.
const char kMaterialReference[] = "PPtr<Material>";
const char kTextureReference[] = "PPtr<Texture>";
const char kFontReference[] = "PPtr<Font>";

// Describes one entry of a font's character list. AddRow leaves that list empty, so no such entry
// is filled in here.
struct StoredCharacterInfo
{
    uint32_t index = 0;
    Rectf uv;
    Rectf vert;
    float width = 0.0f;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
        transfer.Transfer(flipped, "flipped");
        // The bool above takes a single byte; the padding brings the next entry back to an aligned
        // position.
        transfer.Align();
    }
};

// A dynamic font carrying its font file; its glyphs are rendered on demand into its texture.
struct StoredFont
{
    std::string name;
    int32_t asciiStartOffset = 0;
    float kerning = 1.0f;
    // Only a starting value: FillBuiltinFontData replaces it and the ascent with the face's own
    // metrics.
    float lineSpacing = 0.1f;
    int32_t characterSpacing = 1;
    int32_t characterPadding = 0;
    int32_t convertCase = -2; // dynamic
    TypedReference<kMaterialReference> defaultMaterial;
    std::vector<StoredCharacterInfo> characterRects;
    TypedReference<kTextureReference> texture;
    std::map<std::pair<uint16_t, uint16_t>, float> kerningValues;
    float pixelScale = 0.1f;
    // The complete font file, byte for byte.
    std::vector<char> fontData;
    float fontSize = 16.0f;
    float ascent = 0.0f;
    uint32_t defaultStyle = 0;
    std::vector<std::string> fontNames;
    std::vector<TypedReference<kFontReference>> fallbackFonts;
    int32_t fontRenderingMode = 0;

    // Both TransferEntry overloads go through this one list, so the stored bytes and the type
    // description cannot drift apart. The order of the calls and the places of Align are the file
    // layout: moving one changes the format.
    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(asciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(kerning, "m_Kerning");
        transfer.Transfer(lineSpacing, "m_LineSpacing");
        transfer.Transfer(characterSpacing, "m_CharacterSpacing");
        transfer.Transfer(characterPadding, "m_CharacterPadding");
        transfer.Transfer(convertCase, "m_ConvertCase");
        transfer.Transfer(defaultMaterial, "m_DefaultMaterial");
        transfer.Transfer(characterRects, "m_CharacterRects");
        transfer.Transfer(texture, "m_Texture", 1);
        transfer.Transfer(kerningValues, "m_KerningValues", 1);
        transfer.Transfer(pixelScale, "m_PixelScale");
        transfer.Align();
        transfer.Transfer(fontData, "m_FontData", 1);
        // The font file can have any length, so the position is aligned again before the next
        // float.
        transfer.Align();
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(ascent, "m_Ascent");
        transfer.Transfer(defaultStyle, "m_DefaultStyle");
        transfer.Transfer(fontNames, "m_FontNames", 1);
        transfer.Transfer(fallbackFonts, "m_FallbackFonts", 1);
        transfer.Align();
        transfer.Transfer(fontRenderingMode, "m_FontRenderingMode");
        transfer.Align();
    }
    // The data writer takes the bare fields, while the type tree also needs a root node around
    // them, opened and closed in the other overload.
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "Font", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// "Arial.ttf" ships Liberation Sans (metric-compatible with Arial) from the installed package, with
// its ascent and line spacing at the font's 16 pixels.
const char kBuiltinFontFile[] = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
const int kBuiltinFontSize = 16;

// Loads the font file into the struct and reads its metrics with FreeType. Returns false when the
// file or the face cannot be read, which makes AddRow fail and stops the writing of the resource
// files.
bool FillBuiltinFontData(StoredFont& font)
{
    std::ifstream in(kBuiltinFontFile, std::ios::binary);
    if (!in)
    {
        fprintf(stderr, "built-in resources: could not read %s\n", kBuiltinFontFile);
        return false;
    }
    font.fontData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    // FreeType reads from this buffer without copying it, so fontData must not change or be freed
    // before FT_Done_Face.
    bool read = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(font.fontData.data()),
                                   (FT_Long)font.fontData.size(), 0, &face) == 0;
    // The size is given in 1/64 points: 16 * 64 = 1024. At 72 dots per inch a point is one pixel,
    // so the face is set to 16 pixels; the width of 0 means the same as the height.
    if (read && FT_Set_Char_Size(face, 0, kBuiltinFontSize * 64, 72, 72) == 0)
    {
        // FreeType's metrics are in 1/64 pixels as well: a value of 960 would be 15 pixels.
        font.ascent = (float)face->size->metrics.ascender / 64.0f;
        font.lineSpacing = (float)face->size->metrics.height / 64.0f;
    }
    else
        read = false;
    // The face is still null if opening it failed. It is released before the library that made it,
    // on the failing path too.
    if (face != nullptr)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!read)
        fprintf(stderr, "built-in resources: could not read the face of %s\n", kBuiltinFontFile);
    font.fontSize = (float)kBuiltinFontSize;
    return read;
}

bool WriteFile(const SerializedFileWriter& writer, const std::string& folder, const char* name)
{
    // The writer opens a file inside this folder, so the folder, with its parents, has to exist
    // first.
    if (!CreateDirectoryRecursive(folder))
    {
        fprintf(stderr, "built-in resources: could not create %s\n", folder.c_str());
        return false;
    }
    const std::string path = AppendPathName(folder, name);
    if (writer.WriteToFile(path))
        return true;
    fprintf(stderr, "built-in resources: could not write %s\n", path.c_str());
    return false;
}

// A shader object holding its text, stored baked as every saved shader is; the player parses it
// when it loads (whether it runs depends on the device there).
bool AddShader(SerializedFileWriter& writer, const BuiltinShaderFile& file)
{
    std::string text;
    if (!ReadBuiltinShaderText(file.fileName, text))
        return false;
    Shader* shader = NewObject<Shader>(ClassID_Shader);
    shader->SetScriptData(text.data(), text.size(), false);
    shader->SetName(file.shaderName);
    // A baked shader finds the shaders it names (Dependency "..." = "name") in its own list only:
    // each is a built-in shader of the same file.
    const std::string marker = "Dependency \"";
    // Finds the quoted name after the equals sign: in Dependency "BaseMap" = "Diffuse" the name is
    // Diffuse. The search goes on one character after the last match and ends at the first entry
    // without a closing quote.
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
    {
        const size_t equals = text.find('=', at);
        const size_t open = equals != std::string::npos ? text.find('"', equals) : std::string::npos;
        const size_t close = open != std::string::npos ? text.find('"', open + 1) : std::string::npos;
        if (close == std::string::npos)
            break;
        const std::string name = text.substr(open + 1, close - open - 1);
        // Only a shader stored in the same file can match, because the reference below points into
        // this file. A name without a match is left out of the list and does not fail the call.
        for (const BuiltinShaderFile& other : GetBuiltinShaderFiles())
            if (name == other.shaderName && other.inDefaultResources == file.inDefaultResources)
            {
                // File ID 7 becomes -2000007. MapRowReference starts from -1000000 instead, so the
                // two kinds of made-up ID stay apart as long as file IDs are below a million.
                const int32_t instanceID = -2000000 - other.localFileID;
                writer.MapReference(instanceID, 0, other.localFileID);
                shader->GetDependencies().push_back(PPtr<Shader>(instanceID));
            }
    }
    const bool added = writer.AddObject(file.localFileID, ClassID_Shader, *shader);
    // The temporary object is deleted whether or not it could be added, so the result is kept in a
    // variable until then.
    DeleteObjectInternal(shader);
    return added;
}

// The local file ID of a row of the table; 0 when there is none.
int32_t RowFileID(const char* className, const char* name)
{
    // Both class and name must match, because one asset name can belong to several rows:
    // "Arial.ttf" is looked up as a texture and as a material.
    size_t count = 0;
    const BuiltinResourceRow* rows = GetBuiltinResourceRows(count);
    for (size_t i = 0; i < count; ++i)
        if (strcmp(rows[i].className, className) == 0 && strcmp(rows[i].name, name) == 0)
            return rows[i].localFileID;
    return 0;
}

// A reference to another object of this file, by its row.
int32_t MapRowReference(SerializedFileWriter& writer, int32_t fileID)
{
    // A missing row becomes a null reference rather than a mapping to file ID 0.
    if (fileID == 0)
        return 0;
    // File ID 10753 becomes -1010753. Mapping the same row again gives the same pair, so callers
    // need not remember what they have mapped.
    const int32_t instanceID = -1000000 - fileID;
    writer.MapReference(instanceID, 0, fileID);
    return instanceID;
}

// The font's material (its texture and the font shader) and the sprites' default material, with
// the saved values their shaders declare.
bool AddMaterial(SerializedFileWriter& writer, const BuiltinResourceRow& row, int32_t fontTextureFileID)
{
    // Every material row other than the sprite one is treated as the font's material.
    const bool sprites = strcmp(row.name, "Sprites-Default.mat") == 0;
    Material* material = NewObject<Material>(ClassID_Material);
    if (material == nullptr)
        return false;
    material->SetName(sprites ? "Sprites-Default" : "Font Material");
    // The shader's row when this file holds its shader; otherwise the material draws with the default.
    const char* shaderRow = sprites ? "Sprites-Default.shader" : "Font.shader";
    // Stays 0, and so gives a null shader reference, when the shader is not listed for the default
    // resources or has no row.
    int32_t shaderFileID = 0;
    for (const BuiltinShaderFile& file : GetBuiltinShaderFiles())
        if (file.inDefaultResources && strcmp(file.fileName, shaderRow) == 0)
            shaderFileID = RowFileID("Shader", shaderRow);
    material->SetShaderReference(PPtr<Shader>(MapRowReference(writer, shaderFileID)));
    KavraPropertySheet& saved = material->GetSavedProperties();
    // Starts from an empty sheet, so only the values set below are stored.
    saved = KavraPropertySheet();
    KavraTexEnv mainTex;
    // The sprite material stores _MainTex without a texture.
    if (!sprites)
        mainTex.m_Texture = MapRowReference(writer, fontTextureFileID);
    saved.m_TexEnvs[FastPropertyName("_MainTex")] = mainTex;
    saved.m_Colors[FastPropertyName("_Color")] = ColorRGBAf(1, 1, 1, 1);
    if (sprites)
        saved.m_Floats[FastPropertyName("PixelSnap")] = 0.0f;
    const bool added = writer.AddObject(row.localFileID, ClassID_Material, *material);
    DeleteObjectInternal(material);
    return added;
}

// Callback for MakeGameSkin, which knows its textures by row name only. The context must be the
// writer the skin is then added to, because the mapping is recorded there. An unknown name gives
// 0.
int32_t MapTextureRow(void* context, const char* rowName)
{
    return MapRowReference(*static_cast<SerializedFileWriter*>(context), RowFileID("Texture2D", rowName));
}

// The game skin, a GUISkin script asset on the skin textures of this file.
bool AddGameSkin(SerializedFileWriter& writer, const BuiltinResourceRow& row)
{
    StoredGUISkin skin = MakeGameSkin(&MapTextureRow, &writer);
    // The skin finds its class through the MonoScript row "GUISkin" of the same file.
    skin.behaviour.script = MapRowReference(writer, RowFileID("MonoScript", "GUISkin"));
    skin.behaviour.name = AssetName(row.name);
    // A type of its own: script components of other classes store other fields.
    return writer.AddObject(row.localFileID, ClassID_MonoBehaviour, skin, -row.localFileID);
}

// Adds the object for one row. True also covers rows for which nothing is stored, such as a shader
// without a text file; false makes the caller give up the whole file.
bool AddRow(SerializedFileWriter& writer, const BuiltinResourceRow& row, int32_t fontTextureFileID)
{
    const std::string name = AssetName(row.name);
    if (strcmp(row.className, "Mesh") == 0)
    {
        Mesh* mesh = NewObject<Mesh>(ClassID_Mesh);
        mesh->SetName(name.c_str());
        FillMesh(*mesh, MeshGeometry(name));
        const bool added = writer.AddObject(row.localFileID, ClassID_Mesh, *mesh);
        DeleteObjectInternal(mesh);
        return added;
    }
    if (strcmp(row.className, "Texture2D") == 0)
    {
        Texture2D* texture = NewObject<Texture2D>(ClassID_Texture2D);
        texture->SetName(name.c_str());
        FillTexture(*texture, name);
        const bool added = writer.AddObject(row.localFileID, ClassID_Texture2D, *texture);
        DeleteObjectInternal(texture);
        return added;
    }
    if (strcmp(row.className, "Font") == 0)
    {
        // Written straight from the struct, without making an engine object, so there is nothing
        // to delete afterwards.
        StoredFont font;
        font.name = name;
        font.fontNames = {"Arial"};
        if (!FillBuiltinFontData(font))
            return false;
        // The font's texture and material lie in this file.
        font.texture.instanceID = MapRowReference(writer, fontTextureFileID);
        // The font's material row carries the same name as the font row, "Arial.ttf", under
        // another class.
        font.defaultMaterial.instanceID = MapRowReference(writer, RowFileID("Material", row.name));
        return writer.AddObject(row.localFileID, ClassID_Font, font);
    }
    if (strcmp(row.className, "Material") == 0)
        return AddMaterial(writer, row, fontTextureFileID);
    if (strcmp(row.className, "Shader") == 0)
    {
        // AddShader stores under the shader list's ID, while AddMaterial refers to the shader by
        // its row's ID, so the two tables must give a shader the same number.
        for (const BuiltinShaderFile& file : GetBuiltinShaderFiles())
            if (file.inDefaultResources && strcmp(file.fileName, row.name) == 0)
                return AddShader(writer, file);
        // The other rows' shaders are authored with the drawing they serve.
        return true;
    }
    if (strcmp(row.className, "MonoBehaviour") == 0 && strcmp(row.name, "GameSkin/GameSkin.guiskin") == 0)
        return AddGameSkin(writer, row);
    if (strcmp(row.className, "MonoScript") == 0)
    {
        MonoScript* script = NewObject<MonoScript>(ClassID_MonoScript);
        script->Init("", row.name, "KavraEngine", "KavraEngine.dll", false);
        script->SetName(row.name);
        const bool added = writer.AddObject(row.localFileID, ClassID_MonoScript, *script);
        DeleteObjectInternal(script);
        return added;
    }
    return true;
}
} // namespace

// Has to name the same classes as AddRow: one handled only there would be passed over before
// AddRow is called. True speaks for the class, not for each row, as some shader and MonoBehaviour
// rows store nothing.
bool IsBuiltinResourceWritten(const char* className)
{
    return strcmp(className, "Mesh") == 0 || strcmp(className, "Texture2D") == 0 || strcmp(className, "Font") == 0 ||
           strcmp(className, "MonoScript") == 0 || strcmp(className, "Shader") == 0 ||
           strcmp(className, "Material") == 0 || strcmp(className, "MonoBehaviour") == 0;
}

const char kDefaultResourcesReferencePath[] = "library/kavra default resources";
const char kBuiltinExtraReferencePath[] = "resources/kavra_builtin_extra";

// Each entry gives the text file, the name the shader is found by, whether it belongs to the
// default resources, and its local file ID. IDs must not repeat within one output file. An entry
// marked true is written only if the resource table also has a Shader row with its file name.
const std::vector<BuiltinShaderFile>& GetBuiltinShaderFiles()
{
    static const std::vector<BuiltinShaderFile> kFiles = {
        {"Sprites-Default.shader", "Sprites/Default", true, 10753},
        {"Font.shader", "Text/Font", true, 10101},
        {"Shadow-ScreenBlur.shader", "Hidden/Shadow-ScreenBlur", true, 60},
        {"Shadow-ScreenBlurRotated.shader", "Hidden/Shadow-ScreenBlurRotated", true, 67},
        {"Normal-Diffuse.shader", "Diffuse", false, 7},
        {"Normal-VertexLit.shader", "VertexLit", false, 10},
        {"Skybox-Cubed.shader", "RenderFX/Skybox Cubed", false, 20},
        {"Camera-DepthTexture.shader", "Hidden/Camera-DepthTexture", true, 61},
        {"Camera-DepthNormalTexture.shader", "Hidden/Camera-DepthNormalTexture", true, 62},
        {"Internal-PrePassLighting.shader", "Hidden/Internal-PrePassLighting", true, 63},
        {"Internal-PrePassCollectShadows.shader", "Hidden/Internal-PrePassCollectShadows", true, 64},
        {"Internal-CombineDepthNormals.shader", "Hidden/Internal-CombineDepthNormals", true, 65},
        {"Internal-BlitCopy.shader", "Hidden/BlitCopy", true, 66},
        {"Internal-Flare.shader", "Hidden/Internal-Flare", true, 102},
        {"Internal-Halo.shader", "Hidden/Internal-Halo", true, 105},
        {"Internal-GUITextureClip.shader", "Hidden/Internal-GUITextureClip", true, 9000},
        {"Internal-GUITextureClipText.shader", "Hidden/Internal-GUITextureClipText", true, 9001},
        {"Internal-GUITexture.shader", "Hidden/Internal-GUITexture", true, 9002},
        {"Internal-GUITextureBlit.shader", "Hidden/Internal-GUITextureBlit", true, 9003},
        {"TerrainEngine-Splatmap-FirstPass.shader", "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", false, 30},
        {"TerrainEngine-Splatmap-AddPass.shader", "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", false, 31},
        {"TerrainEngine-Details-BillboardWavingDoublePass.shader",
         "Hidden/TerrainEngine/Details/BillboardWavingDoublePass", false, 32},
        {"TerrainEngine-Details-Vertexlit.shader", "Hidden/TerrainEngine/Details/Vertexlit", false, 33},
        {"TerrainEngine-Details-WavingDoublePass.shader", "Hidden/TerrainEngine/Details/WavingDoublePass", false, 34},
        {"TerrainEngine-BillboardTree.shader", "Hidden/TerrainEngine/BillboardTree", false, 35},
        {"Nature-TreeSoftOcclusionLeaves.shader", "Nature/Tree Soft Occlusion Leaves", false, 36},
        {"Nature-TreeSoftOcclusionLeavesRendertex.shader", "Hidden/Nature/Tree Soft Occlusion Leaves Rendertex", false,
         37},
    };
    return kFiles;
}

// Reads the whole text from the folder fixed at build time. A missing file and an empty one both
// count as failures, since an empty shader would be of no use.
bool ReadBuiltinShaderText(const char* fileName, std::string& text)
{
    const std::string path = AppendPathName(KAVRA_BUILTIN_SHADER_FOLDER, fileName);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Copying from the buffer does not set the end flag on the input stream, so what this catches
    // is mainly a file that could not be opened.
    if (!in.good() && !in.eof())
    {
        fprintf(stderr, "built-in resources: could not read %s\n", path.c_str());
        return false;
    }
    text = bytes.str();
    if (text.empty())
    {
        fprintf(stderr, "built-in resources: could not read %s\n", path.c_str());
        return false;
    }
    return true;
}

bool WriteBuiltinResourceFiles(const std::string& contentsFolder, const std::string& dataFolder)
{
    size_t count = 0;
    const BuiltinResourceRow* rows = GetBuiltinResourceRows(count);
    // Looked up before any row is added, because the font and its material both need it and may
    // stand before the texture in the table.
    int32_t fontTextureFileID = 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (strcmp(rows[i].className, "Texture2D") == 0 && strcmp(rows[i].name, "Arial.ttf") == 0)
            fontTextureFileID = rows[i].localFileID;
    }
    SerializedFileWriter defaults;
    for (size_t i = 0; i < count; ++i)
    {
        // Rows of other classes are skipped without a message and do not fail the run.
        if (!IsBuiltinResourceWritten(rows[i].className))
            continue;
        if (!AddRow(defaults, rows[i], fontTextureFileID))
        {
            fprintf(stderr, "built-in resources: could not write the %s %s\n", rows[i].className, rows[i].name);
            return false;
        }
    }
    if (!WriteFile(defaults, AppendPathName(contentsFolder, "Resources"), "kavra default resources"))
        return false;
    // Reached only after the first file is on disk, so a failure from here on leaves that one
    // written.
    SerializedFileWriter extra;
    for (const BuiltinShaderFile& file : GetBuiltinShaderFiles())
        if (!file.inDefaultResources && !AddShader(extra, file))
            return false;
    return WriteFile(extra, AppendPathName(dataFolder, "Resources"), "kavra_builtin_extra");
}

// Looks in the table, not in a written file: a row whose class is never stored still has an ID.
// Returns 0 when no row matches.
int32_t FindBuiltinResourceFileID(const char* className, const char* name)
{
    size_t count = 0;
    const BuiltinResourceRow* rows = GetBuiltinResourceRows(count);
    for (size_t i = 0; i < count; ++i)
    {
        if (strcmp(rows[i].className, className) == 0 && strcmp(rows[i].name, name) == 0)
            return rows[i].localFileID;
    }
    return 0;
}

// Takes the shader's own name, not its file name: "Diffuse" gives 7 and "Normal-Diffuse.shader"
// gives 0. The ID alone does not tell which of the two files holds the shader.
int32_t FindBuiltinShaderFileID(const char* shaderName)
{
    for (const BuiltinShaderFile& file : GetBuiltinShaderFiles())
    {
        if (strcmp(file.shaderName, shaderName) == 0)
            return file.localFileID;
    }
    return 0;
}
