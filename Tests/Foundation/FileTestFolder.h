/*
 * Creates a uniquely named directory under $TMPDIR, or under /tmp when that is unset or empty, and
 * builds paths inside it.
 */
#pragma once
// A fresh folder for one test, removed with everything in it afterwards.
#include <cstdlib>
#include <string>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/PathNameUtility.h"

class FileTestFolder
{
public:
    FileTestFolder()
    {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = AppendPathName(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp", "kavra-test-XXXXXX");
        // mkdtemp fills in the X characters in place. On failure m_Path stays empty, and the
        // destructor then deletes nothing.
        if (mkdtemp(pattern.data()) != nullptr)
            m_Path = pattern;
    }
    ~FileTestFolder()
    {
        if (!m_Path.empty())
            DeleteFileOrDirectory(m_Path);
    }
    const std::string& Path() const { return m_Path; }
    std::string Path(const std::string& relative) const { return AppendPathName(m_Path, relative); }

private:
    std::string m_Path;
};
