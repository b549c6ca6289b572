/*
 * Compares, renumbers, edits and searches type trees by recursion over their children. Each edit
 * that adds or erases children ends in Renumber, which climbs the father links to the root and
 * rebuilds indices, fathers and sizes for the whole tree. Those links must therefore be valid up
 * to the root before an edit.
 */
#include "Runtime/Serialization/TypeTreeUtility.h"

#include <cstring>

#include "Runtime/Serialization/TransferFlags.h"

namespace
{
template<bool kWithIndex>
bool IsEqualImpl(const TypeTree& a, const TypeTree& b)
{
    if (a.m_ByteSize != b.m_ByteSize || a.m_Version != b.m_Version)
        return false;
    if ((a.m_MetaFlag & MetaFlag::AlignAfter) != (b.m_MetaFlag & MetaFlag::AlignAfter))
        return false;
    if (kWithIndex && a.m_Index != b.m_Index)
        return false;
    if (a.m_Name != b.m_Name || a.m_Type != b.m_Type)
        return false;
    // The walk below advances ib without testing for its end, so the counts have to match first.
    if (a.m_Children.size() != b.m_Children.size())
        return false;
    auto ib = b.m_Children.begin();
    for (const TypeTree& child : a.m_Children)
    {
        if (!IsEqualImpl<kWithIndex>(child, *ib))
            return false;
        ++ib;
    }
    return true;
}

void Renumber(TypeTree& tree)
{
    // The root of the whole tree, so that numbering starts there.
    TypeTree* root = &tree;
    while (root->m_Father != nullptr)
        root = root->m_Father;
    int32_t counter = 0;
    TypeTreeUpdateIndicesAndSizes(*root, counter);
}
} // namespace

bool TypeTreeIsEqual(const TypeTree& a, const TypeTree& b)
{
    return IsEqualImpl<false>(a, b);
}

bool TypeTreeIsEqualWithIndex(const TypeTree& a, const TypeTree& b)
{
    return IsEqualImpl<true>(a, b);
}

void TypeTreeDebugPrint(const TypeTree& tree, std::string& out, int depth)
{
    // A negative depth cast to size_t would ask for an enormous run of tabs.
    out.append((size_t)(depth > 0 ? depth : 0), '\t');
    out.append(tree.m_Name.c_str());
    out += " Type:";
    out.append(tree.m_Type.c_str());
    out += " ByteSize:" + std::to_string(tree.m_ByteSize);
    out += " MetaFlag:" + std::to_string(tree.m_MetaFlag);
    if (tree.m_IsArray)
        out += " IsArray";
    out += "\n";
    for (const TypeTree& child : tree.m_Children)
        TypeTreeDebugPrint(child, out, depth + 1);
}

void TypeTreeUpdateIndicesAndSizes(TypeTree& tree, int32_t& counter)
{
    tree.m_Index = counter++;
    // A leaf keeps its stored size, the source from which the sizes above it are summed.
    if (tree.m_Children.empty())
        return;
    int32_t size = 0;
    for (TypeTree& child : tree.m_Children)
    {
        child.m_Father = &tree;
        TypeTreeUpdateIndicesAndSizes(child, counter);
        // Leaf children of 4 and 8 bytes give 12; once a child is -1, later ones cannot change the
        // result.
        if (size != -1)
            size = child.m_ByteSize == -1 ? -1 : size + child.m_ByteSize;
    }
    tree.m_ByteSize = tree.m_IsArray ? -1 : size;
}

void TypeTreeAddChild(TypeTree& tree, const TypeTree& child)
{
    tree.m_Children.push_back(child);
    tree.m_Children.back().m_Father = &tree;
    Renumber(tree);
}

void TypeTreeAppendChildren(TypeTree& tree, TypeTree::const_iterator first, TypeTree::const_iterator last)
{
    for (; first != last; ++first)
    {
        tree.m_Children.push_back(*first);
        tree.m_Children.back().m_Father = &tree;
    }
    Renumber(tree);
}

void TypeTreeEraseChildren(TypeTree& tree, TypeTree::iterator first, TypeTree::iterator last)
{
    tree.m_Children.erase(first, last);
    Renumber(tree);
}

void TypeTreeAssign(TypeTree& tree, const TypeTree& other)
{
    if (&tree == &other)
        return;
    // These three fields tie the node to its place in a tree and in memory, so they are saved
    // across the copy. The index does come from other, and nothing is renumbered here.
    TypeTree* father = tree.m_Father;
    const int32_t byteOffset = tree.m_ByteOffset;
    void* directPtr = tree.m_DirectPtr;
    tree = other;
    tree.m_Father = father;
    tree.m_ByteOffset = byteOffset;
    tree.m_DirectPtr = directPtr;
}

void TypeTreeAppendPathText(const TypeTree& tree, std::string& out)
{
    // For a field x of type int below a root Base of type T the result is " -> Base(T) x(int) ".
    if (tree.m_Father != nullptr)
    {
        out += " -> ";
        TypeTreeAppendPathText(*tree.m_Father, out);
    }
    out.append(tree.m_Name.c_str());
    out += "(";
    out.append(tree.m_Type.c_str());
    out += ") ";
}

const TypeTree* TypeTreeFindByPath(const TypeTree& root, const char* path)
{
    const TypeTree* node = &root;
    const char* component = path;
    for (;;)
    {
        const char* dot = strchr(component, '.');
        // For "a.size" the first pass compares one character and the second four. An empty path
        // looks for a child with an empty name and does not return the root.
        const size_t length = dot != nullptr ? (size_t)(dot - component) : strlen(component);
        const TypeTree* found = nullptr;
        for (const TypeTree& child : node->m_Children)
        {
            // Equal lengths are required first, so "size" cannot match a longer name that starts
            // with it; among duplicates the first child wins.
            if (child.m_Name.size() == length && memcmp(child.m_Name.data(), component, length) == 0)
            {
                found = &child;
                break;
            }
        }
        if (found == nullptr)
            return nullptr;
        node = found;
        if (dot == nullptr)
            return node;
        component = dot + 1;
    }
}
