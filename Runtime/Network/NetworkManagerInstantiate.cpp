// View-ID batches on request, Network.Instantiate and Network.Destroy, the engine's own remote
// procedure calls that carry them, and the lookup of a view by its ID.
#include <mono/metadata/object.h>

#include <cmath>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptThreadAttachment.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/ValuePacker.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// These four names are the keys of the engine's calls: RegisterEngineRPCs binds each one to its
// handler and the senders pass the same constant, so both ends must agree on the exact text.
const char* const kRequestViewIDBatch = "__RPCRequestViewIDBatch";
const char* const kReceiveViewIDBatch = "__RPCReceiveViewIDBatch";
const char* const kNetworkInstantiate = "__RPCNetworkInstantiate";
const char* const kNetworkDestroy = "__RPCNetworkDestroy";
// Takes the place of a component index in the stream when the whole game object is instantiated,
// which leaves 0 to 254 for real component indices.
constexpr uint8_t kWholeGameObject = 255;
// The fewest bits one view ID takes on the wire.
constexpr size_t kViewIDMinimumBits = 16;

// Visits every network view of the hierarchy: a game object's components in order, then its
// children depth first.
template<class Visit>
void WalkViews(Transform& transform, Visit& visit)
{
    // The visiting order is part of the protocol: the sender makes one ID for each view counted
    // here and the receiver hands them out along the same walk. Another order on one end would
    // give views the wrong IDs. A transform without a game object still has its children visited.
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject != nullptr)
        for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
            if (gameObject->GetComponentClassIDAtIndex(i) == ClassID_NetworkView)
                if (Component* component = gameObject->GetComponentPtrAtIndex(i))
                    visit(static_cast<NetworkView&>(*component));
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        WalkViews(transform.GetChild(i), visit);
}

// Null in gives null out, and CountViews takes a null transform as zero views, so callers can
// chain the two without checks.
Transform* TransformOf(GameObject* gameObject)
{
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->QueryComponentExactType(ClassID_Transform))
                                 : nullptr;
}

// Instantiate uses the count to decide how many IDs to allocate, and InstantiateFromStream uses it
// as the upper limit for the IDs a packet may bring.
int32_t CountViews(Transform* transform)
{
    int32_t count = 0;
    auto visit = [&](NetworkView&) { ++count; };
    if (transform != nullptr)
        WalkViews(*transform, visit);
    return count;
}

NetKit::BitStream StreamOf(const NetKit::RPCParameters& parameters)
{
    // The payload length comes in bits and is rounded up to whole bytes: 13 bits need (13 + 7) / 8
    // = 2 bytes. The next call sets the end back to bit 13, so the padding isn't counted as data
    // left to read.
    NetKit::BitStream stream(parameters.input, (parameters.numberOfBitsOfData + 7) / 8);
    stream.SetWriteBits(parameters.numberOfBitsOfData);
    return stream;
}

void HandleRequestViewIDBatch(const NetKit::RPCParameters& parameters)
{
    // The request has no payload, so only the sender's address is passed on. Without a manager the
    // call is dropped silently, as in the other three handlers.
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->HandleRequestViewIDBatch(parameters.sender);
}

void HandleReceiveViewIDBatch(const NetKit::RPCParameters& parameters)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    NetKit::BitStream stream = StreamOf(parameters);
    manager->HandleReceiveViewIDBatch(stream, parameters.sender);
}

void HandleNetworkInstantiate(const NetKit::RPCParameters& parameters)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    NetKit::BitStream stream = StreamOf(parameters);
    manager->HandleNetworkInstantiate(stream, parameters.sender, parameters.remoteTimestamp);
}

void HandleNetworkDestroy(const NetKit::RPCParameters& parameters)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    NetKit::BitStream stream = StreamOf(parameters);
    manager->HandleNetworkDestroy(stream, parameters.sender);
}
} // namespace

void NetworkManager::RegisterEngineRPCs()
{
    // The leading :: picks the free functions above; inside this class the plain names would find
    // the member functions, which have a different signature.
    m_Peer->RegisterAsRemoteProcedureCall(kRequestViewIDBatch, &::HandleRequestViewIDBatch, this);
    m_Peer->RegisterAsRemoteProcedureCall(kReceiveViewIDBatch, &::HandleReceiveViewIDBatch, this);
    m_Peer->RegisterAsRemoteProcedureCall(kNetworkInstantiate, &::HandleNetworkInstantiate, this);
    m_Peer->RegisterAsRemoteProcedureCall(kNetworkDestroy, &::HandleNetworkDestroy, this);
}

NetworkViewID NetworkManager::AllocateViewID()
{
    // A client's request is answered later, by HandleReceiveViewIDBatch, so the ID returned by
    // this call has to come from batches the allocator already holds. A server assigns batches to
    // itself and can use them at once.
    const int32_t needed = m_ViewIDAllocator.BatchesNeeded();
    if (needed > 0 && IsClient())
    {
        // Raised before the requests go out, because HandleReceiveViewIDBatch takes a batch only
        // while this count is above zero and lowers it by one for each batch received.
        m_ViewIDAllocator.AddRequestedBatches(needed);
        NetKit::BitStream empty;
        // Behind the proxy the request goes to it with the prefix that relays it to the server.
        const uint8_t prefix = kProxyToServer;
        // Each request is answered with a single batch, so two needed batches mean two calls.
        for (int32_t i = 0; i < needed; ++i)
            if (!m_Peer->RPC(kRequestViewIDBatch, &empty, NetKit::HIGH_PRIORITY, NetKit::RELIABLE_ORDERED, 0,
                             m_UseProxy ? m_ProxyAddress : m_ServerAddress, false, nullptr,
                             m_UseProxy ? &prefix : nullptr, m_UseProxy ? 1 : 0))
                ErrorString("Failed to request view id batch");
    }
    else if (needed > 0 && IsServer())
        for (int32_t i = 0; i < needed; ++i)
            m_ViewIDAllocator.AddFreeBatch(m_ViewIDAllocator.AssignBatch(m_LocalPlayerIndex));
    // A default-constructed ID means that nothing was free. That case is logged and the default ID
    // is still returned to the caller.
    const NetworkViewID viewID = m_ViewIDAllocator.AllocateViewID();
    if (viewID == NetworkViewID())
        ErrorString("Failed to allocate view id because no NetworkView's were available to allocate from. You should "
                    "increase the minimum client NetworkViewID count.");
    InfoLevel("Allocating view ID %s.\n", viewID.ToString().c_str());
    return viewID;
}

void NetworkManager::HandleRequestViewIDBatch(const NetKit::SystemAddress& sender)
{
    // On anything but a server the row stays null, so the one test below covers the wrong role, an
    // unknown sender and a player without an index. The index must be valid before it is used to
    // look up batches and used IDs.
    const ConnectedPlayer* row = IsServer() ? GetPlayer(sender) : nullptr;
    if (row == nullptr || row->playerIndex == -1)
    {
        ErrorLevel("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    // A player holds at most its minimum plus one request round of IDs it has not used: requests
    // beyond that are refused, so a flood of them cannot grow the batch table.
    const int64_t size = m_ViewIDAllocator.GetBatchSize();
    // At least 1, so that the rounding in the next step yields one full batch even when the
    // configured minimum is zero or negative.
    const int64_t minimum = m_MinimumAllocatableViewIDs > 0 ? m_MinimumAllocatableViewIDs : 1;
    // The minimum rounded up to whole batches. With a batch size of 50, a minimum of 100 gives (99
    // / 50 + 1) * 50 = 100, and a minimum of 101 gives 150.
    const int64_t round = ((minimum - 1) / size + 1) * size;
    const int64_t held = (int64_t)m_ViewIDAllocator.CountBatchesOwnedBy(row->playerIndex) * size;
    // InstantiateFromStream raises this number when the server accepts an instantiate from the
    // player, so using IDs makes room for new batches.
    const int64_t used = m_UsedViewIDs[row->playerIndex];
    // With a minimum of 100 and batches of 50 the limit is 200: a player with four batches and no
    // used ID is refused, while one used ID leaves 199 and the request is granted.
    if (held - used >= minimum + round)
    {
        DropPacket("view-ID batch request beyond the player's reserve", sender);
        return;
    }
    const int32_t player = row->playerIndex;
    // Only the batch number is sent. The client works out the ID range from it with its own batch
    // size, so both ends must be set to the same size.
    const uint32_t batch = m_ViewIDAllocator.AssignBatch(player);
    NetKit::BitStream stream;
    stream.Write(batch);
    // A relayed requester is answered through the proxy.
    if (SendRPCTo(kReceiveViewIDBatch, stream, NetKit::HIGH_PRIORITY, *row, nullptr))
        FullLevel("Sent batch %d of size %d to %d\n", (int)batch, (int)size, player);
    else
        ErrorLevel("Failed to send RPC batch to client!");
}

void NetworkManager::HandleReceiveViewIDBatch(NetKit::BitStream& stream, const NetKit::SystemAddress& sender)
{
    uint32_t batch = 0;
    const int64_t size = m_ViewIDAllocator.GetBatchSize();
    // The tests run left to right, so the batch is read before it is used. The last ID of the
    // batch must not exceed 0x1FFFFFFF, and 64-bit arithmetic keeps a huge batch number from
    // wrapping round to a small one. With a size of 50, batch 10737417 ends at 536870899 and
    // passes, while batch 10737418 ends at 536870949 and is refused. A batch nobody asked for is
    // refused too.
    if (!IsClient() || sender != m_ServerAddress || !stream.Read(batch) ||
        (uint64_t)batch * (uint64_t)size + (uint64_t)size - 1 > 0x1FFFFFFFu || m_ViewIDAllocator.GetRequestedBatches() <= 0)
    {
        ErrorLevel("Failed receiving RPC batch index");
        return;
    }
    m_ViewIDAllocator.ReceiveBatch(batch);
    m_ViewIDAllocator.AddRequestedBatches(-1);
}

// Packs the prefab's GUID, the placement and fresh view IDs into a stream, sends it, then builds
// the local object by reading that same stream. Local and remote copies thus go through one code
// path, InstantiateFromStream.
Object* NetworkManager::Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation,
                                    int32_t group)
{
    if (!IsServer() && !IsClient())
    {
        ErrorLevel("Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    GameObject* gameObject = nullptr;
    uint8_t componentIndex = kWholeGameObject;
    if (prefab.GetClassID() == ClassID_GameObject)
        gameObject = static_cast<GameObject*>(&prefab);
    else if (Object::IsDerivedFromClassID(prefab.GetClassID(), ClassID_Component))
    {
        // A component is sent as its position within its game object, so that the receiver can
        // pick the matching component of its own prefab. The loop stops before 255 because that
        // value is the mark for the whole object.
        Component& component = static_cast<Component&>(prefab);
        gameObject = component.GetGameObjectPtr();
        if (gameObject != nullptr)
            for (int32_t i = 0; i < gameObject->GetComponentCount() && i < kWholeGameObject; ++i)
                if (gameObject->GetComponentPtrAtIndex(i) == &component)
                    componentIndex = (uint8_t)i;
    }
    if (gameObject == nullptr)
    {
        ErrorLevel("The prefab '%s' reference must be a component or game object.", prefab.GetName());
        return nullptr;
    }
    // Receivers find the prefab by its asset GUID, so an object without an entry in this map can't
    // be named on the wire and is refused before any ID is spent.
    const auto asset = m_PrefabToAsset.find(gameObject->GetInstanceID());
    if (asset == m_PrefabToAsset.end())
    {
        ErrorLevel("The object %s must be a prefab in the project view.", gameObject->GetName());
        return nullptr;
    }
    const int32_t count = CountViews(TransformOf(gameObject));
    std::vector<NetworkViewID> viewIDs((size_t)count);
    for (NetworkViewID& viewID : viewIDs)
        viewID = AllocateViewID();

    // The order of the fields below must match the reads in InstantiateFromStream. The group has
    // to stay first, because HandleNetworkInstantiate reads it alone before anything else is
    // parsed.
    NetKit::BitStream stream;
    ValuePacker packer(stream, false);
    // The packer takes its arguments by non-const reference, since the same calls also read, so
    // the const inputs are copied into locals first.
    GUID guid = asset->second;
    int32_t groupValue = group;
    packer.Serialize(groupValue);
    for (uint32_t& word : guid.data)
        packer.Serialize(reinterpret_cast<int32_t&>(word));
    char index = (char)componentIndex;
    packer.Serialize(index);
    Vector3f place = position;
    Quaternionf turn = rotation;
    packer.Serialize(place, 0.0f);
    packer.Serialize(turn, 0.0f);
    int32_t written = count;
    packer.Serialize(written);
    for (NetworkViewID& viewID : viewIDs)
        packer.Serialize(viewID);

    // The first view ID identifies the call; a prefab without views passes a default ID instead.
    SendRPC(kNetworkInstantiate, kRPCAll | kRPCBuffered, stream, viewIDs.empty() ? NetworkViewID() : viewIDs[0], group);
    // The local read below has to start at the group again. Passing the peer's own internal ID as
    // sender marks the instantiate as local, which skips the ownership check and the count of used
    // IDs.
    stream.ResetReadPointer();
    return InstantiateFromStream(stream, m_Peer->GetInternalID(), NetKit::GetTimeMS());
}

Object* NetworkManager::InstantiateFromStream(NetKit::BitStream& stream, const NetKit::SystemAddress& sender,
                                              uint64_t timestamp)
{
    // Shared by the local and the remote path. All checks on the packet, the IDs and the prefab
    // come before the clone is made, so a refused packet leaves no object behind.
    ValuePacker packer(stream, true);
    int32_t group = 0;
    GUID guid;
    char index = 0;
    Vector3f position = Vector3f::zero;
    Quaternionf rotation = Quaternionf::identity();
    int32_t count = 0;
    packer.Serialize(group);
    for (uint32_t& word : guid.data)
        packer.Serialize(reinterpret_cast<int32_t&>(word));
    packer.Serialize(index);
    packer.Serialize(position, 0.0f);
    packer.Serialize(rotation, 0.0f);
    // The individual reads aren't tested; the packer's state is checked once after this one. The
    // count is checked before it sizes the vector: with 160 unread bits at most 160 / 16 = 10 IDs
    // are accepted.
    packer.Serialize(count);
    // The count comes from the wire: no negative one, none longer than the bits that follow.
    if (!packer.IsOk() || count < 0 || (uint64_t)count > stream.GetNumberOfUnreadBits() / kViewIDMinimumBits)
    {
        DropPacket("Network.Instantiate with a bad view-ID count", sender);
        return nullptr;
    }
    std::vector<NetworkViewID> viewIDs((size_t)count);
    for (NetworkViewID& viewID : viewIDs)
        packer.Serialize(viewID);
    // The IDs were read after the first check, so the packer is tested again. NaN and infinity are
    // valid bit patterns on the wire and would otherwise end up in the clone's transform.
    if (!packer.IsOk() || !std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z) ||
        !std::isfinite(rotation.x) || !std::isfinite(rotation.y) || !std::isfinite(rotation.z) ||
        !std::isfinite(rotation.w))
    {
        DropPacket("truncated or damaged Network.Instantiate", sender);
        return nullptr;
    }
    // A client instantiates only with IDs of its own batches.
    const bool local = sender == m_Peer->GetInternalID();
    if (IsServer() && !local)
    {
        // A single scene ID or ID from another player's batch rejects the whole packet. Clients
        // skip this check.
        const int32_t owner = GetIndexFromAddress(sender);
        for (const NetworkViewID& viewID : viewIDs)
            if (viewID.IsSceneID() || m_ViewIDAllocator.FindOwner(viewID) != owner)
            {
                DropPacket("Network.Instantiate with view IDs of another player", sender);
                return nullptr;
            }
    }

    const auto found = m_AssetToPrefab.find(guid);
    if (found == m_AssetToPrefab.end())
    {
        ErrorLevel("Network.Instantiate on the receiving client failed because the asset couldn't be found in the "
                   "project");
        return nullptr;
    }
    GameObject* prefab = found->second.Get();
    if (prefab == nullptr)
    {
        ErrorLevel("Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    // The index travels as a char, which may be signed: 255 would then read as -1 and never equal
    // the mark. The cast to uint8_t restores 255 here and keeps the index below from being
    // negative.
    if ((uint8_t)index != kWholeGameObject)
    {
        if ((int32_t)(uint8_t)index >= prefab->GetComponentCount())
        {
            ErrorLevel("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = prefab->GetComponentPtrAtIndex((uint8_t)index);
    }
    // Only a surplus of IDs is refused here. Too few let the clone go ahead and are logged after
    // the IDs have been assigned.
    if (count > CountViews(TransformOf(prefab)))
    {
        DropPacket("Network.Instantiate with more view IDs than the prefab has views", sender);
        return nullptr;
    }

    // Cloning and waking are separate steps joined by this table, which leaves room to set the
    // view IDs in between.
    CloneRemapTable table;
    Object* clone = CloneAndPlaceObject(source, position, rotation, table);
    if (clone == nullptr)
        return nullptr;
    GameObject* cloneObject = clone->GetClassID() == ClassID_GameObject ? static_cast<GameObject*>(clone)
                                                                         : static_cast<Component*>(clone)->GetGameObjectPtr();
    Transform* root = TransformOf(cloneObject);
    size_t next = 0;
    bool short_ = false;
    // Gives the next ID to each view in walk order. With two IDs and three views, the first two
    // views get theirs, the third is left as cloned and short_ becomes true.
    auto assign = [&](NetworkView& view) {
        if (next < viewIDs.size())
            view.SetViewID(viewIDs[next++]);
        else
            short_ = true;
    };
    if (root != nullptr)
        WalkViews(*root, assign);
    if (short_ || next != viewIDs.size())
        ErrorLevel("Network.Instantiate received non-matching number of view id's as contained in prefab");
    // Reached only once the clone exists, so refused packets don't enlarge the reserve that
    // HandleRequestViewIDBatch grants. The server's own instantiates aren't counted.
    if (IsServer() && !local)
        m_UsedViewIDs[GetIndexFromAddress(sender)] += count;
    // Must follow the assignment of IDs, so that code run while the clones wake already finds the
    // views with their network IDs.
    AwakeClonedObjects(table);

    // The scripts are told last, when the IDs are set and the objects are awake.
    if (root != nullptr)
        CallNetworkInstantiate(*root, sender, timestamp);
    return clone;
}

void NetworkManager::CallNetworkInstantiate(Transform& transform, const NetKit::SystemAddress& sender,
                                            uint64_t timestamp)
{
    // Scripts called below can destroy this very transform, which would leave the plain reference
    // dangling. The PPtr is looked up anew after each call and yields null once the object is
    // gone.
    const PPtr<Transform> keep(&transform);
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject != nullptr)
        for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            if (gameObject->GetComponentClassIDAtIndex(i) != ClassID_MonoBehaviour)
                continue;
            MonoBehaviour* script = static_cast<MonoBehaviour*>(gameObject->GetComponentPtrAtIndex(i));
            if (script == nullptr)
                continue;
            // A missing script instance is logged and skipped, so the remaining components still
            // get their call.
            MonoObject* instance = script->GetInstance();
            if (instance == nullptr)
            {
                ErrorLevel("Network instantiated object, %s, has a missing script component attached",
                           gameObject->GetName());
                continue;
            }
            // No method in this slot means the script doesn't handle the event, which is not an
            // error.
            ScriptMethod* method = script->GetMethod(kScriptSlotNetworkInstantiate);
            if (method == nullptr)
                continue;
            if (!IsCurrentThreadAttachedToScripting())
            {
                ErrorString("Thread is not attached to scripting runtime");
                continue;
            }
            NetworkMessageInfo info;
            // Milliseconds become seconds: a timestamp of 2500 reaches the script as 2.5.
            info.timestamp = (double)timestamp / 1000.0;
            // The peer's own address stands for a local instantiate and is mapped to the local
            // player index; other senders are looked up by address.
            info.sender = sender == m_Peer->GetInternalID() ? m_LocalPlayerIndex : GetIndexFromAddress(sender);
            // Mono expects a pointer to the data for a value-type argument, so the address of the
            // struct is passed rather than a boxed object.
            void* arguments[1] = {&info};
            MonoObject* exception = nullptr;
            // A managed exception comes back through the last argument instead of unwinding
            // through this code. It is logged and the walk goes on with the next script.
            mono_runtime_invoke(method->method, instance, arguments, &exception);
            if (exception != nullptr)
                LogScriptingException(exception, script->GetInstanceID());
            // A script may have destroyed the hierarchy.
            if (keep.Get() == nullptr || transform.GetGameObjectPtr() != gameObject)
                return;
        }
    // The child count is read again on each pass, since a script may have added or removed
    // children.
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        CallNetworkInstantiate(transform.GetChild(i), sender, timestamp);
}

void NetworkManager::HandleNetworkInstantiate(NetKit::BitStream& stream, const NetKit::SystemAddress& sender,
                                              uint64_t timestamp)
{
    int32_t group = 0;
    const ConnectedPlayer* row = GetPlayer(sender);
    // Only the group is read at this point, which lets a disabled group be turned away before the
    // rest is parsed.
    if (!stream.Read(group))
    {
        DropPacket("truncated Network.Instantiate", sender);
        return;
    }
    // The mask keeps the shift within 32 bits, so group 33 tests the same bit as group 1. An
    // unknown sender has no row and is ignored here as well.
    if (row == nullptr || (row->receiveGroups & (1u << (group & 31))) == 0)
    {
        InfoLevel("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    if (IsClient() && sender != m_ServerAddress)
    {
        DropPacket("Network.Instantiate from someone else than the server", sender);
        return;
    }
    // The group has already been consumed, and InstantiateFromStream expects to read it again as
    // its first field.
    stream.ResetReadPointer();
    // A server doesn't pass on an instantiate that it could not carry out itself.
    if (InstantiateFromStream(stream, sender, timestamp) == nullptr && IsServer())
        return;
    // Parsing moved the read pointer, so it is set back before the stream is handed on to the
    // relay.
    stream.ResetReadPointer();
    RelayRPC(kNetworkInstantiate, kRPCAll | kRPCBuffered, NetworkViewID(), group, stream, sender, timestamp);
}

void NetworkManager::DestroyByViewID(const NetworkViewID& requestedID)
{
    // A copy: the caller's ID may live in the view destroyed below.
    const NetworkViewID viewID = requestedID;
    InfoLevel("Destroying object with view ID '%s'", viewID.ToString().c_str());
    NetworkView* view = FindView(viewID);
    if (view == nullptr)
    {
        ErrorString("Couldn't destroy object because the associate network view was not found");
        return;
    }
    // Read before the destruction, because the view goes away with its game object and the group
    // is still needed to send the call.
    const int32_t group = view->GetGroup();
    DestroyObjectHighLevel(view->GetGameObjectPtr());
    m_ScratchStream.Reset();
    viewID.Write(m_ScratchStream);
    // A local copy of the shared scratch stream, so the payload stays the same if sending reuses
    // the member.
    const NetKit::BitStream stream = m_ScratchStream;
    if (IsClient())
    {
        // A client tells only player 0, the server. HandleNetworkDestroy there checks the owner
        // and sends the call on to the group.
        if (const ConnectedPlayer* server = GetPlayer(0))
            SendRPCToPlayer(kNetworkDestroy, *server, stream, group);
    }
    else if (IsServer())
        SendRPCToGroup(kNetworkDestroy, stream, NetKit::HIGH_PRIORITY, NetKit::SystemAddress(), nullptr, group);
}

void NetworkManager::HandleNetworkDestroy(NetKit::BitStream& stream, const NetKit::SystemAddress& sender)
{
    NetworkViewID viewID;
    if (!viewID.Read(stream))
    {
        DropPacket("truncated Network.Destroy", sender);
        return;
    }
    FullLevel("Network destroying view ID '%s'", viewID.ToString().c_str());
    // Only the owner of a view destroys it on the server; a client takes it only from the server.
    if (IsServer() && m_ViewIDAllocator.FindOwner(viewID) != GetIndexFromAddress(sender))
    {
        DropPacket("Network.Destroy of a view the sender does not own", sender);
        return;
    }
    if (IsClient() && sender != m_ServerAddress)
    {
        DropPacket("Network.Destroy from someone else than the server", sender);
        return;
    }
    if (!IsServer() && !IsClient())
        return;
    // Stays 0 when the view isn't found. A server still sends the call on in that case, using
    // group 0.
    int32_t group = 0;
    if (NetworkView* view = FindView(viewID))
    {
        group = view->GetGroup();
        DestroyObjectHighLevel(view->GetGameObjectPtr());
    }
    else
        ErrorLevel("Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                   viewID.ToString().c_str());
    if (IsServer())
    {
        // Reading the ID moved the pointer, so it goes back to the start before the same stream is
        // sent on.
        stream.ResetReadPointer();
        SendRPCToGroup(kNetworkDestroy, stream, NetKit::HIGH_PRIORITY, sender, nullptr, group);
    }
}

void NetworkManager::DestroyPlayerObjects(int32_t player)
{
    // A server may pass any player, while a client is limited to its own index.
    if (IsClient() && player != m_LocalPlayerIndex)
    {
        ErrorLevel("A client can only destroy his own player objects, %d is a remote player", player);
        return;
    }
    InfoLevel("Destroying objects belonging to player %d", player);
    // Destruction changes the lists: collect first, then destroy what still exists.
    std::vector<PPtr<NetworkView>> owned;
    // A view is in one of two lists depending on how it synchronises, so both are searched.
    // Ownership comes from the batch of the view's ID.
    for (NetworkViewList* list : {&m_SyncedViews, &m_UnsyncedViews})
        for (NetworkView& view : *list)
            if (m_ViewIDAllocator.FindOwner(view.GetViewID()) == player)
                owned.push_back(PPtr<NetworkView>(&view));
    int32_t destroyed = 0;
    // One game object can hold several owned views. Destroying it through the first turns the
    // pointers to the others null, so they are skipped and the object is counted once.
    for (const PPtr<NetworkView>& view : owned)
        if (NetworkView* alive = view.Get())
        {
            // Besides destroying the object locally, this sends a separate destroy call for each
            // one.
            DestroyByViewID(alive->GetViewID());
            ++destroyed;
        }
    if (destroyed == 0)
        LogString(FormatString("No objects for the given player ID were deleted %d", player));
}
