#pragma once
// What the engine asks of the machine it runs on: processors, memory, operating system, device,
// a few folders and a monotonic clock.
#include <string>
#include <vector>

#include "Platform/Linux/TimeSinceStartup.h"

// Physical cores (not hardware threads) of the machine, at most GetProcessorCount(); 1 when the
// system does not say.
int GetPhysicalProcessorCount();
// Processors this process may run on (hardware threads included): its affinity mask, capped by a
// cgroup CPU quota where one is set; the online count when the mask cannot be read.
int GetProcessorCount();
// "Linux <major>.<minor>.<fix>" from the kernel release (uname).
std::string GetOperatingSystem();
// major * 100 + minor * 10 + fix of the kernel release (a fix above 9 runs into the tens, as the
// number has always been formed).
int GetOSVersionNumber();
// "Linux".
const char* GetOSName();
// The processor brand text (the processor's own, else /proc/cpuinfo's "model name") with every run
// of white space shrunk to its last character; "Unknown" when it cannot be read. Cached.
std::string GetProcessorType();
// The nominal (else highest) clock from cpufreq, else /proc/cpuinfo's "cpu MHz"; 0 when unknown.
int GetProcessorFrequencyMHz();
// Physical memory in MB.
int GetSystemMemorySizeMB();

// Facts of the machine, each read once and kept for the run (first calls may race safely); empty
// when the system does not tell.
// The DMI product name (/sys/class/dmi/id/product_name).
std::string GetDeviceModel();
// The host name.
std::string GetDeviceName();
// The machine identifier of /etc/machine-id (else the D-Bus copy of it).
std::string GetDeviceUniqueIdentifier();
// "xx:xx:xx:xx:xx:xx" of the first (by name) non-loopback interface in /sys/class/net with a
// non-zero Ethernet address, interfaces backed by a device before virtual ones; empty when none.
std::string GetPrimaryMACAddress();

// TMPDIR as it is; empty when unset.
std::string GetTemporaryFolder();
// The user's cache root: $XDG_CACHE_HOME when absolute, else $HOME/.cache; empty when neither.
std::string GetCachesFolder();
// (size of the executable + sizes of every mapped executable image file) / 1 MB, rounded down.
int GetApplicationImageSizeMB();

// Readers of the system's text and folders behind the queries above (tests feed them fakes).
// Distinct (package, core) pairs of the online "cpuN" folders of a sysfs cpu folder; 0 when none.
int CountPhysicalCoresInSysfs(const std::string& cpuFolder);
// Distinct ("physical id", "core id") pairs of /proc/cpuinfo text; 0 when it has no core ids.
int CountPhysicalCoresInCpuInfo(const std::string& cpuinfo);
// Processors a cgroup v2 "cpu.max" line pays for ("<quota> <period>", rounded up); 0 for "max"
// (no quota) and for anything that is not two positive numbers.
int ParseCgroupCpuMax(const std::string& text);
// The smallest quota (as ParseCgroupCpuMax counts it) of the cgroup that /proc/self/cgroup's text
// names in the unified hierarchy under cgroupRoot and of the cgroups above it; 0 when none is set.
int ReadCgroupCpuQuota(const std::string& cgroupRoot, const std::string& selfCgroup);
// The first "cpu MHz", rounded down; 0 when none.
int ParseCpuInfoMHz(const std::string& cpuinfo);
// The first "model name"; empty when none.
std::string ParseCpuInfoModelName(const std::string& cpuinfo);
// Drops each white-space character that is followed by another: every run shrinks to its last
// character, and a single leading or trailing blank stays.
std::string CollapseBlankRuns(const std::string& text);
// "6.1.0-18-amd64" -> 6, 1, 0; missing parts are 0. False when not even the major number is there.
bool ParseKernelRelease(const char* release, int& major, int& minor, int& patch);
// GetPrimaryMACAddress over a folder laid out like /sys/class/net.
std::string FindPrimaryMACAddress(const std::string& netFolder);
// The distinct files of /proc/<pid>/maps text mapped executable (replaced files left out), sorted.
std::vector<std::string> ParseMappedImagePaths(const std::string& maps);
