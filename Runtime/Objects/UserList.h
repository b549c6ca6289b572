#pragma once
// Two-way dependency links: an object keeps the objects that use it, each user keeps what it uses,
// and either side unlinks in constant time. Entries point at their partner and know where the
// partner's back entry sits; removal swaps the last entry in and fixes its partner.
#include <cstdint>

#include "Runtime/Foundation/MemoryLabels.h"

class Object;
class UserList;
class UserListNode;
struct MessageDescriptor;

struct UserListEntry
{
    // A UserList, or a UserListNode when index is -1.
    void* target;
    int32_t index;
};

// The one-link side, for an owner that uses exactly one list.
class UserListNode
{
public:
    explicit UserListNode(Object* owner) : m_Owner(owner) {}
    ~UserListNode() { Clear(); }
    UserListNode(const UserListNode&) = delete;
    UserListNode& operator=(const UserListNode&) = delete;

    void Clear();
    bool IsLinked() const { return m_List != nullptr; }
    Object* GetOwner() const { return m_Owner; }
    UserList* GetList() const { return m_List; }
    int32_t GetIndex() const { return m_Index; }

private:
    friend class UserList;
    Object* m_Owner;
    UserList* m_List = nullptr;
    int32_t m_Index = -1;
};

class UserList
{
public:
    explicit UserList(Object* owner, MemoryLabel label = kMemBaseObject) : m_Owner(owner), m_Label(label) {}
    ~UserList() { Clear(); }
    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;

    // Links two lists both ways.
    void AddUser(UserList& other);
    // Moves the node into this list (out of any list it was in).
    void AddUser(UserListNode& node);
    // Unlinks every partner, then frees the entries.
    void Clear();
    void Reserve(int32_t count);
    // To every partner's owner, last entry first; receivers may unlink themselves or others.
    void SendMessage(const MessageDescriptor& message);

    int32_t GetSize() const { return m_Size; }
    int32_t GetCapacity() const { return m_Capacity; }
    const UserListEntry& GetEntry(int32_t index) const { return m_Entries[index]; }
    Object* GetOwner() const { return m_Owner; }

private:
    friend class UserListNode;
    void Append(const UserListEntry& entry);
    // Swap-removes the entry at index and fixes the back reference of the moved entry.
    void RemoveAt(int32_t index);

    Object* m_Owner;
    UserListEntry* m_Entries = nullptr;
    MemoryLabel m_Label;
    int32_t m_Size = 0;
    int32_t m_Capacity = 0;
};
