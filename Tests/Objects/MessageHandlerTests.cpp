/*
 * Checks the message registry from declaration to delivery. Declared messages are sorted by name
 * and numbered, each class gets a table of handlers indexed by those numbers, and sending looks up
 * the receiver's class there. Registration problems are found at startup, so those tests search
 * the startup log instead of provoking the error. The handler is one shared object, so a test that
 * alters it has to restore it.
 */
#include <gtest/gtest.h>

#include "GameObjectTestSupport.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/MessageHandler.h"

// IDs follow from sorting, so adding or renaming a message shifts the IDs after it. A name that is
// a prefix comes first: OnCollisionEnter is 9 and OnCollisionEnter2D is 10.
TEST(MessageHandler, BuiltinMessagesGetIDsInByteWiseNameOrder)
{
    MessageHandler& handler = GetMessageHandler();
    EXPECT_EQ(handler.messageCount, 53);
    struct Case
    {
        const char* name;
        int32_t id;
    } cases[] = {
        {"ForceRecreateCollider", 0}, {"OnAnimatorIK", 1},       {"OnAnimatorMove", 2},
        {"OnCollisionEnter", 9},      {"OnCollisionEnter2D", 10}, {"SetLightmapIndex", 51},
        {"ShiftLightmapIndex", 52},   {"OnDestroyedComponent", -1}, {"NoSuchMessage", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(handler.FindMessageID(c.name), c.id) << c.name;
    EXPECT_EQ(kOnCollisionEnter.messageID, 9);
    EXPECT_EQ(kOnCollisionEnter2D.messageID, 10);
    // This message is declared but left out of the numbering, so it keeps -1, the same value an
    // unknown name gives.
    EXPECT_EQ(kOnDestroyedComponent.messageID, -1);
    // Every copy's ID is its index, and the names are in ascending byte order.
    for (int32_t i = 0; i < handler.messageCount; ++i)
    {
        EXPECT_EQ(handler.GetDescriptor(i).messageID, i);
        if (i > 0)
        {
            // The strings are built to compare the text and not the pointers. Strictly less also
            // rules out two entries with the same name.
            EXPECT_LT(std::string(handler.GetMessageName(i - 1)), std::string(handler.GetMessageName(i)));
        }
    }
    EXPECT_EQ(handler.GetParameterClassID(kOnDidAddComponent.messageID), ClassID_Component);
}

TEST(MessageHandler, ConflictingDeclarationsAreReportedAndShareTheID)
{
    // Both descriptors are defined outside this function. One repeats a message with a different
    // parameter, the other repeats one unchanged.
    extern MessageDescriptor kConflictingJointBreak;
    extern MessageDescriptor kRepeatedLayersChanged;
    int conflicts = 0;
    int layerConflicts = 0;
    for (const std::string& line : GetStartupLog())
    {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test that adds 1 or 0.
        conflicts += line.rfind("There are conflicting definitions of the message: OnJointBreak. The parameter of one "
                                "message has to be the same across all definitions of that message.",
                                0) == 0;
        // Counts any line that mentions the name, since an identical repeat must not be reported
        // at all.
        layerConflicts += line.find("OnLayersChanged") != std::string::npos;
    }
    EXPECT_EQ(conflicts, 1);
    EXPECT_EQ(layerConflicts, 0);
    EXPECT_EQ(kConflictingJointBreak.messageID, kOnJointBreak.messageID);
    EXPECT_EQ(kRepeatedLayersChanged.messageID, kOnLayersChanged.messageID);
    // The first declaration in registration order is the registry's.
    const MessageDescriptor* first = nullptr;
    MessageDescriptorListNode* head = GetMessageDescriptorList();
    // The list is circular and its head carries no message, so the walk starts after the head and
    // ends on returning to it, or at the first match.
    for (MessageDescriptorListNode* node = head->next; node != head && first == nullptr; node = node->next)
    {
        if (std::string(node->descriptor->name) == "OnJointBreak")
            first = node->descriptor;
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetMessageHandler().GetParameterClassID(kOnJointBreak.messageID), first->parameterClassID);
}

TEST(MessageHandler, SupportTableFollowsInheritanceAndGeneralHandlers)
{
    MessageHandler& handler = GetMessageHandler();
    const int32_t layers = kOnLayersChanged.messageID;
    const int32_t added = kOnDidAddComponent.messageID;
    const int32_t quit = kOnApplicationQuit.messageID;
    const int32_t transformChanged = kOnTransformChanged.messageID;

    EXPECT_TRUE(handler.IsSupported(kTestComponentAClassID, layers));
    EXPECT_TRUE(handler.IsSupported(kTestComponentBClassID, layers));
    // B inherits A's handler for the message it did not register itself.
    EXPECT_TRUE(handler.IsSupported(kTestComponentBClassID, added));
    // An inherited handler is the very same function pointer, while a class that registers its own
    // gets a different one.
    EXPECT_EQ(handler.GetForwarder(kTestComponentBClassID).GetHandler(added),
              handler.GetForwarder(kTestComponentAClassID).GetHandler(added));
    EXPECT_NE(handler.GetForwarder(kTestComponentBClassID).GetHandler(layers),
              handler.GetForwarder(kTestComponentAClassID).GetHandler(layers));
    // Inheritance runs downwards only: the base class does not gain a handler from its derived
    // classes.
    EXPECT_FALSE(handler.IsSupported(ClassID_Component, layers));

    // A general handler takes exactly the messages that also go to scripts.
    EXPECT_TRUE(handler.IsSupported(kTestScriptLikeClassID, quit));
    EXPECT_FALSE(handler.IsSupported(kTestScriptLikeClassID, transformChanged));
    EXPECT_FALSE(handler.IsSupported(kTestScriptLikeClassID, layers));
}

TEST(MessageHandler, ParameterClassMismatchDisablesTheHandler)
{
    const std::string expected = "The message: OnDidAddComponent in the class with classID: 37 uses a parameter type "
                                 "that is different from the message's parameter type: 1 != 2.";
    int reported = 0;
    for (const std::string& line : GetStartupLog())
        reported += line.rfind(expected, 0) == 0;
    // Exactly one line, so the mismatch is reported once and not again for each lookup or message.
    EXPECT_EQ(reported, 1);
    EXPECT_FALSE(GetMessageHandler().IsSupported(kTestMismatchComponentClassID, kOnDidAddComponent.messageID));
    // Its other, inherited handlers still work.
    EXPECT_TRUE(GetMessageHandler().IsSupported(kTestMismatchComponentClassID, kOnLayersChanged.messageID));

    GameObject* go = NewGameObject("Mismatch");
    TestMismatchComponent* component = NewObject<TestMismatchComponent>();
    go->AttachComponent(*component);
    // Nothing was received on attaching, so the handler with the wrong parameter type was not
    // called.
    EXPECT_TRUE(component->received.empty());
    // Deletes the component along with its game object, so it needs no deletion of its own.
    DeleteGameObjectTree(go);
}

TEST(MessageHandler, HasHandlerAsksTheGeneralCheck)
{
    MessageHandler& handler = GetMessageHandler();
    TestScriptLike* script = NewObject<TestScriptLike>();
    TestComponentA* a = NewObject<TestComponentA>();
    const int32_t quit = kOnApplicationQuit.messageID;
    EXPECT_TRUE(handler.HasHandler(script, kTestScriptLikeClassID, quit));
    // The class still supports the message; this one object now declines it. The answer can
    // therefore differ between objects of a class and cannot be cached per class.
    script->wantsMessages = false;
    EXPECT_FALSE(handler.HasHandler(script, kTestScriptLikeClassID, quit));
    // A class without a general handler is answered from the table alone.
    EXPECT_TRUE(handler.HasHandler(a, kTestComponentAClassID, kOnLayersChanged.messageID));
    EXPECT_FALSE(handler.HasHandler(a, kTestComponentAClassID, quit));
    DeleteObjectInternal(script);
    DeleteObjectInternal(a);
}

TEST(MessageForwarder, SetHandlerGrowsAndInheritFillsOnlyEmptySlots)
{
    MessageHandlerFunction* f1 = [](Object*, int32_t, MessageData&) {};
    MessageHandlerFunction* f2 = [](Object*, int32_t, MessageData&) {};
    MessageForwarder base;
    base.SetHandler(3, f1, 7);
    base.SetHandler(5, f1, 0);
    MessageForwarder derived;
    derived.SetHandler(1, f2, 0);
    derived.SetHandler(5, f2, 9);
    derived.InheritFrom(base);
    // The count is the highest used index plus one: 5 gives 6, with the gaps left empty.
    EXPECT_EQ(derived.GetHandlerCount(), 6u);
    EXPECT_EQ(derived.GetHandler(1), f2);
    // Slot 3 was empty, so it takes the base's function together with its parameter class 7. Slot
    // 5 was filled, so it keeps f2 and 9 and takes nothing from the base.
    EXPECT_EQ(derived.GetHandler(3), f1);
    EXPECT_EQ(derived.GetParameterClassID(3), 7);
    EXPECT_EQ(derived.GetHandler(5), f2);
    EXPECT_EQ(derived.GetParameterClassID(5), 9);
    // An index past the end yields 0 or null, so callers may ask for any higher message ID.
    EXPECT_EQ(derived.GetParameterClassID(100), 0);
    EXPECT_EQ(derived.GetHandler(100), nullptr);
}

TEST(MessageHandler, SendMessageToObjectOnlyReachesHandlingClasses)
{
    TestComponentA* a = NewObject<TestComponentA>();
    TestScriptLike* script = NewObject<TestScriptLike>();
    MessageData data;
    SendMessageToObject(*a, kOnLayersChanged, data);
    SendMessageToObject(*a, kOnApplicationQuit, data);
    SendMessageToObject(*script, kOnApplicationQuit, data);
    SendMessageToObject(*script, kOnLayersChanged, data);
    // Its message ID is -1, so sending has to cope with an ID that is no valid index.
    SendMessageToObject(*a, kOnDestroyedComponent, data); // excluded: reaches nobody
    // The recorded text starts with the class whose handler ran, so it shows the handler as well
    // as the message.
    EXPECT_EQ(a->received, std::vector<std::string>{"TestComponentA:OnLayersChanged"});
    EXPECT_EQ(script->received, std::vector<int32_t>{kOnApplicationQuit.messageID});
    DeleteObjectInternal(a);
    DeleteObjectInternal(script);
}

TEST(MessageHandler, ASuppressedMessageReachesNobodyUntilRestored)
{
    MessageHandler& handler = GetMessageHandler();
    const int32_t layers = kOnLayersChanged.messageID;
    // Kept so that the restored entry can be compared with the original function.
    MessageHandlerFunction* const function = handler.GetDispatchFunction(kTestComponentAClassID, layers);
    ASSERT_NE(function, nullptr);
    TestComponentA* a = NewObject<TestComponentA>();
    MessageData data;

    MessageHandler::SuppressedMessage saved;
    // The saved record is needed to undo this. Until RestoreMessage runs, every object of the
    // class misses the message, in later tests too.
    ASSERT_TRUE(handler.SuppressMessage(kTestComponentAClassID, layers, saved));
    EXPECT_FALSE(handler.IsSupported(kTestComponentAClassID, layers));
    EXPECT_EQ(handler.GetDispatchFunction(kTestComponentAClassID, layers), nullptr);
    // Only that class and message: the derived class keeps its own handler.
    EXPECT_TRUE(handler.IsSupported(kTestComponentBClassID, layers));
    SendMessageToObject(*a, kOnLayersChanged, data);
    EXPECT_TRUE(a->received.empty());

    handler.RestoreMessage(saved);
    EXPECT_TRUE(handler.IsSupported(kTestComponentAClassID, layers));
    EXPECT_EQ(handler.GetDispatchFunction(kTestComponentAClassID, layers), function);
    SendMessageToObject(*a, kOnLayersChanged, data);
    EXPECT_EQ(a->received, std::vector<std::string>{"TestComponentA:OnLayersChanged"});

    // A class that did not handle the message stays without it after the round trip.
    MessageHandler::SuppressedMessage none;
    // This succeeds although the class has no handler. The result says that class and message lie
    // inside the table, not that something was switched off.
    ASSERT_TRUE(handler.SuppressMessage(ClassID_Component, layers, none));
    handler.RestoreMessage(none);
    EXPECT_FALSE(handler.IsSupported(ClassID_Component, layers));

    // Outside the table nothing is touched, and restoring what was never saved does nothing.
    MessageHandler::SuppressedMessage outside;
    // The counts are the first values past the end, so they test the upper limits exactly.
    EXPECT_FALSE(handler.SuppressMessage(handler.classCount, layers, outside));
    EXPECT_FALSE(handler.SuppressMessage(-1, layers, outside));
    EXPECT_FALSE(handler.SuppressMessage(kTestComponentAClassID, handler.messageCount, outside));
    // The record was passed to three failed calls and holds nothing, so restoring it must leave
    // the table as it is.
    handler.RestoreMessage(outside);
    EXPECT_TRUE(handler.IsSupported(kTestComponentAClassID, layers));
    DeleteObjectInternal(a);
}
