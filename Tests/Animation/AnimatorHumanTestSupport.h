#pragma once
// The test human as an Animator's avatar and hierarchy: its nodes become transforms "n<i>" under a
// root, and the avatar's node IDs are the hashes of their paths, so the binding finds them.
#include <string>
#include <vector>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Animation/Avatar.h"
#include "Support/HumanTestSupport.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/AnimatorAssetWriter.h"

// Names the nodes by their paths, sets the human up and returns the paths (the root's is "").
inline std::vector<std::string> NameTestHumanNodes(TestHuman& human)
{
    std::vector<std::string> paths(human.skeleton->m_Count);
    for (uint32_t n = 1; n < human.skeleton->m_Count; ++n)
    {
        const int32_t parent = human.skeleton->m_Node[n].m_ParentId;
        paths[n] = (parent > 0 ? paths[parent] + "/" : std::string()) + "n" + std::to_string(n);
    }
    for (uint32_t n = 0; n < human.skeleton->m_Count; ++n)
        human.skeleton->m_ID[n] = BindingHash(paths[n]);
    human.Setup();
    return paths;
}

inline Avatar* NewTestHumanAvatar(TestHuman& human, const char* name)
{
    AvatarConstant* constant =
        CreateAvatarConstant(human.skeleton, human.local, human.local, human.human, nullptr, -1, XformIdentity(), human.heap);
    Avatar* avatar = NewAnimatorAsset<Avatar>(name);
    avatar->SetAsset(constant, {});
    DestroyAvatarConstant(constant, human.heap);
    return avatar;
}

// The root and one object per node, at the rest positions when asked.
inline std::vector<GameObject*> NewTestHumanHierarchy(const TestHuman& human, const char* rootName, bool restPositions)
{
    std::vector<GameObject*> nodes = {NewGameObject(rootName)};
    for (uint32_t n = 1; n < human.skeleton->m_Count; ++n)
    {
        nodes.push_back(NewGameObject(("n" + std::to_string(n)).c_str()));
        SetParent(*nodes.back(), *nodes[human.skeleton->m_Node[n].m_ParentId]);
        if (restPositions)
            GetTransform(*nodes.back())->SetLocalPosition(
                Vector3f(human.local->m_X[n].t.x(), human.local->m_X[n].t.y(), human.local->m_X[n].t.z()));
    }
    return nodes;
}
