// The interning table as a process first sees it: this program links only the names, so no static
// initialiser has interned anything before the test, and the one test walks the table's life in order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Runtime/Foundation/Allocator.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
const char kNoName[] = "<noninit>";

std::string NameOf(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name.GetName();
}

int32_t Intern(const char* text)
{
    return FastPropertyName(text).index;
}

size_t ShaderAllocations()
{
    return GetMemoryManager().GetAllocator(kMemShader)->GetNumberOfAllocations();
}
} // namespace

TEST(PropertyNameInterningFreshProcess, NumberingBuiltinsNamesAndCleanup)
{
    // Nothing interned yet: no map, so every ordinary ID and every hash is unknown.
    ASSERT_EQ(NameOf(0), kNoName) << "a name was interned before the test: this program must link no other code";
    EXPECT_EQ(FindFastPropertyNameByHash(GetFastPropertyNameHash("_MainTex")), -1);
    EXPECT_EQ(std::string(FastPropertyName().GetName()), kNoName);

    // Built-in names first: tagged IDs, and the counter stays at 0.
    struct Builtin
    {
        const char* name;
        uint32_t tag;
    };
    const Builtin builtins[] = {
        {"_Time", 0x40000000u}, {"kavra_LightColor0", 0x40000000u}, {"kavra_MatrixVP", 0x80000000u},
        {"kavra_World2Shadow", 0x80000000u}, {"white", 0xC0000000u}, {"kavra_RandomRotation16", 0xC0000000u}};
    for (const Builtin& b : builtins)
    {
        const int32_t id = Intern(b.name);
        EXPECT_EQ((uint32_t)id & 0xC0000000u, b.tag) << b.name;
        EXPECT_EQ(Intern(b.name), id) << b.name;
    }
    EXPECT_EQ((uint32_t)Intern("kavra_LightColor0"), 0x40000000u);
    EXPECT_EQ((uint32_t)Intern("white"), 0xC0000000u);
    EXPECT_EQ(NameOf(Intern("_Time")), "_Time");
    // Another name for the same built-in gets its ID; the ID names the first of them.
    EXPECT_EQ(Intern("glstate_light0_diffuse"), Intern("kavra_LightColor0"));
    EXPECT_EQ(NameOf(Intern("glstate_light0_diffuse")), "kavra_LightColor0");
    EXPECT_EQ(NameOf(Intern("kavra_World2Shadow")), "_World2Shadow");

    // The first ordinary name gets 0, the next 1; asking again allocates nothing.
    EXPECT_EQ(Intern("_MainTex"), 0);
    EXPECT_EQ(Intern("_Color"), 1);
    const size_t allocations = ShaderAllocations();
    EXPECT_EQ(Intern("_MainTex"), 0);
    EXPECT_EQ(Intern("_Color"), 1);
    EXPECT_EQ(Intern("_Time"), Intern("_Time"));
    EXPECT_EQ(ShaderAllocations(), allocations);
    EXPECT_EQ(NameOf(0), "_MainTex");
    EXPECT_EQ(NameOf(1), "_Color");

    // IDs never handed out, and -1.
    EXPECT_EQ(NameOf(-1), kNoName);
    EXPECT_EQ(NameOf(2), kNoName);
    EXPECT_EQ(NameOf(0x3FFFFFFF), kNoName);
    EXPECT_EQ(NameOf((int32_t)(0x40000000u | 5000u)), kNoName);

    // Built-in names are kept in the map too, so a hash finds them.
    EXPECT_EQ(FindFastPropertyNameByHash(GetFastPropertyNameHash("_Time")), Intern("_Time"));
    EXPECT_EQ(FindFastPropertyNameByHash(GetFastPropertyNameHash("_Color")), 1);

    // Clean-up forgets every name but not the count: an earlier name comes back with a larger ID.
    CleanupFastPropertyNames();
    EXPECT_EQ(NameOf(0), kNoName);
    EXPECT_EQ(NameOf(1), kNoName);
    EXPECT_EQ(FindFastPropertyNameByHash(GetFastPropertyNameHash("_Color")), -1);
    EXPECT_EQ(Intern("_Color"), 2);
    EXPECT_EQ(Intern("_MainTex"), 3);
    EXPECT_EQ(NameOf(0), kNoName);
    EXPECT_EQ(NameOf(3), "_MainTex");
    // The device's tables come back with the map: built-in IDs do not change.
    EXPECT_EQ((uint32_t)Intern("white"), 0xC0000000u);
    EXPECT_EQ(NameOf(Intern("_Time")), "_Time");
    CleanupFastPropertyNames();
}
