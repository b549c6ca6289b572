#pragma once
// The trees of a terrain: the prototypes (prefabs), the placed instances (kept in the detail
// record, as they are stored there) and, per prototype, what the tree renderer takes from the
// prefab: its mesh, copies of its materials and their billboard variants, colours, alpha cutoffs
// and the prototype's size.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/TerrainManagerInterface.h"

class GameObject;
class Material;
class Mesh;
class TerrainData;

class TreeInstanceDatabase
{
public:
    struct Prototype
    {
        PPtr<GameObject> prefab;
        PPtr<Mesh> mesh;
        std::vector<float> halfOverCutoff;
        // Copies owned by the record (hide flags 13).
        std::vector<Material*> materials;
        std::vector<ColorRGBAf> colors;
        std::vector<Material*> billboardMaterials;
        float height = 1.0f;
        float top = 1.0f;
        float width = 1.0f;
        float aspect = 1.0f;
        AABB bounds = AABB::zero;
        float bendFactor = 0.0f;

        Prototype() = default;
        Prototype(const Prototype&) = delete;
        Prototype& operator=(const Prototype&) = delete;
        ~Prototype() { DestroyMaterials(); }
        // From the prefab: reports (with the terrain data named) what keeps it from being drawn.
        void Set(PPtr<GameObject> prefab, float bendFactor, const TerrainData* owner);
        // The copies of one material slot; false when its shader names no billboard shader.
        bool SetupMaterial(size_t slot, Material& material);
        void DestroyMaterials();
    };

    TreeInstanceDatabase(TerrainData* owner, dynamic_array<TreePrototype>& prototypes,
                         dynamic_array<TreeInstance>& instances)
        : m_Owner(owner), m_Prototypes(prototypes), m_Instances(instances)
    {
    }
    TreeInstanceDatabase(const TreeInstanceDatabase&) = delete;
    TreeInstanceDatabase& operator=(const TreeInstanceDatabase&) = delete;

    const dynamic_array<TreePrototype>& GetTreePrototypes() const { return m_Prototypes; }
    dynamic_array<TreeInstance>& GetInstances() { return m_Instances; }
    const dynamic_array<TreeInstance>& GetInstances() const { return m_Instances; }
    const std::vector<Prototype*>& GetPrototypeRecords() const { return m_Records; }
    TerrainData* GetOwner() const { return m_Owner; }
    ~TreeInstanceDatabase() { DestroyRecords(); }

    // Positions within [0, 1], indices naming a prototype (0 for negative ones; -1 when there are
    // none); the users hear flag 2.
    void ClampTreeInstances();
    // Appended, its height from the heightmap, then clamped.
    void AddTree(const TreeInstance& tree);
    // The trees within radius of position (normalized x and z) of the prototype (-1: any); returns
    // how many went.
    int32_t RemoveTrees(const Vector2f& position, float radius, int32_t prototypeIndex);
    void RecalculateTreePositions();
    // Every record rebuilt from its prefab, then the users flush (flag 8).
    void RefreshPrototypes();
    void SetTreePrototypes(const dynamic_array<TreePrototype>& prototypes);
    void RemoveTreePrototype(int32_t index);

private:
    void ClampWithoutNotice();
    void SetHeightFromHeightmap(TreeInstance& tree) const;
    void DestroyRecords();

    TerrainData* m_Owner;
    dynamic_array<TreePrototype>& m_Prototypes;
    dynamic_array<TreeInstance>& m_Instances;
    std::vector<Prototype*> m_Records;
};
