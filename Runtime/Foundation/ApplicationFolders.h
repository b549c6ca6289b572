#pragma once
// The folders the script API exposes: the bundle's contents folder, the streaming-assets folder,
// and the per-application temporary-cache and persistent-data folders. Failures give "".
#include <string>

// The bundle's "Contents" folder (what scripts see as the data path).
std::string GetAppContentsPath();
// "StreamingAssets" in the data folder.
std::string GetStreamingAssetsPath();
// legacy: "<company>/<product>" from the player settings, sanitized; else the bundle identifier.
std::string GetApplicationFolderName(bool legacy);
// The per-application folders under the temporary and the cache roots, created when missing.
// A folder kept by earlier runs under the company and product names is found again.
std::string GetTemporaryCachePath();
std::string GetPersistentDataPath();
