/*
 * Keeps placed trees and the per-prototype render records consistent with the prototype list. The
 * prototype and instance arrays are references to storage held elsewhere, while the records are
 * owned here and rebuilt from the prefabs by RefreshPrototypes. A tree's index selects both a
 * prototype and the record at the same place, so a changed list needs its indices clamped and its
 * records rebuilt, as SetTreePrototypes does. Edits to instances end in ClampTreeInstances, which
 * restores the ranges and then notifies the owner's users.
 */
#include "Runtime/Terrain/TreeDatabase.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
void ReportPrefab(const GameObject& prefab, const std::string& message)
{
    WarningStringObject(message, prefab.GetInstanceID());
}
} // namespace

// Frees the material copies and empties the four per-slot arrays together, so their sizes stay
// equal. The prefab and mesh are references and are left alone.
void TreeInstanceDatabase::Prototype::DestroyMaterials()
{
    for (Material* material : materials)
        if (material != nullptr)
            DeleteObjectInternal(material);
    for (Material* material : billboardMaterials)
        if (material != nullptr)
            DeleteObjectInternal(material);
    materials.clear();
    billboardMaterials.clear();
    colors.clear();
    halfOverCutoff.clear();
}

bool TreeInstanceDatabase::Prototype::SetupMaterial(size_t slot, Material& material)
{
    // A slot beyond the arrays counts as success, so Set has to size them before calling this.
    if (slot >= materials.size())
        return true;
    const FastPropertyName colorName("_Color"), cutoffName("_Cutoff");
    colors[slot] = material.HasProperty(colorName) ? material.GetColor(colorName) : ColorRGBAf(1, 1, 1, 1);
    // Stores 0.5 / cutoff, the factor that scales an alpha equal to the cutoff to 0.5: a cutoff of
    // 0.25 gives 2. Without the property the factor is 1, as for a cutoff of 0.5.
    halfOverCutoff[slot] = material.HasProperty(cutoffName) ? 0.5f / material.GetFloat(cutoffName) : 1.0f;
    // Copies from an earlier setup of this slot are deleted before their pointers are overwritten.
    if (materials[slot] != nullptr)
        DeleteObjectInternal(materials[slot]);
    if (billboardMaterials[slot] != nullptr)
        DeleteObjectInternal(billboardMaterials[slot]);
    materials[slot] = Material::CreateMaterialFromMaterial(material, kHideAndDontSave);
    billboardMaterials[slot] = Material::CreateMaterialFromMaterial(material, kHideAndDontSave);
    Shader* shader = material.GetShaderNoDefault();
    Shader* billboard = shader != nullptr ? shader->GetDependency("BillboardShader") : nullptr;
    // On false both copies stay in the slot; the billboard copy just keeps the source material's
    // shader.
    if (billboard == nullptr || billboardMaterials[slot] == nullptr)
        return false;
    billboardMaterials[slot]->SetShader(billboard);
    return true;
}

// Fills a new record. An early return leaves the material arrays empty, which RenderImposter takes
// as nothing to paint.
void TreeInstanceDatabase::Prototype::Set(PPtr<GameObject> prefabReference, float bend, const TerrainData* owner)
{
    prefab = prefabReference;
    GameObject* object = prefab.Get();
    if (object == nullptr)
    {
        ErrorStringObject(FormatString("A tree couldn't be loaded because the prefab is missing.\nPlease select any "
                                       "instance of the %s asset in a scene and make it reference only tree prefabs "
                                       "that exist.",
                                       owner != nullptr ? owner->GetName() : ""),
                          owner != nullptr ? owner->GetInstanceID() : 0);
        return;
    }
    const std::string name = object->GetName();
    MeshFilter* filter = object->QueryComponent<MeshFilter>();
    Renderer* renderer = object->QueryComponent<Renderer>();
    Mesh* sharedMesh = filter != nullptr ? filter->GetSharedMesh().Get() : nullptr;
    if (sharedMesh == nullptr || renderer == nullptr)
    {
        ReportPrefab(*object, "The tree " + name + " couldn't be instanced because the prefab contains no valid mesh renderer");
        return;
    }
    mesh = PPtr<Mesh>(sharedMesh->GetInstanceID());
    const int32_t count = renderer->GetMaterialCount();
    // Sources are gathered before anything is copied, so one missing material leaves the record
    // with no copies instead of a partial set.
    std::vector<Material*> sources;
    for (int32_t i = 0; i < count; ++i)
    {
        Material* material = renderer->GetMaterial(i).Get();
        if (material == nullptr)
        {
            ReportPrefab(*object, "The tree " + name + " couldn't be instanced because one of the materials is missing");
            return;
        }
        sources.push_back(material);
    }
    materials.assign(sources.size(), nullptr);
    billboardMaterials.assign(sources.size(), nullptr);
    colors.assign(sources.size(), ColorRGBAf(1, 1, 1, 1));
    halfOverCutoff.assign(sources.size(), 1.0f);
    // A failed slot is reported but does not stop the others, and the size fields below are still
    // filled.
    for (size_t i = 0; i < sources.size(); ++i)
        if (!SetupMaterial(i, *sources[i]))
            ReportPrefab(*object, "The tree " + name +
                                      " must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will "
                                      "not work correctly.");
    bounds = sharedMesh->GetBounds();
    const Vector3f c = bounds.GetCenter(), e = bounds.GetExtent();
    height = 2.0f * e.y;
    top = c.y + e.y;
    // Takes the mesh edge furthest from the pivot in x or z, since a tree seen from any side turns
    // about its pivot. With centre x 0.5, extent 1.5 and a smaller z reach, the furthest edge is 2
    // and the width 3.8.
    width = 1.9f * std::max({std::fabs(c.x + e.x), std::fabs(c.x - e.x), std::fabs(c.z + e.z), std::fabs(c.z - e.z)});
    // A flat mesh has height 0 and gives an aspect that is not finite; CellAspect in the imposter
    // code handles that.
    aspect = width / height;
    bendFactor = bend;
}

void TreeInstanceDatabase::ClampWithoutNotice()
{
    // Signed, so that an empty prototype list gives -1 rather than a huge index.
    const int32_t last = (int32_t)m_Prototypes.size() - 1;
    for (TreeInstance& tree : m_Instances)
    {
        tree.position.x = std::clamp(tree.position.x, 0.0f, 1.0f);
        tree.position.y = std::clamp(tree.position.y, 0.0f, 1.0f);
        tree.position.z = std::clamp(tree.position.z, 0.0f, 1.0f);
        // With three prototypes, index 7 becomes 2 and index -4 becomes 0.
        tree.index = tree.index < 0 ? 0 : std::min(tree.index, last);
        // NaN positions are put at the origin corner.
        if (!(tree.position.x == tree.position.x))
            tree.position.x = 0.0f;
        if (!(tree.position.y == tree.position.y))
            tree.position.y = 0.0f;
        if (!(tree.position.z == tree.position.z))
            tree.position.z = 0.0f;
    }
}

void TreeInstanceDatabase::ClampTreeInstances()
{
    // The users are told after the clamp, so they read instances already in range.
    ClampWithoutNotice();
    if (m_Owner != nullptr)
        m_Owner->UpdateUsers(kTreesChanged);
}

void TreeInstanceDatabase::SetHeightFromHeightmap(TreeInstance& tree) const
{
    if (m_Owner == nullptr)
        return;
    const Heightmap& heightmap = m_Owner->GetHeightmap();
    if (heightmap.IsEmpty())
        return;
    // Stored as a fraction of the terrain height: 150 on a terrain 600 high gives 0.25. Without an
    // owner or heightmap data the old height stays.
    tree.position.y = heightmap.GetInterpolatedHeight(tree.position.x, tree.position.z) / heightmap.GetSize().y;
}

void TreeInstanceDatabase::AddTree(const TreeInstance& tree)
{
    m_Instances.push_back(tree);
    // Works on the stored copy; the caller's tree is not changed.
    SetHeightFromHeightmap(m_Instances.back());
    ClampTreeInstances();
}

// Builds the list of survivors and swaps it in, which keeps their order but shifts their indices.
// Indices held outside, such as those in a tree partition, no longer match after a removal.
int32_t TreeInstanceDatabase::RemoveTrees(const Vector2f& position, float radius, int32_t prototypeIndex)
{
    dynamic_array<TreeInstance> kept(kMemTerrain);
    for (const TreeInstance& tree : m_Instances)
    {
        const float dx = tree.position.x - position.x, dz = tree.position.z - position.y;
        // The second component of position is z. A tree exactly on the radius is removed, because
        // the test for keeping it is strictly greater.
        if (dx * dx + dz * dz > radius * radius || (prototypeIndex != -1 && tree.index != prototypeIndex))
            kept.push_back(tree);
    }
    const int32_t removed = (int32_t)(m_Instances.size() - kept.size());
    // With nothing removed, the instances stay untouched and the users hear nothing.
    if (removed == 0)
        return 0;
    m_Instances.swap(kept);
    ClampTreeInstances();
    return removed;
}

void TreeInstanceDatabase::RecalculateTreePositions()
{
    for (TreeInstance& tree : m_Instances)
        SetHeightFromHeightmap(tree);
    ClampTreeInstances();
}

// Deleting a record also deletes its material copies, so pointers taken from GetPrototypeRecords
// are invalid afterwards.
void TreeInstanceDatabase::DestroyRecords()
{
    for (Prototype* record : m_Records)
        delete record;
    m_Records.clear();
}

void TreeInstanceDatabase::RefreshPrototypes()
{
    DestroyRecords();
    for (const TreePrototype& prototype : m_Prototypes)
    {
        // A record is added even when Set cannot use the prefab, which keeps record indices equal
        // to prototype indices.
        m_Records.push_back(new Prototype());
        m_Records.back()->Set(prototype.prefab, prototype.bendFactor, m_Owner);
    }
    if (m_Owner != nullptr)
        m_Owner->UpdateUsers(kFlushAll);
}

void TreeInstanceDatabase::SetTreePrototypes(const dynamic_array<TreePrototype>& prototypes)
{
    m_Prototypes = prototypes;
    // The clamp depends on the new list's size, so it follows the assignment. It stays silent
    // because RefreshPrototypes notifies the users once the records match too.
    ClampWithoutNotice();
    RefreshPrototypes();
}

void TreeInstanceDatabase::RemoveTreePrototype(int32_t)
{
    // Reports an error and leaves prototypes, instances and records as they are.
    ErrorString("only implemented in editor");
}
