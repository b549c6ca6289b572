// User authorization: what is granted, the request operation's life, and the dialog game object.
// The manager lives in Foundation; its dialog needs the object model, hence this program.
#include <gtest/gtest.h>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Foundation/UserAuthorizationManager.h"
#include "Runtime/Player/AsyncOperation.h"

namespace
{
// Filled by the two callbacks below through their userData pointer. It must outlive the
// operation's callbacks.
struct CallbackLog
{
    int calls = 0;
    int cleanups = 0;
    Object* object = nullptr;
};

void RecordCompletion(Object* object, void* userData)
{
    // The cast is valid only because the test registers a CallbackLog as userData; both callbacks
    // receive that same pointer.
    CallbackLog& log = *static_cast<CallbackLog*>(userData);
    ++log.calls;
    log.object = object;
}

void RecordCleanup(void* userData)
{
    ++static_cast<CallbackLog*>(userData)->cleanups;
}

TEST(UserAuthorizationManagerTest, NothingIsAuthorizedBeforeTheUserGrantsIt)
{
    UserAuthorizationManager manager;
    // Mode 0 asks for nothing and so counts as authorized even with no grants.
    EXPECT_TRUE(manager.HasUserAuthorization(0));
    EXPECT_FALSE(manager.HasUserAuthorization(kUserAuthorizationWebCam));
    EXPECT_FALSE(manager.HasUserAuthorization(kUserAuthorizationMicrophone));
    EXPECT_FALSE(manager.HasUserAuthorization(3));
    // Reads the shared manager, not the local one, so this holds only while no test in the same
    // program has granted anything there.
    EXPECT_EQ(GetUserAuthorizationManager().GetAuthorizedModes(), 0u);

    AsyncOperation* operation = manager.RequestUserAuthorization(kUserAuthorizationMicrophone);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(operation->GetProgress(), 0.0f);
    EXPECT_EQ(manager.GetUserAuthorizationRequestMode(), (uint32_t)kUserAuthorizationMicrophone);
    EXPECT_FALSE(manager.HasUserAuthorization(kUserAuthorizationMicrophone));
    // Gives back the caller's reference while the request is still open.
    operation->Release();
}

TEST(UserAuthorizationManagerTest, ReplyCompletesTheRequestAndGrantsOnlyWhenGranted)
{
    for (bool granted : {true, false})
    {
        UserAuthorizationManager manager;
        // A request may combine modes: 4 with the webcam bit makes 5, and one reply decides them
        // together.
        AsyncOperation* operation = manager.RequestUserAuthorization(4 | kUserAuthorizationWebCam);
        CallbackLog log;
        operation->SetCompletionCallback(RecordCompletion, RecordCleanup, &log);
        ASSERT_TRUE(manager.HasPendingRequest());

        manager.ReplyToUserAuthorizationRequest(granted);
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(log.calls, 1);
        EXPECT_EQ(log.cleanups, 1);
        // Null is also the initial value, so it is the call count above that proves the callback
        // ran.
        EXPECT_EQ(log.object, nullptr);
        EXPECT_FALSE(manager.HasPendingRequest());
        EXPECT_EQ(manager.GetUserAuthorizationRequestMode(), 0u);
        EXPECT_EQ(manager.HasUserAuthorization(4), granted);
        EXPECT_EQ(manager.HasUserAuthorization(5), granted);
        EXPECT_EQ(manager.GetAuthorizedModes(), granted ? 5u : 0u);

        // A second reply changes nothing and calls nothing.
        manager.ReplyToUserAuthorizationRequest(true);
        // The second reply is a grant even in the round that was denied. With no request open it
        // must not grant the 5 after all.
        EXPECT_EQ(log.calls, 1);
        EXPECT_EQ(manager.GetAuthorizedModes(), granted ? 5u : 0u);
        // The test's own reference is what keeps the operation readable after the reply.
        operation->Release();
    }
}

TEST(UserAuthorizationManagerTest, GrantedModesAndSecondRequestsGiveFinishedOperations)
{
    UserAuthorizationManager manager;
    AsyncOperation* first = manager.RequestUserAuthorization(kUserAuthorizationMicrophone);
    {
        LogCapture log;
        // A second request does not replace or queue behind the open one. It logs a message and
        // returns an operation that is already done, which the caller still has to release.
        AsyncOperation* second = manager.RequestUserAuthorization(kUserAuthorizationWebCam);
        EXPECT_EQ(log.Count("A RequestUserAuthorization is already pending."), 1);
        EXPECT_TRUE(second->IsDone());
        second->Release();
    }
    EXPECT_EQ(manager.GetUserAuthorizationRequestMode(), (uint32_t)kUserAuthorizationMicrophone);
    EXPECT_FALSE(first->IsDone());
    manager.ReplyToUserAuthorizationRequest(true);

    // The mode was granted just above, so no new question is opened and the operation is finished
    // from the start.
    AsyncOperation* again = manager.RequestUserAuthorization(kUserAuthorizationMicrophone);
    EXPECT_TRUE(again->IsDone());
    EXPECT_FALSE(manager.HasPendingRequest());
    again->Release();

    // The answered operation stays done while a later request is open.
    AsyncOperation* later = manager.RequestUserAuthorization(kUserAuthorizationWebCam);
    EXPECT_FALSE(later->IsDone());
    EXPECT_TRUE(first->IsDone());
    first->Release();
    later->Release(); // the manager still holds its reference
    EXPECT_TRUE(manager.HasPendingRequest());
    manager.ReplyToUserAuthorizationRequest(false);
}

TEST(UserAuthorizationManagerTest, ResetForgetsGrantsAndTheOpenRequest)
{
    UserAuthorizationManager manager;
    // Only the grant is needed here, so the caller's reference is dropped at once and the
    // manager's own carries the request.
    manager.RequestUserAuthorization(1)->Release();
    manager.ReplyToUserAuthorizationRequest(true);
    AsyncOperation* open = manager.RequestUserAuthorization(2);
    manager.Reset();
    EXPECT_EQ(manager.GetAuthorizedModes(), 0u);
    EXPECT_FALSE(manager.HasPendingRequest());
    // Reset finishes the open operation, so a caller waiting on it is not left hanging, and grants
    // nothing for it.
    EXPECT_TRUE(open->IsDone());
    open->Release();
}
}
