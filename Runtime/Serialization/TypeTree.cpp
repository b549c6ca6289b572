/*
 * Keeps the father links of a type tree right while nodes are copied, assigned and added. Copying
 * the child list copies whole subtrees, and each level then points its direct children at itself.
 * Nodes hold their children by value, so destroying or clearing a node destroys everything below
 * it.
 */
#include "Runtime/Serialization/TypeTree.h"

TypeTree::TypeTree(const TypeTree& other)
    : m_Children(other.m_Children)
    , m_Father(other.m_Father)
    , m_Type(other.m_Type)
    , m_Name(other.m_Name)
    , m_ByteSize(other.m_ByteSize)
    , m_Index(other.m_Index)
    , m_IsArray(other.m_IsArray)
    , m_Version(other.m_Version)
    , m_MetaFlag(other.m_MetaFlag)
    , m_ByteOffset(other.m_ByteOffset)
    , m_DirectPtr(other.m_DirectPtr)
{
    AdoptChildren();
}

TypeTree::~TypeTree()
{
    ClearChildren();
}

void TypeTree::ClearChildren()
{
    m_Children.clear();
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this == &other)
        return *this;
    m_Children = other.m_Children;
    m_Father = other.m_Father;
    m_Type = other.m_Type;
    m_Name = other.m_Name;
    m_ByteSize = other.m_ByteSize;
    m_Index = other.m_Index;
    m_IsArray = other.m_IsArray;
    m_Version = other.m_Version;
    m_MetaFlag = other.m_MetaFlag;
    m_ByteOffset = other.m_ByteOffset;
    m_DirectPtr = other.m_DirectPtr;
    AdoptChildren();
    return *this;
}

void TypeTree::AdoptChildren()
{
    // Copied children still point at the source's nodes; deeper levels were fixed by their own copy.
    for (TypeTree& child : m_Children)
        child.m_Father = this;
}

// The returned reference stays valid while further children are added, because std::list does not
// move its nodes.
TypeTree& TypeTree::AddChild()
{
    m_Children.emplace_back();
    TypeTree& child = m_Children.back();
    child.m_Father = this;
    return child;
}
