/*
 * Converts type trees to and from a flat byte stream. Nodes are stored depth first: two
 * NUL-terminated strings, then 32-bit words ending in the child count, then the children. Reader
 * and writer recurse the same way, so a field changed in one must change in the other. Byte order
 * is a template parameter picked once at the entry points. The standalone form puts a version word
 * in front, which tells the reader which node form follows.
 */
#include "Runtime/Serialization/TypeTreeBinary.h"

#include "Runtime/Foundation/LogAssert.h"

namespace
{
// The newest node form; version 2 adds a skipped word, version 3 lacks index and meta flags.
constexpr int32_t kStandaloneTreeVersion = 9;

// Appends to the node's children and leaves fields absent from the stream untouched, so it expects
// a fresh node. On false the tree stays partly filled.
template<bool kSwap>
bool ReadNode(TypeTree& node, BinaryCursor& cursor, int32_t version, int& depth)
{
    if (!ReadNulTerminatedString(node.m_Type, cursor))
        return false;
    if (node.m_Type == "SInt32")
        node.m_Type = "int";
    else if (node.m_Type == "UInt32")
        node.m_Type = "unsigned int";
    if (!ReadNulTerminatedString(node.m_Name, cursor))
        return false;
    if (!ReadBinaryValue<kSwap>(cursor, node.m_ByteSize))
        return false;
    if (version == 2)
    {
        int32_t unused;
        if (!ReadBinaryValue<kSwap>(cursor, unused))
            return false;
    }
    if (version != 3 && !ReadBinaryValue<kSwap>(cursor, node.m_Index))
        return false;
    if (!ReadBinaryValue<kSwap>(cursor, node.m_IsArray) || !ReadBinaryValue<kSwap>(cursor, node.m_Version))
        return false;
    if (version != 3 && !ReadBinaryValue<kSwap>(cursor, node.m_MetaFlag))
        return false;
    int32_t childCount;
    if (!ReadBinaryValue<kSwap>(cursor, childCount))
        return false;

    // Counts the levels on the current path, the root being 1; every exit below undoes it, so
    // siblings start from the same depth.
    ++depth;
    if (depth > kTypeTreeMaxDepth || childCount < 0 || childCount > kTypeTreeMaxChildCount)
    {
        --depth;
        ErrorString("Fatal error while reading file. Header is invalid!");
        return false;
    }
    // The smallest node is 18 bytes, two NULs plus the four words of version 3; a version 9 node
    // needs at least 2 + 6 * 4 = 26.
    for (int32_t i = 0; i < childCount; ++i)
    {
        // Every node takes at least two NULs and four words: a count that cannot fit ends here.
        if (cursor.Remaining() < 2 + 4 * 4)
        {
            --depth;
            return false;
        }
        TypeTree& child = node.AddChild();
        if (!ReadNode<kSwap>(child, cursor, version, depth))
        {
            --depth;
            return false;
        }
        child.m_Father = &node;
    }
    --depth;
    return true;
}

template<bool kSwap, class T>
void Append(dynamic_array<uint8_t>& buffer, T value)
{
    // The value is a copy, so swapping it does not touch the node being written.
    if constexpr (kSwap)
        SwapEndianBytes(value);
    const uint8_t* bytes = (const uint8_t*)&value;
    buffer.insert(buffer.end(), bytes, bytes + sizeof(T));
}

// A leaf of type "int" named "x" takes 4 + 2 + 6 * 4 = 30 bytes.
template<bool kSwap>
void WriteNode(const TypeTree& node, dynamic_array<uint8_t>& buffer)
{
    const uint8_t* type = (const uint8_t*)node.m_Type.c_str();
    buffer.insert(buffer.end(), type, type + node.m_Type.size() + 1);
    const uint8_t* name = (const uint8_t*)node.m_Name.c_str();
    buffer.insert(buffer.end(), name, name + node.m_Name.size() + 1);
    Append<kSwap>(buffer, node.m_ByteSize);
    Append<kSwap>(buffer, node.m_Index);
    Append<kSwap>(buffer, node.m_IsArray);
    Append<kSwap>(buffer, node.m_Version);
    Append<kSwap>(buffer, node.m_MetaFlag);
    Append<kSwap>(buffer, (int32_t)node.m_Children.size());
    for (const TypeTree& child : node.m_Children)
        WriteNode<kSwap>(child, buffer);
}
} // namespace

bool TypeTreeReadBinary(TypeTree& tree, BinaryCursor& cursor, int32_t formatVersion, bool swapEndian)
{
    int depth = 0;
    if (swapEndian)
        return ReadNode<true>(tree, cursor, formatVersion, depth);
    return ReadNode<false>(tree, cursor, formatVersion, depth);
}

void TypeTreeWriteBinary(const TypeTree& tree, dynamic_array<uint8_t>& buffer)
{
    WriteNode<false>(tree, buffer);
}

void TypeTreeWriteBinarySwapped(const TypeTree& tree, dynamic_array<uint8_t>& buffer)
{
    WriteNode<true>(tree, buffer);
}

bool ReadStandaloneTypeTree(TypeTree& tree, const uint8_t* data, size_t size)
{
    // Drops earlier content, as the reader only adds children; empty data therefore succeeds with
    // a default tree.
    tree = TypeTree();
    if (size == 0)
        return true;
    BinaryCursor cursor{data, data + size};
    int32_t version;
    if (!ReadBinaryValue<false>(cursor, version))
        return false;
    return TypeTreeReadBinary(tree, cursor, version, false);
}

void WriteStandaloneTypeTree(const TypeTree& tree, dynamic_array<uint8_t>& buffer)
{
    Append<false>(buffer, kStandaloneTreeVersion);
    TypeTreeWriteBinary(tree, buffer);
}
