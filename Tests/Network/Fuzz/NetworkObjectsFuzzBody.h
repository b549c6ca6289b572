#pragma once
// What the object-level network fuzz targets share: the object model with the network classes, a
// network manager in its slot, and a scene of views the inputs aim at (a transform observed in
// each synchronisation mode, an unsupported observed component, none), all made once per process.
#include <cstdint>
#include <set>
#include <vector>

#include "NetKit/NetKitTypes.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkModule.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Support/FuzzProcess.h"

namespace NetworkObjectsFuzz
{
struct Scene
{
    NetworkManager* manager = nullptr;
    // An input may destroy them (Network.Destroy of a view the client owns): made again then.
    std::vector<PPtr<NetworkView>> views;
    GameObject* prefab = nullptr;
    std::set<int32_t> kept;
};

inline GameObject* NewGameObject(const char* name)
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(ClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    gameObject->SetName(name);
    Transform* transform =
        static_cast<Transform*>(Object::Produce(ClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
    transform->Reset();
    gameObject->AttachComponent(*transform);
    gameObject->PostLoad(kPostLoadDefault);
    gameObject->Activate();
    return gameObject;
}

inline NetworkView* AddView(GameObject& gameObject)
{
    NetworkView* view =
        static_cast<NetworkView*>(Object::Produce(ClassID_NetworkView, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject.AttachComponent(*view);
    // On its game object: Reset observes the transform.
    view->Reset();
    view->PostLoad(kPostLoadDefault);
    return view;
}

inline NetKit::SystemAddress Loopback(uint16_t port)
{
    NetKit::SystemAddress address;
    address.SetFromString("127.0.0.1");
    address.port = port;
    return address;
}

// The views the inputs aim at: a transform observed in delta and in unreliable mode (the client
// owns both), an unsupported observed component and none (the server's).
constexpr size_t kViewKinds = 4;

inline NetworkView* MakeView(size_t kind)
{
    GameObject* gameObject = NewGameObject("viewed");
    NetworkView* view = AddView(*gameObject);
    if (kind < 2)
    {
        view->SetStateSynchronization(kind == 0 ? NetworkView::kReliableDeltaCompressed : NetworkView::kUnreliable);
        view->SetEnabled(false);
        view->SetEnabled(true);
    }
    else
        view->SetObserved(kind == 2 ? view : nullptr);
    return view;
}

// The server with one registered client (player 1) at 127.0.0.1:40000, as the dispatcher makes it.
inline void StartServer(Scene& scene)
{
    scene.manager->InitializeServer(4, 0, false);
    uint8_t request[] = {kInitRequest, 0, 0, 0, 1};
    NetKit::Packet packet;
    packet.systemAddress = Loopback(40000);
    packet.length = sizeof(request);
    packet.bitSize = packet.length * 8;
    packet.data = request;
    scene.manager->DispatchPacket(packet);
}

inline Scene& MakeScene()
{
    static Scene scene;
    StartFuzzProcess();
    RegisterModule_Network();
    InitializeObjectModel();
    FinishObjectModelInitialization();
    scene.manager = static_cast<NetworkManager*>(
        Object::Produce(ClassID_NetworkManager, 0, kMemBaseObject, kCreateObjectDefault));
    scene.manager->Reset();
    SetManagerPtrInContext(ManagerContext::kNetworkManager, scene.manager);
    scene.manager->PostLoad(kPostLoadDefault);
    scene.manager->SetDebugLevel(-1);
    StartServer(scene);
    scene.views.resize(kViewKinds);
    // A prefab with two views, registered under the zero GUID (the easiest one to find).
    scene.prefab = NewGameObject("prefab");
    AddView(*scene.prefab);
    GameObject* child = NewGameObject("child");
    static_cast<Transform*>(child->QueryComponentExactType(ClassID_Transform))
        ->SetParent(static_cast<Transform*>(scene.prefab->QueryComponentExactType(ClassID_Transform)));
    AddView(*child);
    scene.manager->RegisterPrefab(GUID(), *scene.prefab);
    scene.kept.insert(scene.prefab->GetInstanceID());
    scene.kept.insert(child->GetInstanceID());
    return scene;
}

// Gives the scene's views their IDs again (an input may have changed them or destroyed them) and
// removes what an input instantiated.
inline void Restore(Scene& scene)
{
    for (size_t kind = 0; kind < kViewKinds; ++kind)
        if (scene.views[kind].Get() == nullptr)
        {
            NetworkView* view = MakeView(kind);
            scene.views[kind] = PPtr<NetworkView>(view);
            scene.kept.insert(view->GetGameObjectPtr()->GetInstanceID());
        }
    std::vector<GameObject*> extra;
    for (NetworkView& view : scene.manager->GetAllViews())
        if (GameObject* gameObject = view.GetGameObjectPtr())
            if (scene.kept.count(gameObject->GetInstanceID()) == 0)
                extra.push_back(gameObject);
    for (GameObject* gameObject : extra)
        DestroyObjectHighLevel(gameObject, true);
    // The client holds batches 1 and 2 (the server keeps batch 0).
    const uint32_t clientFirst = 1 * 50;
    const uint32_t ids[kViewKinds] = {clientFirst + 1, clientFirst + 2, 3, 4};
    for (size_t kind = 0; kind < kViewKinds; ++kind)
        scene.views[kind]->SetViewID(NetworkViewID::AllocatedID(ids[kind]));
}
} // namespace NetworkObjectsFuzz
