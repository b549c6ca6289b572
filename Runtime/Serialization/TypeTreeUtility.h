#pragma once
// Operations on type trees that reading serialized files needs: comparison of a stored layout with
// the running one, renumbering after edits, lookup by dotted path and a readable dump.
#include <cstdint>
#include <string>

#include "Runtime/Serialization/TypeTree.h"

// Byte size, field name, type name, version and the AlignAfter meta flag equal, recursively, with
// the same number of children. Index, other meta flags and is-array are not compared.
bool TypeTreeIsEqual(const TypeTree& a, const TypeTree& b);
// The same, also comparing the node numbers.
bool TypeTreeIsEqualWithIndex(const TypeTree& a, const TypeTree& b);

// One line per node: depth tabs, name, " Type:", type, " ByteSize:", size, " MetaFlag:", flags,
// " IsArray" for arrays, newline; children follow at depth + 1.
void TypeTreeDebugPrint(const TypeTree& tree, std::string& out, int depth = 0);

// Numbers the nodes in pre-order from counter, sets fathers, and recomputes the byte size of every
// node with children (-1 when a child is variable or the node is an array).
void TypeTreeUpdateIndicesAndSizes(TypeTree& tree, int32_t& counter);
// Appends a deep copy as the last child and renumbers the whole tree from 0.
void TypeTreeAddChild(TypeTree& tree, const TypeTree& child);
// Appends deep copies of [first, last) of another node's children and renumbers from 0.
void TypeTreeAppendChildren(TypeTree& tree, TypeTree::const_iterator first, TypeTree::const_iterator last);
// Frees the children in [first, last) and renumbers from 0.
void TypeTreeEraseChildren(TypeTree& tree, TypeTree::iterator first, TypeTree::iterator last);
// Deep copy of children, names and fields; the father link of tree stays.
void TypeTreeAssign(TypeTree& tree, const TypeTree& other);
// " -> " and the father's text first, then "name(type) ".
void TypeTreeAppendPathText(const TypeTree& tree, std::string& out);
// The node at a dotted path of field names below the root, or null.
const TypeTree* TypeTreeFindByPath(const TypeTree& root, const char* path);
