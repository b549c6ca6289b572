#pragma once
// A 2D world for one collider test: the engine's world and ground body (from its start-up), game
// objects made through the add-component path and destroyed at the end, fixed steps through the
// frame loop's 2D hook.
#include <gtest/gtest.h>

#include <vector>

#include <box2d/box2d.h>

#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Support/TestGameObjects.h"

class Physics2DColliderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, GetPhysics2DWorld());
        ASSERT_NE(nullptr, GetPhysics2DGroundBody());
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointerNoLoad(*it))
                DestroyObjectHighLevel(object, true);
        m_Objects.clear();
        EXPECT_EQ(nullptr, GetPhysics2DGroundBody()->GetFixtureList());
    }
    GameObject& MakeObject(const char* name, const Vector3f& position = Vector3f::zero)
    {
        GameObject* gameObject = NewGameObject(name);
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        return *gameObject;
    }
    template<class T>
    T& Add(GameObject& gameObject)
    {
        T* component = AddComponent<T>(gameObject);
        EXPECT_NE(nullptr, component);
        return *component;
    }
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            GetPlayerLoopHooks().physics2DFixedUpdate();
    }

private:
    std::vector<int32_t> m_Objects;
};
