#pragma once
// What the player's frame loop reads around it in a batch-mode test: a delayed-call manager, an
// input manager and build settings of its own, no quality settings, the null graphics device and a
// screen manager, and fresh loop state. What was there before comes back at the end. The time
// manager and its clock are the test's.
#include <gtest/gtest.h>

#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Main/PlayerLoop.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Support/TestGameObjects.h"
#include "Support/TimeManagerDriver.h"

class BatchPlayerLoopScope
{
public:
    BatchPlayerLoopScope()
        : m_SavedCalls(GetManagerPtrFromContext(ManagerContext::kDelayedCallManager)),
          m_SavedInput(GetManagerPtrFromContext(ManagerContext::kInputManager)),
          m_SavedBuild(GetManagerPtrFromContext(ManagerContext::kBuildSettings)),
          m_SavedQuality(GetManagerPtrFromContext(ManagerContext::kQualitySettings))
    {
        m_Calls = NewObject<DelayedCallManager>();
        m_Input = NewObject<InputManager>();
        m_Build = NewObject<BuildSettings>();
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_Calls);
        SetManagerPtrInContext(ManagerContext::kInputManager, m_Input);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, m_Build);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        SetGfxDevice(&m_Device);
        SetScreenManager(&m_Screen);
        ResetPlayerLoopStateForTests();
    }
    ~BatchPlayerLoopScope()
    {
        SetScreenManager(nullptr);
        SetGfxDevice(nullptr);
        m_Calls->ClearAll();
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_SavedCalls);
        SetManagerPtrInContext(ManagerContext::kInputManager, m_SavedInput);
        SetManagerPtrInContext(ManagerContext::kBuildSettings, m_SavedBuild);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_SavedQuality);
        DeleteObjectInternal(m_Build);
        DeleteObjectInternal(m_Input);
        DeleteObjectInternal(m_Calls);
        ResetPlayerLoopStateForTests();
    }
    BatchPlayerLoopScope(const BatchPlayerLoopScope&) = delete;
    BatchPlayerLoopScope& operator=(const BatchPlayerLoopScope&) = delete;

    // One batch-mode frame `seconds` of fake real time after the previous one; the fixed steps it ran.
    int Frame(double seconds)
    {
        TimeManagerDriver::FakeNow() += seconds;
        EXPECT_TRUE(PlayerLoop(true, true, nullptr));
        return GetPlayerLoopProfile().fixedStepCount;
    }

    GfxNullDevice& GetDevice() { return m_Device; }

private:
    GfxNullDevice m_Device;
    ScreenManager m_Screen;
    Object* m_SavedCalls;
    Object* m_SavedInput;
    Object* m_SavedBuild;
    Object* m_SavedQuality;
    DelayedCallManager* m_Calls = nullptr;
    InputManager* m_Input = nullptr;
    BuildSettings* m_Build = nullptr;
};
