/*
 * Builds scene components in memory from a seed and saves each as a small asset file. For the
 * components, a Configure function sets the fields from the seed's variant, and a matching Write
 * function creates the object, configures it and passes it to WriteOne. WriteOne applies the
 * seed's byte order and type-tree flags, registers the references the object uses, then adds the
 * object and writes the file. Scene settings take the same route through a plain struct that
 * spells out the stored layout. WriteSeeds runs one such Write function over all seeds.
 * Configuring is separate from writing, so a test can fill an expected object with the same
 * values.
 */
#pragma once
// LOD groups, wind zones, occlusion areas and portals and scene settings written through the data
// writer with distinct stored values, in both byte orders, with and without type trees: the seeds
// of their fuzz targets and the file tests' inputs. Each file holds its object at path ID 1; the
// renderer and portal references name path IDs the file does not hold.
#include <string>
#include <vector>

#include "Lighting/Fuzz/LightingSeeds.h"
#include "Runtime/Lighting/LODGroup.h"
#include "Runtime/Lighting/OcclusionArea.h"
#include "Runtime/Lighting/OcclusionPortal.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Lighting/SceneSettings.h"
#include "Runtime/Lighting/WindZone.h"
#include "Runtime/Rendering/Halo.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace CullingComponentSeeds
{
using LightingSeeds::Seed;

// Instance IDs the written references map to path IDs 20 + i.
constexpr int32_t kFirstReferenceID = 900001;
constexpr int32_t kFirstReferencePathID = 20;

// The variant is not a writer option: it changes only the values put in the object.
inline SerializedFileWriterOptions Options(const Seed& seed)
{
    SerializedFileWriterOptions options;
    options.bigEndian = seed.bigEndian;
    options.typeTrees = seed.typeTrees;
    return options;
}

// A count of 3 maps instance IDs 900001 to 900003 to path IDs 20 to 22; a count of 0 maps nothing.
inline void MapReferences(SerializedFileWriter& writer, int count)
{
    for (int i = 0; i < count; ++i)
        writer.MapReference(kFirstReferenceID + i, 0, kFirstReferencePathID + i);
}

// References must cover the highest reference index the object uses plus one, and classID must
// match T, since neither is derived from the object. Mapping comes before AddObject so the IDs are
// known when the object's references are written. If adding fails, no file is written.
template<class T>
bool WriteOne(const std::string& path, const Seed& seed, int32_t classID, T& object, int references)
{
    SerializedFileWriter writer(Options(seed));
    MapReferences(writer, references);
    return writer.AddObject(1, classID, object) && writer.WriteToFile(path);
}

// ---- LOD groups: levels 0.6, 0.3 + variant / 100, 0.1 naming references 0, 1 and 0, 2.
inline std::vector<LOD> SeedLODs(const Seed& seed)
{
    std::vector<LOD> lods(3);
    // Heights must fall from level to level. Variant 2 gives 0.6, 0.32, 0.1; the middle one stays
    // below the first for variants under 30.
    const float heights[3] = {0.6f, 0.3f + seed.variant * 0.01f, 0.1f};
    // Here -1 means no entry: level 0 names references 0 and 1, level 1 only 1, and level 2 names
    // 2 and then 0. The lists thus differ in length and order, and renderers are shared between
    // levels.
    const int references[3][2] = {{0, 1}, {1, -1}, {2, 0}};
    for (int i = 0; i < 3; ++i)
    {
        lods[i].screenRelativeHeight = heights[i];
        for (int r : references[i])
            if (r >= 0)
            {
                LODRenderer entry;
                // Only the ID is set; no renderer with it is created here. Reference 2 becomes
                // 900003, which WriteOne maps to path ID 22.
                entry.renderer.SetInstanceID(kFirstReferenceID + r);
                lods[i].renderers.push_back(entry);
            }
    }
    return lods;
}

inline void ConfigureLODGroup(LODGroup& group, const Seed& seed)
{
    group.Reset();
    group.SetLocalReferencePoint(Vector3f(1.0f, 2.0f + seed.variant, -3.0f));
    group.SetSize(2.5f + seed.variant);
    group.SetScreenRelativeTransitionHeight(0.05f);
    const std::vector<LOD> lods = SeedLODs(seed);
    group.SetLODs(lods.data(), (int32_t)lods.size());
    group.SetEnabled(seed.variant % 2 == 0);
}

inline bool WriteLODGroupSeed(const std::string& path, const Seed& seed)
{
    LODGroup group(kMemBaseObject, kCreateObjectDefault);
    ConfigureLODGroup(group, seed);
    // Three references, because SeedLODs uses indices 0 to 2.
    return WriteOne(path, seed, ClassID_LODGroup, group, 3);
}

// ---- wind zones
inline void ConfigureWindZone(WindZone& zone, const Seed& seed)
{
    zone.SetMode(seed.variant % 2);
    zone.SetRadius(15.0f + seed.variant);
    zone.SetWindMain(2.0f);
    zone.SetWindTurbulence(0.25f);
    zone.SetWindPulseMagnitude(0.75f);
    zone.SetWindPulseFrequency(0.5f + seed.variant);
    // Variants 1 and 3 both store mode 1, the first enabled and the second disabled, so the mode
    // and the enabled flag do not move together.
    zone.SetEnabled(seed.variant != 3);
}

inline bool WriteWindZoneSeed(const std::string& path, const Seed& seed)
{
    WindZone zone(kMemBaseObject, kCreateObjectDefault);
    ConfigureWindZone(zone, seed);
    return WriteOne(path, seed, ClassID_WindZone, zone, 0);
}

// ---- occlusion areas and portals
inline void ConfigureOcclusionArea(OcclusionArea& area, const Seed& seed)
{
    area.Reset();
    area.SetSize(Vector3f(4.0f, 5.0f + seed.variant, 6.0f));
    area.SetCenter(Vector3f(-1.0f, 0.5f, 2.0f + seed.variant));
    area.SetIsViewVolume(seed.variant % 2 == 1);
}

inline bool WriteOcclusionAreaSeed(const std::string& path, const Seed& seed)
{
    OcclusionArea area(kMemBaseObject, kCreateObjectDefault);
    ConfigureOcclusionArea(area, seed);
    return WriteOne(path, seed, ClassID_OcclusionArea, area, 0);
}

inline void ConfigureOcclusionPortal(OcclusionPortal& portal, const Seed& seed)
{
    // Open on odd variants only. Variant 1 gives an open portal centred at (3, -2, 2).
    portal.SetOpen(seed.variant % 2 == 1);
    portal.SetCenter(Vector3f(3.0f, -2.0f, 1.0f + seed.variant));
    portal.SetSize(Vector3f(2.0f, 3.0f, 0.25f));
}

inline bool WriteOcclusionPortalSeed(const std::string& path, const Seed& seed)
{
    OcclusionPortal portal(kMemBaseObject, kCreateObjectDefault);
    ConfigureOcclusionPortal(portal, seed);
    return WriteOne(path, seed, ClassID_OcclusionPortal, portal, 0);
}

// ---- scene settings: the data bytes (variant + 1 times "PVS" after a first byte of 0) and two
// renderers and one portal.
inline std::vector<uint8_t> SeedPVSBytes(const Seed& seed)
{
    // The length is 1 + 3 * (variant + 1): 4 bytes for variant 0, 7 for variant 1 and 10 for
    // variant 2.
    std::vector<uint8_t> bytes = {0};
    for (int i = 0; i <= seed.variant; ++i)
        bytes.insert(bytes.end(), {'P', 'V', 'S'});
    return bytes;
}

// The stored form with the given data bytes (the real class keeps only the kit's data object).
struct StoredSceneSettings
{
    std::vector<uint8_t> pvsData;
    std::vector<PPtr<Renderer>> objects;
    std::vector<PPtr<OcclusionPortal>> portals;
    static const char* GetClassStringStatic() { return "SceneSettings"; }

    // One function serves both the data and the type tree, so the two cannot drift apart. The
    // order of the calls is the stored order, and the names are the ones the type tree records.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(pvsData, "m_PVSData");
        // The byte array's length changes with the variant, so the stream is realigned before the
        // renderer array starts.
        transfer.Align();
        transfer.Transfer(objects, "m_PVSObjectsArray");
        transfer.Transfer(portals, "m_PVSPortalsArray");
    }
    void TransferEntry(DirectWriter& transfer) { Transfer(transfer); }
    // The builder needs a root node around the fields, which the direct writer above does without
    // because it writes only the values.
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "SceneSettings", this, 0);
        Transfer(transfer);
        transfer.EndTransfer();
    }
};

inline StoredSceneSettings SeedSceneSettings(const Seed& seed)
{
    StoredSceneSettings stored;
    stored.pvsData = SeedPVSBytes(seed);
    for (int i = 0; i < 2; ++i)
    {
        PPtr<Renderer> reference;
        reference.SetInstanceID(kFirstReferenceID + i);
        stored.objects.push_back(reference);
    }
    PPtr<OcclusionPortal> portal;
    // The renderers take references 0 and 1, so the portal takes index 2, instance ID 900003.
    portal.SetInstanceID(kFirstReferenceID + 2);
    stored.portals.push_back(portal);
    return stored;
}

// Takes the stored form from the caller, so changed data bytes can be written too. References must
// stay within the first three, the number mapped here.
inline bool WriteSceneSettings(const std::string& path, const Seed& seed, StoredSceneSettings& stored)
{
    return WriteOne(path, seed, ClassID_SceneSettings, stored, 3);
}

inline bool WriteSceneSettingsSeed(const std::string& path, const Seed& seed)
{
    StoredSceneSettings stored = SeedSceneSettings(seed);
    return WriteSceneSettings(path, seed, stored);
}

typedef bool (*SeedWriter)(const std::string& path, const Seed& seed);

// Writes every seed with the writer into folder/<seed name>; the number written.
inline int WriteSeeds(const std::string& folder, SeedWriter writer)
{
    // A failed seed does not stop the loop; the caller sees it as a count below the number of
    // seeds. File names come from the seed alone, so two writers given the same folder would use
    // the same paths.
    int written = 0;
    for (const Seed& seed : LightingSeeds::AllSeeds())
        written += writer(folder + "/" + seed.name, seed) ? 1 : 0;
    return written;
}
// ---- projectors: an orthographic one on odd variants, with a material reference
inline void ConfigureProjector(Projector& projector, const Seed& seed)
{
    projector.Reset();
    // Stays below the far plane of 40 for variants up to 39; variant 2 gives 2.5.
    projector.SetNearClipPlane(0.5f + seed.variant);
    projector.SetFarClipPlane(40.0f);
    projector.SetFieldOfView(35.0f);
    projector.SetAspectRatio(1.5f);
    projector.SetOrthographic(seed.variant % 2 == 1);
    projector.SetOrthographicSize(3.0f + seed.variant);
    // A single layer bit moves up with the variant: layer 4 for variant 0, layer 6 (0x40) for
    // variant 2.
    projector.SetIgnoreLayers(0x10u << seed.variant);
}

inline bool WriteProjectorSeed(const std::string& path, const Seed& seed)
{
    Projector projector(kMemBaseObject, kCreateObjectDefault);
    ConfigureProjector(projector, seed);
    PPtr<Material> material;
    material.SetInstanceID(kFirstReferenceID);
    // Set after ConfigureProjector, whose Reset comes first, and kept out of it so that an
    // expected projector can be configured without a material reference.
    projector.SetMaterialReference(material);
    return WriteOne(path, seed, ClassID_Projector, projector, 1);
}

// ---- halos
inline void ConfigureHalo(Halo& halo, const Seed& seed)
{
    halo.Reset();
    // Four different channel values show up swapped channels: variant 2 gives 10, 22, 30, 200. The
    // cast narrows the int sum to a byte, so it holds the sum for variants up to 235.
    halo.SetColor(ColorRGBA32(10, (uint8_t)(20 + seed.variant), 30, 200));
    halo.SetSize(2.5f + seed.variant);
}

inline bool WriteHaloSeed(const std::string& path, const Seed& seed)
{
    Halo halo(kMemBaseObject, kCreateObjectDefault);
    ConfigureHalo(halo, seed);
    return WriteOne(path, seed, ClassID_Halo, halo, 0);
}

} // namespace CullingComponentSeeds
