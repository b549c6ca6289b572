#pragma once
// Intrusive doubly linked lists of the physics manager (depth lists, interpolated bodies): the
// nodes live in their owners, so linking and unlinking never allocate.
template<class T>
struct PhysicsListNode
{
    PhysicsListNode* prev = nullptr;
    PhysicsListNode* next = nullptr;
    T* owner = nullptr;

    bool IsLinked() const { return prev != nullptr; }
    void Unlink()
    {
        if (prev == nullptr)
            return;
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
};

template<class T>
class PhysicsList
{
public:
    PhysicsList() { m_Root.prev = m_Root.next = &m_Root; }
    ~PhysicsList() { Clear(); }
    PhysicsList(const PhysicsList&) = delete;
    PhysicsList& operator=(const PhysicsList&) = delete;

    void PushFront(PhysicsListNode<T>& node)
    {
        node.Unlink();
        node.next = m_Root.next;
        node.prev = &m_Root;
        m_Root.next->prev = &node;
        m_Root.next = &node;
    }
    bool IsEmpty() const { return m_Root.next == &m_Root; }
    // Unlinks every node (their owners stay).
    void Clear()
    {
        while (!IsEmpty())
            m_Root.next->Unlink();
    }
    // Calls f(owner) in list order; f may unlink the node it is given.
    template<class F>
    void ForEach(F&& f)
    {
        for (PhysicsListNode<T>* node = m_Root.next; node != &m_Root;)
        {
            PhysicsListNode<T>* next = node->next;
            f(*node->owner);
            node = next;
        }
    }

private:
    PhysicsListNode<T> m_Root;
};
