/*
 * Walks a stored type tree alongside the running class's transfer code, with a stack entry for
 * each open node. BeginTransfer finds a child by name, works out its position by skipping the
 * stored siblings before it, and opens it; EndTransfer closes it, so each result other than
 * kNotFound needs a matching end call. Arrays add a second stack that holds the running element
 * index. The first out-of-range access marks the reader corrupted, after which reads give zeros
 * until the next Init. Process-wide tables of converters, equivalent type names and field renames
 * decide what counts as a match.
 */
#include "Runtime/Serialization/ConvertingReader.h"

#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Serialization/BasicTypeConversions.h"
#include "Runtime/Serialization/TransferFlags.h"

namespace
{
// Compares the text, not the pointers. The tables keep the pointers they are given without copying
// the characters, so registered names must outlive their entries; string literals do.
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};
struct CStringPairLess
{
    bool operator()(const std::pair<const char*, const char*>& a, const std::pair<const char*, const char*>& b) const
    {
        const int first = strcmp(a.first, b.first);
        if (first != 0)
            return first < 0;
        return strcmp(a.second, b.second) < 0;
    }
};

using ConverterMap = std::map<std::pair<const char*, const char*>, ConversionFunction*, CStringPairLess>;
using EquivalenceMap = std::multimap<const char*, const char*, CStringLess>;
using RenameMap = std::map<std::pair<const char*, const char*>, std::set<const char*, CStringLess>, CStringPairLess>;

// Filled on the main thread at start-up; loading threads only look them up.
ConverterMap& Converters()
{
    // Built on first use, so registration works even from another file's static initialisation.
    static ConverterMap map;
    return map;
}
// A multimap, because one stored type may stand in for several requested ones, as Vector3f does
// for Vector2f and Vector4f.
EquivalenceMap& Equivalences()
{
    static EquivalenceMap map;
    return map;
}
RenameMap& Renames()
{
    static RenameMap map;
    return map;
}
// Set once the equivalences and converters are in, so that a second asset file manager adds nothing twice.
bool s_BuiltinTablesRegistered = false;

// With either flag, padding can make the distance between two elements differ from m_ByteSize, so
// an element cannot be addressed as start + index * size.
constexpr uint32_t kUnaddressable = MetaFlag::AlignAfter | MetaFlag::ChildAligns;

bool IsFixedSize(const TypeTree& node)
{
    return node.m_ByteSize != -1 && (node.m_MetaFlag & kUnaddressable) == 0;
}

bool IsInRenameSet(const std::set<const char*, CStringLess>* oldNames, const TypeTreeString& name)
{
    return oldNames != nullptr && oldNames->count(name.c_str()) != 0;
}
} // namespace

ConvertingReader::ConvertingReader() : TransferBase(0)
{
}

CachedReader& ConvertingReader::Init(const TypeTree* oldBase, int64_t basePosition, int64_t byteSize, uint32_t flags)
{
    m_OldBaseType = oldBase;
    m_BasePosition = basePosition;
    // A negative size becomes an empty range, in which any read of one byte or more fails.
    m_ByteSize = byteSize < 0 ? 0 : byteSize;
    m_Flags = flags;
    m_UserData = nullptr;
    m_DidReadLastProperty = false;
    m_Corrupted = false;
    m_TypeStack.clear();
    m_ArrayStack.clear();
    m_Top = nullptr;
    m_ArrayIndex = nullptr;
    return m_Cache;
}

void ConvertingReader::ReportOutOfRange(int64_t position)
{
    if (!m_Corrupted && !m_Cache.IsOutOfBounds() && m_Cache.GetSource() != nullptr)
        m_Cache.CheckBounds(position < 0 ? 0 : (uint64_t)position, 0); // logs the corruption message
    m_Corrupted = true;
}

bool ConvertingReader::ReadAt(int64_t position, void* data, size_t size)
{
    // The sum is formed in unsigned 64 bits, after positions below the object's start have been
    // turned away.
    if (m_Corrupted || position < m_BasePosition || (uint64_t)position + size > (uint64_t)RangeEnd() ||
        m_Cache.GetSource() == nullptr)
    {
        if (!m_Corrupted)
        {
            if (m_Cache.GetSource() != nullptr && position >= 0)
                m_Cache.CheckBounds((uint64_t)position, size);
            m_Corrupted = true;
        }
        // The whole buffer is cleared on failure, so callers that ignore the result, such as the
        // bool branch of TransferBasicData, see zero and not leftovers.
        memset(data, 0, size);
        return false;
    }
    m_Cache.SetAbsolutePosition((size_t)position);
    m_Cache.Read(data, size);
    // The cached reader has bounds of its own and may fail within this range; a partly filled
    // buffer is then cleared too.
    if (m_Cache.IsOutOfBounds())
    {
        m_Corrupted = true;
        memset(data, 0, size);
        return false;
    }
    return true;
}

// A new entry has version 1 and its child search starts at the node's own first byte. m_Top must
// be set again after each push and pop, since it points into the stack.
void ConvertingReader::PushEntry(const TypeTree* storedType, const char* typeName, int64_t position)
{
    m_TypeStack.push_back({storedType, typeName, position, 1, position, storedType->m_Children.begin()});
    m_Top = &m_TypeStack.back();
}

int ConvertingReader::BeginTransfer(const char* name, const char* typeName, ConversionFunction** converter)
{
    if (converter != nullptr)
        *converter = nullptr;
    m_DidReadLastProperty = false;

    if (m_TypeStack.empty())
    {
        if (m_OldBaseType == nullptr)
            return kNotFound;
        // A different root name is only logged; the root is opened all the same, and its type is
        // not compared.
        if (m_OldBaseType->m_Name != name)
            ErrorString("name != m_OldBaseType->m_Name");
        PushEntry(m_OldBaseType, typeName, m_BasePosition);
        return kMatchesType;
    }

    TypeStackEntry& top = *m_Top;
    const TypeTree& stored = *top.storedType;
    const TypeTree* match = nullptr;
    TypeTree::const_iterator matchIt;

    // First search: onwards from the child the previous search stopped at.
    int64_t position = top.childPosition;
    // Fields asked for in stored order are found here, without rescanning the siblings before
    // them. The position is a local copy, so a failed search leaves the entry as it was.
    for (TypeTree::const_iterator it = top.nextChild; it != stored.m_Children.end(); ++it)
    {
        if (it->m_Name == name)
        {
            match = &*it;
            matchIt = it;
            break;
        }
        SkipStoredNode(*it, position);
    }

    // Second search: from the first child, old names included.
    if (match == nullptr)
    {
        const std::set<const char*, CStringLess>* oldNames = nullptr;
        if (top.typeName != nullptr)
        {
            // The key is the requested type name of the open node, or the one given to
            // SetCurrentTypeName, together with the new field name.
            RenameMap::const_iterator found = Renames().find({top.typeName, name});
            if (found != Renames().end())
                oldNames = &found->second;
        }
        // Starting over from the node's first byte finds fields the class now reads in another
        // order than they were stored.
        position = top.bytePosition;
        for (TypeTree::const_iterator it = stored.m_Children.begin(); it != stored.m_Children.end(); ++it)
        {
            if (it->m_Name == name || IsInRenameSet(oldNames, it->m_Name))
            {
                match = &*it;
                matchIt = it;
                break;
            }
            SkipStoredNode(*it, position);
        }
    }
    if (match == nullptr)
        return kNotFound;

    // The search resumes at the match itself, not after it, so asking for "data" again finds the
    // same element node. The position saved is that of element 0, before the index is applied
    // below, so offsets do not add up from call to call.
    top.nextChild = matchIt;
    top.childPosition = position;

    // The element of an array: move to the element the array index names.
    if (stored.m_IsArray && matchIt != stored.m_Children.begin() && m_ArrayIndex != nullptr && !m_ArrayStack.empty())
    {
        ArrayPositionEntry& array = m_ArrayStack.back();
        const int32_t index = *m_ArrayIndex;
        // With 12-byte elements starting at 104, index 3 gives 104 + 36 = 140.
        if (IsFixedSize(*match))
        {
            position += (int64_t)match->m_ByteSize * index;
        }
        else
        {
            int64_t at = position;
            int32_t from = 0;
            // Reading in order skips just one element per call: index 5 goes on from the cached
            // place of index 4. An index below the cached one counts again from element 0.
            if (array.cachedIndex <= index)
            {
                at = array.cachedPosition;
                from = array.cachedIndex;
            }
            for (; from < index && !m_Corrupted; ++from)
            {
                const int64_t before = at;
                SkipStoredNode(*match, at);
                if (at == before)
                {
                    // An element that takes no bytes: every later one starts here too.
                    break;
                }
            }
            position = at;
            array.cachedIndex = index;
            array.cachedPosition = position;
        }
        *m_ArrayIndex += 1;
        // The entry is still pushed after a report, so the caller's EndTransfer stays balanced and
        // reads inside the element give zeros. A position equal to the end is allowed, as an
        // element may take no bytes.
        if (position > RangeEnd())
            ReportOutOfRange(position);
    }

    PushEntry(match, typeName, position);

    if (match->m_Type == typeName || IsTypeNameEquivalent(match->m_Type.c_str(), typeName))
        return IsFixedSize(*match) ? kFastPathMatchesType : kMatchesType;

    // The node is open in this case as well. A null converter means that no conversion is
    // registered for this exact pair; equivalences are not consulted for it.
    if (converter != nullptr)
        *converter = FindConverter(match->m_Type.c_str(), typeName);
    return kNeedsConversion;
}

// The parent's child position is not moved here. The next search steps over this child by its
// stored size, so it does not matter how much of it the caller read. The flag set here stays false
// after a kNotFound, which lets a caller tell a stored field from a missing one.
void ConvertingReader::EndTransfer()
{
    if (!m_TypeStack.empty())
        m_TypeStack.pop_back();
    m_Top = m_TypeStack.empty() ? nullptr : &m_TypeStack.back();
    m_DidReadLastProperty = true;
}

// Bounds a count before containers are resized to it. With 100 bytes left and 12-byte elements the
// limit is 8, so a count of 9 is refused. Elements of variable size are allowed one per remaining
// byte.
bool ConvertingReader::CheckStoredCount(const TypeTree& arrayNode, int64_t count, int64_t position)
{
    if (count < 0)
    {
        // A negative count gives no usable position, so the first one past the end is reported.
        ReportOutOfRange(RangeEnd() + 1);
        return false;
    }
    const int64_t bytesLeft = BytesLeftFrom(position);
    int64_t limit = bytesLeft;
    if (!arrayNode.m_Children.empty())
    {
        const TypeTree& element = arrayNode.m_Children.back();
        if (IsFixedSize(element) && element.m_ByteSize > 0)
            limit = bytesLeft / element.m_ByteSize;
        else if (IsFixedSize(element) && element.m_ByteSize == 0)
            limit = bytesLeft + 4096; // empty records take no bytes; keep their number modest
    }
    if (count > limit)
    {
        ReportOutOfRange(position + count);
        return false;
    }
    return true;
}

// Reads the 4-byte count at the start of the array node. A refused count becomes 0 but the result
// is still true: both stacks have an entry and EndArrayTransfer must be called.
bool ConvertingReader::BeginArrayTransfer(const char* name, const char* typeName, int32_t& count, uint32_t metaFlags)
{
    if (BeginTransfer(name, typeName, (ConversionFunction**)nullptr) == kNotFound)
        return false;
    int32_t stored = 0;
    const int64_t at = m_Top->bytePosition;
    if (ReadAt(at, &stored, sizeof(stored)) && ConvertEndianess())
        SwapEndianBytes(stored);
    if (!CheckStoredCount(*m_Top->storedType, stored, at + 4))
        stored = 0;
    count = stored;
    // The cached index starts at the largest int32, above any index reached by a valid array, so
    // the first lookup counts from element 0. Pushing onto a deque leaves pointers to its other
    // elements valid.
    m_ArrayStack.push_back({0, -1, 0x7FFFFFFF});
    m_ArrayIndex = &m_ArrayStack.back().index;
    return true;
}

void ConvertingReader::EndArrayTransfer()
{
    if (!m_ArrayStack.empty())
        m_ArrayStack.pop_back();
    // Returns to the enclosing array's index, so an outer loop continues at its own element after
    // an inner array is read.
    m_ArrayIndex = m_ArrayStack.empty() ? nullptr : &m_ArrayStack.back().index;
    EndTransfer();
}

// Adds a known size at once, reads the count of an array, and otherwise sums the children. For an
// array of bytes at 100 with count 5 and AlignAfter, the position goes to 104, then 109, then 112.
void ConvertingReader::SkipStoredNode(const TypeTree& node, int64_t& position)
{
    if (m_Corrupted)
    {
        position = RangeEnd();
        return;
    }
    // Unlike IsFixedSize, this accepts AlignAfter, because the padding is added at the end of the
    // function. Alignment among the children has to be walked, as it depends on where the node
    // starts.
    if (node.m_ByteSize != -1 && (node.m_MetaFlag & MetaFlag::ChildAligns) == 0)
    {
        position += node.m_ByteSize;
    }
    else if (node.m_IsArray)
    {
        int32_t count = 0;
        if (ReadAt(position, &count, sizeof(count)) && ConvertEndianess())
            SwapEndianBytes(count);
        position += 4;
        if (count > 0 && !node.m_Children.empty())
        {
            if (!CheckStoredCount(node, count, position))
            {
                position = RangeEnd();
                return;
            }
            const TypeTree& element = node.m_Children.back();
            if (IsFixedSize(element))
                position += (int64_t)element.m_ByteSize * count;
            else
            {
                for (int32_t i = 0; i < count && !m_Corrupted; ++i)
                {
                    const int64_t before = position;
                    SkipStoredNode(element, position);
                    if (position == before)
                        break; // elements that take no bytes all end here
                    if (position > RangeEnd())
                        break;
                }
            }
        }
    }
    else
    {
        for (const TypeTree& child : node.m_Children)
        {
            SkipStoredNode(child, position);
            if (m_Corrupted)
                break;
        }
    }
    // Rounds the absolute position, not the offset within the object.
    if (node.m_MetaFlag & MetaFlag::AlignAfter)
        position = (position + 3) & ~(int64_t)3;
    // Holding the position at the end keeps callers' sums within the range after a report.
    if (position > RangeEnd())
    {
        ReportOutOfRange(position);
        position = RangeEnd();
    }
}

void ConvertingReader::SetVersion(int version)
{
    if (m_Top != nullptr)
        m_Top->version = version;
}

// Compares with the version given to SetVersion on this same node, or with 1 if it was not called,
// so SetVersion must come first.
bool ConvertingReader::IsCurrentVersion() const
{
    return m_Top != nullptr && m_Top->storedType->m_Version == m_Top->version;
}

bool ConvertingReader::IsOldVersion(int version) const
{
    return m_Top != nullptr && m_Top->storedType->m_Version == version;
}

bool ConvertingReader::IsVersionSmallerOrEqual(int version) const
{
    return m_Top != nullptr && m_Top->storedType->m_Version <= version;
}

ConvertingReader::ResumePoint ConvertingReader::GetResumePoint() const
{
    ResumePoint point;
    point.corrupted = IsCorrupted();
    if (m_Top == nullptr)
        return point;
    // Stored as an index because an iterator would be tied to this reader's own tree.
    point.nextChild = (size_t)std::distance(m_Top->storedType->m_Children.begin(), m_Top->nextChild);
    point.childPosition = m_Top->childPosition;
    point.version = m_Top->version;
    return point;
}

void ConvertingReader::SetResumePoint(const ResumePoint& point)
{
    // Data found corrupted before reads zeros from here on, without a second report.
    if (point.corrupted)
        m_Corrupted = true;
    if (m_Top == nullptr)
        return;
    const TypeTree::TypeTreeList& children = m_Top->storedType->m_Children;
    // Clamped so that std::next cannot pass the end. At the end, the first search finds nothing
    // and the second starts over from the first child.
    const size_t index = point.nextChild < children.size() ? point.nextChild : children.size();
    m_Top->nextChild = std::next(children.begin(), (std::ptrdiff_t)index);
    m_Top->childPosition = point.childPosition;
    m_Top->version = point.version;
}

void ConvertingReader::SetCurrentTypeName(const char* typeName)
{
    // Only the pointer is kept, so the name must live as long as the node is open.
    if (m_Top != nullptr)
        m_Top->typeName = typeName;
}

void ConvertingReader::TransferUntyped(uint32_t& count, const char* name, uint32_t metaFlags)
{
    count = 0;
    int32_t stored = 0;
    if (!BeginArrayTransfer(name, "TypelessData", stored, metaFlags))
        return;
    // Taken before EndArrayTransfer, which pops the entry that m_Top points to. The stream is then
    // left on the first byte of the block, so TransferUntypedData must come before any other field
    // is read, as ReadAt moves the stream.
    const int64_t dataPosition = m_Top->bytePosition + 4;
    EndArrayTransfer();
    count = (uint32_t)stored;
    // The bytes follow the count.
    if (!m_Corrupted && dataPosition <= RangeEnd())
        m_Cache.SetAbsolutePosition((size_t)dataPosition);
}

void ConvertingReader::TransferUntypedData(uint32_t count, void* data)
{
    if (count == 0 || data == nullptr)
        return;
    ReadDirect(data, count);
}

void ConvertingReader::ReadDirect(void* data, size_t size)
{
    if (m_Corrupted || m_Cache.GetSource() == nullptr)
    {
        memset(data, 0, size);
        return;
    }
    // Reads from the stream's position, not from the open field's, and checks only the object's
    // end.
    const int64_t position = (int64_t)m_Cache.GetAbsolutePosition();
    if ((uint64_t)position + size > (uint64_t)RangeEnd())
    {
        ReportOutOfRange(position + (int64_t)size);
        memset(data, 0, size);
        return;
    }
    m_Cache.ReadDirect(data, size);
}

// --- Tables ---

void RegisterConverter(const char* storedType, const char* requestedType, ConversionFunction* converter)
{
    Converters()[{storedType, requestedType}] = converter;
}

ConversionFunction* FindConverter(const char* storedType, const char* requestedType)
{
    ConverterMap::const_iterator found = Converters().find({storedType, requestedType});
    return found != Converters().end() ? found->second : nullptr;
}

size_t GetRegisteredConverterCount()
{
    return Converters().size();
}

void RegisterTypeNameEquivalence(const char* storedType, const char* requestedType)
{
    Equivalences().insert({storedType, requestedType});
}

void RegisterFieldRename(const char* typeName, const char* oldName, const char* newName)
{
    // Filed under the new name, since that is what BeginTransfer looks up, and one new name may
    // have several old ones. Renames do not chain: after a to b and b to c, a must also be
    // registered for c.
    Renames()[{typeName, newName}].insert(oldName);
}

// Works in one direction and takes a single step: vector_set is accepted for set and set for
// vector, but vector_set is not accepted for vector. Identical names are not matched as such;
// BeginTransfer compares those first.
bool IsTypeNameEquivalent(const char* storedType, const char* requestedType)
{
    auto range = Equivalences().equal_range(storedType);
    for (auto it = range.first; it != range.second; ++it)
    {
        if (strcmp(it->second, requestedType) == 0)
            return true;
    }
    // A requested "PPtr<$...>" accepts a stored PPtr to any type; the names inside the brackets
    // are not compared.
    if (strncmp(requestedType, "PPtr<$", 6) == 0)
        return strncmp(storedType, "PPtr<", 5) == 0;
    return false;
}

void InitializeConvertingReaderTables()
{
    if (s_BuiltinTablesRegistered)
        return;
    s_BuiltinTablesRegistered = true;
    // Each pair is stored name, then requested name. An equivalence converts nothing: the
    // requested type walks the stored node by field name, so the fields it needs must be found
    // under those names.
    static const char* const kEquivalences[][2] = {
        {"PPtr<TransformComponent>", "PPtr<Transform>"},
        {"PPtr<FileTexture>", "PPtr<Texture2D>"},
        {"PPtr<FileTexture>", "PPtr<Texture>"},
        {"PPtr<Animation>", "PPtr<AnimationClip>"},
        {"PPtr<GOComponent>", "PPtr<Component>"},
        {"PPtr<Script>", "PPtr<TextAsset>"},
        {"UniqueIdentifier", "GUID"},
        {"Vector3f", "Vector2f"},
        {"Vector3f", "Vector4f"},
        {"vector_set", "set"},
        {"vector_map", "map"},
        {"map", "vector"},
        {"set", "vector"},
        {"list", "vector"},
        {"deque", "vector"},
        {"dynamic_array", "vector"},
        {"TypelessData", "dynamic_array"},
        {"tricky_vector", "vector"},
        {"PPtr<DataTemplate>", "PPtr<Prefab>"},
        {"PPtr<EditorExtension>", "PPtr<Object>"},
        {"GUIStyle", "vector"},
        {"Generic Mono", "GUIStyle"},
        {"Generic Mono", "RectOffset"},
        {"Generic Mono", "GUIStyleState"},
        {"PPtr<$Texture2D>", "PPtr<Texture2D>"},
        {"PPtr<$Font>", "PPtr<Font>"},
        {"PPtr<AvatarBodyMask>", "PPtr<AvatarMask>"},
        {"PPtr<AnimationSet>", "PPtr<AnimatorOverrideController>"},
        {"AvatarSkeletonMaskElement", "TransformMaskElement"},
        {"HumanLayerConstant", "LayerConstant"},
        {"PPtr<AnimatorController>", "PPtr<RuntimeAnimatorController>"},
    };
    for (const auto& pair : kEquivalences)
        RegisterTypeNameEquivalence(pair[0], pair[1]);
    RegisterBasicTypeConverters();
}

// Also drops converters and renames registered elsewhere, which InitializeConvertingReaderTables
// does not bring back by itself. The maps have no lock, so no lookup may be running.
void ClearConvertingReaderTables()
{
    Equivalences().clear();
    Renames().clear();
    Converters().clear();
    // Without this reset, the next initialisation would return early and leave the tables empty.
    s_BuiltinTablesRegistered = false;
}
