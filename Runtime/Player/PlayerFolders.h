#pragma once
// Folders of the player core: creating folder trees and the per-product configuration folder
// that holds the player log and the application preferences.
#include <string>

// True when the folder exists afterwards; missing parents are created first.
bool CreateDirectoryRecursive(const std::string& path);

// $XDG_CONFIG_HOME, else $HOME/.config; empty when neither names an absolute folder.
std::string GetUserConfigFolder();

// <config>/kavra/<company>/<product> from the player settings (not created); empty without a
// config folder. Names that would leave their folder ("", ".", "..", a "/") are made harmless.
std::string GetPlayerConfigFolder();
