#pragma once
// Temporary folders and files for tests, removed with everything in them when the scope ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// A fresh folder under $TMPDIR (or /tmp). When it cannot be made the test fails and Path() is
// empty; nothing is ever removed then.
class TempFolder
{
public:
    TempFolder()
    {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/kavra-test-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            m_Path = pattern;
        else
            ADD_FAILURE() << "Could not make a temporary folder from " << pattern;
    }
    ~TempFolder()
    {
        if (m_Path.empty())
            return;
        std::error_code error;
        std::filesystem::remove_all(m_Path, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    // A path inside the folder; the relative path may name sub-folders that do not exist yet.
    std::string Path(const std::string& relative) const
    {
        if (m_Path.empty() || relative.empty())
            return m_Path;
        return m_Path + "/" + relative;
    }

private:
    std::string m_Path;
};

// A file holding the given bytes, in a folder of its own.
class TempFile
{
public:
    TempFile(const void* data, size_t size) : m_Path(m_Folder.Path().empty() ? std::string() : m_Folder.Path("file"))
    {
        if (m_Path.empty())
            return;
        FILE* file = fopen(m_Path.c_str(), "wb");
        const bool written = file != nullptr && (size == 0 || fwrite(data, 1, size, file) == size);
        if (file == nullptr || fclose(file) != 0 || !written)
            ADD_FAILURE() << "Could not write the temporary file " << m_Path;
    }
    explicit TempFile(const std::string& contents) : TempFile(contents.data(), contents.size()) {}

    const std::string& Path() const { return m_Path; }

private:
    TempFolder m_Folder;
    std::string m_Path;
};
