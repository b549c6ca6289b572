// The keyword registry from its first lookup to full: it is never emptied while the engine runs,
// so filling it has to happen in a program of its own.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"

TEST(ShaderKeywordRegistryFreshProcess, BuiltinsFirstThenNewNamesUpToSixtyFour)
{
    // A new name asked first still comes after the built-ins.
    EXPECT_EQ(GetShaderKeywordIndex("MY_FIRST_KEYWORD"), 19);

    const char* const builtins[] = {
        "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_OFF", "SHADOWS_DEPTH",
        "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE",
        "LIGHTMAP_OFF", "LIGHTMAP_ON", "DIRLIGHTMAP_OFF", "DIRLIGHTMAP_ON", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON",
        "HDR_LIGHT_PREPASS_ON"};
    static_assert(std::size(builtins) == kBuiltinShaderKeywordCount);
    for (int i = 0; i < kBuiltinShaderKeywordCount; ++i)
        EXPECT_EQ(GetShaderKeywordIndex(builtins[i]), i) << builtins[i];
    EXPECT_EQ(GetShaderKeywordIndex("SHADOWS_SCREEN"), kKeywordShadowsScreen);
    EXPECT_EQ(GetShaderKeywordIndex("HDR_LIGHT_PREPASS_ON"), kKeywordHDRLightPrepassOn);

    // Same name, same index; names differing in case are different keywords.
    EXPECT_EQ(GetShaderKeywordIndex("MY_FIRST_KEYWORD"), 19);
    EXPECT_EQ(GetShaderKeywordIndex("spot"), 20);
    EXPECT_EQ(GetShaderKeywordIndex("Spot"), 21);
    EXPECT_EQ(GetShaderKeywordIndex("SPOT"), 0);
    EXPECT_EQ(GetShaderKeywordIndex(""), 22);

    // Indices 23 to 63 go to the next 41 new names; then the registry is full.
    for (int i = 23; i < 64; ++i)
    {
        const std::string name = "FILL_" + std::to_string(i);
        EXPECT_EQ(GetShaderKeywordIndex(name.c_str()), i) << name;
    }
    EXPECT_EQ(GetShaderKeywordIndex("ONE_TOO_MANY"), kMaxShaderKeywords);
    EXPECT_EQ(GetShaderKeywordIndex("ONE_TOO_MANY"), kMaxShaderKeywords);
    EXPECT_EQ(GetShaderKeywordIndex("ANOTHER_TOO_MANY"), kMaxShaderKeywords);
    // Registered names keep answering.
    EXPECT_EQ(GetShaderKeywordIndex("FILL_63"), 63);
    EXPECT_EQ(GetShaderKeywordIndex("Spot"), 21);
    EXPECT_EQ(GetShaderKeywordIndex("POINT"), kKeywordPoint);

    // An index of 64 changes no set and is in none.
    ShaderKeywordSet set;
    set.Enable(GetShaderKeywordIndex("ONE_TOO_MANY"));
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_FALSE(set.IsEnabled(kMaxShaderKeywords));

    // Shutdown frees the registry; the next lookup starts over with the built-ins.
    CleanupShaderKeywords();
    EXPECT_EQ(GetShaderKeywordIndex("ONE_TOO_MANY"), 19);
    EXPECT_EQ(GetShaderKeywordIndex("SOFTPARTICLES_ON"), kKeywordSoftParticlesOn);
    CleanupShaderKeywords();
}
