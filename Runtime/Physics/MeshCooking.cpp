/*
 * Turns a mesh into a kit collision mesh in two steps: cooking into a memory stream, then creating
 * the kit object from that stream. CookMesh gathers the welded triangles through
 * ExtractCollisionMeshData, applies the scale and describes the result as a convex hull or a
 * triangle mesh. Kit meshes travel as plain integers with 0 for failure, so the caller must keep
 * the convex flag and pass the same one to ReleaseKitMesh.
 */
#include "Runtime/Physics/MeshCooking.h"

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/TriStripper.h"
#include "Runtime/Meshes/VertexWelding.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsMemoryStream.h"

bool ExtractCollisionMeshData(const Mesh& mesh, CollisionMeshData& data)
{
    if (mesh.GetVertexCount() == 0)
        return false;
    if (!mesh.IsReadable())
    {
        ErrorStringObject("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible",
                          mesh.GetInstanceID());
        return false;
    }
    if (!mesh.ExtractVertices(data.vertices))
        return false;
    // Submeshes are merged into one flat triangle list; strips are expanded into it. Triangle and
    // strip submeshes without indices add nothing, but another topology fails the whole mesh even
    // when it is empty.
    data.indices.clear();
    for (uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
    {
        const SubMesh& subMesh = mesh.GetSubMeshFast(i);
        const uint16_t* indices = subMesh.indexCount != 0 ? mesh.GetSubMeshBuffer16(i) : nullptr;
        if (subMesh.topology == kMeshTopologyTriangles)
        {
            if (indices != nullptr)
                data.indices.insert(data.indices.end(), indices, indices + subMesh.indexCount);
        }
        else if (subMesh.topology == kMeshTopologyTriangleStrip)
        {
            if (indices != nullptr && !Destripify(indices, (int)subMesh.indexCount, data.indices))
                return false;
        }
        else
        {
            ErrorString("Failed to extract collision data: non-triangle mesh.");
            return false;
        }
    }
    // Taken before welding, which can shrink the vertex list while the remap keeps one entry per
    // original vertex. A cube with 24 vertices may weld down to 8, yet passes with a remap of 24.
    const size_t vertexCount = data.vertices.size();
    WeldVertices(data.vertices, data.indices, data.remap);
    // An empty remap means the welder refused the indices (it logged why).
    return data.remap.size() == vertexCount;
}

bool CookMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int32_t transformFlags, NxStream& stream)
{
    CollisionMeshData data;
    if (!ExtractCollisionMeshData(mesh, data))
        return false;
    // Runs after welding, so vertices are merged by their unscaled positions; the indices are
    // unaffected.
    if (transformFlags != 0)
        for (Vector3f& v : data.vertices)
            v = matrix.MultiplyVector3(v);
    // A single triangle goes to the kit twice.
    if (data.indices.size() == 3)
    {
        // Copied out first, because inserting a vector's own range into itself is not allowed:
        // growth could move the elements being read. The list ends up with 6 indices, or 2
        // triangles.
        const uint16_t triangle[3] = {data.indices[0], data.indices[1], data.indices[2]};
        data.indices.insert(data.indices.end(), triangle, triangle + 3);
    }
    if (convex)
    {
        NxConvexMeshDesc desc;
        desc.numVertices = (uint32_t)data.vertices.size();
        // The kit computes the hull from the points alone, so the triangle list is left out.
        desc.numTriangles = 0;
        desc.pointStrideBytes = sizeof(Vector3f);
        desc.triangleStrideBytes = 0;
        desc.points = data.vertices.data();
        desc.triangles = nullptr;
        desc.flags = NX_CF_COMPUTE_CONVEX;
        return NxCookConvexMesh(desc, stream);
    }
    NxTriangleMeshDesc desc;
    desc.numVertices = (uint32_t)data.vertices.size();
    desc.numTriangles = (uint32_t)(data.indices.size() / 3);
    desc.pointStrideBytes = sizeof(Vector3f);
    desc.triangleStrideBytes = 3 * sizeof(uint16_t);
    // The description only points into data, which has to stay alive and unchanged until cooking
    // returns.
    desc.points = data.vertices.data();
    desc.triangles = data.indices.data();
    // Mirroring, such as a scale of (-1, 1, 1), reverses the winding of each triangle; the flag
    // turns the normals back to the outer side.
    desc.flags = NX_MF_16_BIT_INDICES | ((transformFlags & kCookMirrored) != 0 ? NX_MF_FLIPNORMALS : 0);
    desc.materialIndexStride = 0;
    desc.materialIndices = nullptr;
    desc.heightFieldVerticalAxis = 255;
    desc.heightFieldVerticalExtent = 0.0f;
    desc.pmap = nullptr;
    desc.convexEdgeThreshold = 0.001f;
    return NxCookTriangleMesh(desc, stream);
}

uintptr_t CreateKitMesh(bool convex, const NxStream* stream)
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr || stream == nullptr)
        return 0;
    // The integer doesn't record which of the two kinds it holds.
    return convex ? reinterpret_cast<uintptr_t>(sdk->createConvexMesh(*stream))
                  : reinterpret_cast<uintptr_t>(sdk->createTriangleMesh(*stream));
}

uintptr_t CreateKitMeshFromMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int32_t transformFlags)
{
    PhysicsMemoryStream stream(0u);
    // A failed cook returns before the stream is read, so no kit mesh is made from partial data.
    // On success the caller owns the result.
    if (!CookMesh(mesh, convex, matrix, transformFlags, stream))
        return 0;
    return CreateKitMesh(convex, &stream);
}

void ReleaseKitMesh(bool convex, uintptr_t mesh)
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    // Zero is accepted, so the result of a failed creation can be passed in. A shape that uses the
    // mesh has to be released before it.
    if (sdk == nullptr || mesh == 0)
        return;
    if (convex)
        sdk->releaseConvexMesh(*reinterpret_cast<NxConvexMesh*>(mesh));
    else
        sdk->releaseTriangleMesh(*reinterpret_cast<NxTriangleMesh*>(mesh));
}
