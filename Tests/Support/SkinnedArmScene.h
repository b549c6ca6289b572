#pragma once
// A two-bone arm for skinning tests: two quads 1 x 0.2 at z = 5 in front of a camera at the origin
// looking along +z, the first on bone 0 (at (0, 0, 5)), the second on bone 1 (a child at local
// (1, 0, 0)). Bending bone 1 by 90 degrees about z turns the second quad up. With a blend shape the
// second quad is stored 10 below and a full-weight channel lifts it back before the bones apply.
#include <cmath>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"
#include "Support/TestGameObjects.h"

struct SkinnedArm
{
    GameObject* root = nullptr;
    GameObject* bones[2] = {};
    Mesh* mesh = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;

    Transform& Bone(int i) { return *GetTransform(*bones[i]); }

    // Bone 1 turned by degrees about the z axis.
    void Bend(float degrees)
    {
        const float half = degrees * 3.14159265358979f / 360.0f;
        Bone(1).SetLocalRotation(Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)));
    }

    void Destroy()
    {
        // The renderer goes with its game object.
        renderer = nullptr;
        DeleteGameObjectTree(root);
        root = nullptr;
        if (mesh != nullptr)
            DeleteObjectInternal(mesh);
        mesh = nullptr;
    }
};

inline Mesh* MakeSkinnedArmMesh(bool withBlendShape)
{
    Mesh* mesh = NewObject<Mesh>();
    const float lowered = withBlendShape ? -10.0f : 0.0f;
    std::vector<Vector3f> vertices = {
        Vector3f(0, -0.1f, 5), Vector3f(1, -0.1f, 5), Vector3f(1, 0.1f, 5), Vector3f(0, 0.1f, 5),
        Vector3f(1, -0.1f + lowered, 5), Vector3f(2, -0.1f + lowered, 5), Vector3f(2, 0.1f + lowered, 5),
        Vector3f(1, 0.1f + lowered, 5)};
    mesh->SetVertices(vertices.data(), (uint32_t)vertices.size());
    std::vector<Vector3f> normals(8, Vector3f(0, 0, -1));
    mesh->SetNormals(normals.data(), 8);
    const uint32_t indices[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    mesh->SetIndices(indices, 12, 0, kMeshTopologyTriangles);
    BoneInfluence influences[8] = {};
    for (int v = 0; v < 8; ++v)
    {
        influences[v].weight[0] = 1.0f;
        influences[v].boneIndex[0] = v < 4 ? 0 : 1;
    }
    mesh->SetBoneWeights(influences, 8);
    Matrix4x4f poses[2];
    poses[0].SetTranslate(Vector3f(0, 0, -5));
    poses[1].SetTranslate(Vector3f(-1, 0, -5));
    mesh->SetBindposes(poses, 2);
    if (withBlendShape)
    {
        BlendShapeData shapes;
        for (uint32_t v = 4; v < 8; ++v)
            shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 10, 0), Vector3f::zero, Vector3f::zero, v});
        MeshBlendShape shape;
        shape.firstVertex = 0;
        shape.vertexCount = 4;
        shapes.shapes.push_back(shape);
        shapes.fullWeights.push_back(100.0f);
        shapes.AddChannel("lift", 0, 1);
        mesh->SetBlendShapes(shapes);
    }
    return mesh;
}

inline SkinnedArm MakeSkinnedArm(Mesh* mesh)
{
    SkinnedArm arm;
    arm.mesh = mesh;
    arm.root = NewGameObject("Arm");
    arm.bones[0] = NewGameObject("Upper");
    arm.bones[1] = NewGameObject("Lower");
    arm.Bone(0).SetParent(GetTransform(*arm.root), 0);
    arm.Bone(0).SetLocalPosition(Vector3f(0, 0, 5));
    arm.Bone(1).SetParent(&arm.Bone(0), 0);
    arm.Bone(1).SetLocalPosition(Vector3f(1, 0, 0));
    arm.renderer = NewObject<SkinnedMeshRenderer>(kMemRenderer);
    arm.root->AttachComponent(*arm.renderer);
    dynamic_array<PPtr<Transform>> bones;
    bones.push_back(PPtr<Transform>(&arm.Bone(0)));
    bones.push_back(PPtr<Transform>(&arm.Bone(1)));
    arm.renderer->SetMeshAndBones(mesh, bones);
    arm.renderer->SetMaterialCount(1);
    arm.renderer->SetQuality(1);
    arm.renderer->PostLoad(kPostLoadDefault);
    if (!mesh->GetBlendShapeData().channels.empty())
        arm.renderer->SetBlendShapeWeight(0, 100.0f);
    // Culling would report it visible.
    arm.renderer->BecameVisible();
    return arm;
}
