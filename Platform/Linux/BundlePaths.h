#pragma once
// Where the player's bundle-like folder is, what identifies it, and the per-user folders the
// application folders are made under. The bundle is a folder holding "Contents/Data".
#include <string>
#include <vector>

// The application bundle folder, computed on first use: the folder that holds "Contents" with the
// executable inside it, else the executable's own folder. The shell may set it before first use.
std::string GetBundlePath();
void SetBundlePath(const std::string& path);
// The folder that holds the application bundle.
std::string GetApplicationFolder();

// Identifies the application where a bundle identifier is needed (per-application folders).
// Defaults to "com.kavra." + the bundle's folder name; the shell may set it from its settings.
std::string GetMainBundleIdentifier();
void SetMainBundleIdentifier(const std::string& identifier);

// The user's temporary folder: TMPDIR, or /tmp when it is unset or empty.
std::string GetUserTemporaryFolder();
// The user's cache folder for the engine: $XDG_CACHE_HOME/kavra, else $HOME/.cache/kavra;
// an empty string when neither is known.
std::string GetUserCachesFolder();

// The player's data folder, computed once: the bundle's "Contents/Data" when it holds "mainData",
// else "Data" beside the bundle when that does, else empty.
std::string FindDataFolder();
// The folders FindDataFolder looks in, in its order: the bundle's "Contents/Data", then "Data"
// beside the bundle.
std::vector<std::string> GetDataFolderCandidates();
// A data folder named on the command line: the shell sets it before first use, and FindDataFolder
// answers it from then on.
void SetDataFolder(const std::string& folder);
