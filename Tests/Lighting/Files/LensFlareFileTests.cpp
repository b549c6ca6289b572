// Flares and lens flares written by the data writer and read back through the asset-file manager in
// the whole engine, in every byte order, with and without type trees; a lens flare on a game object
// fades in and out for a camera with a flare layer at its fade speed, and out behind a collider while
// physics runs; a flare whose stored element count would not fit one dynamic-buffer chunk is refused
// with an error; a destroyed camera takes its fade list with it.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "Lighting/Fuzz/LensFlareSeeds.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Gfx/VertexChannels.h"
#include "Runtime/Lighting/LensFlare.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"
#include "Support/TimeManagerDriver.h"

TEST(LensFlareFile, WrittenFlaresReadBackWithEveryReader)
{
    for (const LightingSeeds::Seed& seed : LightingSeeds::AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        ScopedDataFiles data;
        const std::string flarePath = data.Path(std::string(seed.name) + ".flare");
        const std::string lensPath = data.Path(std::string(seed.name) + ".lens");
        ASSERT_TRUE(LensFlareSeeds::WriteFlareSeed(flarePath, seed));
        ASSERT_TRUE(LensFlareSeeds::WriteLensFlareSeed(lensPath, seed));
        LogCapture log(LogCapture::kQuietConsole);
        Flare* flare = ReadBack<Flare>(data, flarePath);
        ASSERT_NE(nullptr, flare);
        Flare expected(kMemBaseObject, kCreateObjectDefault);
        LensFlareSeeds::ConfigureFlare(expected, seed);
        ASSERT_EQ(2u, flare->GetElements().size());
        for (size_t i = 0; i < 2; ++i)
        {
            const FlareElement& a = flare->GetElements()[i];
            const FlareElement& b = expected.GetElements()[i];
            EXPECT_EQ(b.m_ImageIndex, a.m_ImageIndex);
            EXPECT_EQ(b.m_Position, a.m_Position);
            EXPECT_EQ(b.m_Size, a.m_Size);
            EXPECT_EQ(b.m_Color, a.m_Color);
            EXPECT_EQ(b.m_UseLightColor, a.m_UseLightColor);
            EXPECT_EQ(b.m_Rotate, a.m_Rotate);
        }
        EXPECT_EQ(expected.GetTextureLayout(), flare->GetTextureLayout());
        EXPECT_EQ(expected.GetUseFog(), flare->GetUseFog());
        EXPECT_EQ(nullptr, flare->GetTexture());

        LensFlare* lens = ReadBack<LensFlare>(data, lensPath);
        ASSERT_NE(nullptr, lens);
        EXPECT_EQ(ColorRGBAf(0.5f, 0.25f, 1.0f, 0.75f), lens->GetColor());
        EXPECT_EQ(1.5f + seed.variant, lens->GetBrightness());
        EXPECT_EQ(4.0f, lens->GetFadeSpeed());
        EXPECT_EQ(0x10u, lens->GetIgnoreLayers());
        EXPECT_EQ(seed.variant == 2, lens->GetDirectional());
        EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
        DeleteObjectInternal(lens);
        DeleteObjectInternal(flare);
    }
}

TEST(LensFlareFile, AFlareTooLargeForOneChunkIsRefused)
{
    ScopedDataFiles data;
    const std::string path = data.Path("huge.flare");
    ASSERT_TRUE(LensFlareSeeds::WriteFlareSeedWithElements(path, LightingSeeds::AllSeeds()[0], kMaxFlareElements + 1));
    LogCapture log(LogCapture::kQuietConsole);
    Flare* flare = ReadBack<Flare>(data, path);
    ASSERT_NE(nullptr, flare);
    EXPECT_EQ(kMaxFlareElements + 1, flare->GetElements().size());
    FlareEntry slot;
    VertexChannelBindings channels{};
    GetFlareManager().DrawFlare(*flare, Vector3f(0, 0, -5), 1.0f, slot, channels);
    EXPECT_EQ(1, log.Count("Flare has too many elements to draw"));
    DeleteObjectInternal(flare);
}

TEST(LensFlareFile, FadeSpeedThreeAtFiftyFramesASecondFadesInInSeventeenAndOutInThirtyFour)
{
    Object* savedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    TimeManager* time = NewObject<TimeManager>();
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    ASSERT_TRUE(TimeManagerDriver::RestartAt(*time, 99.0, 10));
    GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    GameObject* viewer = NewGameObject("viewer");
    ASSERT_NE(nullptr, AddComponent(*viewer, ClassID_Camera));
    ASSERT_NE(nullptr, AddComponent(*viewer, ClassID_FlareLayer));
    Camera* camera = static_cast<Camera*>(viewer->QueryComponentExactType(ClassID_Camera));
    ASSERT_NE(nullptr, camera);
    GameObject* light = NewGameObject("light");
    GetTransform(*light)->SetPosition(Vector3f(0, 0, 5));
    LensFlare* lens = static_cast<LensFlare*>(AddComponent(*light, ClassID_LensFlare));
    ASSERT_NE(nullptr, lens);
    ASSERT_NE(-1, lens->GetSlot());
    EXPECT_EQ(3.0f, lens->GetFadeSpeed());
    FlareManager& manager = GetFlareManager();
    const size_t slot = (size_t)lens->GetSlot();
    ASSERT_NE(nullptr, manager.GetFades(camera));

    // Ends before the time manager is deleted: it puts the manager's settings back.
    std::optional<TimeManagerDriver::ExactFrames> frames(std::in_place, *time);
    double now = 100.0;
    frames->FrameAt(now);
    auto step = [&] {
        now += 0.02;
        frames->FrameAt(now);
        manager.UpdateVisibility(*camera);
        return (*manager.GetFades(camera))[slot];
    };
    for (int i = 0; i < 16; ++i)
        EXPECT_LT(step(), 1.0f) << i;
    EXPECT_EQ(1.0f, step());
    // Behind the camera's far plane it is off screen: fading out runs at half the speed.
    GetTransform(*light)->SetPosition(Vector3f(0, 0, 5000));
    for (int i = 0; i < 33; ++i)
        EXPECT_GT(step(), 0.0f) << i;
    EXPECT_EQ(0.0f, step());

    // A flare whose own layer is among its ignored layers keeps its fade.
    GetTransform(*light)->SetPosition(Vector3f(0, 0, 5));
    lens->SetIgnoreLayers(1u);
    lens->RefreshFlare();
    EXPECT_EQ(0.0f, step());
    // Switching the flare layer off drops the camera's fade list.
    static_cast<Behaviour*>(viewer->QueryComponentExactType(ClassID_FlareLayer))->SetEnabled(false);
    EXPECT_EQ(nullptr, manager.GetFades(camera));
    DeleteGameObjectTree(light);
    DeleteGameObjectTree(viewer);
    SetIsWorldPlaying(wasPlaying);
    frames.reset();
    SetManagerPtrInContext(ManagerContext::kTimeManager, savedTime);
    DeleteObjectInternal(time);
}

TEST(LensFlareFile, AColliderInTheRayStopsItWhenPhysicsIsPresent)
{
    // The whole engine runs physics: its module answers the flares' rays.
    ASSERT_NE(nullptr, GetRaycastInterface());
    Object* savedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    TimeManager* time = NewObject<TimeManager>();
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    ASSERT_TRUE(TimeManagerDriver::RestartAt(*time, 99.0, 10));
    GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    GameObject* viewer = NewGameObject("viewer");
    ASSERT_NE(nullptr, AddComponent(*viewer, ClassID_Camera));
    ASSERT_NE(nullptr, AddComponent(*viewer, ClassID_FlareLayer));
    Camera* camera = static_cast<Camera*>(viewer->QueryComponentExactType(ClassID_Camera));
    ASSERT_NE(nullptr, camera);
    GameObject* light = NewGameObject("light");
    GetTransform(*light)->SetPosition(Vector3f(0, 0, 5));
    LensFlare* lens = static_cast<LensFlare*>(AddComponent(*light, ClassID_LensFlare));
    ASSERT_NE(nullptr, lens);
    FlareManager& manager = GetFlareManager();
    const size_t slot = (size_t)lens->GetSlot();
    ASSERT_NE(nullptr, manager.GetFades(camera));

    // Ends before the time manager is deleted: it puts the manager's settings back.
    std::optional<TimeManagerDriver::ExactFrames> frames(std::in_place, *time);
    double now = 100.0;
    frames->FrameAt(now);
    auto step = [&] {
        now += 0.02;
        frames->FrameAt(now);
        manager.UpdateVisibility(*camera);
        return (*manager.GetFades(camera))[slot];
    };
    // A unit box half-way between camera and flare: the flare never fades in.
    GameObject* wall = NewGameObject("wall");
    GetTransform(*wall)->SetPosition(Vector3f(0, 0, 2.5f));
    ASSERT_NE(nullptr, AddComponent(*wall, ClassID_BoxCollider));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(0.0f, step()) << i;
    // Moved aside, it fades in at its fade speed (17 frames), then out at half that speed once the
    // box is back in the ray.
    GetTransform(*wall)->SetPosition(Vector3f(3, 0, 2.5f));
    for (int i = 0; i < 16; ++i)
        EXPECT_LT(step(), 1.0f) << i;
    EXPECT_EQ(1.0f, step());
    GetTransform(*wall)->SetPosition(Vector3f(0, 0, 2.5f));
    for (int i = 0; i < 33; ++i)
        EXPECT_GT(step(), 0.0f) << i;
    EXPECT_EQ(0.0f, step());
    // A collider on a layer the flare ignores does not hide it.
    wall->SetLayer(4);
    lens->SetIgnoreLayers(1u << 4);
    lens->RefreshFlare();
    EXPECT_LT(0.0f, step());

    DeleteGameObjectTree(wall);
    DeleteGameObjectTree(light);
    DeleteGameObjectTree(viewer);
    SetIsWorldPlaying(wasPlaying);
    frames.reset();
    SetManagerPtrInContext(ManagerContext::kTimeManager, savedTime);
    DeleteObjectInternal(time);
}

TEST(LensFlareFile, ADestroyedCamerasFadeListGoesWithIt)
{
    GameObject* viewer = NewGameObject("viewer");
    Camera* camera = static_cast<Camera*>(AddComponent(*viewer, ClassID_Camera));
    ASSERT_NE(nullptr, camera);
    ASSERT_NE(nullptr, AddComponent(*viewer, ClassID_FlareLayer));
    FlareManager& manager = GetFlareManager();
    const size_t before = manager.GetFadeListCount();
    ASSERT_NE(nullptr, manager.GetFades(camera));
    // The camera goes (forced past the layer's dependency) while the enabled flare layer stays on the
    // object: its list goes too.
    DestroyObjectHighLevel(camera, true);
    EXPECT_EQ(before - 1, manager.GetFadeListCount());
    // A camera made afterwards (perhaps at the same address) has no list until a flare layer adds it.
    GameObject* other = NewGameObject("other");
    Camera* fresh = static_cast<Camera*>(AddComponent(*other, ClassID_Camera));
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(nullptr, manager.GetFades(fresh));
    DeleteGameObjectTree(other);
    // Switching the layer off afterwards finds nothing left to drop.
    static_cast<Behaviour*>(viewer->QueryComponentExactType(ClassID_FlareLayer))->SetEnabled(false);
    EXPECT_EQ(before - 1, manager.GetFadeListCount());
    DeleteGameObjectTree(viewer);
}
