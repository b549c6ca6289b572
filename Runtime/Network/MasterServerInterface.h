#pragma once
// The master-server client: a running server advertises itself as a row of its game type's table
// on the master server and keeps the row current; any player fetches the hosts of a game type.
// Registration goes over the network manager's peer (so the master server sees the game's own
// address), queries over a peer of this class.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "NetKit/NetKitPeer.h"
#include "NetKit/NetKitTable.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Objects/GlobalGameManager.h"

struct HostData
{
    int32_t useNat = 0;
    std::string gameType;
    std::string gameName;
    int32_t connectedPlayers = 0;
    int32_t playerLimit = 0;
    std::vector<std::string> IP;
    int32_t port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

class MasterServerInterface : public GlobalGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager)

public:
    static constexpr uint16_t kDefaultPort = 23466;
    static constexpr int kHostRowCells = 8;

    MasterServerInterface(MemoryLabel label, ObjectCreationMode mode);
    ~MasterServerInterface() override;

    void NetworkOnApplicationQuit() override { OnQuit(); }
    void NetworkUpdate() override;

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void UnregisterHost();
    void QueryHostList(const std::string& gameType);
    std::vector<HostData> CopyHostList() const { return m_HostList; }
    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    void SendHostUpdate();
    bool BuildHostRow(const std::string& gameName, const std::string& comment);
    bool EnsureRegistrationConnection();
    void ConnectForQueries();
    // One packet from the master server, off the query peer or the network manager's peer.
    void ProcessPacket(NetKit::Packet& packet);
    void OnQuit();
    void Disconnect();

    NetKit::SystemAddress GetMasterServerAddress() const { return m_MasterServerAddress; }
    void SetMasterServerAddress(const NetKit::SystemAddress& address) { m_MasterServerAddress = address; }
    int32_t GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int32_t seconds) { m_UpdateRate = seconds; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }
    int32_t GetRowID() const { return m_RowID; }
    bool IsRegistered() const { return m_Registered; }
    bool IsConnecting() const { return m_Connecting; }
    bool IsQueryPending() const { return m_QueryPending; }
    const std::string& GetGameType() const { return m_GameType; }
    const std::string& GetGameName() const { return m_GameName; }
    const NetKit::CellUpdate* GetHostRow() const { return m_HostRow; }
    NetKit::Peer& GetQueryPeer() { return *m_QueryPeer; }
    time_t GetLastQueryTime() const { return m_LastQueryTime; }

    // The master server's default host, used while the address is 0; empty: none.
    static void SetDefaultHost(const std::string& host);

private:
    void ConnectForRegistration();
    void SendRowUpdate(const uint32_t* rowID);
    void ReadHostList(const NetKit::Packet& packet);
    void Redirect(const NetKit::Packet& packet);
    void Resolve();
    // One error line per kind of fault.
    void DropPacket(const char* kind, const NetKit::Packet& packet);

    NetKit::Peer* m_QueryPeer = nullptr;
    NetKit::TableClient m_QueryClient;
    NetKit::TableClient* m_RegistrationClient = nullptr;
    bool m_Connecting = false;
    bool m_QueryPending = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    int32_t m_RowID = -1;
    bool m_Registered = false;
    time_t m_LastUpdateTime = 0;
    NetKit::SystemAddress m_MasterServerAddress;
    uint8_t m_ProtocolVersion[3] = {2, 0, 0};
    int32_t m_UpdateRate = 10;
    NetKit::CellUpdate m_HostRow[kHostRowCells];
    bool m_DedicatedServer = false;
    time_t m_LastQueryTime = 0;
    std::vector<std::string> m_LoggedDrops;
    // The local address list of the last look-up and when it was made (kit milliseconds, 0 never):
    // a look-up costs far more than the rest of a row check, and the list changes rarely.
    LocalAddressList m_LocalAddresses = {};
    int m_LocalAddressCount = 0;
    uint64_t m_LocalAddressesTime = 0;
};

MasterServerInterface* GetMasterServerInterfacePtr();
MasterServerInterface& GetMasterServerInterface();
