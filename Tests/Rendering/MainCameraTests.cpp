/*
 * Checks which camera FindMainCamera picks as tags, enabled flags and object activation change.
 * The single test takes four game objects through these states in sequence, so each expectation
 * depends on the steps before it.
 */
#include <gtest/gtest.h>

#include "Objects/GameObjectTestSupport.h"
#include "Objects/ObjectTestSupport.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/MainCamera.h"

namespace
{
template<class T>
T* Attach(GameObject& gameObject)
{
    T* component = NewObject<T>();
    gameObject.AttachComponent(*component);
    return component;
}
}

TEST(MainCamera, MainCameraIsTheFirstEnabledCameraTaggedMainCamera)
{
    RegisterDefaultTagsAndLayers();
    ASSERT_EQ(5, TagFromName("MainCamera"));
    GameObject* untaggedCamera = NewGameObject("UntaggedCamera");
    Attach<Camera>(*untaggedCamera);
    GameObject* enabledCamera = NewGameObject("Enabled");
    Camera* enabled = Attach<Camera>(*enabledCamera);
    GameObject* noCamera = NewGameObject("NoCamera");
    GameObject* disabledCamera = NewGameObject("Disabled");
    Camera* disabled = Attach<Camera>(*disabledCamera);
    disabled->SetEnabled(false);
    // Two cameras are enabled here, but no object carries the tag yet.
    EXPECT_EQ(nullptr, FindMainCamera());

    // List order after tagging: Disabled, NoCamera, Enabled.
    enabledCamera->SetTag(5);
    // Tagged but without a camera, this object sits between the other two in the list and must be
    // passed over.
    noCamera->SetTag(5);
    disabledCamera->SetTag(5);
    EXPECT_EQ(enabled, FindMainCamera());
    disabled->SetEnabled(true);
    // Both tagged cameras now qualify, and the earlier one in the list wins.
    EXPECT_EQ(disabled, FindMainCamera());
    // Deactivating the object rules its camera out even though the camera's own enabled flag stays
    // set.
    disabledCamera->Deactivate(0);
    EXPECT_EQ(enabled, FindMainCamera());
    enabled->SetEnabled(false);
    EXPECT_EQ(nullptr, FindMainCamera());

    // Deactivated first: this deletion skips the engine's destroy path, and a render manager made
    // by an earlier test would keep the enabled cameras listed.
    for (GameObject* gameObject : {untaggedCamera, enabledCamera, noCamera, disabledCamera})
    {
        gameObject->Deactivate(0);
        DeleteGameObjectTree(gameObject);
    }
}
