#pragma once
// The asset bundle a download carries: the bundle built from the download's web stream, or the
// one a cached download produced.
class Object;
class WWW;

// Null unless the download may be read (it reports an error or an unfinished download itself);
// waits for the end of the download first. A second request for the same stream gives the living
// bundle.
Object* GetAssetBundleFromDownload(WWW& www);
