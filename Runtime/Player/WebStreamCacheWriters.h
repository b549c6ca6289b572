#pragma once
// The decompressors of web streams that have a cache name: instead of keeping the decoded files in
// memory they write each directory entry as a file into a fresh temporary folder under the
// download cache's "Temp" folder (held by an exclusive lock on its "__lock" file), and at the end
// write the version's "__info", move the folder to its version folder and register it with the
// cache's accounting. A writer that fails never leaves a partial version folder: its temporary
// folder is deleted with it.
//
// Threads: everything runs on the stream's decoder thread.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Foundation/File.h"
#include "Runtime/Player/WebStreamDecompressor.h"

// What both writers share: the temporary folder, the entry file being written and the move into
// place.
class WebStreamCacheTarget
{
public:
    WebStreamCacheTarget(const std::string& url, int32_t version);
    // Deletes the temporary folder when it was not moved into place.
    ~WebStreamCacheTarget();
    WebStreamCacheTarget(const WebStreamCacheTarget&) = delete;
    WebStreamCacheTarget& operator=(const WebStreamCacheTarget&) = delete;

    // False (with the error text) when the temporary folder or its lock could not be made.
    bool IsUsable(std::string& error) const;
    // Free space of the current cache below bytes: evict; false when that is not enough.
    bool MakeRoom(uint64_t bytes);
    // The part of the decoded bytes [position, position + size) that falls into each listed file,
    // written into that file. Each entry's part is written on its own (the file is opened as
    // needed), so entries in any order finish in one pass. A file that cannot be opened sets the
    // error text "Couldn't write to cache file!" and its part is skipped.
    void WritePiece(const std::vector<WebStreamDirectoryEntry>& directory, uint64_t position, const uint8_t* data,
                    size_t size, std::string& error);
    // Writes the version's "__info", replaces an existing version folder, moves the temporary
    // folder into place and registers it. Does nothing when the error text is already set.
    void MoveIntoPlace(const std::vector<WebStreamDirectoryEntry>& directory, std::string& error);

    const std::string& GetTempFolder() const { return m_TempFolder; }
    uint64_t GetBytesWritten() const { return m_BytesWritten; }

private:
    bool OpenEntryFile(const std::string& name);
    void CloseEntryFile();

    File m_DataFile;
    File m_LockFile;
    std::string m_CurrentFileName;
    std::string m_TempFolder;
    std::string m_URL;
    int32_t m_Version;
    uint64_t m_BytesWritten = 0;
    bool m_Locked = false;
    bool m_Moved = false;
    // Files opened once already: opened again, they are not truncated.
    std::set<std::string> m_StartedFiles;
};

// Directory entry names a writer accepts: names of files inside the version folder, each once.
// Sets the directory error text and logs the refused name otherwise.
bool CheckCacheWriterEntryName(const std::string& name, const std::vector<WebStreamDirectoryEntry>& directory,
                               std::string& error);

// LZMA payload ("KavraWeb") into the cache (kind 1).
class LzmaCacheWriter : public LzmaWebStreamDecompressor
{
public:
    LzmaCacheWriter(const WebStreamHeader& header, uint32_t expectedCRC, const std::string& url, int32_t version);
    ~LzmaCacheWriter() override;

    void AddFile(const std::string& name, uint32_t start, uint32_t end) override;
    void Finish() override;
    WebStreamKind GetKind() const override { return kWebStreamLzmaCache; }
    const std::string& GetTempFolder() const { return m_Target.GetTempFolder(); }

protected:
    void WriteOutput(size_t size) override;

private:
    WebStreamCacheTarget m_Target;
};

// Stored payload ("KavraRaw") into the cache (kind 3), copied in 256 KB pieces.
class RawCacheWriter : public RawMemoryDecompressor
{
public:
    enum { kChunkSize = 262144 };

    RawCacheWriter(uint32_t expectedSize, uint32_t expectedCRC, const std::string& url, int32_t version);
    ~RawCacheWriter() override;

    void AddFile(const std::string& name, uint32_t start, uint32_t end) override;
    void Finish() override;
    void Process(const uint8_t* data, size_t size) override;
    WebStreamKind GetKind() const override { return kWebStreamRawCache; }
    uint8_t* const* GetBlocks() const override { return nullptr; }
    size_t GetBlockCount() const override { return 0; }
    const std::string& GetTempFolder() const { return m_Target.GetTempFolder(); }

private:
    WebStreamCacheTarget m_Target;
    std::vector<uint8_t> m_Chunk;
    bool m_DirectoryRead = false;
};
