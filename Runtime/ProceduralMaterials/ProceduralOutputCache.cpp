// The on-disk output cache of procedural materials (one folder per material in the download
// cache, one "%u.cache" file per output) and the preset text of a material's input values.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Player/DownloadCache.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

namespace
{
constexpr size_t kCacheHeaderBytes = 16;

std::string CacheFileName(const ProceduralTexture& texture)
{
    char name[32];
    std::snprintf(name, sizeof(name), "%u.cache", texture.GetPackageUID());
    return name;
}

void WriteLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (uint8_t)(v >> (8 * i));
}

uint32_t ReadLE32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// The file's 12 record bytes: the pixel reference slot (no meaning on disk), width, height, the
// kit's two bytes, the mip count and a spare byte.
void EncodeRecord(const SubstanceTexture& r, uint8_t out[12])
{
    std::memset(out, 0, 12);
    out[4] = (uint8_t)r.level0Width;
    out[5] = (uint8_t)(r.level0Width >> 8);
    out[6] = (uint8_t)r.level0Height;
    out[7] = (uint8_t)(r.level0Height >> 8);
    out[8] = (uint8_t)r.pixelFormat;
    out[9] = (uint8_t)(r.pixelFormat >> 8);
    out[10] = r.mipmapCount;
}

void DecodeRecord(const uint8_t in[12], SubstanceTexture& r)
{
    r.level0Width = (uint16_t)(in[4] | in[5] << 8);
    r.level0Height = (uint16_t)(in[6] | in[7] << 8);
    r.pixelFormat = (uint16_t)(in[8] | in[9] << 8);
    r.mipmapCount = in[10];
    r.unused = 0;
}

// The pixel bytes a result of this layout carries: levels 0 to m, m the record's mip count or
// the full chain.
uint64_t ResultByteSize(const SubstanceTexture& r, int32_t format)
{
    const int32_t m = r.mipmapCount != 0 ? r.mipmapCount : GetFullMipChainCount(r.level0Width, r.level0Height);
    return GetProceduralOutputByteSize(r.level0Width, r.level0Height, m, format);
}

void RemoveName(std::vector<std::string>& names, const std::string& name)
{
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
}
} // namespace

std::string ProceduralMaterial::GetCacheFolder()
{
    std::string name;
    for (uint8_t b : m_Hash.bytes)
        name += std::to_string((unsigned)b);
    return GetCachingManager().GetCurrentCache().GetPath(name, true);
}

bool ProceduralMaterial::WriteCacheFile(std::string& path, const std::string& folder, ProceduralTexture& texture,
                                        const SubstanceTexture& result)
{
    path = folder + "/" + CacheFileName(texture);
    if (IsFileCreated(path) && (texture.GetUploadState() == ProceduralTexture::kUploadBaked ||
                                texture.GetUploadState() == ProceduralTexture::kUploadGenerated))
        return true;
    if (result.buffer == nullptr || result.level0Width == 0 || result.level0Height == 0)
        return false;
    const uint64_t n = ResultByteSize(result, texture.GetTextureFormat());
    if (n == 0 || n > 0xFFFFFFFFull || !GetCachingManager().GetCurrentCache().MakeRoom(n + kCacheHeaderBytes))
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    uint8_t header[kCacheHeaderBytes];
    EncodeRecord(result, header);
    WriteLE32(header + 12, (uint32_t)n);
    const bool ok = std::fwrite(header, 1, sizeof(header), file) == sizeof(header) &&
                    std::fwrite(result.buffer, 1, (size_t)n, file) == (size_t)n;
    return std::fclose(file) == 0 && ok;
}

// A file counts only when all of its 16 + N bytes are there and N is the size its width, height,
// mip count and the texture's format call for.
bool ProceduralMaterial::ReadCacheFile(std::string& path, std::map<ProceduralTexture*, SubstanceTexture>& outputs,
                                       const std::string& folder, ProceduralTexture& texture)
{
    path = folder + "/" + CacheFileName(texture);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    SubstanceTexture& record = outputs[&texture];
    if (record.buffer != nullptr)
        SubstanceSystem::OnFree(record.buffer);
    record = SubstanceTexture();
    uint8_t header[kCacheHeaderBytes];
    bool ok = std::fread(header, 1, sizeof(header), file) == sizeof(header);
    if (ok)
    {
        DecodeRecord(header, record);
        const uint32_t n = ReadLE32(header + 12);
        // The pixels must really be in the file before their size is allocated: a damaged header
        // can ask for gigabytes that a few bytes of file do not hold.
        struct stat info;
        ok = record.level0Width != 0 && record.level0Height != 0 &&
             (uint64_t)n == ResultByteSize(record, texture.GetTextureFormat()) && fstat(fileno(file), &info) == 0 &&
             info.st_size >= 0 && (uint64_t)info.st_size == sizeof(header) + (uint64_t)n;
        if (ok)
        {
            record.buffer = static_cast<uint8_t*>(SubstanceSystem::OnMalloc(n, 16));
            ok = record.buffer != nullptr && std::fread(record.buffer, 1, n, file) == n;
            // Nothing may follow the pixels.
            uint8_t extra;
            ok = ok && std::fread(&extra, 1, 1, file) == 0;
        }
    }
    std::fclose(file);
    if (!ok)
    {
        SubstanceSystem::OnFree(record.buffer);
        outputs.erase(&texture);
    }
    return ok;
}

bool ProceduralMaterial::LoadOutputsFromCache(std::set<uint32_t>& loadedKeys)
{
    if (m_LoadingBehavior != kProceduralLoadCache)
        return false;
    const std::string folder = GetCacheFolder();
    if (folder.empty())
        return false;
    DownloadCache& cache = GetCachingManager().GetCurrentCache();
    int64_t time = 0;
    std::vector<std::string> names;
    if (!ReadVersionInfo(folder, &time, &names) || names.empty())
        return false;
    std::map<ProceduralTexture*, SubstanceTexture> outputs;
    bool all = true;
    for (ProceduralTexture* texture : m_TexturePointers)
    {
        if (texture == nullptr)
            continue;
        std::string path;
        if (ReadCacheFile(path, outputs, folder, *texture))
            loadedKeys.insert(texture->GetPackageUID());
        else
        {
            DeleteFileOrDirectory(path);
            RemoveName(names, CacheFileName(*texture));
            all = false;
        }
    }
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->AdoptCachedOutputs(outputs);
    if (names.empty())
    {
        DeleteFileOrDirectory(folder);
        return false;
    }
    const int64_t now = GetCacheTimeNow();
    WriteVersionInfo(folder, names, now);
    cache.Touch(folder, now);
    if (all)
        m_LoadingBehavior = kProceduralLoadGenerate;
    return all;
}

void ProceduralMaterial::SaveOutputsToCache(const std::map<ProceduralTexture*, SubstanceTexture>& outputs,
                                            const std::set<uint32_t>& loadedKeys)
{
    if (m_LoadingBehavior != kProceduralLoadCache)
        return;
    m_LoadingBehavior = kProceduralLoadGenerate;
    const std::string folder = GetCacheFolder();
    if (folder.empty())
        return;
    int64_t time = 0;
    std::vector<std::string> names;
    ReadVersionInfo(folder, &time, &names);
    for (const auto& output : outputs)
    {
        ProceduralTexture* texture = output.first;
        if (texture == nullptr || loadedKeys.count(texture->GetPackageUID()) != 0)
            continue;
        std::string path;
        const std::string name = CacheFileName(*texture);
        if (WriteCacheFile(path, folder, *texture, output.second))
        {
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
        else
        {
            DeleteFileOrDirectory(path);
            RemoveName(names, name);
        }
    }
    if (!names.empty())
    {
        WriteVersionInfo(folder, names, GetCacheTimeNow());
        GetCachingManager().GetCurrentCache().AddEntry(folder, GetFolderSize(folder));
    }
    else
        DeleteFileOrDirectory(folder);
}

// ---- presets

std::string ProceduralMaterial::GetPreset()
{
    MutexAutoLock lock(SubstanceInputLock());
    std::string text = "<sbspresets formatversion=\"1.0\" count=\"1\">\n";
    text += " <sbspreset pkgurl=\"\" description=\"\" label=\"\">\n";
    char buffer[64];
    for (const SubstanceInput& input : m_Inputs)
    {
        std::string value;
        const int32_t t = input.internalType;
        const int32_t n = t == 5 ? 0 : GetSubstanceComponentCount(t);
        for (int32_t i = 0; i < n; ++i)
        {
            if (i > 0)
                value += ",";
            if (t >= 4)
                std::snprintf(buffer, sizeof(buffer), "%d", (int)TruncateToInt32(input.value.scalar[i]));
            else
                std::snprintf(buffer, sizeof(buffer), "%f", input.value.scalar[i]);
            value += buffer;
        }
        text += " <presetinput identifier=\"" + input.name + "\" uid=\"" + std::to_string((int)input.internalIdentifier) +
                "\" type=\"" + std::to_string(t) + "\" value=\"" + value + "\"/>\n";
    }
    text += " </sbspreset>\n";
    text += "</sbspresets>\n";
    return text;
}

namespace
{
std::vector<std::string> ReadAttribute(const std::string& line, const char* attribute)
{
    std::vector<std::string> values;
    const size_t at = line.find(attribute);
    if (at == std::string::npos)
        return values;
    size_t p = at + std::strlen(attribute);
    if (line.size() < p + 2 || line[p] != '=' || line[p + 1] != '"')
        return values;
    p += 2;
    const size_t end = std::min(line.find('"', p), line.size());
    std::string current;
    for (size_t i = p; i < end; ++i)
    {
        if (line[i] == ',')
        {
            values.push_back(current);
            current.clear();
        }
        else
            current += line[i];
    }
    if (!current.empty())
        values.push_back(current);
    return values;
}

bool ReadLine(const std::string& text, size_t& pos, std::string& line)
{
    if (pos >= text.size())
        return false;
    const size_t end = text.find('\n', pos);
    line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    return true;
}
} // namespace

bool ProceduralMaterial::SetPreset(const std::string& text)
{
    size_t pos = 0;
    std::string line;
    if (!ReadLine(text, pos, line) || line.find("formatversion=\"1.0\"") == std::string::npos)
        return false;
    while (line.find("/sbspreset") == std::string::npos && ReadLine(text, pos, line))
    {
        if (line.find("presetinput") == std::string::npos)
            continue;
        const std::vector<std::string> identifier = ReadAttribute(line, "identifier");
        if (identifier.size() != 1 || identifier[0] == "$normalformat" || identifier[0] == "$outputsize")
            continue;
        int32_t internalType = 0;
        {
            MutexAutoLock lock(SubstanceInputLock());
            const SubstanceInput* input = FindSubstanceInput(identifier[0]);
            if (input == nullptr)
                continue;
            internalType = input->internalType;
        }
        const std::vector<std::string> type = ReadAttribute(line, "type");
        if (type.size() != 1 || type[0].empty())
            continue;
        char* end = nullptr;
        const long t = std::strtol(type[0].c_str(), &end, 10);
        if (*end != '\0' || t != internalType || t == 5)
            continue;
        const std::vector<std::string> value = ReadAttribute(line, "value");
        const int32_t n = GetSubstanceComponentCount((int32_t)t);
        if (n == 0 || (int32_t)value.size() != n)
            continue;
        float v[4] = {0, 0, 0, 0};
        for (int32_t i = 0; i < n; ++i)
            v[i] = std::strtof(value[i].c_str(), nullptr);
        SetProceduralVector(identifier[0], v);
    }
    RebuildTextures();
    return true;
}
