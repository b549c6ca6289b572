#include "Runtime/Serialization/PlayerAssetFileManager.h"

PlayerAssetFileManager::~PlayerAssetFileManager()
{
    // Streams close in the base destructor; they only need the paths for messages.
}

int32_t PlayerAssetFileManager::InsertPathName(const std::string& path, bool create)
{
    std::string lower = path;
    for (char& c : lower)
    {
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    }
    std::map<std::string, int32_t>::iterator found = m_PathIndex.find(lower);
    if (found != m_PathIndex.end())
        return found->second;
    if (!create)
        return -1;
    const int32_t index = (int32_t)m_PathNames.size();
    m_PathIndex.emplace(std::move(lower), index);
    m_PathNames.push_back(path);
    AddStream();
    return index;
}

std::string PlayerAssetFileManager::GetPathName(int32_t stream) const
{
    if (stream < 0 || (size_t)stream >= m_PathNames.size())
        return std::string();
    return m_PathNames[(size_t)stream];
}
