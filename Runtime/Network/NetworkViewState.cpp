// State synchronisation of one network view: which players get an initial or an update packet,
// the packet's header, and packing or applying the observed component's values (rigidbody,
// transform, legacy animation or a script's own OnSerializeNetworkView).
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "NetKit/NetKitBitStream.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkViewScript.h"
#include "Runtime/Network/ValuePacker.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/AnimationModuleInterface.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PhysicsModuleInterface.h"

namespace
{
// Precisions matter only when writing with delta: a float is sent again once it is at least this
// far from the value in the previous image. The position precision also serves velocities and
// scale.
constexpr float kPositionPrecision = 0.00001f;
constexpr float kRotationPrecision = 0.0001f;
constexpr float kAnimationPrecision = 0.01f;
// Animation records below this size live on the stack.
constexpr size_t kStackRecordBytes = 2000;

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The packet holds neither the count nor any name, only enabled, weight and time for each state in
// turn. Record 2 of the sender lands in record 2 of the receiver, so both ends need the same
// states in the same order.
void SerializeAnimationStates(ValuePacker& packer, AnimationStateForNetwork* states, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        packer.Serialize(states[i].enabled);
        packer.Serialize(states[i].weight, kAnimationPrecision);
        packer.Serialize(states[i].time, kAnimationPrecision);
    }
}

// Animation state records: on the stack when small, else on the heap for the pack.
class AnimationRecords
{
public:
    explicit AnimationRecords(int32_t count)
    {
        // The 15 extra bytes make the test stricter than the array needs, so a count that passes
        // always fits m_Small.
        if ((size_t)count * sizeof(AnimationStateForNetwork) + 15 < kStackRecordBytes)
            m_Records = m_Small;
        else
        {
            m_Heap.resize((size_t)count);
            m_Records = m_Heap.data();
        }
        // When reading, the records are not filled from the animation first, so these defaults are
        // what a value missing from a short packet falls back to.
        for (int32_t i = 0; i < count; ++i)
            m_Records[i] = AnimationStateForNetwork();
    }
    AnimationStateForNetwork* Get() { return m_Records; }

private:
    AnimationStateForNetwork m_Small[kStackRecordBytes / sizeof(AnimationStateForNetwork)];
    std::vector<AnimationStateForNetwork> m_Heap;
    // Points into this object's own array or vector. A copied object would still point at the
    // source's storage, so use it as a plain local.
    AnimationStateForNetwork* m_Records = nullptr;
};
} // namespace

// Packs or applies the observed component, depending on the packer's direction. Returns 1 when the
// class is handled, 0 when there is no observed object and -1 when the class cannot be
// synchronised. The finite flag can turn false only while reading a rigidbody or a transform.
int NetworkView::SerializeObserved(ValuePacker& packer, const NetworkMessageInfo& info, bool& finite)
{
    finite = true;
    Component* observed = GetObserved();
    if (observed == nullptr)
        return 0;
    const int32_t classID = observed->GetClassID();
    if (Object::IsDerivedFromClassID(classID, ClassID_Rigidbody))
    {
        PhysicsModuleInterface* physics = GetPhysicsModuleInterface();
        // A missing physics module counts as an unsupported class, which both callers report as an
        // error.
        if (physics == nullptr)
            return -1;
        // Reading starts from the body's own state, so values a short packet lacks stay as they were.
        RigidbodyState state;
        physics->GetRigidbodyState(*observed, state);
        packer.Serialize(state.position, kPositionPrecision);
        packer.Serialize(state.rotation, kRotationPrecision);
        packer.Serialize(state.velocity, kPositionPrecision);
        packer.Serialize(state.angularVelocity, kPositionPrecision);
        if (packer.IsReading())
        {
            // One NaN or infinity among the 13 floats rejects the whole state, so the body never
            // gets a mix of old and new values.
            finite = Finite(state.position) && Finite(state.rotation) && Finite(state.velocity) &&
                     Finite(state.angularVelocity);
            if (finite)
                physics->SetRigidbodyState(*observed, state);
        }
        return 1;
    }
    if (Object::IsDerivedFromClassID(classID, ClassID_Transform))
    {
        Transform& transform = static_cast<Transform&>(*observed);
        // Reading starts from the transform's own values, so values a short packet lacks stay.
        Vector3f position = transform.GetLocalPosition();
        Quaternionf rotation = transform.GetLocalRotation();
        Vector3f scale = transform.GetLocalScale();
        packer.Serialize(position, kPositionPrecision);
        packer.Serialize(rotation, kRotationPrecision);
        packer.Serialize(scale, kPositionPrecision);
        if (packer.IsReading())
        {
            finite = Finite(position) && Finite(rotation) && Finite(scale);
            if (finite)
                transform.SetLocalTRS(position, rotation, scale);
        }
        return 1;
    }
    if (Object::IsDerivedFromClassID(classID, ClassID_Animation))
    {
        AnimationModuleInterface* animation = GetAnimationModuleInterface();
        // Unlike physics, a missing animation module is no error. Nothing is packed, the packer
        // reports no change, and no update is sent.
        if (animation == nullptr)
            return 1;
        const int32_t count = animation->GetAnimationStateCount(*observed);
        if (count <= 0)
            return 1;
        AnimationRecords records(count);
        if (packer.IsWriting())
            animation->GetAnimationStates(*observed, records.Get(), count);
        SerializeAnimationStates(packer, records.Get(), count);
        if (packer.IsReading())
            animation->SetAnimationStates(*observed, records.Get(), count);
        return 1;
    }
    if (Object::IsDerivedFromClassID(classID, ClassID_MonoBehaviour))
    {
        SerializeScriptState(*observed, packer, info);
        return 1;
    }
    return -1;
}

// Builds a whole packet: the proxy byte if this client sends through the proxy, the timestamp
// marker and time, the message ID, the view ID, then the values. Returns true only if the
// component is supported and some value counted as changed. The header is in the stream even when
// the result is false.
bool NetworkView::PackState(NetKit::BitStream& stream, std::vector<uint8_t>* newImage, const uint8_t* previousImage,
                            uint32_t previousSize, uint8_t messageID)
{
    NetworkManager& manager = GetNetworkManager();
    // The stream is reused between sends, so the previous packet has to go first.
    stream.Reset();
    if (manager.IsClient() && manager.GetUseProxy())
        stream.Write((uint8_t)kProxyToServer);
    stream.Write((uint8_t)NetKit::ID_TIMESTAMP);
    stream.Write((uint64_t)NetKit::GetTimeMS());
    stream.Write(messageID);
    m_ViewID.Write(stream);

    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    bool finite = true;
    int result;
    bool changed;
    if (newImage != nullptr)
    {
        // A new image without a previous one compares against zeros. A transform at the origin
        // with rotation (0, 0, 0, 1) and scale (1, 1, 1) then costs ten change bits and four
        // floats, because six of its ten values are zero.
        ValuePacker packer(stream, newImage, previousImage, previousSize, false);
        result = SerializeObserved(packer, info, finite);
        changed = packer.HasChanged();
    }
    else
    {
        ValuePacker packer(stream, false);
        result = SerializeObserved(packer, info, finite);
        changed = packer.HasChanged();
    }
    if (result < 0)
    {
        Component* observed = GetObserved();
        manager.ErrorLevel("Network View synchronization of  %s is not supported. Pack the state manually from a "
                           "script.",
                           observed ? observed->GetClassName() : "(none)");
        return false;
    }
    return result > 0 && changed;
}

// Sends one packed packet to each recipient in turn. A failed send is logged and the loop goes on
// with the next recipient.
void NetworkView::SendToRows(const std::vector<StateRecipient>& rows, const NetKit::BitStream& stream, bool reliable,
                             bool initial)
{
    NetworkManager& manager = GetNetworkManager();
    NetKit::Peer& peer = manager.GetPeer();
    // A delta update builds on the one before it, so it has to arrive, and in order. Without delta
    // each packet carries all values, so a lost one is made good by the next.
    const NetKit::PacketReliability reliability = reliable ? NetKit::RELIABLE_ORDERED : NetKit::UNRELIABLE_SEQUENCED;
    for (const StateRecipient* row = rows.data(); row != rows.data() + rows.size(); ++row)
    {
        if (row->relayed)
        {
            // A relayed player is reached through the proxy: a marker byte, the player's address,
            // then the finished packet copied unchanged behind them.
            NetKit::BitStream relay;
            relay.Write((uint8_t)kProxyToClient);
            row->address.Write(relay);
            relay.WriteBytes(stream.GetData(), stream.GetNumberOfBytesUsed());
            manager.FullLevel(initial ? "Sending initial state relay message through proxy, destination is %s"
                                      : "Sending state update relay message through proxy, destination is %s",
                              row->address.ToString().c_str());
            if (!peer.Send(relay, NetKit::HIGH_PRIORITY, reliability, 0, manager.GetProxyAddress(), false))
                manager.ErrorLevel(initial ? "Failed to send relayed initial update" : "Failed to send relayed state update");
        }
        else if (!peer.Send(stream, NetKit::HIGH_PRIORITY, reliability, 0, row->address, false))
            manager.ErrorLevel(initial ? "Failed to send initial update" : "Failed to send state update");
    }
}

// Sends this view's state to one address or, with broadcast, to everyone except that address.
// Players are first split into those who already had an initial state and those who did not. Each
// group then gets one shared packet, updates before initials. The address and group filters apply
// only on a server.
void NetworkView::SendState(const NetKit::SystemAddress& address, bool broadcast)
{
    NetworkManager& manager = GetNetworkManager();
    // The recipients and the stream are kept between sends: a pass over many views allocates
    // nothing. A send inside another (a script packs its state in between) takes its own.
    static std::vector<StateRecipient> s_Updates, s_Initials;
    static NetKit::BitStream s_Stream;
    static bool s_InUse = false;
    std::vector<StateRecipient> ownUpdates, ownInitials;
    NetKit::BitStream ownStream;
    // The outermost call finds the flag clear and takes the shared buffers. A call made while it
    // packs finds the flag set and uses its own, so it cannot overwrite the outer recipients or
    // stream. The statics have no lock, so all sends must come from one thread.
    const bool nested = s_InUse;
    s_InUse = true;
    struct Release
    {
        bool nested;
        // Only the outermost call clears the flag. If a nested one did, a second nested call would
        // take the shared buffers while they are still in use.
        ~Release()
        {
            if (!nested)
                s_InUse = false;
        }
    } release{nested};
    std::vector<StateRecipient>& updates = nested ? ownUpdates : s_Updates;
    std::vector<StateRecipient>& initials = nested ? ownInitials : s_Initials;
    NetKit::BitStream& stream = nested ? ownStream : s_Stream;
    updates.clear();
    initials.clear();
    // Only what sending needs is taken from the rows: a script packing its state may change the
    // table, and this runs for every view at every interval.
    for (const ConnectedPlayer& row : manager.GetConnectedPlayerRows())
    {
        // With players A, B and C and address B, broadcast selects A and C, and without broadcast
        // only B is selected.
        const bool selected = broadcast ? row.address != address : row.address == address;
        if (manager.IsServer() && (!selected || !manager.IsSendingEnabled(row.address, m_Group)))
            continue;
        const int32_t slot = row.initIndex;
        if (slot < 0)
            continue;
        // A player beyond the end of the scope table starts in scope. This has to come before the
        // index below, which needs the entry to exist.
        if ((size_t)slot >= m_Scope.size())
            SetScopeIndex(slot, true);
        if (!m_Scope[(size_t)slot])
            continue;
        if (GetInitialStateSent(slot))
            updates.push_back({row.address, row.relayed});
        else
        {
            initials.push_back({row.address, row.relayed});
            // Marked while the rows are walked, so the next call puts this player among the
            // updates.
            SetInitialStateSent(slot, true);
        }
    }
    const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    const bool logging = manager.GetDebugLevel() >= 2;
    if (!updates.empty())
    {
        // The spare and the last sent image trade places after a send, so both keep their capacity
        // and steady sending does not allocate. Without delta the image stays empty.
        std::vector<uint8_t>& image = m_SpareSentState;
        image.clear();
        bool changed;
        if (delta)
        {
            image.reserve(m_LastSentState.size());
            changed = PackState(stream, &image, m_LastSentState.data(), (uint32_t)m_LastSentState.size(), kStateUpdate);
        }
        else
            changed = PackState(stream, nullptr, nullptr, 0, kStateUpdate);
        // The last sent image is replaced only when a packet went out, so it keeps describing what
        // was sent.
        if (changed)
        {
            SendToRows(updates, stream, delta, false);
            if (logging)
                manager.FullLevel("Sending generic state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                                  m_ViewID.ToString().c_str());
            m_LastSentState.swap(image);
        }
    }
    if (!initials.empty())
    {
        std::vector<uint8_t>& image = m_SpareSentState;
        image.clear();
        if (delta)
        {
            image.reserve(m_LastSentState.size());
            // Packed against no previous image, since the new player holds nothing to compare
            // with. The result is ignored on purpose: a state of zeros counts as unchanged, yet
            // the receiver needs this message before it accepts delta updates.
            PackState(stream, &image, nullptr, 0, kStateInitial);
        }
        else
            PackState(stream, nullptr, nullptr, 0, kStateInitial);
        // Initial states go reliably in every mode.
        SendToRows(initials, stream, true, true);
        if (logging)
            manager.FullLevel("Sending generic initial state update, broadcast %s, view ID '%s'\n",
                              broadcast ? "on" : "off", m_ViewID.ToString().c_str());
        // The next delta update is compared with the values just sent.
        m_LastSentState.swap(image);
    }
}

// Decodes one packet and applies it to the observed component. The stream must already be past the
// header, at the first value. The last received image is replaced only when the state was applied.
NetworkView::ReceiveResult NetworkView::ReceiveState(NetKit::BitStream& stream, const NetworkMessageInfo& info,
                                                     uint8_t messageID)
{
    NetworkManager& manager = GetNetworkManager();
    const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    if (messageID == kStateInitial)
    {
        m_HasReceivedInitialState = true;
        // The sender packed an initial state against zeros, so the reader has to start from an
        // empty image too. With an old image, each unchanged bit would bring back an old value
        // instead of zero.
        m_LastReceivedState.clear();
    }
    else if (delta && !m_HasReceivedInitialState)
    {
        manager.ErrorLevel("Received state update for view ID %s but no initial state has ever been sent. Ignoring "
                           "message.\n",
                           m_ViewID.ToString().c_str());
        return kStateIgnored;
    }
    // Built in a local, so the early returns below leave the last received image alone.
    std::vector<uint8_t> image;
    bool finite = true;
    int result;
    if (delta)
    {
        image.reserve(m_LastReceivedState.size());
        ValuePacker packer(stream, &image, m_LastReceivedState.data(), (uint32_t)m_LastReceivedState.size(), true);
        result = SerializeObserved(packer, info, finite);
    }
    else
    {
        ValuePacker packer(stream, true);
        result = SerializeObserved(packer, info, finite);
    }
    if (result == 0)
    {
        ErrorStringObject("Receiving state for an object whose network view exists but the observed object no longer "
                          "exists",
                          GetInstanceID());
        return kStateIgnored;
    }
    if (result < 0)
    {
        ErrorStringObject("Network View synchronization error. Received packet but the observed class is not "
                          "supported as a synchronization type",
                          GetInstanceID());
        return kStateIgnored;
    }
    if (!finite)
        return kStateNotFinite;
    if (manager.GetDebugLevel() >= 2)
        manager.FullLevel("Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    if (delta)
        m_LastReceivedState.swap(image);
    return kStateApplied;
}

// Runs one sending pass. A server broadcasts each view whose group is enabled; a client sends only
// the views whose ID is its own, and only to the server. Views added during the pass are not in
// the copy and wait for the next one.
void SendNetworkViewStates(NetworkManager& manager)
{
    // The list can change while scripts pack their state: walk a copy, and once a view has left
    // the list (a script destroyed it) keep only the copied views still in it.
    const NetworkViewList& synced = manager.GetSyncedViews();
    std::vector<NetworkView*> views;
    for (NetworkView& view : synced)
        views.push_back(&view);
    uint32_t removals = synced.GetRemovalCount();
    const NetKit::SystemAddress server = manager.GetServerAddress();
    // Finding each observed object is a look-up that misses the cache: the next ones are fetched
    // while this one packs.
    constexpr size_t kPrefetchAhead = 8;
    // With 20 views this fetches 0 to 7. The main loop then fetches view 8 while handling view 0,
    // and view 19 while handling view 11.
    for (size_t i = 0; i < views.size() && i < kPrefetchAhead; ++i)
        Object::PrefetchInstanceID(views[i]->GetObservedInstanceID());
    for (size_t i = 0; i < views.size(); ++i)
    {
        NetworkView* view = views[i];
        if (i + kPrefetchAhead < views.size())
            Object::PrefetchInstanceID(views[i + kPrefetchAhead]->GetObservedInstanceID());
        if (!manager.GetSendingGroupEnabled(view->GetGroup()))
            continue;
        if (manager.IsServer())
            view->BroadcastState();
        else if (manager.IsClient() && manager.IsViewIDMine(view->GetViewID()))
            view->SendState(server, false);
        // Comparing a counter is cheap, so the set of present views is built only after a removal.
        if (synced.GetRemovalCount() != removals)
        {
            removals = synced.GetRemovalCount();
            std::unordered_set<const NetworkView*> present;
            for (const NetworkView& member : synced)
                present.insert(&member);
            // Only entries after i are filtered, so the index stays valid. The test compares
            // pointers and never follows them, because a removed view may already be destroyed.
            const auto rest = std::remove_if(views.begin() + (std::ptrdiff_t)i + 1, views.end(),
                                             [&present](NetworkView* other) { return present.count(other) == 0; });
            views.erase(rest, views.end());
        }
    }
}
