// Light probe sets written by the data writer and read back through the asset-file manager in
// every byte order, with and without type trees: the stored arrays come back; a tetrahedron blends
// its four probes and an outer cell its three hull probes at positions worked out by hand (see
// LightProbesSeeds.h); the cell walk with its edge cases and the renderer's cell hint; replacing
// the coefficient sets; corrupt cells dropped on load; the current set read through the level's
// lightmap settings.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Lighting/Fuzz/LightProbesSeeds.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"

using namespace LightProbesSeeds;

namespace
{
const float kTolerance = 1e-4f;

// Every set loaded from a written file; the file's objects go with it.
class LoadedSets
{
public:
    explicit LoadedSets(const std::string& name) : m_Path(m_Data.Path(name)) {}
    ~LoadedSets()
    {
        std::set<int32_t> loaded;
        m_Data.manager->GetLoadedInstanceIDsAtPath(m_Path, loaded);
        for (int32_t id : loaded)
            if (Object* object = Object::IDToPointerNoLoad(id))
                DeleteObjectInternal(object);
    }
    const std::string& Path() const { return m_Path; }
    int32_t InstanceID(int32_t pathID) const { return m_Data.manager->GetInstanceIDFromPathAndFileID(m_Path, pathID); }
    LightProbes* Get(int32_t pathID) const { return dynamic_cast<LightProbes*>(Object::IDToPointer(InstanceID(pathID))); }

private:
    ScopedDataFiles m_Data;
    std::string m_Path;
};

// Writes one set (filled by the callback from the whole partition) at path 1.
bool WriteSet(const std::string& path, const Seed& seed, const std::function<void(LightProbeData&)>& change)
{
    SerializedFileWriter writer = MakeWriter(seed);
    WritableLightProbes probes;
    probes.SetName("Changed");
    FillPartition(probes.Data());
    change(probes.Data());
    return writer.AddObject(1, ClassID_LightProbes, probes) && writer.WriteToFile(path);
}

// Every element of a blend is its first element times (e + 1).
void ExpectBlend(const float* sh, float value)
{
    for (int e = 0; e < ProbeCoefficientSet::kFloatCount; ++e)
        EXPECT_NEAR(sh[e], value * (float)(e + 1), kTolerance * (float)(e + 1)) << "element " << e;
}

void ExpectZero(const float* sh)
{
    for (int e = 0; e < ProbeCoefficientSet::kFloatCount; ++e)
        EXPECT_EQ(sh[e], 0.0f) << "element " << e;
}

struct BlendCase
{
    const char* name;
    Vector3f position;
    int32_t cell;
    float value;
};

std::vector<BlendCase> BlendCases()
{
    return {
        // Weights 0.25 each: (1 + 2 + 3 + 4) / 4.
        {"tetrahedron centre", InnerPosition(0.25f, 0.25f, 0.25f), 0, 2.5f},
        // Weights 0.125, 0.5, 0.125, 0.25: 0.125 + 1 + 0.375 + 1.
        {"inside off centre", InnerPosition(0.125f, 0.5f, 0.125f), 0, 2.5f},
        // On the edge of probes 0 and 3 (two weights exactly 0): 0.5 + 2.
        {"on an edge", InnerPosition(0.5f, 0.0f, 0.0f), 0, 2.5f},
        // Beyond the face opposite probe 3, t = 1: weights 0.5, 0.25, 0.25 of probes 0, 1, 2.
        {"outside the hull", OuterPosition(), 4, 1.75f},
    };
}
} // namespace

// The engine's start-up registers the class with a factory; its stored form names the arrays and
// their element fields in order, the coefficient sets under the lightmap entries' type name.
TEST(LightProbesClass, IsRegisteredAndStoresItsArraysInOrder)
{
    Object* produced = Object::Produce(ClassID_LightProbes, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(nullptr, produced);
    EXPECT_EQ(ClassID_LightProbes, produced->GetClassID());
    EXPECT_TRUE(Object::IsDerivedFromClassID(ClassID_LightProbes, ClassID_NamedObject));
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    produced->TransferEntry(builder);
    DeleteObjectInternal(produced);
    EXPECT_EQ("LightProbes", std::string(tree.m_Type.c_str()));
    struct Field
    {
        const char* name;
        const char* element;
        uint32_t metaFlag;
        std::vector<std::string> elementFields;
    };
    const Field fields[] = {
        {"bakedPositions", "Vector3f", 1, {"x", "y", "z"}},
        {"bakedCoefficients", "LightmapData", 0, {}},
        {"tetrahedra", "Tetrahedron", 1,
         {"indices[0]", "indices[1]", "indices[2]", "indices[3]", "neighbors[0]", "neighbors[1]", "neighbors[2]",
          "neighbors[3]", "matrix"}},
        {"hullRays", "Vector3f", 1, {"x", "y", "z"}},
    };
    ASSERT_EQ(5u, tree.m_Children.size());
    auto child = tree.m_Children.begin();
    EXPECT_EQ("m_Name", std::string(child->m_Name.c_str()));
    for (const Field& field : fields)
    {
        SCOPED_TRACE(field.name);
        ++child;
        EXPECT_EQ(field.name, std::string(child->m_Name.c_str()));
        EXPECT_EQ("vector", std::string(child->m_Type.c_str()));
        EXPECT_EQ(field.metaFlag, child->m_MetaFlag & 1u);
        ASSERT_EQ(1u, child->m_Children.size());
        const TypeTree& array = child->m_Children.front();
        ASSERT_EQ(2u, array.m_Children.size());
        const TypeTree& element = array.m_Children.back();
        EXPECT_EQ("data", std::string(element.m_Name.c_str()));
        EXPECT_EQ(field.element, std::string(element.m_Type.c_str()));
        std::vector<std::string> names;
        for (const TypeTree& f : element.m_Children)
            names.push_back(f.m_Name.c_str());
        if (field.elementFields.empty())
        {
            ASSERT_EQ(27u, names.size());
            EXPECT_EQ("sh[0]", names.front());
            EXPECT_EQ("sh[26]", names.back());
            EXPECT_EQ("float", std::string(element.m_Children.back().m_Type.c_str()));
        }
        else
            EXPECT_EQ(field.elementFields, names);
    }
}

TEST(LightProbesFile, WrittenSetsReadBackWithEveryReaderAndBlend)
{
    for (const Seed& seed : AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        LoadedSets sets(seed.name);
        ASSERT_TRUE(WriteSeed(sets.Path(), seed));
        LogCapture log(LogCapture::kQuietConsole);
        LightProbes* probes = sets.Get(1);
        ASSERT_NE(nullptr, probes);
        EXPECT_STREQ("Partition", probes->GetName());
        ASSERT_EQ(4, probes->GetProbeCount());
        ASSERT_EQ(4, probes->GetCoefficientSetCount());
        ASSERT_EQ(5, probes->GetTetrahedraCount());
        WritableLightProbes expected;
        FillPartition(expected.Data());
        const LightProbeData& data = probes->GetData();
        ASSERT_EQ(4u, data.hullRays.size());
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(expected.Data().bakedPositions[i], probes->GetPositions()[i]);
            EXPECT_EQ(expected.Data().hullRays[i], data.hullRays[i]);
            for (int e = 0; e < ProbeCoefficientSet::kFloatCount; ++e)
                EXPECT_EQ(Coefficient(i, e), probes->GetCoefficients()[i].sh[e]);
        }
        for (int c = 0; c < 5; ++c)
        {
            const Tetrahedron& want = expected.Data().tetrahedra[c];
            const Tetrahedron& got = data.tetrahedra[c];
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_EQ(want.indices[i], got.indices[i]) << "cell " << c;
                EXPECT_EQ(want.neighbors[i], got.neighbors[i]) << "cell " << c;
            }
            for (int e = 0; e < 12; ++e)
                EXPECT_EQ(want.matrix[e], got.matrix[e]) << "cell " << c;
        }
        for (const BlendCase& blend : BlendCases())
        {
            SCOPED_TRACE(blend.name);
            float sh[ProbeCoefficientSet::kFloatCount];
            EXPECT_EQ(blend.cell, probes->GetInterpolatedLightProbe(blend.position, nullptr, sh));
            ExpectBlend(sh, blend.value);
        }
        EXPECT_TRUE(log.Texts(LogType::Error).empty()) << log.Text();
    }
}

// The outer cell over the face opposite probe 3 with each kind of equation: the root t = 1 gives
// the same triangle and weights as the radial cell; without a usable root the weights still sum
// to 1.
TEST(LightProbesFile, OuterCellsSolveCubicAndQuadraticEquations)
{
    for (const Seed& seed : AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        LoadedSets sets(seed.name);
        ASSERT_TRUE(WriteSeed(sets.Path(), seed));
        int32_t pathID = 2;
        for (const Variant& variant : Variants())
        {
            SCOPED_TRACE(variant.name);
            LightProbes* probes = sets.Get(pathID++);
            ASSERT_NE(nullptr, probes);
            ASSERT_EQ(5, probes->GetTetrahedraCount());
            EXPECT_EQ(variant.kind, probes->GetData().tetrahedra[4].indices[3]);
            Vector4f weights;
            probes->GetOuterCellWeights(OuterPosition(), 4, weights);
            EXPECT_TRUE(std::isfinite(weights.x) && std::isfinite(weights.y) && std::isfinite(weights.z));
            EXPECT_NEAR(1.0f, weights.x + weights.y + weights.z, kTolerance);
            EXPECT_EQ(0.0f, weights.w);
            if (!variant.rootIsOne)
                continue;
            // Corners 0, 1, 2 of cell 4 are probes 0, 2, 1.
            EXPECT_NEAR(0.5f, weights.x, kTolerance);
            EXPECT_NEAR(0.25f, weights.y, kTolerance);
            EXPECT_NEAR(0.25f, weights.z, kTolerance);
            float sh[ProbeCoefficientSet::kFloatCount];
            EXPECT_EQ(4, probes->GetInterpolatedLightProbe(OuterPosition(), nullptr, sh));
            ExpectBlend(sh, 1.75f);
        }
    }
}

class LightProbesWalk : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteSeed(sets.Path(), AllSeeds()[0]));
        probes = sets.Get(1);
        ASSERT_NE(nullptr, probes);
    }
    LoadedSets sets{"walk"};
    LightProbes* probes = nullptr;
};

TEST_F(LightProbesWalk, WalksFromTheStartCellToTheCellThatHoldsThePosition)
{
    struct Case
    {
        const char* name;
        Vector3f position;
        int32_t start;
        int32_t cell;
        Vector4f weights;
    };
    const Case cases[] = {
        // Weight 0 on the face opposite probe 3 counts as inside, from either side.
        {"on a face, from the tetrahedron", FacePosition(), 0, 0, Vector4f(0.5f, 0.25f, 0.25f, 0.0f)},
        {"on a face, from the outer cell", FacePosition(), 4, 4, Vector4f(0.5f, 0.25f, 0.25f, 0.0f)},
        // A start outside the cells is cell 0.
        {"start past the cells", FacePosition(), 5, 0, Vector4f(0.5f, 0.25f, 0.25f, 0.0f)},
        {"negative start", FacePosition(), -3, 0, Vector4f(0.5f, 0.25f, 0.25f, 0.0f)},
        // From the outer cell, inside the hull: (0, 0, 0, -1), then across the hull face.
        {"inside, from the outer cell", Centroid(), 4, 0, Vector4f(0.25f, 0.25f, 0.25f, 0.25f)},
        {"outside, from the tetrahedron", OuterPosition(), 0, 4, Vector4f(0.5f, 0.25f, 0.25f, 0.0f)},
        // Weights 1, -0.25, -0.25, 0.5: the tie goes through face 2 into cell 3 (over probes 0, 1,
        // 3), on whose boundary with cell 2 the position lies: 0.625 for probe 0, 0 for probe 1,
        // 0.375 for probe 3. Through face 1 the walk would end in cell 2.
        {"equal smallest weights", InnerPosition(1.0f, -0.25f, -0.25f), 0, 3, Vector4f(0.625f, 0.0f, 0.375f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vector4f weights;
        EXPECT_EQ(c.cell, probes->FindCell(c.position, c.start, weights));
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(c.weights[i], weights[i], kTolerance) << "weight " << i;
        EXPECT_TRUE(weights.x >= 0.0f && weights.y >= 0.0f && weights.z >= 0.0f && weights.w >= 0.0f);
    }
    Vector4f weights;
    probes->GetOuterCellWeights(Centroid(), 4, weights);
    EXPECT_EQ(Vector4f(0.0f, 0.0f, 0.0f, -1.0f), weights);
}

TEST_F(LightProbesWalk, TheRenderersHintStartsTheWalkAndTakesTheCellFound)
{
    MeshRenderer* renderer = NewObject<MeshRenderer>();
    ASSERT_EQ(-1, renderer->GetLastLightProbeCell());
    float sh[ProbeCoefficientSet::kFloatCount];
    // Found from cell 0, remembered.
    EXPECT_EQ(4, probes->GetInterpolatedLightProbe(OuterPosition(), renderer, sh));
    ExpectBlend(sh, 1.75f);
    EXPECT_EQ(4, renderer->GetLastLightProbeCell());
    // The shared face lies in both cells: the walk stays where the hint starts it.
    EXPECT_EQ(4, probes->GetInterpolatedLightProbe(FacePosition(), renderer, sh));
    ExpectBlend(sh, 1.75f);
    EXPECT_EQ(0, probes->GetInterpolatedLightProbe(FacePosition(), nullptr, sh));
    ExpectBlend(sh, 1.75f);
    // The caller's start cell comes before the hint.
    EXPECT_EQ(0, probes->GetInterpolatedLightProbe(FacePosition(), renderer, sh, 0));
    EXPECT_EQ(0, renderer->GetLastLightProbeCell());
    EXPECT_EQ(4, probes->GetInterpolatedLightProbe(FacePosition(), renderer, sh, 4));
    EXPECT_EQ(4, renderer->GetLastLightProbeCell());
    // A hint that names no cell (another set's) starts at cell 0 and is replaced.
    renderer->SetLastLightProbeCell(5);
    EXPECT_EQ(0, probes->GetInterpolatedLightProbe(FacePosition(), renderer, sh));
    EXPECT_EQ(0, renderer->GetLastLightProbeCell());
    // Inside the hull again: the walk leaves the remembered outer cell across the hull face.
    renderer->SetLastLightProbeCell(4);
    EXPECT_EQ(0, probes->GetInterpolatedLightProbe(Centroid(), renderer, sh));
    ExpectBlend(sh, 2.5f);
    EXPECT_EQ(0, renderer->GetLastLightProbeCell());
    DeleteObjectInternal(renderer);
}

// The walk stops when it comes back to the cell of two steps before, and after as many steps as
// there are cells; either way on the last cell it evaluated. (Cells built in memory: both
// tetrahedra name each other across every face.)
TEST(LightProbesWalkLimits, OscillationAndStepLimitEndOnTheLastCellEvaluated)
{
    for (int cells : {2, 3})
    {
        SCOPED_TRACE(cells);
        WritableLightProbes probes;
        FillPartition(probes.Data());
        dynamic_array<Tetrahedron>& tetrahedra = probes.Data().tetrahedra;
        tetrahedra.resize_initialized((size_t)cells, tetrahedra[0]);
        tetrahedra[1] = tetrahedra[0];
        for (int face = 0; face < 4; ++face)
        {
            tetrahedra[0].neighbors[face] = 1;
            tetrahedra[1].neighbors[face] = 0;
        }
        Vector4f weights;
        // Two cells: 0, 1 and the limit. Three: 0, 1, back at 0.
        EXPECT_EQ(cells == 2 ? 1 : 0, probes.FindCell(OuterPosition(), 0, weights));
        EXPECT_NEAR(-0.25f, weights.w, kTolerance);
    }
}

TEST(LightProbesFile, ASetWithoutCellsBlendsNothing)
{
    LoadedSets sets("no-cells");
    ASSERT_TRUE(WriteSet(sets.Path(), AllSeeds()[1], [](LightProbeData& data) { data.tetrahedra.clear(); }));
    LogCapture log(LogCapture::kQuietConsole);
    LightProbes* probes = sets.Get(1);
    ASSERT_NE(nullptr, probes);
    EXPECT_EQ(4, probes->GetProbeCount());
    EXPECT_EQ(0, probes->GetTetrahedraCount());
    MeshRenderer* renderer = NewObject<MeshRenderer>();
    renderer->SetLastLightProbeCell(3);
    float sh[ProbeCoefficientSet::kFloatCount];
    for (float& value : sh)
        value = 7.0f;
    EXPECT_EQ(-1, probes->GetInterpolatedLightProbe(InnerPosition(0.25f, 0.25f, 0.25f), renderer, sh));
    ExpectZero(sh);
    EXPECT_EQ(3, renderer->GetLastLightProbeCell());
    EXPECT_TRUE(log.Texts(LogType::Error).empty()) << log.Text();
    DeleteObjectInternal(renderer);
}

TEST_F(LightProbesWalk, SetCoefficientsReplacesEverySetOrNone)
{
    const int32_t kSetFloats = ProbeCoefficientSet::kFloatCount;
    // Probe i's new set holds (4 - i) * (e + 1): the centre blends (4 + 3 + 2 + 1) / 4.
    std::vector<float> fresh((size_t)(4 * kSetFloats));
    for (int i = 0; i < 4; ++i)
        for (int e = 0; e < kSetFloats; ++e)
            fresh[(size_t)(i * kSetFloats + e)] = (float)(4 - i) * (float)(e + 1);
    struct Case
    {
        const char* name;
        const float* data;
        int32_t floatCount;
        const char* error;
    };
    const Case wrong[] = {
        {"one set short", fresh.data(), 3 * kSetFloats,
         "Number of coefficient sets (3) has to be equal to current light probe count (4)."},
        {"one float over", fresh.data(), 4 * kSetFloats + 1,
         "Number of coefficient sets (4) has to be equal to current light probe count (4)."},
        {"no data", nullptr, 4 * kSetFloats,
         "Number of coefficient sets (4) has to be equal to current light probe count (4)."},
    };
    float sh[ProbeCoefficientSet::kFloatCount];
    for (const Case& c : wrong)
    {
        SCOPED_TRACE(c.name);
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(probes->SetCoefficients(c.data, c.floatCount));
        EXPECT_EQ(std::vector<std::string>{c.error}, log.Texts(LogType::Error));
        EXPECT_EQ(4, probes->GetCoefficientSetCount());
        EXPECT_EQ(Coefficient(3, 26), probes->GetCoefficients()[3].sh[26]);
        probes->GetInterpolatedLightProbe(InnerPosition(0.125f, 0.5f, 0.125f), nullptr, sh);
        ExpectBlend(sh, 2.5f);
    }
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_TRUE(probes->SetCoefficients(fresh.data(), (int32_t)fresh.size()));
    EXPECT_EQ(0, log.Count());
    EXPECT_EQ(4, probes->GetCoefficientSetCount());
    EXPECT_EQ(4.0f * 27.0f, probes->GetCoefficients()[0].sh[26]);
    probes->GetInterpolatedLightProbe(InnerPosition(0.25f, 0.25f, 0.25f), nullptr, sh);
    ExpectBlend(sh, 2.5f);
    // Weights 0.5, 0.25, 0.25 of probes 0, 1, 2: 2 + 0.75 + 0.5.
    probes->GetInterpolatedLightProbe(OuterPosition(), nullptr, sh);
    ExpectBlend(sh, 3.25f);
}

// Cells that name a probe, hull ray or cell that does not exist, or coefficient sets that do not
// match the probes, must never be followed: such a set loads without cells, with an error.
TEST(LightProbesFile, CorruptCellsAreDroppedOnLoad)
{
    struct Case
    {
        const char* name;
        std::function<void(LightProbeData&)> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"neighbour past the cells", [](LightProbeData& d) { d.tetrahedra[2].neighbors[1] = 5; },
         "cell 2 names neighbour 5 of 5 cells"},
        {"negative neighbour", [](LightProbeData& d) { d.tetrahedra[0].neighbors[3] = -1; },
         "cell 0 names neighbour -1 of 5 cells"},
        {"probe past the positions", [](LightProbeData& d) { d.tetrahedra[0].indices[2] = 4; },
         "cell 0 names probe 4 of 4"},
        {"negative probe of an outer cell", [](LightProbeData& d) { d.tetrahedra[4].indices[1] = -7; },
         "cell 4 names probe -7 of 4"},
        {"hull rays missing", [](LightProbeData& d) { d.hullRays.resize_uninitialized(3); },
         "outer cell 1 names probe 3 of 3 hull rays"},
        {"coefficient sets missing", [](LightProbeData& d) { d.bakedCoefficients.resize_uninitialized(3); },
         "4 probe positions but 3 coefficient sets"},
        {"positions missing", [](LightProbeData& d) { d.bakedPositions.resize_uninitialized(2); },
         "2 probe positions but 4 coefficient sets"},
    };
    for (const Seed& seed : AllSeeds())
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(seed.name) + ": " + c.name);
            LoadedSets sets("corrupt");
            ASSERT_TRUE(WriteSet(sets.Path(), seed, c.damage));
            LogCapture log(LogCapture::kQuietConsole);
            LightProbes* probes = sets.Get(1);
            ASSERT_NE(nullptr, probes);
            EXPECT_EQ(std::vector<std::string>{std::string("Light probes 'Changed' are corrupt (") + c.reason +
                                               "): their cells are dropped."},
                      log.Texts(LogType::Error));
            EXPECT_EQ(0, probes->GetTetrahedraCount());
            float sh[ProbeCoefficientSet::kFloatCount];
            EXPECT_EQ(-1, probes->GetInterpolatedLightProbe(OuterPosition(), nullptr, sh));
            ExpectZero(sh);
        }
}

// The current set is the one the loaded level's lightmap settings reference, loaded when asked.
TEST(LightProbesFile, TheCurrentSetComesFromTheLightmapSettings)
{
    EXPECT_EQ(nullptr, GetLightProbes()); // no settings
    for (const Seed& seed : AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        LoadedSets sets("level");
        {
            SerializedFileWriter writer = MakeWriter(seed);
            WritableLightProbes partition;
            FillPartition(partition.Data());
            LightProbes* reference = NewObject<LightProbes>();
            LightmapSettings* settings = NewObject<LightmapSettings>();
            LightmapSettings* none = NewObject<LightmapSettings>();
            LightmapSettings* wrongClass = NewObject<LightmapSettings>();
            settings->SetLightProbes(reference);
            wrongClass->SetLightProbes(settings);
            writer.MapReference(reference->GetInstanceID(), 0, 1);
            writer.MapReference(settings->GetInstanceID(), 0, 2);
            const bool written = writer.AddObject(1, ClassID_LightProbes, partition) &&
                                 writer.AddObject(2, ClassID_LightmapSettings, *settings) &&
                                 writer.AddObject(3, ClassID_LightmapSettings, *none) &&
                                 writer.AddObject(4, ClassID_LightmapSettings, *wrongClass) &&
                                 writer.WriteToFile(sets.Path());
            DeleteObjectInternal(reference);
            DeleteObjectInternal(settings);
            DeleteObjectInternal(none);
            DeleteObjectInternal(wrongClass);
            ASSERT_TRUE(written);
        }
        LightmapSettings* settings = dynamic_cast<LightmapSettings*>(Object::IDToPointer(sets.InstanceID(2)));
        ASSERT_NE(nullptr, settings);
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);
        // Loaded from its file when asked for.
        EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(sets.InstanceID(1)));
        LightProbes* current = GetLightProbes();
        ASSERT_NE(nullptr, current);
        EXPECT_EQ(sets.InstanceID(1), current->GetInstanceID());
        float sh[ProbeCoefficientSet::kFloatCount];
        EXPECT_EQ(0, current->GetInterpolatedLightProbe(InnerPosition(0.25f, 0.25f, 0.25f), nullptr, sh));
        ExpectBlend(sh, 2.5f);

        for (int32_t pathID : {3, 4})
        {
            SCOPED_TRACE(pathID);
            Object* other = Object::IDToPointer(sets.InstanceID(pathID));
            ASSERT_NE(nullptr, other);
            SetManagerPtrInContext(ManagerContext::kLightmapSettings, other);
            EXPECT_EQ(nullptr, GetLightProbes());
        }
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
    }
}
