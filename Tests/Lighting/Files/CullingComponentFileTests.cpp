// LOD groups, wind zones, occlusion areas and portals, scene settings, projectors and halos written
// by the data writer and read back through the asset-file manager in the whole engine, in every byte order, with and
// without type trees. Scene settings hand their stored data bytes to the occlusion kit (the
// deterministic one of the lighting tests); a data size that the file cannot hold is refused before
// anything is sized for it. Projectors stored with the old orthographic field names read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Lighting/Fuzz/CullingComponentSeeds.h"
#include "Lighting/LightingTestSupport.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Lighting/Scene.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Support/LogCapture.h"

namespace
{
using CullingComponentSeeds::Seed;

// Returns the whole file as bytes. A file that cannot be opened gives an empty vector, not an
// error.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole content; truncation keeps no tail of a longer former file.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}
} // namespace

TEST(CullingComponentFile, LODGroupsReadBackTheirLevelsAndReferences)
{
    for (const Seed& seed : LightingSeeds::AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        // New data files for each seed, so the passes share no stored state.
        ScopedDataFiles data;
        const std::string path = data.Path(seed.name);
        ASSERT_TRUE(CullingComponentSeeds::WriteLODGroupSeed(path, seed));
        LogCapture log(LogCapture::kQuietConsole);
        LODGroup* group = ReadBack<LODGroup>(data, path);
        ASSERT_NE(nullptr, group);
        // The variant shifts some of the fields, so seeds hold different values: variant 1 stores
        // y as 3.0 and the size as 3.5. The expressions here must stay in step with the seed
        // writer.
        EXPECT_EQ(Vector3f(1.0f, 2.0f + seed.variant, -3.0f), group->GetLocalReferencePoint());
        EXPECT_EQ(2.5f + seed.variant, group->GetSize());
        EXPECT_EQ(0.05f, group->GetScreenRelativeTransitionHeight());
        EXPECT_EQ(seed.variant % 2 == 0, group->GetEnabled());
        ASSERT_EQ(3, group->GetLODCount());
        EXPECT_EQ(0.6f, group->GetLOD(0).screenRelativeHeight);
        // Compared exactly, so this sum has to round as the written value did; a different order
        // of operations could fail by the last bit.
        EXPECT_EQ(0.3f + seed.variant * 0.01f, group->GetLOD(1).screenRelativeHeight);
        EXPECT_EQ(0.1f, group->GetLOD(2).screenRelativeHeight);
        // The sizes are asserted, not just expected, because the lines below index into these
        // lists.
        ASSERT_EQ(2u, group->GetLOD(0).renderers.size());
        ASSERT_EQ(1u, group->GetLOD(1).renderers.size());
        ASSERT_EQ(2u, group->GetLOD(2).renderers.size());
        // The same path ID gives the same instance ID; the three referenced objects differ.
        const int32_t r0 = group->GetLOD(0).renderers[0].renderer.GetInstanceID();
        const int32_t r1 = group->GetLOD(0).renderers[1].renderer.GetInstanceID();
        const int32_t r2 = group->GetLOD(2).renderers[0].renderer.GetInstanceID();
        EXPECT_NE(0, r0);
        EXPECT_NE(r0, r1);
        EXPECT_NE(r1, r2);
        // The levels hold the references (r0, r1), (r1) and (r2, r0): an object shared between
        // levels must resolve to the same ID in each.
        EXPECT_EQ(r1, group->GetLOD(1).renderers[0].renderer.GetInstanceID());
        EXPECT_EQ(r0, group->GetLOD(2).renderers[1].renderer.GetInstanceID());
        // Without a game object it does not register.
        EXPECT_EQ(-1, group->GetLODGroupIndex());
        EXPECT_TRUE(log.Texts(LogType::Error).empty());
        // The loaded objects go before the next seed is read, so each pass starts without those of
        // the last.
        DeleteLoadedObjects(data, path);
    }
}

TEST(CullingComponentFile, WindZonesAreasAndPortalsReadBackTheirFields)
{
    for (const Seed& seed : LightingSeeds::AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        ScopedDataFiles data;
        // One capture spans all three files, so the error check at the end of the pass covers each
        // of the loads.
        LogCapture log(LogCapture::kQuietConsole);
        const std::string windPath = data.Path(std::string("wind-") + seed.name);
        ASSERT_TRUE(CullingComponentSeeds::WriteWindZoneSeed(windPath, seed));
        WindZone* zone = ReadBack<WindZone>(data, windPath);
        ASSERT_NE(nullptr, zone);
        // The mode alternates with the variant: 0 for even ones, 1 for odd ones.
        EXPECT_EQ(seed.variant % 2, zone->GetMode());
        EXPECT_EQ(15.0f + seed.variant, zone->GetRadius());
        EXPECT_EQ(2.0f, zone->GetWindMain());
        EXPECT_EQ(0.25f, zone->GetWindTurbulence());
        EXPECT_EQ(0.75f, zone->GetWindPulseMagnitude());
        EXPECT_EQ(0.5f + seed.variant, zone->GetWindPulseFrequency());
        // Only variant 3 is stored disabled, so both states of the flag are read back.
        EXPECT_EQ(seed.variant != 3, zone->GetEnabled());
        // No game object: not in the list.
        EXPECT_FALSE(zone->IsInActiveList());

        const std::string areaPath = data.Path(std::string("area-") + seed.name);
        ASSERT_TRUE(CullingComponentSeeds::WriteOcclusionAreaSeed(areaPath, seed));
        OcclusionArea* area = ReadBack<OcclusionArea>(data, areaPath);
        ASSERT_NE(nullptr, area);
        EXPECT_EQ(Vector3f(4.0f, 5.0f + seed.variant, 6.0f), area->GetSize());
        EXPECT_EQ(Vector3f(-1.0f, 0.5f, 2.0f + seed.variant), area->GetCenter());
        EXPECT_EQ(seed.variant % 2 == 1, area->GetIsViewVolume());

        const std::string portalPath = data.Path(std::string("portal-") + seed.name);
        ASSERT_TRUE(CullingComponentSeeds::WriteOcclusionPortalSeed(portalPath, seed));
        OcclusionPortal* portal = ReadBack<OcclusionPortal>(data, portalPath);
        ASSERT_NE(nullptr, portal);
        EXPECT_EQ(seed.variant % 2 == 1, portal->GetOpen());
        EXPECT_EQ(Vector3f(3.0f, -2.0f, 1.0f + seed.variant), portal->GetCenter());
        EXPECT_EQ(Vector3f(2.0f, 3.0f, 0.25f), portal->GetSize());
        // Loading alone gives the portal no index; it stays at -1.
        EXPECT_EQ(-1, portal->GetPortalIndex());
        EXPECT_TRUE(log.Texts(LogType::Error).empty());
        DeleteLoadedObjects(data, windPath);
        DeleteLoadedObjects(data, areaPath);
        DeleteLoadedObjects(data, portalPath);
    }
}

TEST(CullingComponentFile, SceneSettingsHandTheirDataToTheKitAndFlagTheRegistry)
{
    for (const Seed& seed : LightingSeeds::AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        // The kit and its data are declared outside the inner block, so they outlive the settings
        // that point to them. Settings deleted after the kit would release their data through a
        // dead object.
        FakeOcclusionKit kit;
        FakeOcclusionData baked;
        kit.loadable = {&baked};
        SetOcclusionKit(&kit);
        {
            ScopedDataFiles data;
            const std::string path = data.Path(seed.name);
            ASSERT_TRUE(CullingComponentSeeds::WriteSceneSettingsSeed(path, seed));
            // Clears the dirty flag first. Otherwise the check after the load would pass on a flag
            // left over from earlier work.
            GetScene().InitializeOcclusionDataIfDirty();
            ASSERT_FALSE(GetScene().IsOcclusionDataDirty());
            LogCapture log(LogCapture::kQuietConsole);
            SceneSettings* settings = ReadBack<SceneSettings>(data, path);
            ASSERT_NE(nullptr, settings);
            EXPECT_EQ(1, kit.loads);
            // The settings hold the very object the kit handed out, and the bytes the kit received
            // are those the seed stored.
            EXPECT_EQ(FakeOcclusionKit::AsData(baked), settings->GetOcclusionData());
            EXPECT_EQ(CullingComponentSeeds::SeedPVSBytes(seed), baked.bytes);
            EXPECT_EQ(2u, settings->GetPVSObjectsArray().size());
            EXPECT_EQ(1u, settings->GetPVSPortalsArray().size());
            EXPECT_NE(0, settings->GetPVSPortalsArray()[0].GetInstanceID());
            // Post-load flagged the registry.
            EXPECT_TRUE(GetScene().IsOcclusionDataDirty());
            EXPECT_TRUE(log.Texts(LogType::Error).empty());
            DeleteLoadedObjects(data, path);
            // Deleting the settings gives the data back to the kit, one free for the one load.
            EXPECT_EQ(1, kit.frees);
        }
        // Brings the registry up to date with the settings gone while the kit is still installed,
        // then takes the kit out before it leaves scope.
        GetScene().InitializeOcclusionDataIfDirty();
        SetOcclusionKit(nullptr);
    }
}

// Installs no kit, so it relies on the other tests setting the kit back to null when they finish.
TEST(CullingComponentFile, WithTheNullKitNothingLoadsAndPortalsFindNoGates)
{
    ScopedDataFiles data;
    const Seed& seed = LightingSeeds::AllSeeds()[0];
    const std::string path = data.Path("null-kit");
    ASSERT_TRUE(CullingComponentSeeds::WriteSceneSettingsSeed(path, seed));
    SceneSettings* settings = ReadBack<SceneSettings>(data, path);
    ASSERT_NE(nullptr, settings);
    EXPECT_EQ(nullptr, settings->GetOcclusionData());
    // The object and portal references are stored apart from the data bytes, so they load even
    // when no kit takes the data.
    EXPECT_EQ(1u, settings->GetPVSPortalsArray().size());
    GetScene().InitializeOcclusionDataIfDirty();
    // Without occlusion data the refresh creates no gate states, so code that asks for them has to
    // expect null.
    EXPECT_EQ(nullptr, GetScene().GetGateStates());
    DeleteLoadedObjects(data, path);
}

// The stored size of the data bytes, raised far beyond the file: refused with an error, nothing
// sized for it, no data handed to the kit.
TEST(CullingComponentFile, ADataSizeBeyondTheFileIsRefused)
{
    for (const Seed& seed : LightingSeeds::AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        FakeOcclusionKit kit;
        FakeOcclusionData baked;
        kit.loadable = {&baked};
        SetOcclusionKit(&kit);
        {
            ScopedDataFiles data;
            const std::string path = data.Path(seed.name);
            CullingComponentSeeds::StoredSceneSettings stored = CullingComponentSeeds::SeedSceneSettings(seed);
            // A short, recognisable payload, so that its place in the written file can be found by
            // searching.
            stored.pvsData = {0, 'P', 'V', 'S'};
            ASSERT_TRUE(CullingComponentSeeds::WriteSceneSettings(path, seed, stored));
            std::vector<uint8_t> bytes = ReadFile(path);
            // The stored form is a four-byte length in the file's byte order followed by the
            // payload. Searching for both together finds the length field itself rather than some
            // other 4.
            const std::vector<uint8_t> pattern = seed.bigEndian ? std::vector<uint8_t>{0, 0, 0, 4, 0, 'P', 'V', 'S'}
                                                                : std::vector<uint8_t>{4, 0, 0, 0, 0, 'P', 'V', 'S'};
            auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
            ASSERT_NE(bytes.end(), at);
            // Listed with the most significant byte first, this is the length 0x70fffff0, about
            // 1.9 billion. It is still positive as a signed 32-bit number, so it is refused for
            // exceeding the file and not for being negative.
            const uint8_t huge[4] = {0x70, 0xff, 0xff, 0xf0};
            // Big-endian files take the bytes as listed, little-endian files in reverse: f0 ff ff
            // 70. Only the four length bytes change, so the file keeps its size.
            for (int i = 0; i < 4; ++i)
                at[i] = seed.bigEndian ? huge[i] : huge[3 - i];
            WriteFile(path, bytes);
            LogCapture log(LogCapture::kQuietConsole);
            SceneSettings* settings = ReadBack<SceneSettings>(data, path);
            EXPECT_FALSE(log.Texts(LogType::Error).empty());
            EXPECT_EQ(0, kit.loads);
            // Either outcome is accepted: no object at all, or settings without occlusion data.
            // What matters is the logged error and that the kit was never called.
            if (settings != nullptr)
            {
                EXPECT_EQ(nullptr, settings->GetOcclusionData());
            }
            DeleteLoadedObjects(data, path);
        }
        GetScene().InitializeOcclusionDataIfDirty();
        SetOcclusionKit(nullptr);
    }
}

namespace
{
// A projector as older data stored it: the orthographic fields under their former names.
struct ProjectorWithOldNames
{
    // Only a reference, so the projector must outlive this wrapper and any write made through it.
    Projector& source;
    // Reports the real class name, so the written object passes for an ordinary projector.
    static const char* GetClassStringStatic() { return "Projector"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The base fields come first, then the projector's own. The order of the calls below is
        // the order of the fields in the file.
        source.Behaviour::Transfer(transfer);
        transfer.SetVersion(2);
        // Transfer takes variables it can refer to, so the getters' values are copied into locals.
        // The source stays unchanged.
        float nearPlane = source.GetNearClipPlane(), farPlane = source.GetFarClipPlane();
        float fov = source.GetFieldOfView(), aspect = source.GetAspectRatio(), size = source.GetOrthographicSize();
        bool orthographic = source.GetOrthographic();
        PPtr<Material> material;
        BitField ignore(source.GetIgnoreLayers());
        transfer.Transfer(nearPlane, "m_NearClipPlane", 0x800);
        transfer.Transfer(farPlane, "m_FarClipPlane", 0x800);
        transfer.Transfer(fov, "m_FieldOfView", 0x800);
        transfer.Transfer(aspect, "m_AspectRatio");
        // This name and m_OrthoGraphicSize, with a capital G, are the former spellings that the
        // loader has to map to its present fields.
        transfer.Transfer(orthographic, "m_IsOrthoGraphic");
        // The bool before this takes a single byte; the padding puts the size that follows back on
        // an aligned offset.
        transfer.Align();
        transfer.Transfer(size, "m_OrthoGraphicSize");
        transfer.Transfer(material, "m_Material", 0x800);
        transfer.Transfer(ignore, "m_IgnoreLayers");
    }
    void TransferEntry(DirectWriter& transfer) { Transfer(transfer); }
    // The type tree needs a root node around the fields, named Base and typed Projector; the plain
    // data writer above needs none. Both go through the same Transfer, so the tree and the data
    // cannot drift apart.
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "Projector", this, 0);
        Transfer(transfer);
        transfer.EndTransfer();
    }
};
} // namespace

TEST(CullingComponentFile, ProjectorsAndHalosReadBackTheirFields)
{
    for (const Seed& seed : LightingSeeds::AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        ScopedDataFiles data;
        LogCapture log(LogCapture::kQuietConsole);
        const std::string projectorPath = data.Path(std::string("projector-") + seed.name);
        ASSERT_TRUE(CullingComponentSeeds::WriteProjectorSeed(projectorPath, seed));
        Projector* projector = ReadBack<Projector>(data, projectorPath);
        ASSERT_NE(nullptr, projector);
        EXPECT_EQ(0.5f + seed.variant, projector->GetNearClipPlane());
        EXPECT_EQ(40.0f, projector->GetFarClipPlane());
        EXPECT_EQ(35.0f, projector->GetFieldOfView());
        EXPECT_EQ(1.5f, projector->GetAspectRatio());
        EXPECT_EQ(seed.variant % 2 == 1, projector->GetOrthographic());
        EXPECT_EQ(3.0f + seed.variant, projector->GetOrthographicSize());
        // One bit that moves with the variant: 0x10 for variant 0, 0x20 for variant 1.
        EXPECT_EQ(0x10u << seed.variant, projector->GetIgnoreLayers());
        // The material reference names an object the file does not hold.
        EXPECT_NE(0, projector->GetMaterialID());
        EXPECT_EQ(nullptr, projector->GetMaterial());

        const std::string haloPath = data.Path(std::string("halo-") + seed.name);
        ASSERT_TRUE(CullingComponentSeeds::WriteHaloSeed(haloPath, seed));
        Halo* halo = ReadBack<Halo>(data, haloPath);
        ASSERT_NE(nullptr, halo);
        EXPECT_EQ(ColorRGBA32(10, (uint8_t)(20 + seed.variant), 30, 200), halo->GetColor());
        EXPECT_EQ(2.5f + seed.variant, halo->GetSize());
        EXPECT_EQ(0, halo->GetHaloHandle());
        EXPECT_TRUE(log.Texts(LogType::Error).empty()) << log.Text();
        DeleteLoadedObjects(data, projectorPath);
        DeleteLoadedObjects(data, haloPath);
    }
}

TEST(CullingComponentFile, ProjectorsReadTheOldOrthographicNames)
{
    for (const Seed& seed : LightingSeeds::AllSeeds())
    {
        if (!seed.typeTrees)
            continue; // renames apply to data read by type tree
        SCOPED_TRACE(seed.name);
        ScopedDataFiles data;
        Projector source(kMemBaseObject, kCreateObjectDefault);
        // Fills in the seed's values first; the setters below then override some of them, so this
        // call has to come before them.
        CullingComponentSeeds::ConfigureProjector(source, seed);
        source.SetOrthographic(true);
        // The seeds store 3 plus a whole number, so 7.5 cannot be mistaken for a seed's own size
        // when it is read back.
        source.SetOrthographicSize(7.5f);
        // A depth range too small for the consistency check.
        source.SetNearClipPlane(5.0f);
        // The gap is 5.005 - 5.0 = 0.005. After loading, the far plane is expected at 5.01, the
        // near plane plus 0.01.
        source.SetFarClipPlane(5.005f);
        ProjectorWithOldNames old{source};
        const std::string path = data.Path(std::string("old-projector-") + seed.name);
        SerializedFileWriter writer(CullingComponentSeeds::Options(seed));
        // The wrapper is written under the projector's class ID, so the loader creates a Projector
        // from it. The file is only written if the object was added.
        ASSERT_TRUE(writer.AddObject(1, ClassID_Projector, old) && writer.WriteToFile(path));
        LogCapture log(LogCapture::kQuietConsole);
        Projector* projector = ReadBack<Projector>(data, path);
        ASSERT_NE(nullptr, projector);
        EXPECT_TRUE(projector->GetOrthographic());
        EXPECT_EQ(7.5f, projector->GetOrthographicSize());
        // The loader's consistency check widens the stored range.
        EXPECT_FLOAT_EQ(5.01f, projector->GetFarClipPlane());
        // Neither the old names nor the corrected range may be logged as an error.
        EXPECT_TRUE(log.Texts(LogType::Error).empty()) << log.Text();
        DeleteLoadedObjects(data, path);
    }
}
