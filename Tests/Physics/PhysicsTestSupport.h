#pragma once
// A physics world for one test: a fresh time manager and physics manager in their slots (the kit
// and its scenes come from the engine's start-up), game objects made through the engine's
// add-component path and destroyed at the end.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicsManager.h"

// Values the engine must refuse or mend.
inline const float kNaN = std::numeric_limits<float>::quiet_NaN();

class PhysicsWorldTest : public testing::Test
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
    // n fixed steps through the manager's hook.
    void Step(int n = 1);

    TimeManager* m_Time = nullptr;
    PhysicsManager* m_Physics = nullptr;

private:
    Object* m_SavedTime = nullptr;
    Object* m_SavedPhysics = nullptr;
    std::vector<int32_t> m_Objects;
};
