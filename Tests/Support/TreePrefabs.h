#pragma once
// Tree prefabs for the terrain tests: an upright quad mesh standing on the origin, and a game
// object drawing a mesh with one material (a mesh filter and a mesh renderer).
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"

// width x height, facing -z (normals too), its bottom edge centred on the origin.
inline Mesh* NewUprightQuadMesh(float width, float height)
{
    Mesh* mesh = NewObject<Mesh>();
    const float w = width / 2.0f;
    const Vector3f vertices[4] = {Vector3f(-w, 0, 0), Vector3f(w, 0, 0), Vector3f(-w, height, 0), Vector3f(w, height, 0)};
    const Vector3f normals[4] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
    mesh->SetVertices(vertices, 4);
    mesh->SetNormals(normals, 4);
    const uint32_t indices[6] = {0, 2, 1, 1, 2, 3};
    mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles);
    mesh->RecalculateBounds();
    return mesh;
}

inline GameObject* NewTreePrefab(const char* name, Mesh& mesh, Material& material)
{
    GameObject* object = NewGameObject(name);
    MeshFilter* filter = NewObject<MeshFilter>();
    object->AttachComponent(*filter);
    filter->SetSharedMesh(PPtr<Mesh>(mesh.GetInstanceID()));
    MeshRenderer* renderer = NewObject<MeshRenderer>();
    object->AttachComponent(*renderer);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material.GetInstanceID()), 0);
    return object;
}
