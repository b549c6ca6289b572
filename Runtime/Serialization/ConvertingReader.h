#pragma once
// Reads an object whose stored layout differs from the running class's. Every field is looked up by
// name in the stored type tree and read from its recorded position; stored fields the class no
// longer names are skipped, missing ones keep their value, renamed ones are found under their old
// names, and a changed basic type goes through a registered converter. Positions are computed in
// 64 bits and every skip and element address is bounded by the bytes the object holds.
#include <cstdint>
#include <cstring>
#include <deque>
#include <type_traits>
#include <vector>

#include "Runtime/Serialization/CachedReader.h"
#include "Runtime/Serialization/InstanceIDResolver.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/SwapEndian.h"
#include "Runtime/Serialization/TransferBase.h"
#include "Runtime/Serialization/TypeTree.h"

class ConvertingReader;

// Reads the stored value of the reader's current field and stores it, converted, at data.
typedef bool ConversionFunction(void* data, ConvertingReader& reader);

// Results of ConvertingReader::BeginTransfer.
enum ConvertingReaderResult
{
    kNotFound = 0,           // not stored; nothing opened
    kMatchesType = 1,        // stored with the same or an equivalent type; walk it
    kFastPathMatchesType = 2, // as 1, and of fixed size with no alignment inside: addressable by index
    kNeedsConversion = -1,   // stored with another type; the converter out holds its converter or null
};

class ConvertingReader : public TransferBase
{
public:
    ConvertingReader();

    // Sets the stored root, the object's byte range and the flags; the caller starts the returned
    // cached reader on its data source over [basePosition, basePosition + byteSize).
    CachedReader& Init(const TypeTree* oldBase, int64_t basePosition, int64_t byteSize, uint32_t flags);
    CachedReader& GetCachedReader() { return m_Cache; }

    bool IsReading() const { return true; }
    bool IsReadingPPtr() const { return true; }
    bool ConvertEndianess() const { return (m_Flags & TransferInstructionFlags::kSwapEndianess) != 0; }
    bool DidReadLastProperty() const { return m_DidReadLastProperty; }

    int BeginTransfer(const char* name, const char* typeName, ConversionFunction** converter);
    // The bracket of class-typed fields and of the "Base" node of an object.
    int BeginTransfer(const char* name, const char* typeName, void* data, uint32_t metaFlags)
    {
        return BeginTransfer(name, typeName, (ConversionFunction**)nullptr);
    }
    void EndTransfer();
    bool BeginArrayTransfer(const char* name, const char* typeName, int32_t& count, uint32_t metaFlags = 0);
    void EndArrayTransfer();

    void SetVersion(int version);
    bool IsCurrentVersion() const;
    bool IsOldVersion(int version) const;
    bool IsVersionSmallerOrEqual(int version) const;
    // Field renames registered under this type name apply to the fields inside the current node.
    void SetCurrentTypeName(const char* typeName);

    void Align() {}

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        TransferWithTypeString(data, name, GetSerializedTypeString<T>(), metaFlags);
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, uint32_t metaFlags = 0)
    {
        ConversionFunction* converter = nullptr;
        const int result = BeginTransfer(name, typeName, &converter);
        if (result == kNotFound)
            return;
        if (result == kNeedsConversion)
        {
            if (converter != nullptr)
                converter(&data, *this);
        }
        else
            TransferFieldValue(data, *this);
        EndTransfer();
    }

    // A basic value at the stored position of the current field, in the running type's size.
    template<class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t byte = 0;
            ReadAt(m_Top->bytePosition, &byte, 1);
            data = byte != 0;
        }
        else
        {
            if (!ReadAt(m_Top->bytePosition, &data, sizeof(T)))
            {
                data = T();
                return;
            }
            if constexpr (sizeof(T) > 1)
            {
                if (ConvertEndianess())
                    SwapEndianBytes(data);
            }
        }
    }

    template<class Reference>
    void TransferPPtr(Reference& reference)
    {
        int32_t fileID = 0;
        int32_t pathID = 0;
        Transfer(fileID, "m_FileID");
        Transfer(pathID, "m_PathID");
        int32_t instanceID = fileID;
        if (NeedsInstanceIDRemapping())
            LocalIdentifierToInstanceID(fileID, pathID, instanceID);
        reference.SetInstanceID(instanceID);
    }

    template<class Container>
    void TransferSTLStyleArray(Container& data, uint32_t metaFlags);

    // The header of a raw byte block: its stored byte count (0 when not stored). The bytes follow.
    void TransferUntyped(uint32_t& count, const char* name, uint32_t metaFlags = 0);
    void TransferUntypedData(uint32_t count, void* data);
    // Raw bytes at the current stream position.
    void ReadDirect(void* data, size_t size);

    // Advances position over the stored data of one node; stops, reporting the corruption, when
    // the data would run past the object's bytes.
    void SkipStoredNode(const TypeTree& node, int64_t& position);

    // The stored node and stream position of the innermost open field (converters read from there).
    const TypeTree* GetCurrentStoredType() const { return m_Top != nullptr ? m_Top->storedType : nullptr; }
    int64_t GetCurrentBytePosition() const { return m_Top != nullptr ? m_Top->bytePosition : 0; }
    // Reads size bytes at an absolute position inside the object's range; zeros and false outside it.
    bool ReadAt(int64_t position, void* data, size_t size);
    // True once any read or skip ran outside the object's bytes.
    bool IsCorrupted() const { return m_Corrupted || m_Cache.IsOutOfBounds(); }

    // Where the walk of the innermost open node stands. A reader over a copy of the same stored tree
    // and bytes, with the same node open, goes on from there: an object read on a loading thread
    // can leave part of its fields to the main thread.
    struct ResumePoint
    {
        size_t nextChild = 0; // index of the child the next search starts at
        int64_t childPosition = 0;
        int version = 1;
        bool corrupted = false;
    };
    ResumePoint GetResumePoint() const;
    void SetResumePoint(const ResumePoint& point);

private:
    struct TypeStackEntry
    {
        const TypeTree* storedType;
        const char* typeName;
        int64_t bytePosition;
        int version;
        int64_t childPosition;
        TypeTree::const_iterator nextChild;
    };
    struct ArrayPositionEntry
    {
        int32_t index;
        int64_t cachedPosition;
        int32_t cachedIndex;
    };

    void PushEntry(const TypeTree* storedType, const char* typeName, int64_t position);
    // Marks the data as corrupted (and reports it once through the cached reader).
    void ReportOutOfRange(int64_t position);
    int64_t RangeEnd() const { return m_BasePosition + m_ByteSize; }
    int64_t BytesLeftFrom(int64_t position) const { return position < RangeEnd() ? RangeEnd() - position : 0; }
    // An element count of the stored array node that fits the bytes left from position.
    bool CheckStoredCount(const TypeTree& arrayNode, int64_t count, int64_t position);

    // False when the stored array names no element.
    template<class Element, class Container>
    bool ReadElements(Container& data, int32_t count);

    CachedReader m_Cache;
    int64_t m_BasePosition = 0;
    int64_t m_ByteSize = 0;
    const TypeTree* m_OldBaseType = nullptr;
    TypeStackEntry* m_Top = nullptr;
    int32_t* m_ArrayIndex = nullptr;
    std::deque<TypeStackEntry> m_TypeStack;
    std::deque<ArrayPositionEntry> m_ArrayStack;
    bool m_DidReadLastProperty = false;
    bool m_Corrupted = false;
};

// --- Process-wide tables ---

// Sets the converter for (stored type name, requested type name); a later one replaces it.
void RegisterConverter(const char* storedType, const char* requestedType, ConversionFunction* converter);
ConversionFunction* FindConverter(const char* storedType, const char* requestedType);
// Accepts storedType where requestedType is asked for.
void RegisterTypeNameEquivalence(const char* storedType, const char* requestedType);
// oldName, stored in a node of typeName, answers for newName.
void RegisterFieldRename(const char* typeName, const char* oldName, const char* newName);
bool IsTypeNameEquivalent(const char* storedType, const char* requestedType);
// The equivalences and the basic-type converters; the asset file manager calls it when created.
// Calls after the first add nothing until the tables are cleared.
void InitializeConvertingReaderTables();
// Empties equivalences, renames and converters.
void ClearConvertingReaderTables();
size_t GetRegisteredConverterCount();

// --- Containers ---

template<class Element, class Container>
bool ConvertingReader::ReadElements(Container& data, int32_t count)
{
    const char* elementTypeName = GetSerializedTypeString<Element>();
    // Element 0 tells whether every element can be addressed as start + index * size.
    const int first = BeginTransfer("data", elementTypeName, (ConversionFunction**)nullptr);
    if (first == kNotFound)
        return false;
    *m_ArrayIndex = 0;
    if (first == kFastPathMatchesType)
    {
        const int64_t start = m_Top->bytePosition;
        const int64_t size = m_Top->storedType->m_ByteSize;
        const TypeTree* elementNode = m_Top->storedType;
        // Plain elements of the same stored size are copied in one read.
        if constexpr (BasicSerializedType<Element> && !std::is_same_v<Element, bool> && ContainerTraits<Container>::kContiguous)
        {
            if (size == (int64_t)sizeof(Element) && elementNode->m_Type == elementTypeName)
            {
                if (count > 0 && !ReadAt(start, &*data.begin(), (size_t)count * sizeof(Element)))
                    memset((void*)&*data.begin(), 0, (size_t)count * sizeof(Element));
                if constexpr (sizeof(Element) > 1)
                {
                    if (ConvertEndianess())
                        for (auto& element : data)
                            SwapEndianBytes(element);
                }
                *m_ArrayIndex = count;
                EndTransfer();
                return true;
            }
        }
        int32_t i = 0;
        for (auto& element : data)
        {
            m_Top->bytePosition = start + size * i;
            m_Top->childPosition = m_Top->bytePosition;
            m_Top->nextChild = elementNode->m_Children.begin();
            *m_ArrayIndex += 1;
            TransferFieldValue(element, *this);
            ++i;
        }
        EndTransfer();
        return true;
    }
    EndTransfer();
    for (auto& element : data)
        Transfer(element, "data");
    return true;
}

template<class Container>
void ConvertingReader::TransferSTLStyleArray(Container& data, uint32_t metaFlags)
{
    using Element = typename ContainerTraits<Container>::Element;
    int32_t count = 0;
    if (!BeginArrayTransfer("Array", "Array", count, metaFlags))
        return;
    if constexpr (ContainerTraits<Container>::kContiguous)
    {
        ResizeForRead(data, (size_t)count);
        if (count > 0 && !ReadElements<Element>(data, count))
        {
            if constexpr (std::is_arithmetic_v<Element>)
                memset((void*)&*data.begin(), 0, (size_t)count * sizeof(Element));
        }
    }
    else
    {
        std::vector<Element> elements((size_t)count);
        if (count > 0)
            ReadElements<Element>(elements, count);
        data.clear();
        for (auto& element : elements)
            data.insert(data.end(), std::move(element));
    }
    EndArrayTransfer();
}
