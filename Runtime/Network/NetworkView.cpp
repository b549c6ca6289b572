/*
 * Maintains a network view's identity, owner address, list membership and per-player bits. Two
 * links tie it to the manager: one for all views, joined at load, and one for the synced or
 * unsynced list, joined and left with AddToManager and RemoveFromManager. The scope and
 * initial-state bits are indexed by a player's slot, not by player index; SetScope translates one
 * into the other.
 */
#include "Runtime/Network/NetworkView.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(NetworkView)

NetworkView::NetworkView(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_ListLink.owner = this;
    m_AllViewsLink.owner = this;
    // No owner: the IPv4 word 0, the port unassigned.
    m_OwnerAddress.binaryAddress = 0;
}

NetworkView::~NetworkView()
{
    // Both links must go, or the manager's lists would still point at a destroyed view.
    m_ListLink.Unlink();
    m_AllViewsLink.Unlink();
}

void NetworkView::PostLoad(int32_t mode)
{
    Behaviour::PostLoad(mode);
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    manager->AddToAllViews(m_AllViewsLink);
    // A view stored in a level takes the prefix of the level it was loaded with.
    if ((mode & 1) != 0 && m_ViewID.IsSceneID())
        m_ViewID.SetLevelPrefix((uint32_t)manager->GetLevelPrefix());
}

// Picks the object's Transform only when nothing is observed yet, so an existing choice survives a
// reset.
void NetworkView::Reset()
{
    Behaviour::Reset();
    if (m_Observed.Get() != nullptr)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject)
        return;
    m_Observed = gameObject->QueryComponentExactType(ClassID_Transform);
}

// The list is chosen from the mode at this moment; a later mode change does not move the view
// until it is added again.
void NetworkView::AddToManager()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    if (m_StateSynchronization != kSyncOff)
        manager->AddSyncedView(m_ListLink);
    else
        manager->AddUnsyncedView(m_ListLink);
}

void NetworkView::RemoveFromManager()
{
    // The all-views link stays, so the view can still be found there while it is out of this list.
    m_ListLink.Unlink();
}

Component* NetworkView::GetObserved() const
{
    return m_Observed.Get();
}

void NetworkView::SetObserved(Component* component)
{
    m_Observed = component;
}

void NetworkView::SetGroup(int32_t group)
{
    // The cast turns negative numbers into huge ones, so one comparison rejects both ends: -1
    // becomes 4294967295. A rejected group leaves the old one in place.
    if ((uint32_t)group >= 32)
    {
        ErrorString("Groups must be between 0 and 31.");
        return;
    }
    m_Group = group;
}

// Derives the owner's address from the ID: the local address for an own ID, the owning player's
// row on the server, and none on a client, which does not look up other owners.
void NetworkView::SetViewID(const NetworkViewID& viewID)
{
    NetworkManager* found = GetNetworkManagerPtr();
    if (!found)
    {
        // A tool writing views has no peer: nobody owns the view, and no scope slots exist.
        m_OwnerAddress.binaryAddress = 0;
        m_ViewID = viewID;
        return;
    }
    NetworkManager& manager = *found;
    manager.FullLevel("Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(),
                      viewID.ToString().c_str());
    if (manager.IsViewIDMine(viewID))
        m_OwnerAddress = manager.GetLocalInternalAddress();
    else if (manager.IsServer())
    {
        const ConnectedPlayer* player = manager.GetPlayer(manager.GetViewIDOwner(viewID));
        m_OwnerAddress = player ? player->address : NetKit::SystemAddress();
    }
    else
        m_OwnerAddress.binaryAddress = 0;
    // Slots that already existed keep their bits; new ones start in scope.
    m_Scope.resize(manager.GetUsedInitIndexCount(), true);
    m_ViewID = viewID;
}

// Grows the bits on demand, with skipped slots out of scope: setting slot 5 when two exist makes
// six, and slots 2 to 4 become false. SetViewID instead fills new slots with true.
void NetworkView::SetScopeIndex(int32_t slot, bool inScope)
{
    if (slot < 0)
        return;
    const bool known = (size_t)slot < m_Scope.size();
    if (!known)
        m_Scope.resize((size_t)slot + 1, false);
    m_Scope[(size_t)slot] = inScope;
    GetNetworkManager().InfoLevel(known ? "Scope index %d is now %s scope for %s"
                                        : "New scope index %d is now %s scope for %s",
                                  slot, inScope ? "in" : "out of", m_ViewID.ToString().c_str());
}

bool NetworkView::GetScopeIndex(int32_t slot) const
{
    return slot >= 0 && (size_t)slot < m_Scope.size() && m_Scope[(size_t)slot];
}

bool NetworkView::SetScope(int32_t player, bool inScope)
{
    NetworkManager& manager = GetNetworkManager();
    const ConnectedPlayer* row = manager.GetPlayer(player);
    // An initIndex of -1 means the player has no slot, so there is no bit to set.
    if (row && row->initIndex != -1)
    {
        SetScopeIndex(row->initIndex, inScope);
        return true;
    }
    manager.ErrorLevel("Player index %d not found when setting scope in network view %s", player,
                       m_ViewID.ToString().c_str());
    return false;
}

void NetworkView::SetInitialStateSent(int32_t slot, bool sent)
{
    if (slot < 0)
        return;
    if ((size_t)slot < m_InitialStateSent.size())
    {
        m_InitialStateSent[(size_t)slot] = sent;
        GetNetworkManager().InfoLevel("Initial state being sent to index %d", slot);
        return;
    }
    m_InitialStateSent.resize((size_t)slot + 1, false);
    if (sent)
        m_InitialStateSent[(size_t)slot] = true;
}

bool NetworkView::GetInitialStateSent(int32_t slot) const
{
    // A slot beyond the vector counts as not sent, so the bits need not be sized in advance.
    return slot >= 0 && (size_t)slot < m_InitialStateSent.size() && m_InitialStateSent[(size_t)slot];
}

void NetworkView::ResetForDisconnect()
{
    // Swapping with an empty vector also gives the memory back, which clear would not do. The
    // scope bits are left as they are.
    std::vector<bool>().swap(m_InitialStateSent);
    m_OwnerAddress.binaryAddress = 0;
}
