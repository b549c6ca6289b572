#pragma once
#include <cstdint>

// An intrusive list of network views: each view carries its links, so joining, leaving and moving
// between the manager's lists allocate nothing. A list that goes first leaves its links unlinked.
class NetworkView;
class NetworkViewList;

struct NetworkViewLink
{
    NetworkViewLink* previous = nullptr;
    NetworkViewLink* next = nullptr;
    NetworkView* owner = nullptr;
    NetworkViewList* list = nullptr;

    NetworkViewLink() = default;
    NetworkViewLink(const NetworkViewLink&) = delete;
    NetworkViewLink& operator=(const NetworkViewLink&) = delete;
    ~NetworkViewLink() { Unlink(); }

    bool IsLinked() const { return list != nullptr; }
    inline void Unlink();
};

class NetworkViewList
{
public:
    NetworkViewList() { m_Head.previous = m_Head.next = &m_Head; }
    NetworkViewList(const NetworkViewList&) = delete;
    NetworkViewList& operator=(const NetworkViewList&) = delete;
    ~NetworkViewList()
    {
        while (m_Head.next != &m_Head)
            m_Head.next->Unlink();
    }

    // Moves the link to the end of this list, out of any list it was in.
    void PushBack(NetworkViewLink& link)
    {
        link.Unlink();
        link.previous = m_Head.previous;
        link.next = &m_Head;
        m_Head.previous->next = &link;
        m_Head.previous = &link;
        link.list = this;
    }
    bool Empty() const { return m_Head.next == &m_Head; }

    // Iteration over the owners, in the order they joined.
    class Iterator
    {
    public:
        explicit Iterator(NetworkViewLink* link) : m_Link(link) {}
        NetworkView& operator*() const { return *m_Link->owner; }
        Iterator& operator++()
        {
            m_Link = m_Link->next;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return m_Link != o.m_Link; }

    private:
        NetworkViewLink* m_Link;
    };
    Iterator begin() const { return Iterator(m_Head.next); }
    Iterator end() const { return Iterator(const_cast<NetworkViewLink*>(&m_Head)); }
    // Counts the links that left: a walk over a copy of the list sees whether its copy went stale.
    uint32_t GetRemovalCount() const { return m_Removals; }

private:
    friend struct NetworkViewLink;
    NetworkViewLink m_Head;
    uint32_t m_Removals = 0;
};

inline void NetworkViewLink::Unlink()
{
    if (!list)
        return;
    previous->next = next;
    next->previous = previous;
    previous = next = nullptr;
    ++list->m_Removals;
    list = nullptr;
}
