#pragma once
// Native plug-ins of a game: shared libraries in the data folder's "Plugins" folder.
//
// A plug-in name (from game data: a script's native import, the plug-in list) is looked up in the
// plug-ins folder as, in this order:
//   1. "<name>.bundle": a plain file of that name is the library itself; a folder of that name is a
//      bundle whose library is "Contents/Linux/<stem>.so", "Contents/Linux/lib<stem>.so" or
//      "Contents/Linux/<stem>" (stem: the folder's name without ".bundle");
//   2. "<name>.so";
//   3. "lib<name>.so" (the prefix goes on the last component of the name);
//   4. "<name>" itself, as a file or as a bundle folder (names that already carry their extension).
// Names may hold sub-folders, but never leave the plug-ins folder: an empty or absolute name, a ".."
// component, or a file that resolves (through symbolic links) outside the folder is refused, and a
// refused or missing plug-in gives the name back unchanged so that the caller can try it as a
// system library name. Safe to call from any thread: every result is the caller's own string.
#include <string>

// The data folder's "Plugins"; empty when no data folder was found.
std::string GetPluginsFolder();

// Finds the plug-in in the given folder by the rule above. False (path untouched) when it is not
// there or the name is refused; a refused name is reported as a warning.
bool FindPluginInFolder(const std::string& pluginsFolder, const std::string& name, std::string& path);

// The plug-in's library in GetPluginsFolder(), or the name itself when it is not there or refused.
std::string GetPluginPath(const std::string& name);

// The library a plug-in path stands for: the path itself when it is a regular file, else the
// library of the bundle folder it names (rule 1 above); empty when there is none.
std::string GetBundleExecutablePath(const std::string& path);
