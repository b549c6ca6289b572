#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sched.h>
#include <string>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Platform/Linux/BundlePaths.h"
#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/StringUtilities.h"
#include "Support/EnvironmentOverride.h"
#include "Support/TempFiles.h"

namespace
{
void WriteText(const std::string& path, const std::string& text)
{
    ASSERT_TRUE(CreateDirectoryRecursive(DeleteLastPathNameComponent(path)));
    ASSERT_TRUE(WriteBytesToFile(text.data(), (int64_t)text.size(), path));
}

// Two packages of two cores with two threads each, as /proc/cpuinfo lists them.
std::string FakeCpuInfo()
{
    std::string text;
    int processor = 0;
    for (int package = 0; package < 2; ++package)
        for (int thread = 0; thread < 2; ++thread)
            for (int core = 0; core < 2; ++core)
                text += "processor\t: " + std::to_string(processor++) +
                        "\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R)   CPU  E5-2680 0 @ 2.70GHz\n"
                        "cpu MHz\t\t: 2699.998\nphysical id\t: " +
                        std::to_string(package) + "\ncore id\t\t: " + std::to_string(core * 4) + "\n\n";
    return text;
}
} // namespace

TEST(SystemInfo, BlankRunsShrinkToTheirLastCharacter)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"Intel   Core", "Intel Core"}, {"  lead", " lead"},  {"trail  ", "trail "},
        {" \t x", " x"},              {"a\t \tb", "a\tb"},   {"a b", "a b"},
        {"", ""},                     {" ", " "},            {"   ", " "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollapseBlankRuns(c.text), c.expected) << '"' << c.text << '"';
}

TEST(SystemInfo, CpuInfoText)
{
    const std::string fake = FakeCpuInfo();
    EXPECT_EQ(CountPhysicalCoresInCpuInfo(fake), 4);
    EXPECT_EQ(ParseCpuInfoMHz(fake), 2699);
    EXPECT_EQ(ParseCpuInfoModelName(fake), "Intel(R) Xeon(R)   CPU  E5-2680 0 @ 2.70GHz");
    // Without core ids (some virtual machines, other processors) nothing can be counted.
    const std::string bare = "processor\t: 0\nBogoMIPS\t: 48.00\n\nprocessor\t: 1\nBogoMIPS\t: 48.00\n";
    EXPECT_EQ(CountPhysicalCoresInCpuInfo(bare), 0);
    EXPECT_EQ(ParseCpuInfoMHz(bare), 0);
    EXPECT_EQ(ParseCpuInfoModelName(bare), "");
    EXPECT_EQ(CountPhysicalCoresInCpuInfo(""), 0);
    // Damaged numbers are not counted.
    EXPECT_EQ(CountPhysicalCoresInCpuInfo("processor : 0\ncore id : x\n\nprocessor : 1\ncore id : 3\n"), 1);
    EXPECT_EQ(ParseCpuInfoMHz("cpu MHz : -5\n"), 0);
}

TEST(SystemInfo, SysfsCoreCount)
{
    TempFolder folder;
    struct Cpu
    {
        int index;
        int package;
        int core;
        const char* online; // null: no file (cpu0 usually has none)
    };
    const Cpu cpus[] = {{0, 0, 0, nullptr}, {1, 0, 1, "1\n"}, {2, 0, 0, "1\n"}, {3, 0, 1, "1\n"},
                        {4, 1, 0, "1\n"},   {5, 1, 5, "0\n"}};
    for (const Cpu& cpu : cpus)
    {
        const std::string base = folder.Path("cpu/cpu" + std::to_string(cpu.index));
        WriteText(base + "/topology/physical_package_id", std::to_string(cpu.package) + "\n");
        WriteText(base + "/topology/core_id", std::to_string(cpu.core) + "\n");
        if (cpu.online != nullptr)
            WriteText(base + "/online", cpu.online);
    }
    // Entries that are not processors, and a processor without topology.
    WriteText(folder.Path("cpu/cpufreq/boost"), "1\n");
    WriteText(folder.Path("cpu/cpuidle/current_driver"), "none\n");
    WriteText(folder.Path("cpu/cpu9x/topology/core_id"), "7\n");
    ASSERT_TRUE(CreateDirectoryRecursive(folder.Path("cpu/cpu6")));
    // (0,0), (0,1), (1,0); cpu5 is offline.
    EXPECT_EQ(CountPhysicalCoresInSysfs(folder.Path("cpu")), 3);
    EXPECT_EQ(CountPhysicalCoresInSysfs(folder.Path("none")), 0);
}

TEST(SystemInfo, KernelRelease)
{
    struct Case
    {
        const char* release;
        bool ok;
        int major, minor, patch;
    };
    const Case cases[] = {
        {"6.1.0-18-amd64", true, 6, 1, 0}, {"5.15.123", true, 5, 15, 123}, {"4.19", true, 4, 19, 0},
        {"3", true, 3, 0, 0},              {"", false, 0, 0, 0},           {"x.1", false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        int major = -1, minor = -1, patch = -1;
        EXPECT_EQ(ParseKernelRelease(c.release, major, minor, patch), c.ok) << c.release;
        EXPECT_EQ(major, c.major) << c.release;
        EXPECT_EQ(minor, c.minor) << c.release;
        EXPECT_EQ(patch, c.patch) << c.release;
    }
    int major = 0, minor = 0, patch = 0;
    EXPECT_FALSE(ParseKernelRelease(nullptr, major, minor, patch));

    utsname name;
    ASSERT_EQ(uname(&name), 0);
    ParseKernelRelease(name.release, major, minor, patch);
    EXPECT_EQ(GetOperatingSystem(),
              "Linux " + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch));
    EXPECT_EQ(GetOSVersionNumber(), major * 100 + minor * 10 + patch);
    EXPECT_STREQ(GetOSName(), "Linux");
}

TEST(SystemInfo, PrimaryMACAddress)
{
    TempFolder folder;
    auto addInterface = [&](const std::string& name, const char* type, const char* address, bool device) {
        const std::string base = folder.Path("net/" + name);
        WriteText(base + "/type", type);
        WriteText(base + "/address", address);
        if (device)
        {
            ASSERT_TRUE(CreateDirectoryRecursive(base + "/device"));
        }
    };
    addInterface("lo", "772\n", "00:00:00:00:00:00\n", false);
    addInterface("loop2", "772\n", "12:34:56:78:9a:bc\n", false); // loopback by its type
    addInterface("br0", "1\n", "02:42:ac:11:00:01\n", false);     // virtual, first by name
    addInterface("eth1", "1\n", "00:00:00:00:00:00\n", true);     // no address
    addInterface("ib0", "32\n", "80:00:02:08:fe:80:00:00:00:00:00:00:00:00:00:00:00:00:00:01\n", true);
    addInterface("wlan0", "1\n", "AA:BB:CC:0D:0E:0F\n", true);
    addInterface("zeth", "1\n", "11:22:33:44:55:66\n", true);
    EXPECT_EQ(FindPrimaryMACAddress(folder.Path("net")), "aa:bb:cc:0d:0e:0f");

    TempFolder onlyVirtual;
    const std::string base = onlyVirtual.Path("net/veth0");
    WriteText(base + "/address", "02:42:ac:11:00:02\n");
    EXPECT_EQ(FindPrimaryMACAddress(onlyVirtual.Path("net")), "02:42:ac:11:00:02");
    EXPECT_EQ(FindPrimaryMACAddress(folder.Path("nothing")), "");
}

TEST(SystemInfo, MappedImages)
{
    const std::string maps =
        "55d0c0a00000-55d0c0a02000 r--p 00000000 fd:01 131 /usr/bin/kavra player\n"
        "55d0c0a02000-55d0c0a06000 r-xp 00002000 fd:01 131 /usr/bin/kavra player\n"
        "7f0000000000-7f0000020000 r-xp 00000000 fd:01 77 /usr/lib/x86_64-linux-gnu/libc.so.6\n"
        "7f0000020000-7f0000030000 r-xp 00020000 fd:01 77 /usr/lib/x86_64-linux-gnu/libc.so.6\n"
        "7f0000040000-7f0000041000 rw-p 00000000 fd:01 78 /usr/lib/data.bin\n"
        "7f0000050000-7f0000051000 r-xp 00000000 00:00 0 \n"
        "7f0000060000-7f0000061000 r-xp 00000000 fd:01 79 /tmp/replaced.so (deleted)\n"
        "7ffd00000000-7ffd00021000 rw-p 00000000 00:00 0 [stack]\n"
        "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0 [vsyscall]\n"
        "garbage\n";
    const std::vector<std::string> expected = {"/usr/bin/kavra player", "/usr/lib/x86_64-linux-gnu/libc.so.6"};
    EXPECT_EQ(ParseMappedImagePaths(maps), expected);
    EXPECT_TRUE(ParseMappedImagePaths("").empty());

    // This program's own image is at least its executable.
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(n, 0);
    const int64_t executable = GetFileLength(std::string(self, (size_t)n));
    EXPECT_GE(GetApplicationImageSizeMB(), (int)(2 * executable / (1024 * 1024)));
}

// A cgroup's "cpu.max" pays for quota / period processors, rounded up; no quota and malformed text
// give 0. The limit that counts is the lowest of the process's cgroup and those above it.
TEST(SystemInfo, CgroupCpuQuota)
{
    struct Case
    {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"max 100000\n", 0},   {"200000 100000\n", 2}, {"150000 100000", 2}, {"50000 100000\n", 1},
        {"400000 100000 x", 0}, {"-100 100000", 0},      {"100000 0", 0},      {"", 0},
        {"abc", 0},             {"100000", 0},           {"100001 100000", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseCgroupCpuMax(c.text), c.expected) << '"' << c.text << '"';

    TempFolder folder;
    WriteText(folder.Path("cg/cpu.max"), "max 100000\n");
    WriteText(folder.Path("cg/game/cpu.max"), "300000 100000\n");
    WriteText(folder.Path("cg/game/run/cpu.max"), "max 100000\n");
    const std::string root = folder.Path("cg");
    EXPECT_EQ(ReadCgroupCpuQuota(root, "0::/game/run\n"), 3);
    EXPECT_EQ(ReadCgroupCpuQuota(root, "12:cpu:/x\n0::/game\n"), 3);
    EXPECT_EQ(ReadCgroupCpuQuota(root, "0::/\n"), 0);
    // Without a unified-hierarchy line, or with a path that climbs out, only the root is read.
    EXPECT_EQ(ReadCgroupCpuQuota(root, "4:memory:/game\n"), 0);
    EXPECT_EQ(ReadCgroupCpuQuota(root, "0::/game/../game\n"), 0);
    WriteText(folder.Path("cg/cpu.max"), "100000 100000\n");
    EXPECT_EQ(ReadCgroupCpuQuota(root, "0::/game/run\n"), 1);
    EXPECT_EQ(ReadCgroupCpuQuota(folder.Path("none"), "0::/game\n"), 0);
}

TEST(SystemInfo, MachineQueries)
{
    EXPECT_GE(GetProcessorCount(), 1);
    EXPECT_GE(GetPhysicalProcessorCount(), 1);
    EXPECT_LE(GetPhysicalProcessorCount(), GetProcessorCount());
    // The processors this process may run on, unless a cgroup quota allows fewer.
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    EXPECT_LE(GetProcessorCount(), CPU_COUNT(&set));
    std::ifstream cgroupFile("/proc/self/cgroup");
    const std::string cgroup((std::istreambuf_iterator<char>(cgroupFile)), std::istreambuf_iterator<char>());
    if (ReadCgroupCpuQuota("/sys/fs/cgroup", cgroup) == 0)
    {
        EXPECT_EQ(GetProcessorCount(), CPU_COUNT(&set));
    }
    EXPECT_GT(GetSystemMemorySizeMB(), 0);
    EXPECT_GE(GetProcessorFrequencyMHz(), 0);
    const std::string type = GetProcessorType();
    EXPECT_FALSE(type.empty());
    EXPECT_EQ(CollapseBlankRuns(type), type);

    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
    std::string text;
    const std::string machineId = ReadStringFromFile(text, "/etc/machine-id") ? Trim(text) : std::string();
    const std::string model =
        ReadStringFromFile(text, "/sys/class/dmi/id/product_name") ? Trim(text) : std::string();
    // The cached answers are the same on every thread, first calls included.
    std::vector<std::string> names(4), ids(4), models(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            names[i] = GetDeviceName();
            ids[i] = GetDeviceUniqueIdentifier();
            models[i] = GetDeviceModel();
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(names[i], host);
        if (!machineId.empty())
        {
            EXPECT_EQ(ids[i], machineId);
        }
        EXPECT_EQ(models[i], model);
    }
}

TEST(SystemInfo, TemporaryAndCacheFolders)
{
    struct Case
    {
        const char* tmpdir;
        const char* xdgCache;
        const char* home;
        const char* temporary;
        const char* caches;
        const char* userTemporary; // what the per-application folders are made under
        const char* userCaches;
    };
    const Case cases[] = {
        {"/var/tmp/me", "/x/cache", "/home/me", "/var/tmp/me", "/x/cache", "/var/tmp/me", "/x/cache/kavra"},
        {nullptr, nullptr, "/home/me", "", "/home/me/.cache", "/tmp", "/home/me/.cache/kavra"},
        {"", "relative", "/home/me", "", "/home/me/.cache", "/tmp", "/home/me/.cache/kavra"},
        {nullptr, nullptr, "", "", "", "/tmp", ""},
        {nullptr, "", nullptr, "", "", "/tmp", ""},
    };
    for (const Case& c : cases)
    {
        EnvironmentOverride environment("TMPDIR", c.tmpdir);
        environment.Set("XDG_CACHE_HOME", c.xdgCache);
        environment.Set("HOME", c.home);
        EXPECT_EQ(GetTemporaryFolder(), c.temporary);
        EXPECT_EQ(GetCachesFolder(), c.caches);
        EXPECT_EQ(GetUserTemporaryFolder(), c.userTemporary);
        EXPECT_EQ(GetUserCachesFolder(), c.userCaches);
    }
}
