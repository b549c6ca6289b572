/*
 * Covers the fixed-size callback arrays, the global set of them, the player loop hooks and the
 * absolute path check. The small functions below append a character to gCalls, so comparing one
 * string shows which callbacks ran, how often and in what order. gCalls outlives each test, so it
 * is cleared before Invoke.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Foundation/IsAbsolutePath.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"

namespace
{
std::string gCalls;
void One() { gCalls += "1"; }
void Two() { gCalls += "2"; }
// Callbacks take no arguments, so RemovesTwo reaches its array through this pointer, which must be
// set before Invoke.
CallbackArray* gArray = nullptr;
void RemovesTwo() { gCalls += "R"; gArray->Unregister(Two); }
} // namespace

TEST(CallbackArray, SeventhRegistrationIsDroppedSilently)
{
    CallbackArray array;
    for (int i = 0; i < 6; ++i)
        array.Register(One);
    array.Register(Two);
    gCalls.clear();
    // The six slots are all taken by One, so Two never runs and no "2" appears.
    array.Invoke();
    EXPECT_EQ(gCalls, "111111");
}

TEST(CallbackArray, UnregisterClearsEverySlotHoldingTheFunction)
{
    CallbackArray array;
    array.Register(One);
    array.Register(Two);
    array.Register(One);
    array.Unregister(One);
    EXPECT_EQ(array.GetSlot(0), nullptr);
    EXPECT_EQ(array.GetSlot(2), nullptr);
    gCalls.clear();
    array.Invoke();
    EXPECT_EQ(gCalls, "2");
    // A freed slot is reused first.
    array.Register(One);
    EXPECT_EQ(array.GetSlot(0), &One);
}

TEST(CallbackArray, InvokeReadsEachSlotJustBeforeCallingIt)
{
    CallbackArray array;
    gArray = &array;
    array.Register(RemovesTwo);
    array.Register(Two);
    array.Register(One);
    gCalls.clear();
    // RemovesTwo runs from slot 0 and empties slot 1 before Invoke gets there. Calling from a copy
    // of the slots would give "R21".
    array.Invoke();
    EXPECT_EQ(gCalls, "R1");
}

TEST(GlobalCallbacks, ListsAreNumberedAndClearedTogether)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    EXPECT_EQ(&callbacks.GetList(0), &callbacks.afterLevelLoad);
    EXPECT_EQ(&callbacks.GetList(2), &callbacks.afterLevelUnload);
    EXPECT_EQ(&callbacks.GetList(4), &callbacks.beforeLevelManagersCheck);
    EXPECT_EQ(&callbacks.GetList(6), &callbacks.afterEngineInit);
    for (int i = 0; i < GlobalCallbacks::kListCount; ++i)
        callbacks.GetList(i).Register(One);
    callbacks.Clear();
    gCalls.clear();
    for (int i = 0; i < GlobalCallbacks::kListCount; ++i)
        callbacks.GetList(i).Invoke();
    EXPECT_EQ(gCalls, "");
}

TEST(PlayerLoopHooks, StartEmptyAndResetEmptiesThem)
{
    PlayerLoopHooks hooks;
    // Walks the hooks as an array, which relies on animatorFixedEnd being the first of them and
    // the rest following without gaps.
    PlayerLoopHooks::Function* const* slots = &hooks.animatorFixedEnd;
    for (int i = 0; i < PlayerLoopHooks::kHookCount; ++i)
        EXPECT_EQ(slots[i], nullptr);
    hooks.physicsFixedUpdate = One;
    hooks.legacyAnimationUpdate = Two;
    hooks.Reset();
    EXPECT_EQ(hooks.physicsFixedUpdate, nullptr);
    EXPECT_EQ(hooks.legacyAnimationUpdate, nullptr);
    EXPECT_EQ(&GetPlayerLoopHooks(), &GetPlayerLoopHooks());
}

TEST(IsAbsolutePath, OnlyALeadingSlashCounts)
{
    EXPECT_TRUE(IsAbsolutePath("/usr/lib"));
    EXPECT_TRUE(IsAbsolutePath("/"));
    EXPECT_FALSE(IsAbsolutePath(""));
    EXPECT_FALSE(IsAbsolutePath("Data/Managed"));
    EXPECT_FALSE(IsAbsolutePath("./x"));
}
