/*
 * Loads a bulk-data file into one heap buffer owned by the object, or records just the path when
 * streamed, without opening the file. Failures are logged and show in the object's state: null
 * data and size 0 when the file is too long or memory runs out, but the full size when the read
 * fails.
 */
#include "Runtime/Serialization/ResourceImage.h"

#include <cstring>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"

ResourceImage::ResourceImage(const std::string& path, bool streamed)
{
    if (streamed)
    {
        m_Path = path;
        return;
    }
    const int64_t length = GetFileLength(path);
    // Sizes are held in 32 bits: a length of 0x100000000 would be cast to 0 below, so longer files
    // are refused before anything is allocated.
    if (length > 0xFFFFFFFFll)
    {
        ErrorString("Resource image couldn't be loaded completely");
        return;
    }
    m_Size = length > 0 ? (uint32_t)length : 0;
    m_Data = static_cast<uint8_t*>(KAVRA_MALLOC(kMemResource, m_Size));
    if (m_Data == nullptr)
    {
        m_Size = 0;
        ErrorString("Resource image couldn't be loaded completely");
        return;
    }
    if (!ReadFromFile(path, m_Data, m_Size))
    {
        // Keep the buffer so offsets stay checkable, but never hand out stale bytes.
        memset(m_Data, 0, m_Size);
        ErrorString("Resource image couldn't be loaded completely");
    }
}

ResourceImage::~ResourceImage()
{
    KAVRA_FREE(kMemResource, m_Data);
}

const char* ResourceImage::GetExtension(int kind)
{
    static const char* const kExtensions[kResourceImageKindCount] = {"resG", "res", "resS"};
    // The check keeps kind inside the table; -1 or 3 gives an empty string, not null.
    return kind >= 0 && kind < kResourceImageKindCount ? kExtensions[kind] : "";
}
