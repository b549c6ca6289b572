#include "Platform/Linux/OnDemandLibrary.h"

#include <dlfcn.h>

#include <cstring>

void* OpenSharedLibrary(const char* soname, std::string& error)
{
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
