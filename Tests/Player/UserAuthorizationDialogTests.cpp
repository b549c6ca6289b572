// The user authorization dialog on the real script runtime: while a request is open the manager keeps
// a hidden game object with the dialog's script component, found by its class name among the scripts
// of the script runtime manager.
#include <gtest/gtest.h>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Player/UserAuthorizationManager.h"

namespace
{
GameObject* ResolveDialog(const UserAuthorizationManager& manager)
{
    Object* object = Object::IDToPointerNoLoad(manager.GetDialogInstanceID());
    return object != nullptr && object->GetClassID() == ClassID_GameObject ? static_cast<GameObject*>(object) : nullptr;
}

class UserAuthorizationDialogTest : public testing::Test
{
protected:
    void SetUp() override { dialogScript = TestScript("UserAuthorizationDialog"); }
    void TearDown() override { DestroyAllGameObjects(); }

    MonoScript* dialogScript = nullptr;
};

TEST_F(UserAuthorizationDialogTest, UpdateShowsTheDialogWhileARequestIsOpen)
{
    UserAuthorizationManager manager;

    // Nothing requested, nothing shown; an already granted request creates no dialog either.
    EXPECT_EQ(manager.Update(), nullptr);
    EXPECT_EQ(manager.GetDialogInstanceID(), 0);

    AsyncOperation* operation = manager.RequestUserAuthorization(4);
    EXPECT_FALSE(operation->IsDone());
    Component* dialogComponent = manager.Update();
    ASSERT_NE(dialogComponent, nullptr);
    EXPECT_EQ(dialogComponent->GetClassID(), ClassID_MonoBehaviour);
    EXPECT_EQ(GetMonoBehaviourScript(*dialogComponent), dialogScript);
    MonoObject* instance = static_cast<MonoBehaviour*>(dialogComponent)->GetInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(mono_object_get_class(instance), TestClass("UserAuthorizationDialog"));
    GameObject* dialog = ResolveDialog(manager);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(&dialogComponent->GetGameObject(), dialog);
    EXPECT_STREQ(dialog->GetName(), "");
    EXPECT_EQ(dialog->GetHideFlags(), 1);
    EXPECT_EQ(dialogComponent->GetHideFlags(), 1);
    EXPECT_NE(dialog->QueryComponent(ClassID_Transform), nullptr);
    EXPECT_TRUE(dialog->IsActive());

    // The same dialog on later passes.
    const int32_t dialogID = manager.GetDialogInstanceID();
    EXPECT_EQ(manager.Update(), dialogComponent);
    EXPECT_EQ(manager.GetDialogInstanceID(), dialogID);

    manager.ReplyToUserAuthorizationRequest(true);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_TRUE(manager.HasUserAuthorization(4));
    EXPECT_EQ(manager.Update(), nullptr);
    EXPECT_EQ(Object::IDToPointerNoLoad(dialogID), nullptr);
    EXPECT_EQ(manager.Update(), nullptr);
    operation->Release();

    // Granted modes need no dialog.
    AsyncOperation* granted = manager.RequestUserAuthorization(4);
    EXPECT_TRUE(granted->IsDone());
    EXPECT_EQ(manager.Update(), nullptr);
    granted->Release();
}

TEST_F(UserAuthorizationDialogTest, ADialogDestroyedBehindTheManagersBackIsMadeAgain)
{
    UserAuthorizationManager manager;
    AsyncOperation* operation = manager.RequestUserAuthorization(8);
    ASSERT_NE(manager.Update(), nullptr);
    const int32_t firstID = manager.GetDialogInstanceID();
    DestroyGameObject(ResolveDialog(manager));
    EXPECT_EQ(ResolveDialog(manager), nullptr);

    ASSERT_NE(manager.Update(), nullptr);
    EXPECT_NE(manager.GetDialogInstanceID(), firstID);
    manager.ReplyToUserAuthorizationRequest(false);
    EXPECT_EQ(manager.Update(), nullptr);
    EXPECT_EQ(ResolveDialog(manager), nullptr);
    operation->Release();
}
} // namespace
