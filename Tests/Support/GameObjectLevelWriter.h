#pragma once
// Game objects written as a level by the data writer: each game object at the next path ID and its
// components at the IDs right after it, with assets they reference (meshes, materials) before them.
// Links between the written objects become file-relative references; the objects stay in memory.
#include <string>
#include <vector>

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

inline bool WriteGameObjectLevel(const std::string& path, const std::vector<GameObject*>& objects,
                                 const std::vector<Object*>& assets = {})
{
    SerializedFileWriter writer;
    int32_t pathID = 1;
    for (Object* asset : assets)
        writer.MapReference(asset->GetInstanceID(), 0, pathID++);
    for (GameObject* go : objects)
    {
        writer.MapReference(go->GetInstanceID(), 0, pathID++);
        for (int i = 0; i < go->GetComponentCount(); ++i)
            writer.MapReference(go->GetComponentAtIndex(i).GetInstanceID(), 0, pathID++);
    }
    pathID = 1;
    bool added = true;
    for (Object* asset : assets)
    {
        added = added && writer.AddObject(pathID, asset->GetClassID(), *asset);
        ++pathID;
    }
    for (GameObject* go : objects)
    {
        added = added && writer.AddObject(pathID++, ClassID_GameObject, *go);
        for (int i = 0; i < go->GetComponentCount(); ++i)
        {
            Component& component = go->GetComponentAtIndex(i);
            added = added && writer.AddObject(pathID++, component.GetClassID(), component);
        }
    }
    return added && writer.WriteToFile(path);
}
