// Terrain data change notices reaching C# receivers on the real script runtime: a behaviour's
// "OnTerrainChanged(TerrainChangedFlags)" hears height edits (immediate and delayed), size and
// resolution changes and the data's destruction; removed users hear nothing more.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include <mono/metadata/class.h>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Terrain/ScriptTreeInstance.h"
#include "Runtime/Terrain/TerrainBindings.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"

namespace
{
// Runs terrain and wind zone code through the script runtime and compares what the C# side logs
// with exact strings. Most tests go through Probe, which calls one named method on a fresh
// behaviour and hands back its event text, while a LogCapture opened beforehand collects errors
// raised on the way. The first test instead edits a native TerrainData and reads what its
// registered listeners heard, and the last compares a managed struct with its native record
// through Mono's metadata calls. Both module flags are set during static initialisation, ahead of
// the tests that assert them.
const bool s_TerrainModuleAdded = AddBehaviourTestModule(&RegisterModule_Terrain);
// Wind zones are lighting components.
const bool s_LightingModuleAdded = AddBehaviourTestModule(&RegisterModule_Lighting);

class TerrainScripts : public BehaviourTest
{
};

// Runs one probe method on a fresh probe behaviour and returns what it logged.
std::string Probe(const char* method, const char* probeClass = "TerrainProbe")
{
    GameObject* host = NewGameObject("Probe");
    MonoBehaviour* probe = AddBehaviour(*host, probeClass);
    // gtest's ASSERT macros return void, so they cannot be used in a function that returns a
    // string. After a failed EXPECT the code carries on, hence the null check before the call; the
    // host is destroyed either way.
    EXPECT_NE(nullptr, probe);
    // Drops anything logged while the behaviour was being added, so the returned text belongs to
    // the probe method alone.
    TakeEvents();
    if (probe != nullptr)
        CallScript(*probe, method);
    // Taken before the host is destroyed, or events logged during its destruction could end up in
    // the result.
    std::string events = TakeEvents();
    DestroyGameObject(host);
    return events;
}
} // namespace

TEST_F(TerrainScripts, UsersHearEveryChangeWithItsFlags)
{
    ASSERT_TRUE(s_TerrainModuleAdded);
    LogCapture log(LogCapture::kQuietConsole);
    TerrainData* data = NewObject<TerrainData>();
    data->GetHeightmap().SetResolution(0);
    GameObject* user = NewGameObject("User");
    ASSERT_NE(nullptr, AddBehaviour(*user, "TerrainListener"));
    GameObject* other = NewGameObject("Other");
    ASSERT_NE(nullptr, AddBehaviour(*other, "TerrainListener"));
    TakeEvents();
    data->AddUser(user);
    // Added a second time on purpose: a duplicate must not double the notices, so each change
    // below still yields one number.
    data->AddUser(user);
    const float half = 0.5f;
    data->GetHeightmap().SetHeights(1, 1, 1, 1, &half, false);
    data->GetHeightmap().SetHeights(1, 1, 1, 1, &half, true);
    data->GetHeightmap().SetSize(Vector3f(10, 10, 10));
    data->GetHeightmap().SetResolution(65);
    data->UpdateUsers(kFlushAll | kDetailsDirty);
    // One entry for each of the five calls above, in order: immediate heights 1, delayed heights
    // 4, size 1, resolution 1, and 24 for the flags passed straight to UpdateUsers. The other
    // listener is not a user yet and adds nothing.
    EXPECT_EQ("1 4 1 1 24", TakeEvents());
    data->AddUser(other);
    data->RemoveUser(user);
    EXPECT_FALSE(data->HasUser(user));
    // The data goes while both listeners are still alive, so a notice to the removed user would
    // show up as a second 256.
    DeleteObjectInternal(data);
    EXPECT_EQ("256 destroyed", TakeEvents());
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    DestroyGameObject(user);
    DestroyGameObject(other);
}

TEST_F(TerrainScripts, AFreshTerrainReportsTheDefaults)
{
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ("5,0,1000,-1,1024,5000,50,5,50,80,1,True,True,True,True,7", Probe("Defaults"));
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}

// Negative and very large values such as -3.5, -7 and 1000000 come back as they are, so those
// setters apply no limits.
TEST_F(TerrainScripts, SettersStoreTheirValuesAndDensityIsClamped)
{
    LogCapture log(LogCapture::kQuietConsole);
    // The lightmap size is not stored: it keeps 1024.
    EXPECT_EQ("-3.5,2,12.25,4,1024,-1,9.5,0,-7,1000000,False,False,2 1 0 0.25", Probe("RoundTrips"));
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}

TEST_F(TerrainScripts, TheActiveTerrainIsTheOneEnabledLast)
{
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ("active=A active=B active=null count=1:A count=2 active=A", Probe("ActiveTerrains"));
    // Read after Probe has destroyed its host; a handle that outlived its terrain would leave the
    // count above zero.
    EXPECT_EQ(0, GetLiveTerrainHandleCount());
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}

TEST_F(TerrainScripts, UnknownAndReleasedHandlesRaiseAndChangeNothing)
{
    LogCapture log(LogCapture::kQuietConsole);
    // The closing 5000 also appears among the fresh terrain's defaults, in keeping with the
    // refused calls having changed nothing.
    EXPECT_EQ("NRE: NRE: NRE: 10 NRE: ok 5000", Probe("StaleAndMadeUpHandles"));
    EXPECT_EQ(0, GetLiveTerrainHandleCount());
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}

TEST_F(TerrainScripts, UnknownNeighbourHandlesCountAsNone)
{
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ("NRE: distinct", Probe("Neighbours"));
    EXPECT_EQ(0, GetLiveTerrainHandleCount());
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}

TEST_F(TerrainScripts, WithoutTerrainDataHeightsAreZeroAndTreeEditsDoNothing)
{
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ("0 5,6,7", Probe("Heights"));
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}

TEST_F(TerrainScripts, TreeDataReadsNullAndAGoneTreeRaises)
{
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ("True NRE: NRE:", Probe("Trees"));
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}

TEST_F(TerrainScripts, WindZonePropertiesStoreTheirValuesUnchanged)
{
    ASSERT_TRUE(s_LightingModuleAdded);
    LogCapture log(LogCapture::kQuietConsole);
    // The negative -2 and -0.5 must survive, so a setter that clamped to zero would fail here.
    EXPECT_EQ("Spherical,3.5,-2,0.25,7,-0.5 NRE: NRE:", Probe("Wind")) << log.Text();
}

TEST_F(TerrainScripts, ANewTerrainDataHasTheSmallestFlatHeightmap)
{
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ("33x33:33x33:0:33 True,True", Probe("Fresh", "TerrainDataProbe"));
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}

// Only whole samples are stored, so a height can shift slightly: 0.25 x 32766 is 8191.5, which is
// kept as 8192 and reads back as about 25.0015 instead of 25. 0.5 gives exactly 16383 and so
// exactly 50.
TEST_F(TerrainScripts, HeightsWrittenFromScriptsAreQuantised)
{
    LogCapture log(LogCapture::kQuietConsole);
    // Each entry: the stored sample (the normalised height read back times 32766) / the height in
    // world units under a terrain 100 high (sample / 32766 x 100, as a float).
    EXPECT_EQ("16383/50 8192/25.00152587890625 0/0 0/0 32766/100 32766/100 0.5",
              Probe("HeightWrites", "TerrainDataProbe"));
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}

TEST_F(TerrainScripts, HeightRectanglesOutsideTheHeightmapRaiseAndWriteNothing)
{
    LogCapture log(LogCapture::kQuietConsole);
    const std::string text = "KavraException:Trying to access out-of-bounds terrain height information.";
    EXPECT_EQ(text + " " + text + " " + text + " 0 " + text + " True", Probe("OutOfBounds", "TerrainDataProbe"));
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}

TEST_F(TerrainScripts, ArraysShorterThanTheirExtentRaiseAndWriteNothing)
{
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ("ArgumentException ArgumentException 0,0 ArgumentException ok",
              Probe("ShortArrays", "TerrainDataProbe"));
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}

// The body of the array calls' fuzz target (Fuzz/TerrainArrayCalls.cs) on every compiler: generated
// inputs through the four array entry points with arrays shorter and longer than their extents.
TEST_F(TerrainScripts, TheArrayCallsFuzzBodySurvivesGeneratedInputs)
{
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ("300 inputs, some calls refused", Probe("ArrayCallsOnGeneratedInputs", "TerrainDataProbe"));
}

TEST_F(TerrainScripts, TerrainDataSettingsRoundTrip)
{
    LogCapture log(LogCapture::kQuietConsole);
    // The second triple fits the first spread over the 32 cells of a 33-sample heightmap: 64 / 32
    // = 2 and 128 / 32 = 4, while the height of 20 is not divided.
    EXPECT_EQ("64,20,128;2,20,4 513,513 0.125,0.375,-0.625,0.25,0.5,0.75,1 64,16 True,False False False,0,0 "
              "NullReferenceException:(null)",
              Probe("Settings", "TerrainDataProbe"));
    // Errors are expected here, exactly two of them. The search below only proves that the wording
    // occurs at least once.
    EXPECT_EQ(2, log.Count(LogType::Error)) << log.Text();
    EXPECT_NE(std::string::npos, log.Text().find("only implemented in editor")) << log.Text();
}

TEST_F(TerrainScripts, PrototypeListsRoundTripAndRefuseNullElements)
{
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ("True,True,0.5,0.5,0.5,3,0.25,4,2,0.125,VertexLit,True,True 2,True,0.75,True 2,2,8,1,15 0 (null):2 (null)",
              Probe("Prototypes", "TerrainPrototypeProbe"));
}

TEST_F(TerrainScripts, TheScriptTreeInstanceHasTheNativeRecordsLayout)
{
    MonoClass* klass = TestClassIn("KavraEngine", "TreeInstance");
    ASSERT_NE(nullptr, klass);
    uint32_t alignment = 0;
    // The value size leaves out the object header, so it compares directly with sizeof. Size alone
    // would miss two swapped fields of equal width, which is why the offsets are checked as well.
    EXPECT_EQ(sizeof(ScriptTreeInstance), (size_t)mono_class_value_size(klass, &alignment));
    // Pairs each managed field name with its native offset; the names may differ, as
    // prototypeIndex and index do. A field added to the record needs a row here to have its offset
    // checked.
    const struct
    {
        const char* name;
        size_t offset;
    } fields[] = {
        {"position", offsetof(ScriptTreeInstance, position)},
        {"widthScale", offsetof(ScriptTreeInstance, widthScale)},
        {"heightScale", offsetof(ScriptTreeInstance, heightScale)},
        {"color", offsetof(ScriptTreeInstance, color)},
        {"lightmapColor", offsetof(ScriptTreeInstance, lightmapColor)},
        {"prototypeIndex", offsetof(ScriptTreeInstance, index)},
    };
    for (const auto& field : fields)
    {
        // The lookup gives null for an unknown name, so the assertion has to come before the
        // offset is read. With a 16-byte header on a 64-bit build, a field reported at 28 lies at
        // 12 in the record.
        MonoClassField* found = mono_class_get_field_from_name(klass, field.name);
        ASSERT_NE(nullptr, found) << field.name;
        // A value type's field offsets count the object header that boxes it.
        EXPECT_EQ(field.offset, (size_t)mono_field_get_offset(found) - sizeof(MonoObject)) << field.name;
    }
}
