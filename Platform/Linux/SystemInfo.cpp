#include "Platform/Linux/SystemInfo.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <set>
#include <sys/utsname.h>
#include <unistd.h>
#include <utility>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "Runtime/Foundation/StringFormat.h"

namespace
{
bool ReadIntFile(const char* path, int& value)
{
    FILE* f = fopen(path, "r");
    if (f == nullptr)
        return false;
    bool ok = fscanf(f, "%d", &value) == 1;
    fclose(f);
    return ok;
}

// Distinct (package, core) pairs of the online processors.
int CountPhysicalCoresFromSysfs()
{
    DIR* dir = opendir("/sys/devices/system/cpu");
    if (dir == nullptr)
        return 0;
    std::set<std::pair<int, int>> cores;
    while (dirent* entry = readdir(dir))
    {
        int index = 0;
        char tail = 0;
        if (sscanf(entry->d_name, "cpu%d%c", &index, &tail) != 1)
            continue;
        char path[256];
        int online = 1;
        snprintf(path, sizeof(path), "/sys/devices/system/cpu/cpu%d/online", index);
        ReadIntFile(path, online); // cpu0 usually has no such file: it is always online
        if (!online)
            continue;
        int package = 0, core = 0;
        snprintf(path, sizeof(path), "/sys/devices/system/cpu/cpu%d/topology/physical_package_id", index);
        if (!ReadIntFile(path, package))
            continue;
        snprintf(path, sizeof(path), "/sys/devices/system/cpu/cpu%d/topology/core_id", index);
        if (!ReadIntFile(path, core))
            continue;
        cores.insert({package, core});
    }
    closedir(dir);
    return (int)cores.size();
}

std::string CollapseBlanks(const char* text)
{
    std::string out;
    bool lastBlank = false;
    for (const char* p = text; *p; ++p)
    {
        bool blank = *p == ' ' || *p == '\t';
        if (blank && lastBlank)
            continue;
        out += blank ? ' ' : *p;
        lastBlank = blank;
    }
    return out;
}
}

int GetPhysicalProcessorCount()
{
    static const int count = [] {
        int n = CountPhysicalCoresFromSysfs();
        if (n <= 0)
            n = (int)sysconf(_SC_NPROCESSORS_ONLN);
        return n > 0 ? n : 1;
    }();
    return count;
}

int GetProcessorCount()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? (int)n : 1;
}

std::string GetOperatingSystem()
{
    utsname name;
    int major = 0, minor = 0, fix = 0;
    if (uname(&name) == 0)
        sscanf(name.release, "%d.%d.%d", &major, &minor, &fix);
    return FormatString("Linux %i.%i.%i", major, minor, fix);
}

std::string GetProcessorType()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned int regs[12] = {};
    unsigned int maxLeaf = __get_cpuid_max(0x80000000u, nullptr);
    if (maxLeaf >= 0x80000004u)
    {
        for (unsigned int i = 0; i < 3; ++i)
            __get_cpuid(0x80000002u + i, &regs[i * 4 + 0], &regs[i * 4 + 1], &regs[i * 4 + 2], &regs[i * 4 + 3]);
        char brand[49] = {};
        memcpy(brand, regs, 48);
        std::string text = CollapseBlanks(brand);
        if (!text.empty() && text != " ")
            return text;
    }
#endif
    FILE* f = fopen("/proc/cpuinfo", "r");
    if (f != nullptr)
    {
        char line[512];
        while (fgets(line, sizeof(line), f))
        {
            if (strncmp(line, "model name", 10) != 0)
                continue;
            const char* colon = strchr(line, ':');
            if (colon == nullptr)
                break;
            std::string text = CollapseBlanks(colon + 1);
            while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
                text.pop_back();
            if (!text.empty() && text[0] == ' ')
                text.erase(0, 1);
            fclose(f);
            return text.empty() ? "Unknown" : text;
        }
        fclose(f);
    }
    return "Unknown";
}

int GetSystemMemorySizeMB()
{
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return (int)((unsigned long long)pages * (unsigned long long)pageSize / (1024ull * 1024ull));
}
