#pragma once
// The table of the engine's built-in resources (shaders, textures, meshes, fonts, scripts kept in
// the built-in resource file), looked up by name and class. Objects are loaded when first asked for.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/LabelledStlAllocator.h"

class Object;

class BuiltinResourceManager
{
public:
    struct Resource
    {
        std::string name;
        int32_t classID;
        int32_t localFileID;
        int32_t instanceID;
    };

    // Adds a row, keeping the table sorted by name (byte-wise) and then class ID. The pair (name,
    // class ID) is unique: a second row for it replaces the first.
    void RegisterResource(const char* name, int32_t classID, int32_t localFileID, int32_t instanceID);
    // Empties the table (engine shutdown, tests).
    void ClearResources() { m_Resources.clear(); }
    // The library path the rows' objects are stored under; empty until the table is registered.
    const std::string& GetResourceFile() const { return m_ResourceFile; }
    void SetResourceFile(const std::string& path) { m_ResourceFile = path; }
    size_t GetResourceCount() const { return m_Resources.size(); }

    // The built-in object of exactly that class and name. Null without a row, silently; null with an
    // error logged when the row's object cannot be found or is of another class.
    Object* GetResource(int32_t classID, const std::string& name);

private:
    std::vector<Resource, LabelledStlAllocator<Resource, kMemResource>> m_Resources;
    std::string m_ResourceFile;
};

BuiltinResourceManager& GetBuiltinResourceManager();

// The library path under which start-up registers the built-in resource file.
extern const char kBuiltinResourceFile[];

// One row of the engine's built-in table: what the built-in resource file holds.
struct BuiltinResourceRow
{
    const char* className;
    const char* name;
    int32_t localFileID;
};
const BuiltinResourceRow* GetBuiltinResourceRows(size_t& count);

// Fills the table from the rows (class IDs by class name, instance IDs from the asset-file manager
// for the built-in file; objects load on first use) and sets the registered flag. Run when the
// engine's graphics start; running it again refills the table.
void RegisterBuiltinResourceTable();
bool AreBuiltinResourcesRegistered();
