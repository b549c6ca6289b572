#pragma once
// The built-in meshes as the player gets them: "kavra default resources" written by the resource
// generator into a temporary folder and read back through the asset-file manager. Files of the
// same meshes under another "m_StreamCompression" are written from the loaded ones by the data
// writer and read back the same way. Other rows of the default resources, and the objects of the
// built-in extra resources, load on request. Loaded objects go when the scope ends, and the
// manager too if the scope made it. Programs using this link kavra_builtin_resource_writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Support/TempFiles.h"
#include "Support/TestGameObjects.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

class BuiltinMeshFiles
{
public:
    struct Entry
    {
        std::string name; // the row's name ("Cube.fbx")
        int32_t localFileID;
        Mesh* mesh;
    };

    BuiltinMeshFiles()
    {
        if (GetAssetFileManagerPtr() == nullptr)
        {
            CreateAssetFileManager();
            m_OwnsManager = true;
        }
        if (!WriteBuiltinResourceFiles(m_Folder.Path("Contents"), m_Folder.Path("Contents/Data")))
        {
            ADD_FAILURE() << "the built-in resource files could not be written";
            return;
        }
        const std::string path = m_Folder.Path("Contents/Resources/kavra default resources");
        m_Paths.push_back(path);
        size_t count = 0;
        const BuiltinResourceRow* rows = GetBuiltinResourceRows(count);
        for (size_t i = 0; i < count; ++i)
        {
            if (strcmp(rows[i].className, "Mesh") != 0)
                continue;
            Mesh* mesh = LoadMesh(path, rows[i].localFileID);
            EXPECT_NE(mesh, nullptr) << rows[i].name;
            if (mesh != nullptr)
                meshes.push_back(Entry{rows[i].name, rows[i].localFileID, mesh});
        }
    }

    ~BuiltinMeshFiles()
    {
        for (const std::string& path : m_Paths)
        {
            std::set<int32_t> loaded;
            GetAssetFileManager().GetLoadedInstanceIDsAtPath(path, loaded);
            for (int32_t id : loaded)
                DeleteObjectInternal(Object::IDToPointerNoLoad(id));
            GetAssetFileManager().UnloadStream(path);
        }
        if (m_OwnsManager)
            CleanupAssetFileManager();
    }

    BuiltinMeshFiles(const BuiltinMeshFiles&) = delete;
    BuiltinMeshFiles& operator=(const BuiltinMeshFiles&) = delete;

    // The loaded meshes stored again with the given stream compression, each under its row's file
    // ID, in a file of their own; read back in the order of `meshes`. Empty when writing failed.
    std::vector<Mesh*> WithStreamCompression(uint8_t compression)
    {
        const std::string path = m_Folder.Path("compressed-" + std::to_string(compression) + ".assets");
        SerializedFileWriter writer;
        for (const Entry& entry : meshes)
        {
            const uint8_t previous = entry.mesh->GetStreamCompression();
            entry.mesh->SetStreamCompression(compression);
            const bool added = writer.AddObject(entry.localFileID, ClassID_Mesh, *entry.mesh);
            entry.mesh->SetStreamCompression(previous);
            EXPECT_TRUE(added) << entry.name;
            if (!added)
                return {};
        }
        if (!writer.WriteToFile(path))
        {
            ADD_FAILURE() << "could not write " << path;
            return {};
        }
        m_Paths.push_back(path);
        std::vector<Mesh*> loaded;
        for (const Entry& entry : meshes)
        {
            Mesh* mesh = LoadMesh(path, entry.localFileID);
            EXPECT_NE(mesh, nullptr) << entry.name;
            if (mesh == nullptr)
                return {};
            loaded.push_back(mesh);
        }
        return loaded;
    }

    // Another object of the default resources (a shader, a material) by its row's file ID, read the
    // same way and gone with the meshes; null when missing or of another class.
    Object* LoadDefaultResource(int32_t localFileID, int32_t classID)
    {
        if (m_Paths.empty())
            return nullptr;
        const int32_t id = GetAssetFileManager().GetInstanceIDFromPathAndFileID(m_Paths.front(), localFileID);
        Object* object = Object::IDToPointer(id);
        return object != nullptr && object->GetClassID() == classID ? object : nullptr;
    }

    // An object of "kavra_builtin_extra" (the shaders that ship outside the default resources) by
    // its file ID, read the same way and gone with the rest; null when missing or of another class.
    Object* LoadBuiltinExtraResource(int32_t localFileID, int32_t classID)
    {
        if (m_Paths.empty())
            return nullptr;
        const std::string path = m_Folder.Path("Contents/Data/Resources/kavra_builtin_extra");
        if (std::find(m_Paths.begin(), m_Paths.end(), path) == m_Paths.end())
            m_Paths.push_back(path);
        const int32_t id = GetAssetFileManager().GetInstanceIDFromPathAndFileID(path, localFileID);
        Object* object = Object::IDToPointer(id);
        return object != nullptr && object->GetClassID() == classID ? object : nullptr;
    }

    std::vector<Entry> meshes;

private:
    static Mesh* LoadMesh(const std::string& path, int32_t localFileID)
    {
        const int32_t id = GetAssetFileManager().GetInstanceIDFromPathAndFileID(path, localFileID);
        Object* object = Object::IDToPointer(id);
        return object != nullptr && object->GetClassID() == ClassID_Mesh ? static_cast<Mesh*>(object) : nullptr;
    }

    TempFolder m_Folder;
    std::vector<std::string> m_Paths;
    bool m_OwnsManager = false;
};
