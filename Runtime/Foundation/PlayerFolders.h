#pragma once
// The player's per-product configuration folder, which holds the player log and the application
// preferences: $XDG_CONFIG_HOME/kavra/<company>/<product>.
#include <string>

// $XDG_CONFIG_HOME, else $HOME/.config; empty when neither names a folder.
std::string GetUserConfigFolder();

// <config>/kavra/<company>/<product> from the player settings (not created); empty without a
// config folder. Names are sanitized like the other per-product folders, and names that would
// still leave their folder ("", ".", "..", a "/") are made harmless.
std::string GetPlayerConfigFolder();
