#pragma once
// The audio manager's intrusive lists: circular and doubly linked, the head two pointers, each
// element node (previous, next, owner) inside its component. A node is in at most one list:
// inserting it unlinks it first.

template<class T>
class AudioList;

template<class T>
class AudioListNode
{
public:
    explicit AudioListNode(T* owner = nullptr) : m_Owner(owner) {}
    ~AudioListNode() { RemoveFromList(); }
    AudioListNode(const AudioListNode&) = delete;
    AudioListNode& operator=(const AudioListNode&) = delete;

    bool IsInList() const { return m_Next != nullptr; }
    void RemoveFromList()
    {
        if (m_Next == nullptr)
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = m_Next = nullptr;
    }
    T* GetOwner() const { return m_Owner; }
    void SetOwner(T* owner) { m_Owner = owner; }
    AudioListNode* GetNext() const { return m_Next; }

private:
    friend class AudioList<T>;
    AudioListNode* m_Prev = nullptr;
    AudioListNode* m_Next = nullptr;
    T* m_Owner = nullptr;
};

template<class T>
class AudioList
{
public:
    typedef AudioListNode<T> Node;
    AudioList() { m_Head.m_Prev = m_Head.m_Next = &m_Head; }
    ~AudioList() { clear(); }
    AudioList(const AudioList&) = delete;
    AudioList& operator=(const AudioList&) = delete;

    bool empty() const { return m_Head.m_Next == &m_Head; }
    // At the tail; a node already in this list stays where it is.
    void push_back(Node& node)
    {
        if (node.m_Next != nullptr && Contains(node))
            return;
        node.RemoveFromList();
        node.m_Prev = m_Head.m_Prev;
        node.m_Next = &m_Head;
        m_Head.m_Prev->m_Next = &node;
        m_Head.m_Prev = &node;
    }
    bool Contains(const Node& node) const
    {
        for (const Node* n = m_Head.m_Next; n != &m_Head; n = n->m_Next)
            if (n == &node)
                return true;
        return false;
    }
    // Unlinks and clears every node.
    void clear()
    {
        while (!empty())
            m_Head.m_Next->RemoveFromList();
    }
    Node* first() const { return empty() ? nullptr : m_Head.m_Next; }
    Node* last() const { return empty() ? nullptr : m_Head.m_Prev; }
    // The node after n, or null at the end.
    Node* next(const Node* n) const { return n->m_Next == &m_Head ? nullptr : n->m_Next; }
    size_t size() const
    {
        size_t count = 0;
        for (const Node* n = m_Head.m_Next; n != &m_Head; n = n->m_Next)
            ++count;
        return count;
    }
    // Calls f(owner) for each element; f may unlink the current node.
    template<class F>
    void ForEach(F f)
    {
        for (Node* n = first(); n != nullptr;)
        {
            Node* after = next(n);
            f(*n->GetOwner());
            n = after;
        }
    }

private:
    Node m_Head;
};
