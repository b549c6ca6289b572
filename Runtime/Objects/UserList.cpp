/*
 * Keeps both ends of a link in step: an entry stores its partner and the slot of the matching back
 * entry, so unlinking needs no search. Linking fills both ends, and removal patches the partner of
 * the entry that moved, so slot numbers do not stay fixed.
 */
#include "Runtime/Objects/UserList.h"

#include <algorithm>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"

void UserListNode::Clear()
{
    if (m_List == nullptr)
        return;
    m_List->RemoveAt(m_Index);
    m_List = nullptr;
    m_Index = -1;
}

void UserList::Reserve(int32_t count)
{
    if (count <= m_Capacity)
        return;
    UserListEntry* grown = static_cast<UserListEntry*>(
        KAVRA_REALLOC(m_Label, m_Entries, (size_t)count * sizeof(UserListEntry)));
    if (grown == nullptr)
        return;
    m_Entries = grown;
    m_Capacity = count;
}

void UserList::Append(const UserListEntry& entry)
{
    if (m_Size == m_Capacity)
        Reserve(m_Capacity == 0 ? 1 : m_Capacity * 2);
    m_Entries[m_Size++] = entry;
}

void UserList::RemoveAt(int32_t index)
{
    // Only this side is removed; the caller drops the partner's end. With four entries, removing 1
    // moves entry 3 into slot 1, and the index its partner stores goes from 3 to 1.
    const int32_t last = m_Size - 1;
    if (index != last)
    {
        UserListEntry& moved = m_Entries[index];
        moved = m_Entries[last];
        if (moved.index == -1)
            static_cast<UserListNode*>(moved.target)->m_Index = index;
        else
            static_cast<UserList*>(moved.target)->m_Entries[moved.index].index = index;
    }
    m_Size = last;
}

void UserList::AddUser(UserList& other)
{
    // Taken before Append raises it: with sizes 2 and 5, our entry 2 stores 5 and their entry 5
    // stores 2.
    const int32_t sizeBefore = m_Size;
    Append(UserListEntry{&other, other.m_Size});
    other.Append(UserListEntry{this, sizeBefore});
}

void UserList::AddUser(UserListNode& node)
{
    node.Clear();
    node.m_List = this;
    node.m_Index = m_Size;
    Append(UserListEntry{&node, -1});
}

void UserList::Clear()
{
    // From the back, so each partner's removal leaves our remaining entries in place.
    while (m_Size > 0)
    {
        // Read afresh each round, since a partner's RemoveAt can rewrite the indices in our
        // remaining entries.
        const UserListEntry entry = m_Entries[m_Size - 1];
        --m_Size;
        if (entry.index == -1)
        {
            UserListNode* node = static_cast<UserListNode*>(entry.target);
            node->m_List = nullptr;
            node->m_Index = -1;
        }
        else
            static_cast<UserList*>(entry.target)->RemoveAt(entry.index);
    }
    if (m_Entries != nullptr)
        KAVRA_FREE(m_Label, m_Entries);
    m_Entries = nullptr;
    m_Size = 0;
    m_Capacity = 0;
}

void UserList::SendMessage(const MessageDescriptor& message)
{
    for (int32_t i = m_Size - 1; i >= 0;)
    {
        const UserListEntry entry = m_Entries[i];
        Object* owner = entry.index == -1 ? static_cast<UserListNode*>(entry.target)->GetOwner()
                                          : static_cast<UserList*>(entry.target)->GetOwner();
        if (owner != nullptr)
        {
            MessageData data;
            SendMessageToObject(*owner, message, data);
        }
        // Receivers may shrink the list: from i = 5, a drop to 3 entries continues at 2, past the
        // vacated slots.
        i = std::min(m_Size, i) - 1;
    }
}
