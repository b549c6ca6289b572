/*
 * Holds each value as a type and its text in a sorted map, and moves the whole map to and from one
 * file. Load reads the file into memory and hands it to Deserialize, which takes entries through
 * ReadEntry and, after damage, resumes where NextReadableEntry finds the next good one. Save goes
 * the other way: Serialize builds the text, WriteAll puts it in a temporary file, and a rename
 * swaps that in. The setters and getters touch only the map, so a change reaches the disk only
 * with Save.
 */
#include "Runtime/Foundation/PreferenceStore.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/StringFormat.h"

// File form: a header line, then one line per entry:
//   <type> <key length>:<key> <value length>:<value>\n
// Lengths make keys and values with any bytes (blanks, line breaks, NULs) round-trip.
static const char kHeader[] = "KavraPreferences 1\n";

// Shared by all stores in the process.
static PreferenceStore::BeforeReplaceHook s_BeforeReplaceHook = nullptr;

void PreferenceStore::SetBeforeReplaceHookForTests(BeforeReplaceHook hook)
{
    s_BeforeReplaceHook = hook;
}

PreferenceStore::PreferenceStore(std::string path)
    : m_Path(std::move(path))
{
}

// A missing key leaves the caller's type untouched.
bool PreferenceStore::GetType(const std::string& key, Type& type) const
{
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        return false;
    type = it->second.type;
    return true;
}

void PreferenceStore::SetString(const std::string& key, const std::string& value)
{
    m_Values[key] = Value{Type::String, value};
}

// A set replaces the type along with the text, so a key that held a string becomes an integer.
void PreferenceStore::SetInt(const std::string& key, int32_t value)
{
    m_Values[key] = Value{Type::Int, FormatString("%d", (int)value)};
}

void PreferenceStore::SetFloat(const std::string& key, float value)
{
    // Hexadecimal float text is exact, so a value reads back bit for bit (NaN aside).
    m_Values[key] = Value{Type::Float, FormatString("%a", (double)value)};
}

void PreferenceStore::SetBool(const std::string& key, bool value)
{
    m_Values[key] = Value{Type::Bool, value ? "1" : "0"};
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& defaultValue) const
{
    auto it = m_Values.find(key);
    if (it == m_Values.end() || it->second.type != Type::String)
        return defaultValue;
    return it->second.text;
}

int32_t PreferenceStore::GetInt(const std::string& key, int32_t defaultValue) const
{
    auto it = m_Values.find(key);
    if (it == m_Values.end() || (it->second.type != Type::Int && it->second.type != Type::Bool))
        return defaultValue;
    // The text needs no check here: it came from SetInt or SetBool, or passed IsValidNumberText on
    // loading. A flag's "1" gives 1.
    return (int32_t)strtol(it->second.text.c_str(), nullptr, 10);
}

float PreferenceStore::GetFloat(const std::string& key, float defaultValue) const
{
    auto it = m_Values.find(key);
    if (it == m_Values.end() || it->second.type != Type::Float)
        return defaultValue;
    return (float)strtod(it->second.text.c_str(), nullptr);
}

// The map is sorted by key, so equal contents give equal bytes. The integer 5 under the key "a b"
// becomes "i 3:a b 1:5" and a line break.
std::string PreferenceStore::Serialize() const
{
    std::string out(kHeader);
    for (const auto& [key, value] : m_Values)
    {
        out += (char)value.type;
        out += FormatString(" %zu:", key.size());
        out += key;
        out += FormatString(" %zu:", value.text.size());
        out += value.text;
        out += '\n';
    }
    return out;
}

// Reads "<decimal>:" then that many bytes, checked against what is left.
static bool ReadCounted(const std::string& data, size_t& pos, std::string& out)
{
    // Nineteen digits always fit in 64 bits, so the sum cannot overflow. A twentieth digit ends
    // the loop and then fails the test for the colon.
    uint64_t length = 0;
    size_t digits = 0;
    while (pos < data.size() && data[pos] >= '0' && data[pos] <= '9' && digits < 19)
    {
        length = length * 10 + uint64_t(data[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits == 0 || pos >= data.size() || data[pos] != ':')
        return false;
    ++pos;
    // Comparing with the bytes left, instead of adding length to pos, keeps a huge length from
    // wrapping past the check.
    if (length > uint64_t(data.size() - pos))
        return false;
    out.assign(data, pos, (size_t)length);
    pos += (size_t)length;
    return true;
}

static bool IsValidNumberText(PreferenceStore::Type type, const std::string& text)
{
    if (text.empty())
        return false;
    if (type == PreferenceStore::Type::Bool)
        return text == "0" || text == "1";
    char* end = nullptr;
    // strtol reports overflow only through errno and never clears it, so a stale value would
    // reject good text.
    errno = 0;
    if (type == PreferenceStore::Type::Int)
    {
        long v = strtol(text.c_str(), &end, 10);
        // The range test matters where long is wider than 32 bits: 3000000000 parses without an
        // error but does not fit.
        return errno == 0 && *end == '\0' && v >= INT32_MIN && v <= INT32_MAX;
    }
    // Only the form is checked, not the range. Infinity, which SetFloat writes as "inf", is
    // accepted.
    strtod(text.c_str(), &end);
    return *end == '\0';
}

// One entry at pos: on success pos is past its line end; on failure why names what was wrong and
// key holds the entry's key when that much could be read.
static bool ReadEntry(const std::string& data, size_t& pos, PreferenceStore::Type& type, std::string& key,
                      std::string& text, const char*& why)
{
    // The caller guarantees that pos is inside data. Here why is set ahead of each group of
    // checks, so it means something only when the result is false.
    key.clear();
    type = (PreferenceStore::Type)data[pos];
    why = "its type is unknown";
    if (type != PreferenceStore::Type::String && type != PreferenceStore::Type::Int &&
        type != PreferenceStore::Type::Float && type != PreferenceStore::Type::Bool)
        return false;
    why = "it is cut short or malformed";
    if (++pos >= data.size() || data[pos] != ' ')
        return false;
    ++pos;
    // The key is named in reports only once the blank after it shows it was read as written.
    std::string read;
    if (!ReadCounted(data, pos, read) || pos >= data.size() || data[pos] != ' ')
        return false;
    key.swap(read);
    ++pos;
    if (!ReadCounted(data, pos, text))
        return false;
    if (pos >= data.size() || data[pos] != '\n')
        return false;
    // Moving past the line end comes before the value check, so an entry with a bad number is read
    // whole but still refused.
    ++pos;
    why = "its value is not a number of its type";
    return type == PreferenceStore::Type::String || IsValidNumberText(type, text);
}

// Where the next entry may start after damage at from: just past a line end, with an entry that
// reads. data.size() when there is none.
static size_t NextReadableEntry(const std::string& data, size_t from)
{
    // The search begins at a line end, never at from itself, so each call moves forward and the
    // loop in Deserialize must finish.
    for (size_t end = data.find('\n', from); end != std::string::npos; end = data.find('\n', end + 1))
    {
        size_t pos = end + 1;
        if (pos >= data.size())
            break;
        PreferenceStore::Type type;
        std::string key, text;
        const char* why = nullptr;
        // The entry is parsed here only as a test. The caller gets its start and reads it again.
        if (ReadEntry(data, pos, type, key, text, why))
            return end + 1;
    }
    return data.size();
}

bool PreferenceStore::Deserialize(const std::string& data, std::vector<std::string>* damaged)
{
    m_Values.clear();
    auto report = [damaged](const std::string& what) {
        if (damaged != nullptr)
            damaged->push_back(what);
    };
    const size_t headerLength = sizeof(kHeader) - 1;
    size_t pos = headerLength;
    bool sound = true;
    // compare clamps to the data's length, so an empty or short file simply differs from the
    // header.
    if (data.compare(0, headerLength, kHeader) != 0)
    {
        // Entries after a damaged header are still worth keeping.
        sound = false;
        report(data.empty() ? std::string("the file is empty") : std::string("the header is damaged"));
        // The text up to the first line end counts as the damaged header and is skipped.
        pos = NextReadableEntry(data, 0);
    }
    while (pos < data.size())
    {
        const size_t start = pos;
        Type type;
        std::string key, text;
        const char* why = nullptr;
        if (ReadEntry(data, pos, type, key, text, why))
        {
            // When a key occurs twice, the later entry wins.
            m_Values[key] = Value{type, text};
            continue;
        }
        sound = false;
        if (!key.empty())
            report(FormatString("the entry \"%s\" at byte %zu (%s)", key.c_str(), start, why));
        else
            report(FormatString("the entry at byte %zu (%s)", start, why));
        // The search restarts from the entry's start, not from pos: a wrong length, say 50 for a
        // value of 5 bytes, may have carried pos over good entries that would then be lost.
        pos = NextReadableEntry(data, start);
    }
    return sound;
}

bool PreferenceStore::Load()
{
    m_Values.clear();
    FILE* file = fopen(m_Path.c_str(), "rb");
    if (file == nullptr)
    {
        // A first run has no file yet, which counts as a successful load of an empty store.
        if (errno == ENOENT)
            return true;
        LogMessage(FormatString("Failed to read preferences file %s: %s", m_Path.c_str(), strerror(errno)).c_str(),
                   0, "", 0, LogMode::Error, 0, 0);
        return false;
    }
    std::string data;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
        data.append(buffer, n);
    // fread returns 0 both at the end and on an error. Only ferror tells them apart, and it must
    // be asked before the file is closed.
    bool readError = ferror(file) != 0;
    fclose(file);
    if (readError)
    {
        // Nothing was parsed yet, so the store stays empty instead of holding part of the file.
        LogMessage(FormatString("Preferences file %s could not be read and was ignored", m_Path.c_str()).c_str(), 0, "",
                   0, LogMode::Error, 0, 0);
        return false;
    }
    std::vector<std::string> damaged;
    if (Deserialize(data, &damaged))
        return true;
    // The damaged file is kept for whoever wants to look at it before a save replaces it.
    const std::string copy = m_Path + ".damaged";
    // The copy is made from the bytes already in memory. If it fails, the entries kept still stand
    // and only the message changes.
    const bool copied = WriteBytesToFile(data.data(), (int64_t)data.size(), copy);
    std::string what;
    const size_t kNamed = 8;
    // A badly damaged file could list thousands of parts, so the message names eight: ten parts
    // give eight and "and 2 more".
    for (size_t i = 0; i < damaged.size() && i < kNamed; ++i)
        what += (i == 0 ? "" : "; ") + damaged[i];
    if (damaged.size() > kNamed)
        what += FormatString("; and %zu more", damaged.size() - kNamed);
    const std::string message = FormatString("Preferences file %s is damaged: dropped %s; kept %zu sound entries. ",
                                             m_Path.c_str(), what.c_str(), m_Values.size()) +
                                (copied ? "The damaged file was copied to " : "The damaged file could not be copied to ") +
                                copy;
    LogMessage(message.c_str(), 0, "", 0, LogMode::Warning, 0, 0);
    return false;
}

static bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped. A
        // signal before any byte was written is simply retried.
        ssize_t n = write(fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= (size_t)n;
    }
    return true;
}

// Makes the rename itself durable; a folder that cannot be synced only loses that guarantee.
static void SyncFolder(const std::string& folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

bool PreferenceStore::Save() const
{
    std::string folder = DeleteLastPathNameComponent(m_Path);
    if (!folder.empty() && !CreateDirectoryRecursive(folder))
    {
        LogMessage(FormatString("Failed to create the folder of preferences file %s", m_Path.c_str()).c_str(), 0, "",
                   0, LogMode::Error, 0, 0);
        return false;
    }
    // The temporary file sits in the store's own folder because rename cannot cross file systems.
    // mkstemp fills in the X's in place, so the string then holds the real name.
    std::string temporary = m_Path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0)
    {
        LogMessage(FormatString("Failed to write preferences file %s: %s", m_Path.c_str(), strerror(errno)).c_str(), 0,
                   "", 0, LogMode::Error, 0, 0);
        return false;
    }
    std::string data = Serialize();
    // The data must be on disk before the rename. Otherwise a power loss could leave the new name
    // on a file with missing contents.
    bool ok = WriteAll(fd, data.data(), data.size()) && fsync(fd) == 0;
    // Kept for the message, as close and unlink below may overwrite errno.
    int savedErrno = errno;
    // close stands first so that the descriptor is released even when writing failed.
    ok = close(fd) == 0 && ok;
    if (ok && s_BeforeReplaceHook != nullptr)
        s_BeforeReplaceHook(temporary);
    if (ok && rename(temporary.c_str(), m_Path.c_str()) != 0)
    {
        savedErrno = errno;
        ok = false;
    }
    // An empty folder means a bare file name, whose entry lives in the current directory.
    if (ok)
        SyncFolder(folder.empty() ? std::string(".") : folder);
    if (!ok)
    {
        // A failed save removes its temporary file, and the store's old file stays as it was.
        unlink(temporary.c_str());
        LogMessage(FormatString("Failed to write preferences file %s: %s", m_Path.c_str(), strerror(savedErrno)).c_str(),
                   0, "", 0, LogMode::Error, 0, 0);
    }
    return ok;
}
