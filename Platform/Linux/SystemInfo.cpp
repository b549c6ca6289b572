/*
 * Answers the engine's questions about the machine from /proc, /sys, the environment and a few
 * system calls. The work is split in two: parsers that take text or a folder path, and queries
 * that hand them the real locations. The small readers at the top turn an unreadable file into
 * false or an empty string, so a query moves on to its next source or its default instead of
 * failing. Facts that stay fixed are kept in function-local statics, while the processor count and
 * its cgroup limit are read again on each call.
 */
#include "Platform/Linux/SystemInfo.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sched.h>
#include <set>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <utility>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Foundation/StringUtilities.h"

namespace
{
// Leaves value untouched when the file is missing or does not start with a number, so a caller can
// preset a default and ignore the result, as the "online" check does.
bool ReadIntFile(const std::string& path, long long& value)
{
    FILE* f = fopen(path.c_str(), "r");
    if (f == nullptr)
        return false;
    bool ok = fscanf(f, "%lld", &value) == 1;
    fclose(f);
    return ok;
}

// The first line of a small system file, blanks trimmed; empty when it cannot be read.
std::string ReadFirstLine(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "r");
    if (f == nullptr)
        return std::string();
    // A longer line is cut at 1023 characters, the room fgets leaves for the terminator.
    char line[1024];
    std::string text;
    if (fgets(line, sizeof(line), f) != nullptr)
        text = Trim(line);
    fclose(f);
    return text;
}

// Files under /proc report a size of 0: they are read to the end.
std::string ReadSystemText(const char* path)
{
    std::string text;
    FILE* f = fopen(path, "r");
    if (f == nullptr)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        text.append(buffer, n);
    fclose(f);
    return text;
}

// "key<blanks>: value" lines of /proc/cpuinfo, one record per processor (records end at a blank line).
std::vector<std::vector<std::pair<std::string, std::string>>> CpuInfoRecords(const std::string& cpuinfo)
{
    // Starts with one empty record so that records.back() is valid from the first line on. A
    // record left empty at the end is removed after the loop.
    std::vector<std::vector<std::pair<std::string, std::string>>> records(1);
    size_t start = 0;
    while (start < cpuinfo.size())
    {
        size_t end = cpuinfo.find('\n', start);
        if (end == std::string::npos)
            end = cpuinfo.size();
        const std::string line = cpuinfo.substr(start, end - start);
        start = end + 1;
        const size_t colon = line.find(':');
        // A blank line closes the current record only if it holds something, so several blank
        // lines in a row add no empty records. Other lines without a colon are skipped.
        if (colon == std::string::npos)
        {
            if (Trim(line).empty() && !records.back().empty())
                records.emplace_back();
            continue;
        }
        // The split is at the first colon, so a value may contain more of them. Trimming removes
        // the tabs used for alignment: "cpu MHz\t\t: 2893.202" becomes "cpu MHz" and "2893.202".
        std::string key = Trim(std::string_view(line).substr(0, colon));
        // A "processor" line also starts a record, should the blank lines be missing.
        if (key == "processor" && !records.back().empty())
            records.emplace_back();
        records.back().emplace_back(std::move(key), Trim(std::string_view(line).substr(colon + 1)));
    }
    if (records.back().empty())
        records.pop_back();
    return records;
}

// The whole text has to be a number. On "12abc" it returns false but has already stored 12 in
// value, so a caller must not count on its old value after a failure.
bool ParseSmallInt(const std::string& text, long long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = strtoll(text.c_str(), &end, 10);
    return *end == '\0';
}

const char kSysfsCpuFolder[] = "/sys/devices/system/cpu";

void KernelVersion(int& major, int& minor, int& patch)
{
    major = minor = patch = 0;
    utsname name;
    if (uname(&name) == 0)
        ParseKernelRelease(name.release, major, minor, patch);
}
} // namespace

// Hardware threads of one core share a (package, core) pair, and the set merges them. With cpu0 to
// cpu3 reporting (0,0), (0,1), (0,0), (0,1) the answer is 2. The package is part of the pair
// because core ids may repeat from one package to the next.
int CountPhysicalCoresInSysfs(const std::string& cpuFolder)
{
    DIR* dir = opendir(cpuFolder.c_str());
    if (dir == nullptr)
        return 0;
    std::set<std::pair<long long, long long>> cores;
    while (dirent* entry = readdir(dir))
    {
        int index = 0;
        char tail = 0;
        // Exactly one conversion must succeed: "cpu12" gives 1, "cpufreq" gives 0, and a name with
        // anything after the number gives 2 because %c matches too.
        if (sscanf(entry->d_name, "cpu%d%c", &index, &tail) != 1)
            continue;
        const std::string cpu = AppendPathName(cpuFolder, entry->d_name);
        long long online = 1;
        ReadIntFile(AppendPathName(cpu, "online"), online); // cpu0 usually has no such file: it is always online
        if (!online)
            continue;
        long long package = 0, core = 0;
        if (!ReadIntFile(AppendPathName(cpu, "topology/physical_package_id"), package) ||
            !ReadIntFile(AppendPathName(cpu, "topology/core_id"), core))
            continue;
        cores.insert({package, core});
    }
    closedir(dir);
    return (int)cores.size();
}

int CountPhysicalCoresInCpuInfo(const std::string& cpuinfo)
{
    std::set<std::pair<long long, long long>> cores;
    for (const auto& record : CpuInfoRecords(cpuinfo))
    {
        // A core of -1 marks a record without a usable core id, which is not counted. A missing
        // "physical id" just means package 0.
        long long package = 0, core = -1;
        for (const auto& [key, value] : record)
        {
            if (key == "physical id")
                ParseSmallInt(value, package);
            else if (key == "core id" && !ParseSmallInt(value, core))
                core = -1;
        }
        if (core >= 0)
            cores.insert({package, core});
    }
    return (int)cores.size();
}

int ParseCpuInfoMHz(const std::string& cpuinfo)
{
    for (const auto& record : CpuInfoRecords(cpuinfo))
        for (const auto& [key, value] : record)
            if (key == "cpu MHz")
            {
                // Text that is no number yields 0 from strtod. The upper bound keeps the cast
                // within int, and NaN fails both comparisons, so it gives 0 as well.
                const double mhz = strtod(value.c_str(), nullptr);
                return mhz > 0.0 && mhz < 1e9 ? (int)mhz : 0;
            }
    return 0;
}

std::string ParseCpuInfoModelName(const std::string& cpuinfo)
{
    for (const auto& record : CpuInfoRecords(cpuinfo))
        for (const auto& [key, value] : record)
            if (key == "model name")
                return value;
    return std::string();
}

std::string CollapseBlankRuns(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // The cast matters: isspace is undefined for negative values, which bytes of non-ASCII
        // text can have where char is signed.
        const bool blank = isspace((unsigned char)text[i]) != 0;
        if (blank && i + 1 < text.size() && isspace((unsigned char)text[i + 1]))
            continue;
        out += text[i];
    }
    return out;
}

bool ParseKernelRelease(const char* release, int& major, int& minor, int& patch)
{
    major = minor = patch = 0;
    // sscanf stops at the first mismatch and the zeros set above remain: "6.1-rc3" gives 6, 1, 0
    // and still counts as success.
    return release != nullptr && sscanf(release, "%d.%d.%d", &major, &minor, &patch) >= 1;
}

std::string FindPrimaryMACAddress(const std::string& netFolder)
{
    DIR* dir = opendir(netFolder.c_str());
    if (dir == nullptr)
        return std::string();
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    closedir(dir);
    // readdir promises no order; sorting keeps the choice the same from run to run. The order is
    // by bytes, so "eth10" comes before "eth2".
    std::sort(names.begin(), names.end());
    // Interfaces backed by a device (not bridges, tunnels or virtual pairs) come first.
    std::string firstVirtual;
    for (const std::string& name : names)
    {
        const std::string folder = AppendPathName(netFolder, name);
        long long type = 0;
        const bool loopback = name == "lo" || (ReadIntFile(AppendPathName(folder, "type"), type) && type == 772);
        if (loopback)
            continue;
        unsigned int b[6];
        char tail = 0;
        const std::string address = ReadFirstLine(AppendPathName(folder, "address"));
        // Demands exactly six bytes. The trailing %c raises the count to 7 when the address goes
        // on, as longer hardware addresses do, and an empty or unreadable file gives no match.
        if (sscanf(address.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &tail) != 6)
            continue;
        if ((b[0] | b[1] | b[2] | b[3] | b[4] | b[5]) == 0)
            continue;
        const std::string text = FormatString("%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
        // A device-backed interface ends the search at once, while a virtual one is only
        // remembered. With "docker0" and "eth0", docker0 sorts first and is kept aside, then eth0
        // is returned.
        if (access(AppendPathName(folder, "device").c_str(), F_OK) == 0)
            return text;
        if (firstVirtual.empty())
            firstVirtual = text;
    }
    return firstVirtual;
}

std::vector<std::string> ParseMappedImagePaths(const std::string& maps)
{
    std::set<std::string> paths;
    std::vector<std::string> lines;
    SplitAtChar(maps, '\n', lines);
    for (const std::string& line : lines)
    {
        // address perms offset device inode path
        char perms[8] = {};
        // %n does not add to sscanf's result, so pathStart staying at -1 is the only sign that the
        // line ended before the path column.
        int pathStart = -1;
        if (sscanf(line.c_str(), "%*s %7s %*s %*s %*s %n", perms, &pathStart) < 1 || pathStart < 0)
            continue;
        // Anonymous mappings have nothing at pathStart, and entries such as "[vdso]" or "[stack]"
        // do not begin with a slash; neither has a file to measure.
        if (strchr(perms, 'x') == nullptr || (size_t)pathStart >= line.size() || line[(size_t)pathStart] != '/')
            continue;
        std::string path = line.substr((size_t)pathStart);
        // The kernel marks a replaced file; its size is not the image's any more.
        if (EndsWith(path, " (deleted)"))
            continue;
        paths.insert(path);
    }
    return std::vector<std::string>(paths.begin(), paths.end());
}

int ParseCgroupCpuMax(const std::string& text)
{
    // "<quota> <period>" in microseconds, or "max <period>" when unlimited.
    long long quota = 0, period = 0;
    char tail = 0;
    const std::string line = Trim(text.substr(0, text.find('\n')));
    // "max 100000" fails at the first number and so counts as no quota. The %c rejects a line with
    // a third item.
    if (sscanf(line.c_str(), "%lld %lld %c", &quota, &period, &tail) != 2 || quota <= 0 || period <= 0)
        return 0;
    // 150000 100000 gives 1 with a remainder, hence 2. Rounding up after the division avoids the
    // overflow that adding to a huge quota first could cause.
    const long long count = quota / period + (quota % period != 0 ? 1 : 0);
    return (int)std::min<long long>(count, 1 << 20);
}

int ReadCgroupCpuQuota(const std::string& cgroupRoot, const std::string& selfCgroup)
{
    // The unified hierarchy's entry is "0::<path>"; every cgroup from there up to the root limits.
    std::string path;
    std::vector<std::string> lines;
    SplitAtChar(selfCgroup, '\n', lines);
    for (const std::string& line : lines)
        if (line.compare(0, 3, "0::") == 0)
            path = line.substr(3);
    // Without a unified entry only the root is examined. A path containing "/.." is replaced too,
    // since following it would lead out of cgroupRoot.
    if (path.empty() || path[0] != '/' || path.find("/..") != std::string::npos)
        path = "/";
    int lowest = 0;
    for (;;)
    {
        // The root is joined as an empty string to avoid a double slash. A level without a
        // readable cpu.max parses as 0 and sets no limit.
        const int quota = ParseCgroupCpuMax(ReadFirstLine(cgroupRoot + (path == "/" ? std::string() : path) + "/cpu.max"));
        if (quota > 0 && (lowest == 0 || quota < lowest))
            lowest = quota;
        if (path == "/")
            break;
        const size_t slash = path.find_last_of('/');
        // Cuts the last component: "/a/b" is followed by "/a", then "/". The last step must yield
        // "/" and not an empty string, because the loop ends only on "/".
        path = slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
    }
    return lowest;
}

int GetProcessorCount()
{
    int count = 0;
    // The set grows until it holds every processor the kernel knows of.
    for (int size = 1024; size <= (1 << 20) && count == 0; size *= 2)
    {
        cpu_set_t* set = CPU_ALLOC(size);
        if (set == nullptr)
            break;
        const size_t bytes = CPU_ALLOC_SIZE(size);
        CPU_ZERO_S(bytes, set);
        // EINVAL means that the set is too small for the kernel's mask, so the loop tries again
        // with twice the size. Any other error sets size to the limit, which the loop's doubling
        // then passes; the set is still freed on the way out.
        if (sched_getaffinity(0, bytes, set) == 0)
            count = CPU_COUNT_S(bytes, set);
        else if (errno != EINVAL)
            size = 1 << 20;
        CPU_FREE(set);
    }
    if (count <= 0)
    {
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        count = online > 0 ? (int)online : 1;
    }
    const int quota = ReadCgroupCpuQuota("/sys/fs/cgroup", ReadSystemText("/proc/self/cgroup"));
    return quota > 0 ? std::min(count, quota) : count;
}

int GetPhysicalProcessorCount()
{
    // Only the hardware count is cached. The cap below is computed on each call, so a change of
    // affinity or quota shows: 8 cores with 2 allowed processors give 2.
    static const int machine = [] {
        int n = CountPhysicalCoresInSysfs(kSysfsCpuFolder);
        if (n <= 0)
            n = CountPhysicalCoresInCpuInfo(ReadSystemText("/proc/cpuinfo"));
        return n > 0 ? n : 1;
    }();
    return std::min(machine, GetProcessorCount());
}

std::string GetOperatingSystem()
{
    int major = 0, minor = 0, fix = 0;
    KernelVersion(major, minor, fix);
    return FormatString("Linux %i.%i.%i", major, minor, fix);
}

int GetOSVersionNumber()
{
    int major = 0, minor = 0, patch = 0;
    KernelVersion(major, minor, patch);
    // For example, 6.1.12 gives 600 + 10 + 12 = 622, the same as 6.2.2, so the number does not
    // identify a release uniquely.
    return major * 100 + minor * 10 + patch;
}

const char* GetOSName()
{
    return "Linux";
}

std::string GetProcessorType()
{
    static const std::string type = [] {
#if defined(__x86_64__) || defined(__i386__)
        unsigned int regs[12] = {};
        // clang's <cpuid.h> returns int here, GCC's unsigned int.
        if (static_cast<unsigned int>(__get_cpuid_max(0x80000000u, nullptr)) >= 0x80000004u)
        {
            // Each of the three leaves returns 16 characters of the name in EAX, EBX, ECX and EDX,
            // in that order, so the 12 registers laid end to end form the 48-byte text.
            for (unsigned int i = 0; i < 3; ++i)
                __get_cpuid(0x80000002u + i, &regs[i * 4 + 0], &regs[i * 4 + 1], &regs[i * 4 + 2], &regs[i * 4 + 3]);
            // The extra byte keeps the text terminated even if the processor fills all 48. A brand
            // that is all blanks falls through to /proc/cpuinfo.
            char brand[49] = {};
            memcpy(brand, regs, 48);
            if (!Trim(brand).empty())
                return CollapseBlankRuns(brand);
        }
#endif
        const std::string model = ParseCpuInfoModelName(ReadSystemText("/proc/cpuinfo"));
        return model.empty() ? std::string("Unknown") : CollapseBlankRuns(model);
    }();
    return type;
}

int GetProcessorFrequencyMHz()
{
    // The nominal clock when the driver tells it, else the highest; kHz in both files.
    const std::string cpu0 = AppendPathName(kSysfsCpuFolder, "cpu0/cpufreq");
    const char* files[] = {"base_frequency", "cpuinfo_max_freq"};
    for (const char* file : files)
    {
        long long kHz = 0;
        // 3600000 kHz gives 3600. The cap is applied before the cast, so an absurd value cannot
        // overflow int.
        if (ReadIntFile(AppendPathName(cpu0, file), kHz) && kHz > 0)
            return (int)std::min<long long>(kHz / 1000, 1000000);
    }
    return ParseCpuInfoMHz(ReadSystemText("/proc/cpuinfo"));
}

int GetSystemMemorySizeMB()
{
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // The product is formed in 64 bits because long may have only 32: 4194304 pages of 4096 bytes
    // are 17179869184 bytes, or 16384 MB.
    return (int)((unsigned long long)pages * (unsigned long long)pageSize / (1024ull * 1024ull));
}

std::string GetDeviceModel()
{
    static const std::string model = ReadFirstLine("/sys/class/dmi/id/product_name");
    return model;
}

std::string GetDeviceName()
{
    static const std::string name = [] {
        // gethostname need not terminate a name it had to cut, so the buffer starts zeroed and its
        // last byte is withheld from the call.
        char buffer[256] = {};
        if (gethostname(buffer, sizeof(buffer) - 1) != 0)
            return std::string();
        return std::string(buffer);
    }();
    return name;
}

std::string GetDeviceUniqueIdentifier()
{
    static const std::string identifier = [] {
        std::string id = ReadFirstLine("/etc/machine-id");
        return id.empty() ? ReadFirstLine("/var/lib/dbus/machine-id") : id;
    }();
    return identifier;
}

std::string GetPrimaryMACAddress()
{
    return FindPrimaryMACAddress("/sys/class/net");
}

std::string GetTemporaryFolder()
{
    const char* folder = getenv("TMPDIR");
    return folder != nullptr ? std::string(folder) : std::string();
}

std::string GetCachesFolder()
{
    // A relative XDG_CACHE_HOME is invalid by the base-directory rules and ignored.
    const char* cache = getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/')
        return cache;
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return std::string();
    return AppendPathName(home, ".cache");
}

int GetApplicationImageSizeMB()
{
    int64_t bytes = GetFileLength("/proc/self/exe");
    for (const std::string& path : ParseMappedImagePaths(ReadSystemText("/proc/self/maps")))
        bytes += GetFileLength(path);
    // Divides once, after summing, so that files smaller than 1 MB still contribute to the total.
    return (int)(bytes / (1024 * 1024));
}
