/*
 * Opens shared libraries at run time and fills a caller's table of function pointers by name. On
 * success the handle is deliberately left open, since the pointers are valid only while the
 * library is mapped. KeepLoadedLibrariesMapped covers whatever the process has loaded by the time
 * it is called.
 */
#include "Platform/Linux/OnDemandLibrary.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Sanitizers.h"

void* OpenSharedLibrary(const char* soname, std::string& error)
{
    // RTLD_NOW makes an unresolved function fail here, with a reason, and not at its first call.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* reason = dlerror();
        error = std::string(soname) + " could not be loaded: " + (reason != nullptr ? reason : "unknown reason");
    }
    return handle;
}

bool OpenLibraryOnDemand(const char* soname, const OnDemandSymbol* symbols, size_t count, std::string& error)
{
    void* handle = OpenSharedLibrary(soname, error);
    if (handle == nullptr)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        void* address = dlsym(handle, symbols[i].name);
        if (address == nullptr)
        {
            error = std::string(soname) + " lacks " + symbols[i].name;
            void* none = nullptr;
            // Slots before i already point into the library about to be closed, so the whole table
            // is cleared.
            for (size_t j = 0; j < count; ++j)
                memcpy(symbols[j].slot, &none, sizeof(none));
            dlclose(handle);
            return false;
        }
        // A function pointer has an object pointer's size and representation here (POSIX dlsym).
        memcpy(symbols[i].slot, &address, sizeof(address));
    }
    return true;
}

void KeepLoadedLibrariesMapped()
{
#if defined(KAVRA_ADDRESS_SANITIZER)
    // Names first: the loader's list is not to be reopened while it is being walked.
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] == '/')
                static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    // RTLD_NOLOAD gives a handle only for a library that is still loaded. RTLD_NODELETE outlasts
    // the dlclose, which returns just the extra reference.
    for (const std::string& name : names)
        if (void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose(handle);
#endif
}
