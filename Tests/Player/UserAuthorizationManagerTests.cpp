// User authorization: what is granted, the request operation's life, and the dialog game object
// when no dialog script can be found. These tests run without a script host, on the add-component
// tests' stand-ins; the dialog with its script is tested on the real script runtime
// (UserAuthorizationDialogTests.cpp).
#include <gtest/gtest.h>

#include "Objects/ComponentTestSupport.h"
#include "Runtime/Player/UserAuthorizationManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/AsyncOperation.h"

namespace
{
struct CallbackLog
{
    int calls = 0;
    int cleanups = 0;
    Object* object = nullptr;
};

void RecordCompletion(Object* object, void* userData)
{
    CallbackLog& log = *static_cast<CallbackLog*>(userData);
    ++log.calls;
    log.object = object;
}

void RecordCleanup(void* userData)
{
    ++static_cast<CallbackLog*>(userData)->cleanups;
}

TEST(UserAuthorizationManagerTest, WebCamAndMicrophoneAreAuthorizedFromTheStart)
{
    UserAuthorizationManager manager;
    EXPECT_TRUE(manager.HasUserAuthorization(0));
    EXPECT_TRUE(manager.HasUserAuthorization(kUserAuthorizationWebCam));
    EXPECT_TRUE(manager.HasUserAuthorization(kUserAuthorizationMicrophone));
    EXPECT_TRUE(manager.HasUserAuthorization(3));
    EXPECT_FALSE(manager.HasUserAuthorization(4));
    EXPECT_FALSE(manager.HasUserAuthorization(7));
    EXPECT_EQ(GetUserAuthorizationManager().GetAuthorizedModes(), 3u);

    // Granted modes: done at once, no request, no dialog.
    AsyncOperation* granted = manager.RequestUserAuthorization(kUserAuthorizationWebCam);
    EXPECT_TRUE(granted->IsDone());
    EXPECT_FALSE(manager.HasPendingRequest());
    EXPECT_EQ(manager.Update(), nullptr);
    EXPECT_EQ(manager.GetDialogInstanceID(), 0);
    granted->Release();

    AsyncOperation* operation = manager.RequestUserAuthorization(4);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(operation->GetProgress(), 0.0f);
    EXPECT_EQ(manager.GetUserAuthorizationRequestMode(), 4u);
    EXPECT_FALSE(manager.HasUserAuthorization(4));
    manager.ReplyToUserAuthorizationRequest(false);
    operation->Release();
}

TEST(UserAuthorizationManagerTest, ReplyCompletesTheRequestAndGrantsOnlyWhenGranted)
{
    for (bool granted : {true, false})
    {
        UserAuthorizationManager manager;
        AsyncOperation* operation = manager.RequestUserAuthorization(4 | 8);
        CallbackLog log;
        // The waiting script's behaviour stands in as a game object.
        GameObject* waiter = CreateGameObject("waiter", "Transform", nullptr);
        operation->SetCompletionCallback(RecordCompletion, waiter, &log, RecordCleanup);
        ASSERT_TRUE(manager.HasPendingRequest());

        manager.ReplyToUserAuthorizationRequest(granted);
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(log.calls, 1);
        EXPECT_EQ(log.cleanups, 1);
        EXPECT_EQ(log.object, waiter);
        EXPECT_FALSE(manager.HasPendingRequest());
        EXPECT_EQ(manager.GetUserAuthorizationRequestMode(), 0u);
        EXPECT_EQ(manager.HasUserAuthorization(4), granted);
        EXPECT_EQ(manager.HasUserAuthorization(12), granted);
        EXPECT_EQ(manager.GetAuthorizedModes(), granted ? 15u : 3u);

        // A second reply changes nothing and calls nothing.
        manager.ReplyToUserAuthorizationRequest(true);
        EXPECT_EQ(log.calls, 1);
        EXPECT_EQ(manager.GetAuthorizedModes(), granted ? 15u : 3u);
        operation->Release();
        DeleteGameObjectForTest(waiter);
    }
}

TEST(UserAuthorizationManagerTest, GrantedModesAndSecondRequestsGiveFinishedOperations)
{
    UserAuthorizationManager manager;
    AsyncOperation* first = manager.RequestUserAuthorization(4);
    {
        LogCapture log(LogCapture::kQuietConsole);
        AsyncOperation* second = manager.RequestUserAuthorization(8);
        EXPECT_EQ(log.Count("A RequestUserAuthorization is already pending."), 1);
        EXPECT_TRUE(second->IsDone());
        second->Release();
    }
    EXPECT_EQ(manager.GetUserAuthorizationRequestMode(), 4u);
    EXPECT_FALSE(first->IsDone());
    manager.ReplyToUserAuthorizationRequest(true);

    AsyncOperation* again = manager.RequestUserAuthorization(4);
    EXPECT_TRUE(again->IsDone());
    EXPECT_FALSE(manager.HasPendingRequest());
    again->Release();

    // The answered operation stays done while a later request is open.
    AsyncOperation* later = manager.RequestUserAuthorization(8);
    EXPECT_FALSE(later->IsDone());
    EXPECT_TRUE(first->IsDone());
    first->Release();
    later->Release(); // the manager still holds its reference
    EXPECT_TRUE(manager.HasPendingRequest());
    manager.ReplyToUserAuthorizationRequest(false);
}

TEST(UserAuthorizationManagerTest, ResetReturnsToTheStartingGrantsAndDropsTheOpenRequest)
{
    UserAuthorizationManager manager;
    manager.RequestUserAuthorization(4)->Release();
    manager.ReplyToUserAuthorizationRequest(true);
    EXPECT_EQ(manager.GetAuthorizedModes(), 7u);
    AsyncOperation* open = manager.RequestUserAuthorization(8);
    manager.Reset();
    EXPECT_EQ(manager.GetAuthorizedModes(), 3u);
    EXPECT_FALSE(manager.HasPendingRequest());
    EXPECT_TRUE(open->IsDone());
    open->Release();
}

GameObject* ResolveDialog(const UserAuthorizationManager& manager)
{
    Object* object = Object::IDToPointerNoLoad(manager.GetDialogInstanceID());
    return object != nullptr && object->GetClassID() == ClassID_GameObject ? static_cast<GameObject*>(object) : nullptr;
}

TEST(UserAuthorizationManagerTest, WithoutTheDialogScriptTheRequestStillCompletes)
{
    UserAuthorizationManager manager;
    AsyncOperation* operation = manager.RequestUserAuthorization(4);
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(manager.Update(), nullptr);
        EXPECT_EQ(log.Count("Can't add component because class 'UserAuthorizationDialog' doesn't exist!"), 1);
        // The bare dialog object is kept, so the failure is reported once.
        EXPECT_EQ(manager.Update(), nullptr);
        EXPECT_EQ(log.Count("Can't add component because class 'UserAuthorizationDialog' doesn't exist!"), 1);
    }
    EXPECT_NE(ResolveDialog(manager), nullptr);
    manager.ReplyToUserAuthorizationRequest(true);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(manager.Update(), nullptr);
    EXPECT_EQ(ResolveDialog(manager), nullptr);
    operation->Release();
}
}
