#include "Runtime/Serialization/Remapper.h"

#include <limits>
#include <string>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/Object.h"

namespace
{
constexpr int32_t kReservedStoredInstanceIDs = 10000;
}

int32_t Remapper::GetOrCreateInstanceID(int32_t stream, int32_t fileID)
{
    if (m_PreallocatedStream != -1 && m_PreallocatedStream == stream)
    {
        // Outside the range the computed ID would belong to another object.
        if (fileID < 0 || fileID > m_PreallocatedHighestFileID)
        {
            ErrorStringFormat(
                "File ID %d lies outside 0..%d of the file being loaded; the reference is treated as null.", fileID,
                m_PreallocatedHighestFileID);
            return 0;
        }
        return m_PreallocatedStart + 2 * fileID;
    }

    const SerializedObjectIdentifier identifier(stream, fileID);
    IdentifierMap::iterator found = m_IdentifierMap.lower_bound(identifier);
    if (found != m_IdentifierMap.end() && found->first == identifier)
        return found->second;

    if (m_HighestInstanceID > std::numeric_limits<int32_t>::max() - 2)
    {
        ErrorString("No instance IDs are left for stored objects.");
        return 0;
    }
    m_HighestInstanceID += 2;
    m_IdentifierMap.emplace_hint(found, identifier, m_HighestInstanceID);
    m_InstanceMap.emplace(m_HighestInstanceID, identifier);
    return m_HighestInstanceID;
}

bool Remapper::InstanceIDToIdentifier(int32_t instanceID, SerializedObjectIdentifier& identifier) const
{
    if (IsPreallocatedID(instanceID))
    {
        identifier.serializedFileIndex = m_PreallocatedStream;
        identifier.fileID = (instanceID - m_PreallocatedStart) / 2;
        return true;
    }
    InstanceMap::const_iterator found = m_InstanceMap.find(instanceID);
    if (found == m_InstanceMap.end())
        return false;
    identifier = found->second;
    return true;
}

void Remapper::Remove(int32_t instanceID)
{
    InstanceMap::iterator found = m_InstanceMap.find(instanceID);
    if (found == m_InstanceMap.end())
        return;
    m_IdentifierMap.erase(found->second);
    m_InstanceMap.erase(found);
}

void Remapper::RemoveCompleteSerializedFileIndex(int32_t stream, std::vector<int32_t>& removed)
{
    IdentifierMap::iterator begin =
        m_IdentifierMap.lower_bound(SerializedObjectIdentifier(stream, std::numeric_limits<int32_t>::min()));
    IdentifierMap::iterator end = begin;
    for (; end != m_IdentifierMap.end() && end->first.serializedFileIndex == stream; ++end)
    {
        m_InstanceMap.erase(end->second);
        removed.push_back(end->second);
    }
    m_IdentifierMap.erase(begin, end);
}

void Remapper::RemoveSerializedFileIndexUnless(int32_t stream, bool (*keep)(int32_t instanceID),
                                               std::vector<int32_t>& removed)
{
    IdentifierMap::iterator i =
        m_IdentifierMap.lower_bound(SerializedObjectIdentifier(stream, std::numeric_limits<int32_t>::min()));
    while (i != m_IdentifierMap.end() && i->first.serializedFileIndex == stream)
    {
        if (keep(i->second))
        {
            ++i;
            continue;
        }
        m_InstanceMap.erase(i->second);
        removed.push_back(i->second);
        i = m_IdentifierMap.erase(i);
    }
}

void Remapper::GetLoadedInstanceIDs(int32_t stream, std::set<int32_t>& out) const
{
    IdentifierMap::const_iterator i =
        m_IdentifierMap.lower_bound(SerializedObjectIdentifier(stream, std::numeric_limits<int32_t>::min()));
    LockObjectCreation();
    for (; i != m_IdentifierMap.end() && i->first.serializedFileIndex == stream; ++i)
    {
        if (Object::IDToPointerNoLoad(i->second) != nullptr)
            out.insert(i->second);
    }
    UnlockObjectCreation();
}

void Remapper::GetAllInstanceIDs(int32_t stream, std::set<int32_t>& out) const
{
    IdentifierMap::const_iterator i =
        m_IdentifierMap.lower_bound(SerializedObjectIdentifier(stream, std::numeric_limits<int32_t>::min()));
    for (; i != m_IdentifierMap.end() && i->first.serializedFileIndex == stream; ++i)
        out.insert(i->second);
}

bool Remapper::Preallocate(int32_t stream, int32_t highestFileID)
{
    const int64_t end = (int64_t)m_HighestInstanceID + 2 * (int64_t)highestFileID + 2;
    if (highestFileID < 0 || end > std::numeric_limits<int32_t>::max())
    {
        ErrorStringFormat("Cannot reserve instance IDs for %d objects of one file; it is loaded object by object.",
                          highestFileID);
        return false;
    }
    m_PreallocatedStart = m_HighestInstanceID + 2;
    m_PreallocatedEnd = (int32_t)end;
    m_HighestInstanceID = m_PreallocatedEnd;
    m_PreallocatedStream = stream;
    m_PreallocatedHighestFileID = highestFileID;
    return true;
}

void Remapper::ClearPreallocation()
{
    m_PreallocatedStart = 0;
    m_PreallocatedEnd = 0;
    m_PreallocatedStream = -1;
    m_PreallocatedHighestFileID = 0;
}

void Remapper::SetPreallocation(const Preallocation& preallocation)
{
    // Only a range handed out before can come back: the highest ID already lies past it.
    if (preallocation.stream == -1 || preallocation.end > m_HighestInstanceID)
    {
        ClearPreallocation();
        return;
    }
    m_PreallocatedStream = preallocation.stream;
    m_PreallocatedStart = preallocation.start;
    m_PreallocatedEnd = preallocation.end;
    m_PreallocatedHighestFileID = preallocation.highestFileID;
}

void Remapper::RaiseHighestInstanceID()
{
    if (m_HighestInstanceID < kReservedStoredInstanceIDs)
        m_HighestInstanceID = kReservedStoredInstanceIDs;
}
