/*
 * Links UserList objects to each other and to UserListNode objects, then checks that both ends of
 * every link agree after adding, clearing, moving and messaging. ExpectConsistent follows a list's
 * entries to their partners and back, so a stale index on either side shows up. The last test
 * sends messages through nodes to their owners, whose callbacks change the list during the walk.
 */
#include <gtest/gtest.h>

#include "GameObjectTestSupport.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/UserList.h"

namespace
{
// Every entry and its partner point at each other.
void ExpectConsistent(const UserList& list)
{
    for (int32_t i = 0; i < list.GetSize(); ++i)
    {
        const UserListEntry& e = list.GetEntry(i);
        // An index of -1 marks the target as a node; any other value is the slot in a partner
        // list. The casts below rely on this.
        if (e.index == -1)
        {
            const UserListNode* node = static_cast<const UserListNode*>(e.target);
            EXPECT_EQ(node->GetList(), &list);
            EXPECT_EQ(node->GetIndex(), i);
        }
        else
        {
            const UserList* partner = static_cast<const UserList*>(e.target);
            // Stops the helper before GetEntry is given an index past the partner's end.
            ASSERT_LT(e.index, partner->GetSize());
            EXPECT_EQ(partner->GetEntry(e.index).target, &list);
            EXPECT_EQ(partner->GetEntry(e.index).index, i);
        }
    }
}
}

TEST(UserList, LinkingAndClearingBothWays)
{
    UserList a(nullptr), b(nullptr), c(nullptr);
    a.AddUser(b);
    a.AddUser(c);
    EXPECT_EQ(a.GetSize(), 2);
    EXPECT_EQ(b.GetSize(), 1);
    ExpectConsistent(a);
    ExpectConsistent(b);
    EXPECT_EQ(a.GetCapacity(), 2); // doubling from 1
    a.Clear();
    EXPECT_EQ(b.GetSize(), 0);
    EXPECT_EQ(c.GetSize(), 0);
    EXPECT_EQ(a.GetCapacity(), 0);
}

TEST(UserList, SwapRemoveFixesBackIndices)
{
    UserList owner(nullptr);
    UserList l1(nullptr), l2(nullptr);
    UserListNode n(nullptr);
    owner.AddUser(l1);
    owner.AddUser(n);
    owner.AddUser(l2);
    // Removing the first of three moves the third into position 0.
    l1.Clear();
    ASSERT_EQ(owner.GetSize(), 2);
    EXPECT_EQ(owner.GetEntry(0).target, &l2);
    // l2 sat at index 2; its own entry must now say 0, or it would point past the owner's two
    // entries.
    EXPECT_EQ(l2.GetEntry(0).index, 0);
    ExpectConsistent(owner);
    ExpectConsistent(l2);
    // Removing the last moves nothing.
    l2.Clear();
    EXPECT_EQ(owner.GetSize(), 1);
    // The node was at index 1 behind l2, so it has taken the freed slot 0.
    EXPECT_EQ(n.GetIndex(), 0);
    ExpectConsistent(owner);
}

TEST(UserList, NodeMovesBetweenLists)
{
    UserList first(nullptr), second(nullptr), other(nullptr);
    UserListNode node(nullptr);
    first.AddUser(other);
    first.AddUser(node);
    // Adding a linked node elsewhere unlinks it from its first list.
    second.AddUser(node);
    EXPECT_EQ(first.GetSize(), 1);
    EXPECT_EQ(second.GetSize(), 1);
    EXPECT_EQ(node.GetList(), &second);
    ExpectConsistent(first);
    ExpectConsistent(second);
    node.Clear();
    EXPECT_EQ(second.GetSize(), 0);
    EXPECT_EQ(node.GetIndex(), -1);
}

TEST(UserList, SendMessageReachesOwnersAndSurvivesChanges)
{
    TestComponentA* owners[3] = {NewObject<TestComponentA>(), NewObject<TestComponentA>(), NewObject<TestComponentA>()};
    UserList source(nullptr);
    UserListNode n0(owners[0]), n1(owners[1]), n2(owners[2]);
    source.AddUser(n0);
    source.AddUser(n1);
    source.AddUser(n2);

    source.SendMessage(kOnLayersChanged);
    for (TestComponentA* o : owners)
        EXPECT_EQ(o->received.size(), 1u);

    // A receiver that clears the sending list ends the walk after its own entry.
    owners[2]->onMessage = [&] { source.Clear(); };
    source.SendMessage(kOnLayersChanged);
    // Counts add up over sends. The last node added is served first, so clearing here leaves the
    // other two owners at 1.
    EXPECT_EQ(owners[2]->received.size(), 2u);
    EXPECT_EQ(owners[1]->received.size(), 1u);
    EXPECT_EQ(owners[0]->received.size(), 1u);
    EXPECT_FALSE(n0.IsLinked());
    owners[2]->onMessage = nullptr;

    // A receiver that unlinks itself: everyone else still hears it once.
    source.AddUser(n0);
    source.AddUser(n1);
    source.AddUser(n2);
    owners[1]->onMessage = [&] { n1.Clear(); };
    source.SendMessage(kOnLayersChanged);
    EXPECT_EQ(owners[0]->received.size(), 2u);
    EXPECT_EQ(owners[1]->received.size(), 2u);
    // One more than 2: n2 was served before n1 unlinked and is not served again.
    EXPECT_EQ(owners[2]->received.size(), 3u);
    owners[1]->onMessage = nullptr;
    // Unlink the nodes before their owners are deleted.
    source.Clear();
    for (TestComponentA* o : owners)
        DeleteObjectInternal(o);
}
