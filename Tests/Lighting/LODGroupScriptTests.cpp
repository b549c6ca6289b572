// LODGroup from real C#: levels set with the eight-level clamp warning, an ordering error that
// leaves the group unchanged, heights limited to 0..1, renderer slots as instance IDs (0 for
// null), the size, reference point, enabled flag, forced level and bounds, and a destroyed group
// raising only after the levels' messages.
#include <gtest/gtest.h>

#include <string>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Lighting/LODGroup.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Support/LogCapture.h"

namespace
{
// The renderer stand-in the lighting script tests register (LightingScriptTests.cpp).
constexpr int32_t kLODScriptRendererClassID = 40;

std::string Text(MonoObject* result)
{
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result));
}
} // namespace

TEST(LODGroupScripts, LevelsSizesAndFlagsFromScriptCode)
{
    GameObject* holder = NewGameObject("lod");
    LODGroup* group = static_cast<LODGroup*>(AddComponent(*holder, ClassID_LODGroup));
    ASSERT_NE(nullptr, group);
    GameObject* drawn = NewGameObject("drawn");
    Renderer* renderer = static_cast<Renderer*>(AddComponent(*drawn, kLODScriptRendererClassID));
    ASSERT_NE(nullptr, renderer);
    SetStaticObject("LODProbe", "group", GetOrCreateScriptingWrapper(group));
    SetStaticObject("LODProbe", "renderer", GetOrCreateScriptingWrapper(renderer));

    LogCapture log(LogCapture::kQuietConsole);
    const std::string lines = Text(CallStatic("LODProbe", "Run"));
    EXPECT_EQ(lines.substr(0, lines.find("bounds")), "nine 8\nequal 8\nclamped 1\nsize 4 point 2 enabled False\n");
    EXPECT_TRUE(log.Contains("SetLODs: Attempting to set more then the maximum number of LODS (8) clamping")) << log.Text();
    EXPECT_TRUE(log.Contains("SetLODs: Attempting to set LOD where the screen relative size is greater then or equal "
                             "to a higher detail LOD level."))
        << log.Text();
    EXPECT_TRUE(log.Contains("SetLODs: Attempting to force a LOD outside the number available LODs")) << log.Text();
    ASSERT_EQ(group->GetLODCount(), 1);
    EXPECT_EQ(group->GetLOD(0).screenRelativeHeight, 1.0f);
    ASSERT_EQ(group->GetLOD(0).renderers.size(), 2u);
    EXPECT_EQ(group->GetLOD(0).renderers[0].renderer.GetInstanceID(), renderer->GetInstanceID());
    EXPECT_EQ(group->GetLOD(0).renderers[1].renderer.GetInstanceID(), 0);
    EXPECT_TRUE(group->GetEnabled());
    // Refitted to the renderer's bounds (a unit box at the origin of the other object).
    EXPECT_NE(group->GetSize(), 4.0f);

    EXPECT_EQ(Text(CallStatic("LODProbe", "Clear")), "cleared 0 0");
    EXPECT_EQ(group->GetLODCount(), 0);

    DestroyGameObject(holder);
    LogCapture after(LogCapture::kQuietConsole);
    // The ordering error comes before the raise; a valid level list raises too.
    EXPECT_EQ(Text(CallStatic("LODProbe", "RunOnDestroyed")),
              "none NullReferenceException NullReferenceException");
    EXPECT_TRUE(after.Contains("greater then or equal")) << after.Text();
    DestroyGameObject(drawn);
}
