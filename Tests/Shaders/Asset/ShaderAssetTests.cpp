// Shader assets without a driver: the built-in default shader, texts that cannot run, shadow
// passes, LOD, the threaded post-load, dependency walks, the name map with its renames and hide
// flags, the dependency-aware finder with parsing on demand, and reloading every shader.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Runtime/Shaders/ShaderLang/ParsedShader.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/ShaderTags.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"
#include "Support/LogCapture.h"
#include "Support/ShaderAssetFixture.h"

namespace
{
// Builds shader objects from short texts and checks which runtime shader, sub-shaders, passes and
// dependencies they end up with when there is no driver. The fixture makes the objects; a mapped
// one can also be found by name through m_Mapper, which is how fallbacks, UsePass and declared
// dependencies reach it. A shader named by another text therefore has to exist before that text is
// parsed, unless the test is about a failed lookup. The tests share process-wide state: the global
// maximum LOD, the current shader name and the hook that clears material pass caches.
std::string ColorShader(const std::string& name, const std::string& extra = "")
{
    return "Shader \"" + name + "\" { SubShader { Pass { Color (1,0,0,1) } } " + extra + "}";
}

// Compares the whole line, so the text has to include the line's trailing newline. ConsoleCount
// below looks for a part of a line instead.
bool HasConsoleLine(const LogCapture& log, const std::string& text)
{
    for (const ConsoleLine& line : log.ConsoleLines())
        if (line.text == text)
            return true;
    return false;
}

// Counts lines and not occurrences: a line that contains the part twice adds one.
int ConsoleCount(const LogCapture& log, const std::string& part)
{
    int count = 0;
    for (const ConsoleLine& line : log.ConsoleLines())
        count += line.text.find(part) != std::string::npos ? 1 : 0;
    return count;
}

// Adds to the shared fixture a reset of the global LOD and a way to put a shader into the state it
// has after loading but before parsing.
class ShaderAsset : public ShaderAssetFixture
{
protected:
    void TearDown() override
    {
        // The limit is static and outlives the test. Without this reset, a test that stopped early
        // with a limit of 200 would change the active sub-shaders in the tests after it.
        Shader::SetGlobalMaximumLOD(INT_MAX);
        ShaderAssetFixture::TearDown();
    }

    // Stores the text as a loaded object holds it, without parsing.
    static void StoreTextUnparsed(Shader& shader, const std::string& text)
    {
        // The qualified name calls the base class's function directly, so the text is stored while
        // the parsing done by SetScript does not happen.
        shader.TextAsset::SetScriptData(text.data(), text.size(), false);
    }
};
} // namespace

// The runtime shader and the object that wraps it are separate singletons, so each is asked for
// twice and the pointers compared.
TEST_F(ShaderAsset, TheDefaultRuntimeShaderIsBuiltOnceAndTheDefaultObjectIsHidden)
{
    ShaderLang::RuntimeShader* defaults = Shader::GetDefaultRuntimeShader();
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(Shader::GetDefaultRuntimeShader(), defaults);
    ASSERT_EQ(defaults->GetSubShaderCount(), 1);
    EXPECT_EQ(defaults->GetActiveSubShader().GetPassCount(), 1);
    EXPECT_EQ(defaults->GetName(), "Default");

    Shader* shader = GetDefaultShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(GetDefaultShader(), shader);
    EXPECT_EQ(shader->GetRuntimeShader(), defaults);
    // 13 is 1 + 4 + 8, the combination that makes the name map prefer another shader of the same
    // name.
    EXPECT_EQ(shader->GetHideFlags(), 13);
    // The object is valid but runs the default runtime shader, and that counts as not supported. A
    // new shader without text reports the same.
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_STREQ(shader->GetName(), "Default");

    // A new shader starts on the default one.
    Shader* fresh = NewShader();
    EXPECT_EQ(fresh->GetRuntimeShader(), defaults);
    EXPECT_FALSE(fresh->IsSupported());
}

TEST_F(ShaderAsset, TextsThatCannotRunUseTheDefaultAndSaySo)
{
    // Opened before the first script is set, so that it records the messages of each parse in this
    // test.
    LogCapture log(LogCapture::kQuietConsole);
    Shader* good = NewShader();
    EXPECT_TRUE(good->SetScript(ColorShader("Good")));
    EXPECT_TRUE(good->IsSupported());
    EXPECT_STREQ(good->GetName(), "Good");
    EXPECT_EQ(good->GetDeclaredName(), "Good");

    Shader* broken = NewShader();
    // The unknown command makes the parse fail. SetScript returns false and the object falls back
    // to the default runtime shader, yet it still takes the name from its text.
    EXPECT_FALSE(broken->SetScript("Shader \"Broken\" { SubShader { Pass { NoSuchCommand } } }"));
    EXPECT_FALSE(broken->IsSupported());
    EXPECT_EQ(broken->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    EXPECT_STREQ(broken->GetName(), "Broken");
    EXPECT_TRUE(HasConsoleLine(log, "Unsupported: Broken\n"));
    // Shows that the message belongs to the failing shader and is not printed for each script.
    EXPECT_FALSE(HasConsoleLine(log, "Unsupported: Good\n"));

    // Text again: the same object runs the new one.
    EXPECT_TRUE(broken->SetScript(ColorShader("Mended")));
    EXPECT_TRUE(broken->IsSupported());
    EXPECT_STREQ(broken->GetName(), "Mended");
}

// Sub-shader 0 has a plain pass, a caster at index 1 and a collector at index 2. Sub-shader 1 is
// tagged not to cast, and sub-shader 2 has neither a shadow pass nor a tag. The caster's tag is
// written in lower case on purpose of the match: letter case does not matter there.
TEST_F(ShaderAsset, ShadowPassesAreFoundAndUsedPerSubShader)
{
    Shader* shader = NewShader("Shader \"S\" { "
                               "SubShader { Pass { Color (1,1,1,1) } "
                               "Pass { Tags { \"LightMode\" = \"shadowcaster\" } Color (0,0,0,1) } "
                               "Pass { Tags { \"LightMode\" = \"ShadowCollector\" } Color (0,0,0,1) } } "
                               "SubShader { Tags { \"ForceNoShadowCasting\" = \"True\" } Pass { Color (1,1,1,1) } } "
                               "SubShader { Pass { Color (1,1,1,1) } } }");
    ASSERT_TRUE(shader->IsSupported());
    ASSERT_EQ(shader->GetSubShaderCount(), 3);
    ShaderLang::SubShader& first = shader->GetRuntimeShader()->GetSubShader(0);
    // Stops the test on null, because the comparison below would also pass if both sides were
    // null.
    ASSERT_NE(shader->GetShadowCasterPass(), nullptr);
    EXPECT_EQ(shader->GetShadowCasterPass(), first.GetPass(1));
    EXPECT_EQ(shader->GetShadowCollectorPass(), first.GetPass(2));
    EXPECT_EQ(shader->GetShadowCasterPassToUse(0), first.GetPass(1));
    EXPECT_EQ(shader->GetShadowCasterPassToUse(1), nullptr); // tagged not to cast shadows
    EXPECT_EQ(shader->GetShadowCasterPassToUse(2), first.GetPass(1)); // the shader's
    // The tag on sub-shader 1 switches off casting only; for collecting it still gets the shader's
    // pass.
    EXPECT_EQ(shader->GetShadowCollectorPassToUse(1), first.GetPass(2));
    // Three sub-shaders make 2 the last index. An index outside the range gives null on either
    // side.
    EXPECT_EQ(shader->GetShadowCasterPassToUse(3), nullptr);
    EXPECT_EQ(shader->GetShadowCasterPassToUse(-1), nullptr);

    // Tag names and values are both turned into ids, and the search compares ids. It returns the
    // sub-shader's index, or -1 when no sub-shader has that value.
    const int32_t tag = GetShaderTagID("ForceNoShadowCasting");
    EXPECT_EQ(shader->GetSubShaderWithTagValue(tag, GetShaderTagID("True")), 1);
    EXPECT_EQ(shader->GetSubShaderWithTagValue(tag, GetShaderTagID("False")), -1);
}

// The active sub-shader is the first whose LOD does not exceed the limit. Limits are changed on
// shaders that are already parsed, so the choice has to follow without another parse.
TEST_F(ShaderAsset, MaximumLODsPickTheActiveSubShader)
{
    Shader* shader = NewShader("Shader \"L\" { SubShader { LOD 300 Pass { Color (1,0,0,1) } } "
                               "SubShader { LOD 100 Pass { Color (0,1,0,1) } } }");
    Shader* other = NewShader("Shader \"M\" { SubShader { LOD 250 Pass { Color (1,0,0,1) } } "
                              "SubShader { LOD 50 Pass { Color (0,1,0,1) } } }");
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 0);
    // For the first shader 300 is above 200 and 100 is not, so index 1 is chosen. For the second,
    // 250 is above and 50 is not, with the same result.
    Shader::SetGlobalMaximumLOD(200);
    EXPECT_EQ(Shader::GetGlobalMaximumLOD(), 200);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 1);
    EXPECT_EQ(other->GetActiveSubShaderIndex(), 1);
    // The shader's own limit takes the place of the global one, even when it is higher: 300 fits
    // under 400, so index 0 is active again although the global limit is still 200.
    shader->SetMaximumLOD(400);
    EXPECT_EQ(shader->GetMaximumLOD(), 400);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 0);
    Shader::SetGlobalMaximumLOD(INT_MAX);
    EXPECT_EQ(other->GetActiveSubShaderIndex(), 0);
}

// Follows a shader from loaded text to first use: the threaded step leaves it without a runtime
// shader, and the finder parses it when it is asked for by name.
TEST_F(ShaderAsset, ThreadedPostLoadOnlyLetsGoOfTheDefaultAndTheFinderParsesLater)
{
    Shader* loaded = NewShader();
    StoreTextUnparsed(*loaded, ColorShader("Later"));
    // A new shader starts on the default runtime shader. This step only drops that pointer, so
    // until the parse GetRuntimeShader returns null and NeedsParse is the sign that text is
    // waiting.
    loaded->PostLoadThreaded();
    EXPECT_EQ(loaded->GetRuntimeShader(), nullptr);
    EXPECT_TRUE(loaded->NeedsParse());

    std::vector<PPtr<Shader>> list = {PPtr<Shader>(loaded)};
    // The last argument restricts the search to the list. The shader was never added to the name
    // map, so the list is the only way to it.
    EXPECT_EQ(FindShaderInDependencies("Later", list, true), loaded);
    EXPECT_FALSE(loaded->NeedsParse());
    EXPECT_TRUE(loaded->IsSupported());

    // A parsed shader keeps its own runtime shader.
    ShaderLang::RuntimeShader* own = loaded->GetRuntimeShader();
    loaded->PostLoadThreaded();
    EXPECT_EQ(loaded->GetRuntimeShader(), own);
    EXPECT_FALSE(loaded->NeedsParse());
}

// Cycles in the dependency lists end the walk.
TEST_F(ShaderAsset, DependsOnFollowsTheListsAndStopsAtCycles)
{
    Shader* a = NewShader();
    Shader* b = NewShader();
    Shader* c = NewShader();
    Shader* d = NewShader();
    // The lists form a -> b -> a with a branch b -> d, while c stands alone. The walk has to pass
    // through b to reach d and must not circle between a and b.
    a->GetDependencies() = {PPtr<Shader>(b)};
    b->GetDependencies() = {PPtr<Shader>(a), PPtr<Shader>(d)};
    EXPECT_TRUE(a->DependsOn(b));
    EXPECT_TRUE(a->DependsOn(d));
    // A shader does not depend on itself merely by being the start of the walk; d, with an empty
    // list, is reached but reaches nothing.
    EXPECT_TRUE(a->DependsOn(a)); // through b
    EXPECT_FALSE(a->DependsOn(c));
    EXPECT_FALSE(c->DependsOn(a));
    EXPECT_FALSE(d->DependsOn(a));
    EXPECT_FALSE(a->DependsOn(nullptr));
    // A self-loop as well.
    c->GetDependencies() = {PPtr<Shader>(c)};
    // The walk meets c again at once and has to end without finding d.
    EXPECT_FALSE(c->DependsOn(d));
}

// Covers the three steps of a lookup by name: the name as given, the table of old built-in names,
// and the choice between several shaders under one name.
TEST_F(ShaderAsset, FindShaderHonoursRenamesAndHideFlags)
{
    Shader* specular = NewMappedShader(ColorShader("Specular"));
    EXPECT_EQ(m_Mapper->FindShader("Specular"), specular);
    // The old name begins with a blank and the blank is part of the key, so the same word without
    // it finds nothing below.
    EXPECT_EQ(m_Mapper->FindShader(" Glossy"), specular);
    EXPECT_EQ(m_Mapper->FindShader("Glossy"), nullptr);
    // The rename exists, but its target is not in the map yet. The same lookup succeeds once the
    // target has been added, so the earlier miss is not remembered.
    EXPECT_EQ(m_Mapper->FindShader("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass"), nullptr);
    Shader* terrain = NewMappedShader(ColorShader("Nature/Terrain/Diffuse"));
    EXPECT_EQ(m_Mapper->FindShader("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass"), terrain);

    struct Row
    {
        const char* oldName;
        const char* current;
    };
    const Row rows[] = {{" VertexLit", "VertexLit"},
                        {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
                        {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
                        {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
                        {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
                        {" Decal", "Decal"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.oldName);
        ASSERT_NE(FindBuiltinShaderRename(row.oldName), nullptr);
        EXPECT_STREQ(FindBuiltinShaderRename(row.oldName), row.current);
    }
    // A current name is not an old name as well, so looking up the result of the " VertexLit" row
    // ends here.
    EXPECT_EQ(FindBuiltinShaderRename("VertexLit"), nullptr);

    // Two shaders under one name: the later one wins unless all of hide flags 1, 4 and 8 are set.
    Shader* first = NewShader(ColorShader("Twin"));
    Shader* second = NewShader(ColorShader("Twin"));
    m_Mapper->AddShader("Twin", first->GetInstanceID());
    m_Mapper->AddShader("Twin", second->GetInstanceID());
    m_Mapper->AddShader("Twin", 0x7FFFFFF0); // resolves to nothing: skipped
    // The second shader loses only when the bits 1, 4 and 8 are set together. 13 is exactly these,
    // and 15 adds bit 2, which changes nothing. 5 lacks 8, 12 lacks 1 and 9 lacks 4, so in those
    // cases it still wins.
    const struct
    {
        int32_t flags;
        bool secondWins;
    } cases[] = {{0, true}, {13, false}, {15, false}, {5, true}, {12, true}, {9, true}};
    for (const auto& c : cases)
    {
        // The shader is not added again after the change, so the flags are read at the time of the
        // lookup.
        second->SetHideFlags(c.flags);
        EXPECT_EQ(m_Mapper->FindShader("Twin"), c.secondWins ? second : first) << c.flags;
    }
    // The first loadable entry stands even when hidden.
    first->SetHideFlags(13);
    second->SetHideFlags(13);
    // Hiding lowers a shader's rank but does not remove it: with both hidden, the name still
    // resolves, and to the first one added.
    EXPECT_EQ(m_Mapper->FindShader("Twin"), first);
}

// The map runs in both directions, from object to name and from name to object. Adding a known
// object under a new name has to drop the old name entry too, or the old name would still find it.
TEST_F(ShaderAsset, AddingAShaderAgainMovesItToTheNewName)
{
    Shader* shader = NewShader(ColorShader("X"));
    m_Mapper->AddShader("Old", shader->GetInstanceID());
    m_Mapper->AddShader("New", shader->GetInstanceID());
    EXPECT_EQ(m_Mapper->FindShader("Old"), nullptr);
    EXPECT_EQ(m_Mapper->FindShader("New"), shader);
    EXPECT_EQ(m_Mapper->GetShaders().GetObjectToName().size(), 1u);
    EXPECT_EQ(m_Mapper->GetShaders().GetNameIndex().size(), 1u);
    // The removal is tried on a map object of the test's own. The second attempt returns false
    // because the object is already gone.
    NameToObjectMap map = m_Mapper->GetShaders();
    EXPECT_TRUE(map.RemoveObject(shader->GetInstanceID()));
    EXPECT_FALSE(map.RemoveObject(shader->GetInstanceID()));
    EXPECT_EQ(map.Find("New"), nullptr);
}

TEST_F(ShaderAsset, FindShaderInDependenciesRestrictedAndThroughTheNameMap)
{
    Shader* a = NewShader(ColorShader("A"));
    Shader* specular = NewShader(ColorShader("Specular"));
    Shader* mapped = NewMappedShader(ColorShader("C"));
    // The first two entries resolve to no object and have to be passed over for the real ones
    // behind them to be found.
    std::vector<PPtr<Shader>> list = {PPtr<Shader>(0), PPtr<Shader>(0x7FFFFFF0), PPtr<Shader>(a),
                                      PPtr<Shader>(specular)};
    // Shader A was not added to the name map, so this result can only come from the list. The
    // rename table applies to a search in the list as well.
    EXPECT_EQ(FindShaderInDependencies("A", list, true), a);
    EXPECT_EQ(FindShaderInDependencies("Specular", list, true), specular);
    EXPECT_EQ(FindShaderInDependencies(" Glossy", list, true), specular);
    EXPECT_EQ(FindShaderInDependencies("C", list, true), nullptr); // never the name map
    // A restricted search reads the list and adds nothing to it.
    EXPECT_EQ(list.size(), 4u);

    // The unrestricted search falls back to the name map and records what it finds in the list.
    // The second search for C finds it there, so the list still has one entry and no duplicate.
    std::vector<PPtr<Shader>> found;
    EXPECT_EQ(FindShaderInDependencies("C", found, false), mapped);
    EXPECT_EQ(FindShaderInDependencies("C", found, false), mapped);
    EXPECT_EQ(FindShaderInDependencies("A", found, false), nullptr); // not in the map
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].GetInstanceID(), mapped->GetInstanceID());
}

TEST_F(ShaderAsset, ParsingOnDemandKeepsTheCurrentShaderName)
{
    Shader* waiting = NewShader();
    // Leaves a shader with text but no parse in the name map, so the first lookup by name has to
    // parse it.
    StoreTextUnparsed(*waiting, ColorShader("Waiting"));
    waiting->PostLoadThreaded();
    m_Mapper->AddShader("Waiting", waiting->GetInstanceID());
    // Stands for a parse in progress. A parse started by a lookup sets this global to its own
    // shader, and has to put the old name back for the outer parse to go on under the right one.
    ShaderLang::CurrentShaderName = "outer";
    std::vector<PPtr<Shader>> found;
    EXPECT_EQ(FindShaderInDependencies("Waiting", found, false), waiting);
    EXPECT_EQ(ShaderLang::CurrentShaderName, "outer");
    EXPECT_TRUE(waiting->IsSupported());
    EXPECT_EQ(found.size(), 1u);

    // Not baked: a parse rebuilds the list from what the name map gave.
    Shader* user = NewShader(ColorShader("User", "Fallback \"Waiting\""));
    ASSERT_EQ(user->GetDependencies().size(), 1u);
    EXPECT_EQ(user->GetDependencies()[0].GetInstanceID(), waiting->GetInstanceID());
    // One sub-shader of its own and one lent by the fallback.
    EXPECT_EQ(user->GetSubShaderCount(), 2);
    // A parse started directly leaves its shader's name behind; only one started by a lookup
    // restores the name before it.
    EXPECT_EQ(ShaderLang::CurrentShaderName, "User");

    // Baked: only the list counts, and the list stays.
    Shader* baked = NewShader();
    // Set before the script, because the parse reads it to decide whether the name map may be used
    // and whether the list is rebuilt.
    baked->SetShaderIsBaked(true);
    baked->GetDependencies() = {PPtr<Shader>(waiting)};
    baked->SetScript(ColorShader("Baked", "Fallback \"Waiting\""));
    EXPECT_EQ(baked->GetSubShaderCount(), 2);
    ASSERT_EQ(baked->GetDependencies().size(), 1u);
    Shader* bakedMissing = NewShader();
    bakedMissing->SetShaderIsBaked(true);
    LogCapture log(LogCapture::kQuietConsole);
    bakedMissing->SetScript(ColorShader("BakedMissing", "Fallback \"Waiting\""));
    // The fallback is in the name map, but a baked shader with an empty list may not look there.
    // It keeps its own sub-shader alone and the miss is reported.
    EXPECT_EQ(bakedMissing->GetSubShaderCount(), 1);
    EXPECT_TRUE(HasConsoleLine(log, "Shader 'BakedMissing': fallback shader 'Waiting' not found\n"));
}

// A lookup that reaches a shader whose text is being parsed (its own fallback, or a cycle of
// fallbacks while every shader is parsed again) finds nothing and starts no second parse.
TEST_F(ShaderAsset, AShaderBeingParsedIsNotFound)
{
    LogCapture log(LogCapture::kQuietConsole);
    // The first sub-shader takes a pass from the shader itself, and the second stands on its own,
    // so something is left to run when the first is dropped.
    const std::string selfText =
        "Shader \"Self\" { SubShader { Pass { Name \"Own\" Color (1,0,0,1) } UsePass \"Self/OWN\" } "
        "SubShader { Pass { Color (0,1,0,1) } } }";
    Shader* self = NewMappedShader(selfText);
    // Parsed a second time because the shader is in the name map by now. The UsePass lookup
    // reaches the very object being parsed, which the first parse might not have met.
    self->SetScript(selfText);
    EXPECT_TRUE(self->IsSupported());
    // The sub-shader whose UsePass found nothing is dropped.
    ASSERT_EQ(self->GetSubShaderCount(), 1);
    EXPECT_EQ(self->GetRuntimeShader()->GetSubShader(0).GetPassCount(), 1);
    // A lookup that found the busy shader adds no dependency, so the shader does not end up in its
    // own list.
    EXPECT_TRUE(self->GetDependencies().empty());

    // A -> B -> A: made in order, then all parsed again with both waiting.
    Shader* a = NewMappedShader(ColorShader("CycleA", "Fallback \"CycleB\""));
    Shader* b = NewMappedShader(ColorShader("CycleB", "Fallback \"CycleA\""));
    EXPECT_EQ(b->GetSubShaderCount(), 2);
    // Drops the message from CycleA's first parse, so that the count at the end covers the reload
    // alone.
    log.Clear();
    Shader::ReloadAll();
    ASSERT_TRUE(a->IsSupported());
    ASSERT_TRUE(b->IsSupported());
    EXPECT_FALSE(a->NeedsParse());
    EXPECT_FALSE(b->NeedsParse());
    // Whichever parsed first lent its own sub-shader; the one parsed inside it found the first
    // one busy.
    EXPECT_EQ(a->GetSubShaderCount() + b->GetSubShaderCount(), 3);
    EXPECT_EQ(ConsoleCount(log, "fallback shader 'Cycle"), 1);
}

TEST_F(ShaderAsset, ReloadAllParsesEveryShaderAgain)
{
    // Static because the hook takes a plain function pointer, and a lambda converts to one only
    // when it captures nothing. It is set to 0 below so that repeated runs in one process start
    // afresh.
    static int s_Clears = 0;
    ClearMaterialPassCachesFunction* saved = GetClearMaterialPassCachesFunction();
    SetClearMaterialPassCachesFunction([] { ++s_Clears; });
    s_Clears = 0;

    LogCapture log(LogCapture::kQuietConsole);
    Shader* base = NewMappedShader("Shader \"lib/base\" { SubShader { Pass { Name \"Fill\" Color (1,0,0,1) } "
                                   "Pass { Name \"Add\" Color (0,1,0,1) } } }");
    // The shader name contains a slash itself, so the pass name is the part after the last one.
    // Pass "Add" is asked for in upper case.
    Shader* user = NewMappedShader("Shader \"User\" { SubShader { UsePass \"lib/base/ADD\" } Fallback \"lib/base\" }");
    Shader* broken = NewShader("Shader \"Broken\" { SubShader { Pass { NoSuchCommand } } }");
    Shader* defaults = GetDefaultShader();
    // One sub-shader comes from the UsePass and one from the fallback.
    ASSERT_EQ(user->GetSubShaderCount(), 2);

    Shader::ReloadAll();
    // The caches are cleared once for the whole reload and not once per shader.
    EXPECT_EQ(s_Clears, 1);
    for (Shader* shader : {base, user})
    {
        EXPECT_TRUE(shader->IsSupported()) << shader->GetName();
        EXPECT_FALSE(shader->NeedsParse());
    }
    EXPECT_EQ(user->GetSubShaderCount(), 2);
    EXPECT_EQ(user->GetRuntimeShader()->GetSubShader(0).GetPassCount(), 1);
    // The pass is shared and not copied. The pointers match only if the user was parsed against
    // the base's new runtime shader; a pass kept from before the reload would differ.
    EXPECT_EQ(user->GetRuntimeShader()->GetSubShader(0).GetPass(0), base->GetRuntimeShader()->GetSubShader(0).GetPass(1));
    EXPECT_EQ(broken->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    EXPECT_EQ(defaults->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    EXPECT_STREQ(user->GetName(), "User");

    // The hook is process-wide, so the previous one goes back in.
    SetClearMaterialPassCachesFunction(saved);
}

// A declared dependency names a shader, found in the shader's own search mode; a dependency that
// names no shader there, or no such declaration, finds nothing.
TEST_F(ShaderAsset, DependenciesAreFoundInTheShadersSearchMode)
{
    LogCapture log(LogCapture::kQuietConsole);
    Shader* base = NewMappedShader(ColorShader("lib/base"));
    // The user is not in the name map itself, but its lookups go through the map. One dependency
    // names a mapped shader, the other a name that nobody has.
    Shader* user = NewShader("Shader \"user\" { Dependency \"BaseMapShader\" = \"lib/base\" "
                             "Dependency \"AddPassShader\" = \"lib/missing\" SubShader { Pass { Color (1,1,1,1) } } }");
    EXPECT_EQ(user->GetDependency("BaseMapShader"), base);
    EXPECT_EQ(user->GetDependency("AddPassShader"), nullptr);
    EXPECT_EQ(user->GetDependency("Nothing"), nullptr);
    // Only the dependency that was found entered the list, and DependsOn works from that list.
    ASSERT_EQ(user->GetDependencies().size(), 1u);
    EXPECT_TRUE(user->DependsOn(base));
    EXPECT_TRUE(log.Contains("dependency 'AddPassShader' shader 'lib/missing' not found"));

    // Baked with an empty list: nothing is found, not even through the name map.
    Shader* baked = NewShader();
    // Set before the script for the same reason as with fallbacks: a baked shader searches only
    // its list, which is empty here.
    baked->SetShaderIsBaked(true);
    baked->SetScript("Shader \"baked\" { Dependency \"BaseMapShader\" = \"lib/base\" SubShader { Pass { } } }");
    EXPECT_EQ(baked->GetDependency("BaseMapShader"), nullptr);
    // Grab passes and passes whose state reads properties are not recorded.
    Shader* grab = NewShader("Shader \"grab\" { SubShader { GrabPass { } Pass { Color (1,1,1,1) } } }");
    // The indices below count the passes of this text, so they mean something only if the shader
    // runs its own sub-shader and not the default one.
    if (grab->IsSupported())
    {
        // The grab pass is pass 0 and cannot be recorded; the plain colour pass behind it can, so
        // the answer is given per pass and not per shader.
        EXPECT_FALSE(grab->IsPassRecordable(0, 0));
        EXPECT_TRUE(grab->IsPassRecordable(0, 1));
    }
    // A render state reading a property the shader declares no default for.
    Shader* reading = NewShader("Shader \"reading\" { SubShader { Pass { Blend [_Src] One } } }");
    ASSERT_TRUE(reading->IsSupported());
    EXPECT_FALSE(reading->IsPassRecordable(0, 0));
    // The sub-shader has one pass, so index 1 is past the end and the answer is false.
    EXPECT_FALSE(reading->IsPassRecordable(0, 1));
}
