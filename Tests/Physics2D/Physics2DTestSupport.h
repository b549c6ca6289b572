#pragma once
// A 2D physics world for one test: a fresh time manager and 2D settings in their slots (the world
// and its ground body come from the engine's start-up), game objects made through the engine's
// add-component path and destroyed at the end, and the fixed step and frame driven through the
// frame loop's 2D hooks.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

// Values the engine must refuse or mend.
inline const float kNaN = std::numeric_limits<float>::quiet_NaN();
inline const float kInf = std::numeric_limits<float>::infinity();

class Physics2DWorldTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An active game object at the position, destroyed at the end of the test.
    GameObject& MakeObject(const char* name, const Vector3f& position = Vector3f::zero, GameObject* parent = nullptr);
    template<class T>
    T& Add(GameObject& gameObject)
    {
        T* component = AddComponent<T>(gameObject);
        EXPECT_NE(nullptr, component);
        return *component;
    }
    Transform& TransformOf(GameObject& gameObject) { return *gameObject.QueryComponent<Transform>(); }
    // n fixed steps through the 2D fixed-step hook.
    void Step(int n = 1);
    // The frame clock at frameTime, then every due fixed step through the hooks, as the player loop
    // runs them (pose reset on the first pass), then the interpolation hook.
    void FrameAt(double frameTime, int frames = 10);

    TimeManager* m_Time = nullptr;
    Physics2DSettings* m_Settings = nullptr;

private:
    Object* m_SavedTime = nullptr;
    Object* m_SavedSettings = nullptr;
    std::vector<int32_t> m_Objects;
};

// Bodies in the world besides the ground body.
int CountWorldBodies();
