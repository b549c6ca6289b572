// The device's built-in parameter name tables and the name registry's locking.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Gfx/GfxDeviceTypes.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"

namespace
{
// kNone belongs to no entry of kKinds, so a case marked with it is expected to be missing from
// each table.
enum Kind
{
    kNone,
    kVector,
    kMatrix,
    kTexEnv
};

// Function types, not pointers; KindFunctions adds the star. The lookup reports its number through
// the reference and its success through the result.
typedef bool LookupFunction(const char*, int&);
typedef const char* NameFunction(int);
struct KindFunctions
{
    Kind kind;
    LookupFunction* lookup;
    NameFunction* name;
    int count;
};
// Puts the three tables behind one shape so the tests can loop over them. A row must not mix
// functions or counts of different kinds, or numbers would be checked against the wrong table.
const KindFunctions kKinds[] = {{kVector, &IsBuiltinVectorParam, &GetBuiltinVectorParamName, kBuiltinVectorCount},
                                {kMatrix, &IsBuiltinMatrixParam, &GetBuiltinMatrixParamName, kBuiltinMatrixCount},
                                {kTexEnv, &IsBuiltinTexEnvParam, &GetBuiltinTexEnvParamName, kBuiltinTexEnvParamCount}};
} // namespace

TEST(BuiltinShaderParamNames, NamesToNumbers)
{
    // Must come before any lookup: without the tables even a built-in name is not found.
    InitializeBuiltinShaderParamNames();
    struct Case
    {
        const char* name;
        Kind kind;
        int number;
    };
    // Several names may share a number: kavra_LightColor0 and glstate_light0_diffuse are both
    // vector 0, and kavra_World2Shadow equals its form with a 0. The per-light names follow in
    // runs of eight, so glstate_light1_position is 8 + 1 = 9 and glstate_light2_spotDirection is
    // 16 + 2 = 18.
    const Case cases[] = {
        {"kavra_LightColor0", kVector, 0},
        {"kavra_LightPosition7", kVector, 15},
        {"kavra_LightAtten7", kVector, 31},
        {"glstate_light0_diffuse", kVector, 0},
        {"glstate_light2_spotDirection", kVector, 18},
        {"glstate_light3_attenuation", kVector, 27},
        {"glstate_light1_position", kVector, 9},
        {"glstate_lightmodel_ambient", kVector, 32},
        {"_Time", kVector, 63},
        {"kavra_FogColor", kVector, 76},
        {"white_TexelSize", kVector, 85},
        {"kavra_RandomRotation16_TexelSize", kVector, 100},
        {"kavra_MatrixV", kMatrix, 0},
        {"kavra_World2Shadow", kMatrix, 5},
        {"kavra_World2Shadow0", kMatrix, 5},
        {"kavra_World2Shadow3", kMatrix, 8},
        {"_LightMatrix0", kMatrix, 14},
        {"white", kTexEnv, 0},
        {"grey", kTexEnv, 4},
        {"kavra_LightmapThird", kTexEnv, 11},
        {"kavra_RandomRotation16", kTexEnv, 13},
        // Not built-ins: ordinary names, other letter case, per-draw matrices, the instance scale.
        {"", kNone, 0},
        {"_MainTex", kNone, 0},
        {"_time", kNone, 0},
        {"White", kNone, 0},
        {"kavra_LightColor8", kNone, 0},
        {"glstate_light4_diffuse", kNone, 0},
        {"glstate_matrix_mvp", kNone, 0},
        {"_Object2World", kNone, 0},
        {"kavra_Scale", kNone, 0},
    };
    // Each name is asked of each table, so a name that is found in a second table fails as well as
    // one missing from its own.
    for (const Case& c : cases)
        for (const KindFunctions& k : kKinds)
        {
            // No table uses -7, so finding it afterwards proves that a failed lookup leaves the
            // caller's number untouched.
            int number = -7;
            const bool found = k.lookup(c.name, number);
            EXPECT_EQ(found, c.kind == k.kind) << c.name << " kind " << k.kind;
            EXPECT_EQ(number, found ? c.number : -7) << c.name << " kind " << k.kind;
        }
    int number = -7;
    // A null name is an ordinary miss and must not be read.
    EXPECT_FALSE(IsBuiltinVectorParam(nullptr, number));
    EXPECT_EQ(number, -7);
}

TEST(BuiltinShaderParamNames, EveryNumberHasOneNameOfOneKind)
{
    InitializeBuiltinShaderParamNames();
    // Shared by the three kinds, so a name repeated in another table is noticed too.
    std::set<std::string> seen;
    for (const KindFunctions& k : kKinds)
    {
        // One step outside each end must give null and not read beyond the table.
        EXPECT_EQ(k.name(-1), nullptr);
        EXPECT_EQ(k.name(k.count), nullptr);
        for (int i = 0; i < k.count; ++i)
        {
            const char* name = k.name(i);
            // Fatal, because the lines below build a std::string from the name, which must not be
            // null.
            ASSERT_NE(name, nullptr) << k.kind << " " << i;
            int number = -1;
            EXPECT_TRUE(k.lookup(name, number)) << name;
            // The round trip from number to name and back must return to the same number, even
            // where the name has aliases.
            EXPECT_EQ(number, i) << name;
            // The three tables never share a name, so the order they are asked in only saves time.
            EXPECT_TRUE(seen.insert(name).second) << name;
            for (const KindFunctions& other : kKinds)
            {
                if (other.kind != k.kind)
                {
                    EXPECT_FALSE(other.lookup(name, number)) << name;
                }
            }
        }
    }
    // Where a number has several names, one fixed name is given back: for vector 0 it is this one
    // and not glstate_light0_diffuse.
    EXPECT_STREQ(GetBuiltinVectorParamName(0), "kavra_LightColor0");
    EXPECT_STREQ(GetBuiltinMatrixParamName(5), "_World2Shadow");
    EXPECT_STREQ(GetBuiltinTexEnvParamName(13), "kavra_RandomRotation16");
}

TEST(BuiltinShaderParamNames, CleanupFreesTheTablesUntilBuiltAgain)
{
    InitializeBuiltinShaderParamNames();
    CleanupBuiltinShaderParamNames();
    int number = -1;
    // After the cleanup, lookups and name queries must fail quietly and not touch freed tables.
    EXPECT_FALSE(IsBuiltinTexEnvParam("white", number));
    EXPECT_EQ(GetBuiltinTexEnvParamName(0), nullptr);
    // Built twice in a row on purpose: a repeated call must leave the tables as usable as a single
    // one. The test also ends with the tables built, so it doesn't take them away from whatever
    // runs next.
    InitializeBuiltinShaderParamNames();
    InitializeBuiltinShaderParamNames();
    EXPECT_TRUE(IsBuiltinTexEnvParam("white", number));
    EXPECT_STREQ(GetBuiltinTexEnvParamName(0), "white");
}

// The result is a position in a separate list, with -1 for a miss. kavra_MatrixV is a built-in
// matrix and still misses, so the two kinds of number must not be mixed.
TEST(BuiltinShaderParamNames, InstanceMatricesArePositional)
{
    EXPECT_EQ(FindBuiltinInstanceMatrix("glstate_matrix_mvp"), 0);
    EXPECT_EQ(FindBuiltinInstanceMatrix("_World2Object"), 3);
    EXPECT_EQ(FindBuiltinInstanceMatrix("glstate_matrix_texture7"), 13);
    EXPECT_EQ(FindBuiltinInstanceMatrix("kavra_MatrixV"), -1);
    EXPECT_EQ(FindBuiltinInstanceMatrix(nullptr), -1);
}

// Loading threads parse shaders too: every thread must see one ID per name.
TEST(ShaderPropertyNameRegistry, ConcurrentRegistrationGivesOneIDPerName)
{
    enum { kThreads = 4, kNames = 512 }; // a power of two: each odd step below visits every name
    // Sized in full before the threads start. Each thread writes to its own row and no row is
    // resized, so the test needs no lock of its own and any race lies in the registry.
    std::vector<std::vector<int32_t>> ids(kThreads, std::vector<int32_t>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &ids] {
            // The steps are 1, 3, 5 and 7 for the four threads. Thread 1 visits 0, 3, 6 and so on,
            // then wraps at i = 171, where 513 % 512 = 1, so the threads meet the same names at
            // different times.
            for (int i = 0; i < kNames; ++i)
            {
                // Each thread walks the names in a different order.
                const int n = (i * (2 * t + 1)) % kNames;
                ids[t][n] = RegisterShaderPropertyName(("_Concurrent" + std::to_string(n)).c_str());
            }
        });
    // Joining first makes the threads' writes visible here; reading the IDs earlier would be a
    // data race.
    for (std::thread& thread : threads)
        thread.join();
    std::set<int32_t> distinct;
    for (int n = 0; n < kNames; ++n)
    {
        // Thread 0 is the reference, so the comparison starts at 1.
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(ids[t][n], ids[0][n]) << n;
        EXPECT_FALSE(IsBuiltinShaderProperty(ids[0][n]));
        EXPECT_EQ(GetShaderPropertyNameText(ids[0][n]), "_Concurrent" + std::to_string(n));
        distinct.insert(ids[0][n]);
    }
    // Completes the check in the other direction: the loop shows one ID per name, and this shows
    // that no two names share an ID.
    EXPECT_EQ(distinct.size(), (size_t)kNames);
}
