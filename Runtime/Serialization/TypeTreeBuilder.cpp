/*
 * Builds a TypeTree as a Transfer walks an object's fields, with m_Current naming the node that is
 * open. BeginTransfer opens a node below it, or fills the root when none is open, and EndTransfer
 * closes it and folds its size and alignment into the father. Calls must therefore nest as pairs,
 * and a field's size must be set before its EndTransfer.
 */
#include "Runtime/Serialization/TypeTreeBuilder.h"

int32_t TypeTreeBuilder::s_ReferenceScratch[2] = {0, 0};

namespace
{
// Flags that describe a node itself and never pass to the nodes below it.
constexpr uint32_t kNodeOnlyMetaFlags = MetaFlag::ChildAligns | MetaFlag::VectorRecord;
}

TypeTreeBuilder::TypeTreeBuilder(TypeTree& root, uint32_t flags, const void* object, int32_t objectSize)
    : TransferBase(flags), m_Root(&root), m_Object(object), m_ObjectSize(objectSize)
{
}

void TypeTreeBuilder::BeginTransfer(const char* name, const char* typeName, void* data, uint32_t metaFlags)
{
    TypeTree* node;
    if (m_Current == nullptr)
    {
        node = m_Root;
        node->m_Father = nullptr;
        node->m_MetaFlag = metaFlags;
    }
    else
    {
        node = &m_Current->AddChild();
        node->m_MetaFlag = (metaFlags | (m_Current->m_MetaFlag & ~kNodeOnlyMetaFlags)) & ~MetaFlag::ChildAligns;
    }
    node->m_Type = typeName;
    node->m_Name = name;
    node->m_ByteSize = 0;
    node->m_Index = m_NextIndex++;
    m_Current = node;

    if (m_Object != nullptr && data != nullptr)
    {
        // Addresses are compared as integers because data may lie outside the object. With the
        // object at 1000 and size 32, a field at 1012 gets offset 12, while a scratch array
        // element elsewhere keeps its default offset.
        const intptr_t offset = (intptr_t)data - (intptr_t)m_Object;
        if (offset >= 0 && offset < m_ObjectSize)
            node->m_ByteOffset = (int32_t)offset;
    }
    node->m_DirectPtr = data;
}

void TypeTreeBuilder::EndTransfer()
{
    TypeTree* node = m_Current;
    if (node == nullptr)
        return;
    TypeTree* father = node->m_Father;
    m_Current = father;
    if (father == nullptr)
        return;
    // A size of -1 is sticky: children of 4, -1 and 8 bytes leave the father at -1.
    if (father->m_ByteSize == -1 || node->m_ByteSize == -1)
        father->m_ByteSize = -1;
    else
        father->m_ByteSize += node->m_ByteSize;
    if (node->m_MetaFlag & MetaFlag::ChildAligns)
        father->m_MetaFlag |= MetaFlag::ChildAligns;
}

void TypeTreeBuilder::AddBasicNode(const char* name, const char* typeName, void* data, int32_t byteSize, uint32_t metaFlags)
{
    BeginTransfer(name, typeName, data, metaFlags);
    m_Current->m_ByteSize = byteSize;
    EndTransfer();
}

void TypeTreeBuilder::BeginArrayTransfer(const char* name, const char* typeName, int32_t& count, uint32_t metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    m_Current->m_IsArray = 1;
    AddBasicNode("size", "int", &count, 4, 0);
}

void TypeTreeBuilder::EndArrayTransfer()
{
    if (m_Current == nullptr)
        return;
    // Replaces the sum of the count and one sample element, since the stored length depends on the
    // count.
    m_Current->m_ByteSize = -1;
    EndTransfer();
}

void TypeTreeBuilder::Align()
{
    if (m_Current == nullptr || m_Current->m_Children.empty())
        return;
    // Marks the field closed last, so Align belongs after that field's EndTransfer, while its
    // father is open.
    m_Current->m_Children.back().m_MetaFlag |= MetaFlag::AlignAfter;
    m_Current->m_MetaFlag |= MetaFlag::ChildAligns;
}

void TypeTreeBuilder::SetVersion(int version)
{
    if (m_Current != nullptr)
        m_Current->m_Version = version;
}

void TypeTreeBuilder::AddMetaFlag(uint32_t metaFlags)
{
    if (m_Current != nullptr)
        m_Current->m_MetaFlag |= metaFlags;
}

void TypeTreeBuilder::TransferUntyped(uint32_t& count, const char* name, uint32_t metaFlags)
{
    BeginTransfer(name, "TypelessData", nullptr, metaFlags);
    m_Current->m_IsArray = 1;
    AddBasicNode("size", "int", &count, 4, 0);
    AddBasicNode("data", "UInt8", nullptr, 1, metaFlags);
    m_Current->m_ByteSize = -1;
    EndTransfer();
    Align();
}
