#pragma once
// Shared libraries opened the first time they are needed instead of at process start: a run that
// never needs one (a game that never goes on the network) does not pay for mapping and relocating
// it and everything it depends on, which is a good part of a short run's start.
#include <cstddef>
#include <string>

struct OnDemandSymbol
{
    // The function pointer to fill, and the library's name for it.
    void* slot;
    const char* name;
};

template<class FunctionPointer>
OnDemandSymbol MakeOnDemandSymbol(FunctionPointer& slot, const char* name)
{
    return OnDemandSymbol{static_cast<void*>(&slot), name};
}

// Opens soname (kept open for the process); null with the reason in error when it cannot be opened.
void* OpenSharedLibrary(const char* soname, std::string& error);

// Opens soname and fills every slot; false with the reason in error when the library cannot be
// opened or lacks one of the names (every slot is then null).
bool OpenLibraryOnDemand(const char* soname, const OnDemandSymbol* symbols, size_t count, std::string& error);

// Under AddressSanitizer, marks every library the process has loaded so that it stays mapped to the
// end (nothing otherwise). LeakSanitizer checks at exit: what a library keeps for the whole process
// (the GL driver's start-up state) is found through the library's globals, and attributed to it,
// only while the library is still mapped. Called before the calls that close libraries.
void KeepLoadedLibrariesMapped();
