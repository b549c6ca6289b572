// Line and trail renderers driven by real C# on the script runtime and a frame clock the test sets:
// a trail's script properties, its points as the object moves and stands still, and its object's
// destruction once the trail has faded; a line shaped through every script setter, with the errors
// a bad index and a negative count report.
#include <gtest/gtest.h>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Rendering/LineRenderer.h"
#include "Runtime/Rendering/RendererScriptBindings.h"
#include "Runtime/Rendering/TrailRenderer.h"
#include "Support/LogCapture.h"

namespace
{
// The line and trail renderers with their class hooks and script calls; the rest of the rendering
// module is left to the stand-ins of this program.
void RegisterLineAndTrailRenderers()
{
    SetCoreClassCallbacks(ClassID_Renderer, &Renderer::RegisterClass, &Renderer::InitializeClass, nullptr,
                          &Renderer::CleanupClass);
    SetCoreClassCallbacks(ClassID_LineRenderer, &LineRenderer::RegisterClass, &LineRenderer::InitializeClass, nullptr,
                          nullptr);
    SetCoreClassCallbacks(ClassID_TrailRenderer, &TrailRenderer::RegisterClass, &TrailRenderer::InitializeClass,
                          nullptr, nullptr);
    AddModuleICallRegistration(&RegisterRendererScriptBindings);
}

const bool s_RenderersAdded = AddBehaviourTestModule(&RegisterLineAndTrailRenderers);

class LineTrailScripts : public BehaviourTest
{
protected:
    // The player's per-frame renderer pass follows the script passes.
    static void Frame()
    {
        RunFrame(0.25f);
        Renderer::ProcessPendingSceneUpdates();
    }
};
} // namespace

TEST_F(LineTrailScripts, ATrailGathersPointsFadesAndTakesItsObject)
{
    GameObject* holder = NewGameObject("trail");
    const int32_t holderID = holder->GetInstanceID();
    std::string error;
    TrailRenderer* trail = static_cast<TrailRenderer*>(AddComponent(*holder, ClassID_TrailRenderer, nullptr, &error));
    ASSERT_NE(nullptr, trail) << error;
    ASSERT_NE(nullptr, AddBehaviour(*holder, "TrailMover"));
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_EQ(1, trail->GetPointCount());
    Frame();
    EXPECT_EQ("time=1 widths=0.5,0.125 autodestruct=True", TakeEvents());
    EXPECT_EQ(1.0f, trail->GetTime());
    EXPECT_EQ(0.125f, trail->GetEndWidth());
    EXPECT_TRUE(trail->GetAutodestruct());
    // Four moves of 0.5 (past the minimum distance of 0.1): a point each frame.
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(5, trail->GetPointCount());
    EXPECT_EQ(Vector3f(2, 0, 0), trail->GetPoint(0));
    const double stopped = CurrentTime();
    // Standing still: a point lives one second, so after five more frames at most one is left, and
    // the trail's object goes at the next delayed-call pass.
    int frames = 0;
    while (Object::IDToPointerNoLoad(holderID) != nullptr && frames < 20)
    {
        Frame();
        ++frames;
    }
    EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(holderID));
    EXPECT_GE(CurrentTime(), stopped + 1.0);
    EXPECT_LE(CurrentTime(), stopped + 1.5);
    EXPECT_NE(std::string::npos, TakeEvents().find("destroyed@"));
}

TEST_F(LineTrailScripts, ALineIsShapedThroughItsScriptSetters)
{
    GameObject* holder = NewGameObject("line");
    std::string error;
    LineRenderer* line = static_cast<LineRenderer*>(AddComponent(*holder, ClassID_LineRenderer, nullptr, &error));
    ASSERT_NE(nullptr, line) << error;
    MonoBehaviour* shaper = nullptr;
    {
        LogCapture log(LogCapture::kQuietConsole);
        shaper = AddBehaviour(*holder, "LineShaper");
        ASSERT_NE(nullptr, shaper);
        Frame();
        EXPECT_EQ(1, log.Count("LineRenderer.SetPosition index out of bounds!"));
    }
    EXPECT_EQ("world=False", TakeEvents());
    ASSERT_EQ(3, line->GetVertexCount());
    EXPECT_EQ(Vector3f(1, 1, 5), line->GetPositions()[2]);
    EXPECT_EQ(2.0f, line->GetParameters().startWidth);
    EXPECT_EQ(0.5f, line->GetParameters().endWidth);
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), line->GetParameters().startColor);
    EXPECT_EQ(ColorRGBA32(0, 255, 255, 0), line->GetParameters().endColor);
    EXPECT_FALSE(line->GetUseWorldSpace());
    EXPECT_TRUE(line->GetVisibleRequest());
    {
        LogCapture log(LogCapture::kQuietConsole);
        CallScript(*shaper, "Collapse");
        EXPECT_EQ(1, log.Count("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!"));
    }
    EXPECT_EQ(0, line->GetVertexCount());
    EXPECT_FALSE(line->GetVisibleRequest());
    DestroyGameObject(holder);
}
