#pragma once
// Bulk data beside a serialized file ("resG", "res", "resS"), referenced from object data by
// offset and size. Loaded images are never freed: arrays read from them point into their bytes.
#include <cstdint>
#include <string>

enum ResourceImageKind
{
    kResourceImageGPU = 0,      // "resG"
    kResourceImageDefault = 1,  // "res"
    kResourceImageStreamed = 2, // "resS": only the path is kept; owners read from the file later
    kResourceImageKindCount = 3
};

class ResourceImage
{
public:
    // A streamed image keeps its path only; any other kind reads the whole file into memory.
    ResourceImage(const std::string& path, bool streamed);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    uint8_t* GetData() const { return m_Data; }
    uint32_t GetSize() const { return m_Size; }
    const std::string& GetPath() const { return m_Path; }

    // The extension of a kind: "resG", "res" or "resS".
    static const char* GetExtension(int kind);

private:
    uint8_t* m_Data = nullptr;
    uint32_t m_Size = 0;
    std::string m_Path;
};

struct ResourceImageGroup
{
    ResourceImage* images[kResourceImageKindCount] = {nullptr, nullptr, nullptr};
};

// A range of a streamed resource-image file.
struct StreamedResourceInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string path;
};
