// The internal calls of the managed network classes: each converts its managed arguments, finds
// the engine object it works on and calls one engine operation.
#include <mono/metadata/object.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/InternalCallStructResult.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkBindings.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkViewScript.h"
#include "Runtime/Network/ValuePacker.h"
#include "Runtime/Objects/CastInstanceIDToObject.h"

namespace
{
NetworkManager& NetBindingManager()
{
    return GetNetworkManager();
}

MonoString* NetText(const std::string& text)
{
    return CreateScriptingStringFromStdString(text);
}

std::string NetFromText(MonoString* text)
{
    return ScriptingStringRefToStdString(text);
}

// Address text as the kit parses it: dotted IPv4 (with an optional ":port"), "localhost" or a host
// name looked up at once.
void NetParseAddress(NetKit::SystemAddress& address, const std::string& text)
{
    std::string host = text;
    const size_t colon = host.find(':');
    if (colon != std::string::npos)
    {
        address.port = (uint16_t)std::atoi(host.c_str() + colon + 1);
        host.resize(colon);
    }
    if (!address.SetFromString(host.c_str()))
    {
        std::string dotted;
        if (ResolveHostName(host.c_str(), dotted))
            address.SetFromString(dotted.c_str());
    }
}

// --- NetworkPlayer
MonoString* NetworkPlayer_GetIPAddress(int32_t player) { return NetText(NetBindingManager().GetPlayerIP(player)); }
int32_t NetworkPlayer_GetPort(int32_t player) { return NetBindingManager().GetPlayerPort(player); }
MonoString* NetworkPlayer_GetExternalIP() { return NetText(NetBindingManager().GetExternalIP()); }
int32_t NetworkPlayer_GetExternalPort() { return NetBindingManager().GetExternalPort(); }
MonoString* NetworkPlayer_GetLocalIP() { return NetText(GetLocalIP()); }
int32_t NetworkPlayer_GetLocalPort() { return NetBindingManager().GetLocalPort(); }
int32_t NetworkPlayer_GetPlayerIndex() { return NetBindingManager().GetLocalPlayerIndex(); }
MonoString* NetworkPlayer_GetGUID(int32_t player) { return NetText(NetBindingManager().GetPlayerGUID(player)); }
MonoString* NetworkPlayer_GetLocalGUID() { return NetText(NetBindingManager().GetLocalGUID()); }

// --- NetworkViewID
NetworkViewID NetworkViewID_get_unassigned()
{
    return NetworkViewID();
}
bool NetworkViewID_IsMine(const NetworkViewID* viewID) { return NetBindingManager().IsViewIDMine(*viewID); }
void NetworkViewID_GetOwner(const NetworkViewID* viewID, int32_t* player) { *player = NetBindingManager().GetViewIDOwner(*viewID); }
MonoString* NetworkViewID_GetString(const NetworkViewID* viewID) { return NetText(viewID->ToString()); }
bool NetworkViewID_Compare(const NetworkViewID* a, const NetworkViewID* b) { return *a == *b; }

// --- Ping: the first field holds the native request.
MonoClassField* NetPingField(MonoObject* self)
{
    return mono_class_get_field_from_name(mono_object_get_class(self), "pingWrapper");
}

PingRequest* NetGetPing(MonoObject* self)
{
    PingRequest* request = nullptr;
    if (MonoClassField* field = self != nullptr ? NetPingField(self) : nullptr)
        mono_field_get_value(self, field, &request);
    return request;
}

void Ping_ctor(MonoObject* self, MonoString* address)
{
    PingRequest* request = new PingRequest(NetFromText(address));
    if (MonoClassField* field = NetPingField(self))
        mono_field_set_value(self, field, &request);
    NetBindingManager().QueuePing(request);
}

void Ping_DestroyPing(MonoObject* self)
{
    PingRequest* request = NetGetPing(self);
    if (request == nullptr)
        return;
    request->Release();
    request = nullptr;
    mono_field_set_value(self, NetPingField(self), &request);
}

bool Ping_get_isDone(MonoObject* self)
{
    PingRequest* request = NetGetPing(self);
    return request != nullptr && request->IsDone();
}

int32_t Ping_get_time(MonoObject* self)
{
    PingRequest* request = NetGetPing(self);
    return request != nullptr ? request->GetTime() : -1;
}

MonoString* Ping_get_ip(MonoObject* self)
{
    PingRequest* request = NetGetPing(self);
    return NetText(request != nullptr ? request->GetIP() : "");
}

// --- NetworkView
NetworkView& NetView(MonoObject* self)
{
    return *ResolveScriptSelf<NetworkView>(self);
}

void NetworkView_RPC(MonoObject* self, MonoString* name, int32_t mode, MonoArray* arguments)
{
    NetworkView& view = NetView(self);
    view.SendRPC(NetFromText(name).c_str(), mode, arguments);
}

void NetworkView_RPC_Target(MonoObject* self, MonoString* name, int32_t player, MonoArray* arguments)
{
    NetworkView& view = NetView(self);
    view.SendRPCToPlayer(NetFromText(name).c_str(), player, arguments);
}

MonoObject* NetworkView_get_observed(MonoObject* self) { return GetOrCreateScriptingWrapper(NetView(self).GetObserved()); }

void NetworkView_set_observed(MonoObject* self, MonoObject* component)
{
    NetworkView& view = NetView(self);
    view.SetObserved(ResolveScriptObject<Component>(component));
}

int32_t NetworkView_get_stateSynchronization(MonoObject* self) { return NetView(self).GetStateSynchronization(); }
void NetworkView_set_stateSynchronization(MonoObject* self, int32_t mode) { NetView(self).SetStateSynchronization(mode); }
void NetworkView_GetViewID(MonoObject* self, NetworkViewID* viewID) { *viewID = NetView(self).GetViewID(); }
void NetworkView_SetViewID(MonoObject* self, const NetworkViewID* viewID) { NetView(self).SetViewID(*viewID); }
int32_t NetworkView_get_group(MonoObject* self) { return NetView(self).GetGroup(); }
void NetworkView_set_group(MonoObject* self, int32_t group) { NetView(self).SetGroup(group); }
bool NetworkView_SetScope(MonoObject* self, int32_t player, bool inScope) { return NetView(self).SetScope(player, inScope); }

MonoObject* NetworkView_Find(const NetworkViewID* viewID)
{
    return GetOrCreateScriptingWrapper(NetBindingManager().FindView(*viewID));
}

// --- Network
int32_t Network_InitializeServer(int32_t connections, int32_t port, bool useNat)
{
    return NetBindingManager().InitializeServer(connections, port, useNat);
}
int32_t Network_InitializeServerDeprecated(int32_t connections, int32_t port)
{
    return NetBindingManager().InitializeServer(connections, port, false);
}
MonoString* Network_get_incomingPassword() { return NetText(NetBindingManager().GetIncomingPassword()); }
void Network_set_incomingPassword(MonoString* password) { NetBindingManager().SetIncomingPassword(NetFromText(password)); }
int32_t Network_get_logLevel() { return NetBindingManager().GetDebugLevel(); }
void Network_set_logLevel(int32_t level) { NetBindingManager().SetDebugLevel(level); }
void Network_InitializeSecurity() { NetBindingManager().InitializeSecurity(); }

int32_t Network_ConnectToSingleIP(MonoString* ip, int32_t remotePort, int32_t localPort, MonoString* password)
{
    return NetBindingManager().ConnectToSingleAddress(NetFromText(ip), remotePort, localPort, NetFromText(password));
}

int32_t Network_ConnectToGuid(MonoString* guid, MonoString* password)
{
    const uint64_t number = std::strtoull(NetFromText(guid).c_str(), nullptr, 10);
    return NetBindingManager().ConnectToGuid(number, NetFromText(password), 0);
}

int32_t Network_ConnectToIPs(MonoArray* ips, int32_t remotePort, int32_t localPort, MonoString* password)
{
    std::vector<std::string> addresses;
    const uintptr_t count = ips != nullptr ? mono_array_length(ips) : 0;
    for (uintptr_t i = 0; i < count; ++i)
        addresses.push_back(NetFromText(mono_array_get(ips, MonoString*, i)));
    return NetBindingManager().ConnectToAddressList(addresses, remotePort, localPort, NetFromText(password));
}

void Network_Disconnect(int32_t blockMs) { NetBindingManager().Disconnect(blockMs, true); }
void Network_CloseConnection(int32_t player, bool notify) { NetBindingManager().CloseConnection(player, notify); }

MonoArray* Network_get_connections()
{
    const std::vector<int32_t> players = NetBindingManager().GetPlayerIndices();
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoArray* array = CreateScriptingArray(common != nullptr ? common->networkPlayer : nullptr, (int32_t)players.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < players.size(); ++i)
        mono_array_set(array, int32_t, i, players[i]);
    return array;
}

int32_t Network_GetPlayer() { return NetBindingManager().GetLocalPlayerIndex(); }
void Network_AllocateViewID(NetworkViewID* viewID) { *viewID = NetBindingManager().AllocateViewID(); }

MonoObject* Network_Instantiate(MonoObject* prefab, const Vector3f* position, const Quaternionf* rotation, int32_t group)
{
    Object* object = ResolveScriptSelf<Object>(prefab);
    return GetOrCreateScriptingWrapper(NetBindingManager().Instantiate(*object, *position, *rotation, group));
}

void Network_Destroy(const NetworkViewID* viewID) { NetBindingManager().DestroyByViewID(*viewID); }
void Network_DestroyPlayerObjects(int32_t player) { NetBindingManager().DestroyPlayerObjects(player); }
void Network_RemoveRPCs(int32_t player, const NetworkViewID* viewID, uint32_t mask)
{
    NetBindingManager().RemoveRPCs(player, *viewID, mask);
}
bool Network_get_isClient() { return NetBindingManager().IsClient(); }
bool Network_get_isServer() { return NetBindingManager().IsServer(); }
int32_t Network_get_peerType() { return NetBindingManager().GetPeerRole(); }
void Network_SetLevelPrefix(int32_t prefix) { NetBindingManager().SetLevelPrefix(prefix); }
int32_t Network_GetLastPing(int32_t player) { return NetBindingManager().GetLastPing(player); }
float Network_get_sendRate() { return NetBindingManager().GetSendRate(); }
void Network_set_sendRate(float rate) { NetBindingManager().SetSendRate(rate); }
bool Network_get_isMessageQueueRunning() { return NetBindingManager().GetMessageQueueRunning(); }
void Network_set_isMessageQueueRunning(bool running) { NetBindingManager().SetMessageQueueRunning(running); }
void Network_SetReceivingEnabled(int32_t player, int32_t group, bool on) { NetBindingManager().SetReceivingEnabled(player, group, on); }
void Network_SetSendingGlobal(int32_t group, bool on) { NetBindingManager().SetSendingEnabled(group, on); }
void Network_SetSendingSpecific(int32_t player, int32_t group, bool on) { NetBindingManager().SetSendingEnabled(player, group, on); }
void Network_GetTime(double* time) { *time = NetBindingManager().GetNetworkTime(); }
int32_t Network_get_minimumAllocatableViewIDs() { return NetBindingManager().GetMinimumAllocatableViewIDs(); }
void Network_set_minimumAllocatableViewIDs(int32_t count) { NetBindingManager().SetMinimumAllocatableViewIDs(count); }
bool Network_get_useNat() { return NetBindingManager().GetUseNat(); }
void Network_set_useNat(bool use) { NetBindingManager().SetUseNat(use); }

MonoString* Network_get_natFacilitatorIP()
{
    const NetKit::SystemAddress address = NetBindingManager().GetFacilitatorAddress(true);
    return NetText(address.ToString(false) + ":" + std::to_string(address.port));
}

void Network_set_natFacilitatorIP(MonoString* text)
{
    NetKit::SystemAddress address = NetBindingManager().GetFacilitatorAddress();
    NetParseAddress(address, NetFromText(text));
    NetBindingManager().SetFacilitatorAddress(address);
}

int32_t Network_get_natFacilitatorPort() { return NetBindingManager().GetFacilitatorAddress(true).port; }

void Network_set_natFacilitatorPort(int32_t port)
{
    NetKit::SystemAddress address = NetBindingManager().GetFacilitatorAddress();
    address.port = (uint16_t)port;
    NetBindingManager().SetFacilitatorAddress(address);
}

int32_t Network_TestConnection(bool force) { return NetBindingManager().TestConnection(false, force); }
int32_t Network_TestConnectionNAT(bool force) { return NetBindingManager().TestConnection(true, force); }
MonoString* Network_get_connectionTesterIP() { return NetText(NetBindingManager().GetConnectionTesterAddress().ToString(false)); }

void Network_set_connectionTesterIP(MonoString* text)
{
    NetKit::SystemAddress address = NetBindingManager().GetConnectionTesterAddress();
    NetParseAddress(address, NetFromText(text));
    NetBindingManager().SetConnectionTesterAddress(address);
}

int32_t Network_get_connectionTesterPort() { return NetBindingManager().GetConnectionTesterAddress().port; }

void Network_set_connectionTesterPort(int32_t port)
{
    NetKit::SystemAddress address = NetBindingManager().GetConnectionTesterAddress();
    address.port = (uint16_t)port;
    NetBindingManager().SetConnectionTesterAddress(address);
}

bool Network_HavePublicAddress() { return HavePublicAddress(); }
int32_t Network_get_maxConnections() { return NetBindingManager().GetMaxConnections(); }
void Network_set_maxConnections(int32_t count) { NetBindingManager().SetMaxConnections(count); }
MonoString* Network_get_proxyIP() { return NetText(NetBindingManager().GetProxyAddress().ToString(false)); }

void Network_set_proxyIP(MonoString* text)
{
    NetKit::SystemAddress address = NetBindingManager().GetProxyAddress();
    NetParseAddress(address, NetFromText(text));
    NetBindingManager().SetProxyAddress(address);
}

int32_t Network_get_proxyPort() { return NetBindingManager().GetProxyAddress().port; }

void Network_set_proxyPort(int32_t port)
{
    NetKit::SystemAddress address = NetBindingManager().GetProxyAddress();
    address.port = (uint16_t)port;
    NetBindingManager().SetProxyAddress(address);
}

bool Network_get_useProxy() { return NetBindingManager().GetUseProxy(); }
void Network_set_useProxy(bool use) { NetBindingManager().SetUseProxy(use); }
MonoString* Network_get_proxyPassword() { return NetText(NetBindingManager().GetProxyPassword()); }
void Network_set_proxyPassword(MonoString* password) { NetBindingManager().SetProxyPassword(NetFromText(password)); }

// --- BitStream
ValuePacker& GetPacker(MonoObject* stream)
{
    ValuePacker* packer = GetScriptStreamPacker(stream);
    if (packer == nullptr)
        RaiseNullExceptionFormatted("%s", "");
    return *packer;
}

void BitStream_Serializeb(MonoObject* self, int32_t* value)
{
    ValuePacker& packer = GetPacker(self);
    bool flag = *value != 0;
    packer.Serialize(flag);
    *value = flag ? 1 : 0;
}

// The managed char is two bytes; one byte travels.
void BitStream_Serializec(MonoObject* self, uint16_t* value)
{
    char byte = (char)*value;
    GetPacker(self).Serialize(byte);
    *value = (uint8_t)byte;
}

void BitStream_Serializes(MonoObject* self, int16_t* value)
{
    GetPacker(self).Serialize(*value);
}

void BitStream_Serializei(MonoObject* self, int32_t* value)
{
    GetPacker(self).Serialize(*value);
}

void BitStream_Serializef(MonoObject* self, float* value, float precision)
{
    GetPacker(self).Serialize(*value, precision);
}

void BitStream_Serializeq(MonoObject* self, Quaternionf* value, float precision)
{
    GetPacker(self).Serialize(*value, precision);
}

void BitStream_Serializev(MonoObject* self, Vector3f* value, float precision)
{
    GetPacker(self).Serialize(*value, precision);
}

void BitStream_Serializen(MonoObject* self, NetworkViewID* value)
{
    GetPacker(self).Serialize(*value);
}

bool BitStream_get_isReading(MonoObject* self)
{
    return GetPacker(self).IsReading();
}

bool BitStream_get_isWriting(MonoObject* self)
{
    return GetPacker(self).IsWriting();
}

void BitStream_Serialize(MonoObject* self, MonoString** value)
{
    ValuePacker& packer = GetPacker(self);
    if (packer.IsWriting())
    {
        std::string text = ScriptingStringRefToStdString(*value);
        packer.Serialize(text);
        return;
    }
    std::string text;
    packer.Serialize(text);
    mono_gc_wbarrier_generic_store(value, (MonoObject*)CreateScriptingStringFromStdString(text));
}


// --- MasterServer
MasterServerInterface& NetBindingMaster()
{
    return GetMasterServerInterface();
}

MonoString* MasterServer_get_ipAddress() { return NetText(NetBindingMaster().GetMasterServerAddress().ToString(false)); }

void MasterServer_set_ipAddress(MonoString* text)
{
    NetKit::SystemAddress address = NetBindingMaster().GetMasterServerAddress();
    NetParseAddress(address, NetFromText(text));
    NetBindingMaster().SetMasterServerAddress(address);
}

int32_t MasterServer_get_port() { return NetBindingMaster().GetMasterServerAddress().port; }

void MasterServer_set_port(int32_t port)
{
    NetKit::SystemAddress address = NetBindingMaster().GetMasterServerAddress();
    address.port = (uint16_t)port;
    NetBindingMaster().SetMasterServerAddress(address);
}

void MasterServer_RequestHostList(MonoString* gameType) { NetBindingMaster().QueryHostList(NetFromText(gameType)); }

template<class T>
void NetSetField(MonoObject* object, MonoClass* klass, const char* name, T value)
{
    if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
        mono_field_set_value(object, field, (void*)value);
}

MonoArray* MasterServer_PollHostList()
{
    const std::vector<HostData> hosts = NetBindingMaster().CopyHostList();
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoClass* hostClass = common != nullptr ? common->hostData : nullptr;
    MonoArray* array = CreateScriptingArray(hostClass, (int32_t)hosts.size());
    if (array == nullptr || hostClass == nullptr)
        return array;
    for (size_t i = 0; i < hosts.size(); ++i)
    {
        const HostData& host = hosts[i];
        MonoObject* element = mono_object_new(mono_domain_get(), hostClass);
        mono_array_setref(array, i, element);
        int32_t nat = host.useNat, players = host.connectedPlayers, limit = host.playerLimit, port = host.port;
        int32_t password = host.passwordProtected ? 1 : 0;
        NetSetField(element, hostClass, "m_Nat", &nat);
        NetSetField(element, hostClass, "m_GameType", NetText(host.gameType));
        NetSetField(element, hostClass, "m_GameName", NetText(host.gameName));
        NetSetField(element, hostClass, "m_ConnectedPlayers", &players);
        NetSetField(element, hostClass, "m_PlayerLimit", &limit);
        MonoArray* ips = CreateScriptingArray(mono_get_string_class(), (int32_t)host.IP.size());
        for (size_t j = 0; j < host.IP.size(); ++j)
            mono_array_setref(ips, j, (MonoObject*)NetText(host.IP[j]));
        NetSetField(element, hostClass, "m_IP", ips);
        NetSetField(element, hostClass, "m_Port", &port);
        NetSetField(element, hostClass, "m_PasswordProtected", &password);
        NetSetField(element, hostClass, "m_Comment", NetText(host.comment));
        NetSetField(element, hostClass, "m_GUID", NetText(host.guid));
    }
    return array;
}

void MasterServer_RegisterHost(MonoString* type, MonoString* name, MonoString* comment)
{
    NetBindingMaster().RegisterHost(NetFromText(type), NetFromText(name), NetFromText(comment));
}
void MasterServer_UnregisterHost() { NetBindingMaster().UnregisterHost(); }
void MasterServer_ClearHostList() { NetBindingMaster().ClearHostList(); }
int32_t MasterServer_get_updateRate() { return NetBindingMaster().GetUpdateRate(); }
void MasterServer_set_updateRate(int32_t seconds) { NetBindingMaster().SetUpdateRate(seconds); }
bool MasterServer_get_dedicatedServer() { return NetBindingMaster().GetDedicatedServer(); }
void MasterServer_set_dedicatedServer(bool dedicated) { NetBindingMaster().SetDedicatedServer(dedicated); }

// --- NetworkMessageInfo
MonoObject* NetworkMessageInfo_NullNetworkView()
{
    return ScriptingNullObject();
}

#define N(name, function) {"KavraEngine." name, (const void*)&function}
const InternalCallEntry kNetworkBindings[] = {
    N("NetworkPlayer::Internal_GetIPAddress", NetworkPlayer_GetIPAddress),
    N("NetworkPlayer::Internal_GetPort", NetworkPlayer_GetPort),
    N("NetworkPlayer::Internal_GetExternalIP", NetworkPlayer_GetExternalIP),
    N("NetworkPlayer::Internal_GetExternalPort", NetworkPlayer_GetExternalPort),
    N("NetworkPlayer::Internal_GetLocalIP", NetworkPlayer_GetLocalIP),
    N("NetworkPlayer::Internal_GetLocalPort", NetworkPlayer_GetLocalPort),
    N("NetworkPlayer::Internal_GetPlayerIndex", NetworkPlayer_GetPlayerIndex),
    N("NetworkPlayer::Internal_GetGUID", NetworkPlayer_GetGUID),
    N("NetworkPlayer::Internal_GetLocalGUID", NetworkPlayer_GetLocalGUID),
    N("NetworkViewID::get_unassigned", NetworkViewID_get_unassigned),
    N("NetworkViewID::INTERNAL_CALL_Internal_IsMine", NetworkViewID_IsMine),
    N("NetworkViewID::INTERNAL_CALL_Internal_GetOwner", NetworkViewID_GetOwner),
    N("NetworkViewID::INTERNAL_CALL_Internal_GetString", NetworkViewID_GetString),
    N("NetworkViewID::INTERNAL_CALL_Internal_Compare", NetworkViewID_Compare),
    N("Ping::.ctor", Ping_ctor),
    N("Ping::DestroyPing", Ping_DestroyPing),
    N("Ping::get_isDone", Ping_get_isDone),
    N("Ping::get_time", Ping_get_time),
    N("Ping::get_ip", Ping_get_ip),
    N("NetworkView::Internal_RPC", NetworkView_RPC),
    N("NetworkView::Internal_RPC_Target", NetworkView_RPC_Target),
    N("NetworkView::get_observed", NetworkView_get_observed),
    N("NetworkView::set_observed", NetworkView_set_observed),
    N("NetworkView::get_stateSynchronization", NetworkView_get_stateSynchronization),
    N("NetworkView::set_stateSynchronization", NetworkView_set_stateSynchronization),
    N("NetworkView::Internal_GetViewID", NetworkView_GetViewID),
    N("NetworkView::INTERNAL_CALL_Internal_SetViewID", NetworkView_SetViewID),
    N("NetworkView::get_group", NetworkView_get_group),
    N("NetworkView::set_group", NetworkView_set_group),
    N("NetworkView::SetScope", NetworkView_SetScope),
    N("NetworkView::INTERNAL_CALL_Find", NetworkView_Find),
    N("Network::InitializeServer", Network_InitializeServer),
    N("Network::Internal_InitializeServerDeprecated", Network_InitializeServerDeprecated),
    N("Network::get_incomingPassword", Network_get_incomingPassword),
    N("Network::set_incomingPassword", Network_set_incomingPassword),
    N("Network::get_logLevel", Network_get_logLevel),
    N("Network::set_logLevel", Network_set_logLevel),
    N("Network::InitializeSecurity", Network_InitializeSecurity),
    N("Network::Internal_ConnectToSingleIP", Network_ConnectToSingleIP),
    N("Network::Internal_ConnectToGuid", Network_ConnectToGuid),
    N("Network::Internal_ConnectToIPs", Network_ConnectToIPs),
    N("Network::Disconnect", Network_Disconnect),
    N("Network::CloseConnection", Network_CloseConnection),
    N("Network::get_connections", Network_get_connections),
    N("Network::Internal_GetPlayer", Network_GetPlayer),
    N("Network::Internal_AllocateViewID", Network_AllocateViewID),
    N("Network::INTERNAL_CALL_Instantiate", Network_Instantiate),
    N("Network::INTERNAL_CALL_Destroy", Network_Destroy),
    N("Network::DestroyPlayerObjects", Network_DestroyPlayerObjects),
    N("Network::INTERNAL_CALL_Internal_RemoveRPCs", Network_RemoveRPCs),
    N("Network::get_isClient", Network_get_isClient),
    N("Network::get_isServer", Network_get_isServer),
    N("Network::get_peerType", Network_get_peerType),
    N("Network::SetLevelPrefix", Network_SetLevelPrefix),
    N("Network::GetLastPing", Network_GetLastPing),
    N("Network::GetAveragePing", Network_GetLastPing),
    N("Network::get_sendRate", Network_get_sendRate),
    N("Network::set_sendRate", Network_set_sendRate),
    N("Network::get_isMessageQueueRunning", Network_get_isMessageQueueRunning),
    N("Network::set_isMessageQueueRunning", Network_set_isMessageQueueRunning),
    N("Network::SetReceivingEnabled", Network_SetReceivingEnabled),
    N("Network::Internal_SetSendingGlobal", Network_SetSendingGlobal),
    N("Network::Internal_SetSendingSpecific", Network_SetSendingSpecific),
    N("Network::Internal_GetTime", Network_GetTime),
    N("Network::get_minimumAllocatableViewIDs", Network_get_minimumAllocatableViewIDs),
    N("Network::set_minimumAllocatableViewIDs", Network_set_minimumAllocatableViewIDs),
    N("Network::get_useNat", Network_get_useNat),
    N("Network::set_useNat", Network_set_useNat),
    N("Network::get_natFacilitatorIP", Network_get_natFacilitatorIP),
    N("Network::set_natFacilitatorIP", Network_set_natFacilitatorIP),
    N("Network::get_natFacilitatorPort", Network_get_natFacilitatorPort),
    N("Network::set_natFacilitatorPort", Network_set_natFacilitatorPort),
    N("Network::TestConnection", Network_TestConnection),
    N("Network::TestConnectionNAT", Network_TestConnectionNAT),
    N("Network::get_connectionTesterIP", Network_get_connectionTesterIP),
    N("Network::set_connectionTesterIP", Network_set_connectionTesterIP),
    N("Network::get_connectionTesterPort", Network_get_connectionTesterPort),
    N("Network::set_connectionTesterPort", Network_set_connectionTesterPort),
    N("Network::HavePublicAddress", Network_HavePublicAddress),
    N("Network::get_maxConnections", Network_get_maxConnections),
    N("Network::set_maxConnections", Network_set_maxConnections),
    N("Network::get_proxyIP", Network_get_proxyIP),
    N("Network::set_proxyIP", Network_set_proxyIP),
    N("Network::get_proxyPort", Network_get_proxyPort),
    N("Network::set_proxyPort", Network_set_proxyPort),
    N("Network::get_useProxy", Network_get_useProxy),
    N("Network::set_useProxy", Network_set_useProxy),
    N("Network::get_proxyPassword", Network_get_proxyPassword),
    N("Network::set_proxyPassword", Network_set_proxyPassword),
    N("BitStream::Serializeb", BitStream_Serializeb),
    N("BitStream::Serializec", BitStream_Serializec),
    N("BitStream::Serializes", BitStream_Serializes),
    N("BitStream::Serializei", BitStream_Serializei),
    N("BitStream::Serializef", BitStream_Serializef),
    N("BitStream::INTERNAL_CALL_Serializeq", BitStream_Serializeq),
    N("BitStream::INTERNAL_CALL_Serializev", BitStream_Serializev),
    N("BitStream::INTERNAL_CALL_Serializen", BitStream_Serializen),
    N("BitStream::get_isReading", BitStream_get_isReading),
    N("BitStream::get_isWriting", BitStream_get_isWriting),
    N("BitStream::Serialize", BitStream_Serialize),
    N("MasterServer::get_ipAddress", MasterServer_get_ipAddress),
    N("MasterServer::set_ipAddress", MasterServer_set_ipAddress),
    N("MasterServer::get_port", MasterServer_get_port),
    N("MasterServer::set_port", MasterServer_set_port),
    N("MasterServer::RequestHostList", MasterServer_RequestHostList),
    N("MasterServer::PollHostList", MasterServer_PollHostList),
    N("MasterServer::RegisterHost", MasterServer_RegisterHost),
    N("MasterServer::UnregisterHost", MasterServer_UnregisterHost),
    N("MasterServer::ClearHostList", MasterServer_ClearHostList),
    N("MasterServer::get_updateRate", MasterServer_get_updateRate),
    N("MasterServer::set_updateRate", MasterServer_set_updateRate),
    N("MasterServer::get_dedicatedServer", MasterServer_get_dedicatedServer),
    N("MasterServer::set_dedicatedServer", MasterServer_set_dedicatedServer),
    N("NetworkMessageInfo::NullNetworkView", NetworkMessageInfo_NullNetworkView),
};
#undef N
static_assert(sizeof(kNetworkBindings) / sizeof(kNetworkBindings[0]) == 114, "one entry per network call");

// The out-parameter form the managed getter calls (a small value type is not returned directly).
const InternalCallEntry kNetworkStructResultBindings[] = {
    {"KavraEngine.NetworkViewID::get_unassigned_Out", KAVRA_STRUCT_RESULT_CALL(NetworkViewID_get_unassigned)},
};
} // namespace

void RegisterNetworkBindings()
{
    RegisterInternalCallTable(kNetworkBindings, (int)(sizeof(kNetworkBindings) / sizeof(kNetworkBindings[0])));
    RegisterInternalCallTable(kNetworkStructResultBindings, 1);
}
