/*
 * Lists a running game on the master server and fetches the list of other games. The two jobs use
 * separate connections: registration goes through the NetworkManager's peer with
 * m_RegistrationClient attached, queries through m_QueryPeer, which NetworkUpdate drains. A call
 * made before its connection is open stores its arguments, starts connecting and sets m_Connecting
 * or m_QueryPending; the acceptance packet in ProcessPacket then repeats the call. Both jobs share
 * m_MasterServerAddress and m_GameType. Outcomes are broadcast as messages that carry a number.
 */
#include "Runtime/Network/MasterServerInterface.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Network/NetworkClock.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/ManagerContext.h"

namespace
{
const char* const kResolveError = "Cannot resolve master server address, you must be connected to the internet "
                                  "before using it or set the address to something accessible to you.";
std::string s_DefaultHost;

// The names, the types and HostCell must keep the same order, because all three are used with the
// same index into m_HostRow.
const char* const kColumnNames[MasterServerInterface::kHostRowCells] = {
    "NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment"};
const NetKit::ColumnType kColumnTypes[MasterServerInterface::kHostRowCells] = {
    NetKit::NUMERIC, NetKit::STRING, NetKit::NUMERIC, NetKit::NUMERIC,
    NetKit::NUMERIC, NetKit::BINARY, NetKit::NUMERIC, NetKit::STRING};
// In a reply these cells sit four places further on: kCellAddresses is 5 here and cells[9] in
// ReadHostList. One more cell, the guid, follows the comment.
enum HostCell
{
    kCellNat,
    kCellGameName,
    kCellPlayers,
    kCellLimit,
    kCellPassword,
    kCellAddresses,
    kCellPort,
    kCellComment,
};
// Reply rows: the master server's own four cells come first.
constexpr size_t kReplyCells = 13;

NetKit::SystemAddress DefaultAddress()
{
    NetKit::SystemAddress address;
    address.binaryAddress = 0;
    address.port = MasterServerInterface::kDefaultPort;
    return address;
}

std::string AddressText(const NetKit::SystemAddress& address)
{
    return address.ToString(false) + ":" + std::to_string(address.port);
}

bool NumberDiffers(const NetKit::Cell& cell, int32_t value)
{
    return (int32_t)cell.i != value;
}

bool TextPresent(const NetKit::Cell& cell)
{
    return cell.hasData;
}

NetworkManager* Manager()
{
    return GetNetworkManagerPtr();
}
} // namespace

MasterServerInterface* GetMasterServerInterfacePtr()
{
    return static_cast<MasterServerInterface*>(GetManagerPtrFromContext(ManagerContext::kMasterServerInterface));
}

MasterServerInterface& GetMasterServerInterface()
{
    return *GetMasterServerInterfacePtr();
}

void MasterServerInterface::SetDefaultHost(const std::string& host)
{
    s_DefaultHost = host;
}

MasterServerInterface::MasterServerInterface(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    m_QueryPeer = new NetKit::Peer();
    m_RegistrationClient = new NetKit::TableClient();
    m_MasterServerAddress = DefaultAddress();
    for (int index = 0; index < kHostRowCells; ++index)
    {
        m_HostRow[index].columnName = kColumnNames[index];
        m_HostRow[index].columnType = kColumnTypes[index];
        m_HostRow[index].cell.Set(0.0);
    }
    m_LastQueryTime = GetNetworkWallClock();
}

MasterServerInterface::~MasterServerInterface()
{
    // The registration client may be attached to the NetworkManager's peer, which this object does
    // not own. Detaching first keeps that peer from holding a pointer to a deleted plugin.
    if (m_RegistrationClient->GetPeer() != nullptr)
        m_RegistrationClient->GetPeer()->DetachPlugin(m_RegistrationClient);
    delete m_QueryPeer;
    m_QueryPeer = nullptr;
    delete m_RegistrationClient;
    m_RegistrationClient = nullptr;
}

void MasterServerInterface::Resolve()
{
    ResolveAddress(m_MasterServerAddress, s_DefaultHost.empty() ? nullptr : s_DefaultHost.c_str(), kResolveError);
}

// A kind of bad packet is logged the first time only, so repeats do not fill the log. The text is
// also the key, so a new call site needs its own wording to be seen.
void MasterServerInterface::DropPacket(const char* kind, const NetKit::Packet& packet)
{
    if (std::find(m_LoggedDrops.begin(), m_LoggedDrops.end(), kind) != m_LoggedDrops.end())
        return;
    m_LoggedDrops.push_back(kind);
    ErrorStringFormat("Dropped %s from the master server at %s", kind, AddressText(packet.systemAddress).c_str());
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    // The call is ignored without a message while a connection is being opened, and for two
    // seconds after the last row was sent: with a row sent at 100, a call at 101 returns and one
    // at 102 goes on.
    if (m_Connecting || m_LastUpdateTime > GetNetworkWallClock() - 2)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given during host registration, aborting");
        // The number tells which check failed: 0 for the type, 1 for the name, 2 for a host that
        // is not running. Of the later events, 3 reports a row identifier and 4 a host list reply.
        BroadcastNetworkMessageWithInt(kOnMasterServerEvent, 0);
        return;
    }
    if (gameName.empty())
    {
        ErrorString("Empty game name given during host registration, aborting");
        BroadcastNetworkMessageWithInt(kOnMasterServerEvent, 1);
        return;
    }
    NetworkManager* manager = Manager();
    if (manager == nullptr || manager->GetLocalPort() == 0)
    {
        ErrorString("It's not possible to register a host until it is running.");
        BroadcastNetworkMessageWithInt(kOnMasterServerEvent, 2);
        return;
    }
    // Stored before the connection check, because the acceptance packet calls RegisterHost again
    // with these members. m_LastUpdateTime is not stamped until a row goes out; stamped here, it
    // would make the two-second limit swallow that repeated call.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    manager->GetPeer().AttachPlugin(m_RegistrationClient);
    if (!EnsureRegistrationConnection())
        return;
    // The return value is not used: a registration sends its row even when nothing changed, since
    // after a reconnect or a redirect the server may not hold it. No row identifier is passed, so
    // the row can be added.
    BuildHostRow(gameName, comment);
    m_LastUpdateTime = GetNetworkWallClock();
    SendRowUpdate(nullptr);
    manager->FullLevel("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, "
                       "%s, \"%s\"",
                       manager->GetUseNat() ? "" : "non-", gameName.c_str(), (int)m_HostRow[kCellPlayers].cell.i,
                       (int)m_HostRow[kCellLimit].cell.i,
                       m_HostRow[kCellPassword].cell.i != 0 ? "password protected" : "not password protected",
                       comment.c_str());
    m_Registered = true;
}

void MasterServerInterface::SendRowUpdate(const uint32_t* rowID)
{
    m_RegistrationClient->UpdateRow(m_ProtocolVersion, m_GameType, NetKit::RUM_UPDATE_OR_ADD_ROW, rowID, m_HostRow,
                                    kHostRowCells, m_MasterServerAddress);
}

// True means that a row can be sent now. On false the caller must stop; if there is a
// NetworkManager, a connection attempt has been made and sending resumes with the acceptance
// packet.
bool MasterServerInterface::EnsureRegistrationConnection()
{
    Resolve();
    NetworkManager* manager = Manager();
    if (manager == nullptr)
        return false;
    if (manager->GetPeer().IsActive() && manager->GetPeer().IsConnected(m_MasterServerAddress))
        return true;
    ConnectForRegistration();
    return false;
}

void MasterServerInterface::ConnectForRegistration()
{
    NetworkManager& manager = *Manager();
    const std::string ip = m_MasterServerAddress.ToString(false);
    if (!manager.GetPeer().Connect(ip.c_str(), m_MasterServerAddress.port, nullptr, 0, NetworkManager::kConnectAttempts,
                                   NetworkManager::kConnectInterval))
    {
        ErrorString("Internal error while attempting to connect to master server\n");
        BroadcastNetworkMessageWithInt(kOnFailedToConnectToMasterServer, -5);
    }
    manager.InfoLevel("Attempting to connect to master server at %s:%d", ip.c_str(), (int)m_MasterServerAddress.port);
    m_Connecting = true;
}

// Brings m_HostRow up to date with the server's state and returns whether anything differed. The
// row itself is the record of what was built last, so there is no separate flag for changes. A
// NetworkManager must exist: the pointer is used untested.
bool MasterServerInterface::BuildHostRow(const std::string& gameName, const std::string& comment)
{
    NetworkManager& manager = *Manager();
    // At most one look-up a second: rows go out every few seconds at most.
    const uint64_t nowMs = NetKit::GetTimeMS();
    // An unchanged row leaves m_LastUpdateTime alone, so once the update period is over
    // NetworkUpdate can lead here on every pass, and the stored list spares those passes a
    // look-up. A time of 0 means that none was made yet, which is why a clock reading of 0 is
    // stored as 1.
    if (m_LocalAddressesTime == 0 || nowMs - m_LocalAddressesTime >= 1000)
    {
        m_LocalAddressCount = GetLocalAddresses(m_LocalAddresses);
        m_LocalAddressesTime = nowMs == 0 ? 1 : nowMs;
    }
    const LocalAddressList& addresses = m_LocalAddresses;
    const int count = m_LocalAddressCount;
    const size_t addressBytes = (size_t)count * kLocalAddressSize;
    if (count == 0)
        ErrorString("Could not retrieve internal IP address. Host registration failed.");
    // A server that is not dedicated counts itself as a player, in both the number and the limit:
    // 3 connected out of 8 are listed as 4 out of 9.
    const int32_t extra = m_DedicatedServer ? 0 : 1;
    const int32_t nat = manager.GetUseNat() ? 1 : 0;
    const int32_t players = (int32_t)manager.GetConnectedPlayers().size() + extra;
    const int32_t limit = manager.GetMaxConnections() + extra;
    const int32_t password = manager.HasIncomingPassword() ? 1 : 0;
    const int32_t port = manager.GetLocalPort();
    const NetKit::Cell* cells[kHostRowCells];
    for (int index = 0; index < kHostRowCells; ++index)
        cells[index] = &m_HostRow[index].cell;
    const NetKit::Cell& addressCell = *cells[kCellAddresses];
    // The size of the address cell must be compared before memcmp, which reads addressBytes from
    // both sides. A list that grew or shrank counts as changed without reading past the stored
    // bytes.
    const bool changed =
        !TextPresent(*cells[kCellGameName]) || NumberDiffers(*cells[kCellNat], nat) ||
        cells[kCellGameName]->c != gameName || NumberDiffers(*cells[kCellPlayers], players) ||
        NumberDiffers(*cells[kCellLimit], limit) || NumberDiffers(*cells[kCellPassword], password) ||
        !addressCell.hasData || addressCell.c.size() != addressBytes ||
        std::memcmp(addressCell.c.data(), addresses, addressBytes) != 0 || NumberDiffers(*cells[kCellPort], port) ||
        !TextPresent(*cells[kCellComment]) || cells[kCellComment]->c != comment;
    if (!changed)
        return false;
    for (int index = 0; index < kHostRowCells; ++index)
    {
        m_HostRow[index].cell.Clear();
        m_HostRow[index].columnType = kColumnTypes[index];
    }
    m_HostRow[kCellNat].cell.Set((double)nat);
    m_HostRow[kCellGameName].cell.Set(gameName);
    m_HostRow[kCellPlayers].cell.Set((double)players);
    m_HostRow[kCellLimit].cell.Set((double)limit);
    m_HostRow[kCellPassword].cell.Set((double)password);
    m_HostRow[kCellAddresses].cell.SetBinary(addresses, addressBytes);
    m_HostRow[kCellPort].cell.Set((double)port);
    m_HostRow[kCellComment].cell.Set(comment);
    return true;
}

void MasterServerInterface::SendHostUpdate()
{
    if (!EnsureRegistrationConnection())
        return;
    if (!BuildHostRow(m_GameName, m_Comment))
        return;
    m_LastUpdateTime = GetNetworkWallClock();
    // -1 means that the server has not sent a row identifier yet, so the row goes out without one.
    // Once message 200 has brought it, updates name the row they replace.
    if (m_RowID == -1)
    {
        SendRowUpdate(nullptr);
        Manager()->InfoLevel("Sent new host update to master server");
    }
    else
    {
        const uint32_t rowID = (uint32_t)m_RowID;
        SendRowUpdate(&rowID);
        Manager()->InfoLevel("Sent host update to master server with identifier %d", (int)m_RowID);
    }
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    if (NetworkManager* manager = Manager())
    {
        // The removal comes first because it needs the game type and the row identifier that are
        // cleared below. With the identifier back at -1, a later registration does not refer to
        // the removed row.
        if (manager->GetPeer().IsConnected(m_MasterServerAddress))
            m_RegistrationClient->RemoveRow(m_GameType, (uint32_t)m_RowID, m_MasterServerAddress);
        if (manager->IsServer())
            manager->GetPeer().DetachPlugin(m_RegistrationClient);
    }
    m_RowID = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Stamped even when the call goes no further, so each call puts off the idle shutdown in
    // NetworkUpdate.
    m_LastQueryTime = GetNetworkWallClock();
    // While a query waits for its connection, further calls are ignored even if they name another
    // type.
    if (m_QueryPending)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    Resolve();
    if (!m_QueryPeer->IsActive() || !m_QueryPeer->IsConnected(m_MasterServerAddress))
    {
        ConnectForQueries();
        m_QueryPending = true;
        return;
    }
    m_QueryClient.QueryTable(m_ProtocolVersion, m_GameType, m_MasterServerAddress);
}

void MasterServerInterface::ConnectForQueries()
{
    Resolve();
    if (!m_QueryPeer->Startup(1, 30, 0))
        BroadcastNetworkMessageWithInt(kOnFailedToConnectToMasterServer, -2);
    m_QueryPeer->AttachPlugin(&m_QueryClient);
    const std::string ip = m_MasterServerAddress.ToString(false);
    if (m_QueryPeer->Connect(ip.c_str(), m_MasterServerAddress.port, nullptr, 0, NetworkManager::kConnectAttempts,
                             NetworkManager::kConnectInterval))
        return;
    // A failure with a connection already open is only logged; otherwise -3 is broadcast too.
    // Negative numbers in this message come from failures on this side, while ProcessPacket sends
    // NetKit packet identifiers.
    if (m_QueryPeer->IsActive() && m_QueryPeer->NumberOfConnections() >= 1)
        ErrorString("Internal error while connecting to master server. Too many connected peers.");
    else
    {
        ErrorString("Internal error while attempting to connect to master server.");
        BroadcastNetworkMessageWithInt(kOnFailedToConnectToMasterServer, -3);
    }
}

void MasterServerInterface::NetworkUpdate()
{
    if (m_QueryPeer == nullptr)
        return;
    const time_t now = GetNetworkWallClock();
    // With an update rate of 10 and a row sent at 100, nothing happens at 110 and an update is
    // tried at 111. A rate of zero or less turns periodic updates off.
    if (m_UpdateRate > 0 && m_Registered && now - m_LastUpdateTime > m_UpdateRate && m_GameName.size() >= 2 &&
        !m_Connecting)
        SendHostUpdate();
    if (!m_QueryPeer->IsActive())
        return;
    // Without a registration, an unused query connection is closed: a query at 100 keeps it open
    // through 120, and the first pass after that shuts it down. The next query connects again.
    if (!m_Registered && !m_Connecting && now > m_LastQueryTime + 20)
        m_QueryPeer->Shutdown(50, 0, NetKit::LOW_PRIORITY);
    // A redirect handled in ProcessPacket shuts this peer down, so its activity is checked before
    // each Receive.
    while (m_QueryPeer->IsActive())
    {
        NetKit::Packet* packet = m_QueryPeer->Receive();
        if (packet == nullptr)
            break;
        ProcessPacket(*packet);
        m_QueryPeer->DeallocatePacket(packet);
    }
}

void MasterServerInterface::ProcessPacket(NetKit::Packet& packet)
{
    // With empty packets turned away first, the cases below can read packet.data[0] and take one
    // from the length.
    if (packet.data == nullptr || packet.length == 0)
    {
        DropPacket("empty packet", packet);
        return;
    }
    NetworkManager* manager = Manager();
    const std::string sender = AddressText(packet.systemAddress);
    auto info = [manager](const char* text) {
        if (manager != nullptr)
            manager->InfoLevel("%s", text);
    };
    const uint8_t id = packet.data[0];
    switch (id)
    {
    case NetKit::ID_CONNECTION_REQUEST_ACCEPTED:
        info(FormatString("Connected to master server at %s", sender.c_str()).c_str());
        // Each flag is cleared before its call is repeated, because RegisterHost and QueryHostList
        // return at once while theirs is set. The strings are copied because both methods take
        // references and assign to the same members.
        if (m_Connecting)
        {
            m_Connecting = false;
            const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
            RegisterHost(type, name, comment);
        }
        if (m_QueryPending)
        {
            m_QueryPending = false;
            const std::string type = m_GameType;
            QueryHostList(type);
        }
        break;
    case NetKit::ID_CONNECTION_ATTEMPT_FAILED:
        ErrorStringFormat("Failed to connect to master server at %s", sender.c_str());
        BroadcastNetworkMessageWithInt(kOnFailedToConnectToMasterServer, NetKit::ID_CONNECTION_ATTEMPT_FAILED);
        m_Connecting = false;
        m_Registered = false;
        break;
    case NetKit::ID_ALREADY_CONNECTED:
        if (manager != nullptr)
            manager->ErrorLevel("Already connected to the master server, the server probably hasn't cleaned up "
                                "because of an abrupt disconnection.");
        BroadcastNetworkMessageWithInt(kOnFailedToConnectToMasterServer, NetKit::ID_ALREADY_CONNECTED);
        m_QueryPending = false;
        break;
    case NetKit::ID_DISCONNECTION_NOTIFICATION:
        info("Disconnected from master server");
        BroadcastNetworkMessageWithInt(kOnDisconnectedFromMasterServer, NetKit::ID_DISCONNECTION_NOTIFICATION);
        m_QueryPending = false;
        break;
    case NetKit::ID_CONNECTION_LOST:
        if (manager != nullptr && manager->IsServer())
        {
            info("Lost connection to master server, reconnecting and resending host info");
            // With m_Registered cleared, NetworkUpdate sends no periodic updates until the row has
            // gone out again. When SendHostUpdate finds no connection it starts one, whose
            // acceptance leads to RegisterHost.
            m_Connecting = false;
            m_Registered = false;
            SendHostUpdate();
        }
        else
        {
            ErrorString("Connection with master server lost");
            BroadcastNetworkMessageWithInt(kOnDisconnectedFromMasterServer, NetKit::ID_CONNECTION_LOST);
            m_QueryPending = false;
        }
        break;
    case NetKit::ID_CONNECTION_BANNED:
        ErrorString("Temporarily banned from the master server");
        BroadcastNetworkMessageWithInt(kOnFailedToConnectToMasterServer, NetKit::ID_CONNECTION_BANNED);
        break;
    case NetKit::ID_DATABASE_QUERY_REPLY:
        info("Incoming host list query response from master server.");
        ReadHostList(packet);
        break;
    case NetKit::ID_DATABASE_UNKNOWN_TABLE:
        ErrorString("Unkown game type");
        break;
    case NetKit::ID_DATABASE_INCORRECT_PASSWORD:
        ErrorString("Incorrect master server password");
        break;
    case 200:
    {
        NetKit::BitStream stream(packet.data + 1, packet.length - 1);
        uint32_t rowID = 0;
        if (!stream.Read(rowID))
        {
            DropPacket("row identifier without its number", packet);
            break;
        }
        info(FormatString("Received identifier %u from master server", rowID).c_str());
        BroadcastNetworkMessageWithInt(kOnMasterServerEvent, 3);
        // Kept signed so that -1 can stand for no identifier; SendHostUpdate casts it back to the
        // same 32 bits.
        m_RowID = (int32_t)rowID;
        break;
    }
    case 201:
        Redirect(packet);
        break;
    case 202:
    {
        NetKit::BitStream stream(packet.data + 1, packet.length - 1);
        int32_t length = 0;
        if (!stream.Read(length))
        {
            DropPacket("message text without its length", packet);
            break;
        }
        // An empty text is not reported as a dropped packet. Negative lengths must end here too,
        // or the cast to size_t below would turn them into huge ones. A length of 50 with 96
        // unread bits is then dropped, as 96 / 8 leaves only 12 bytes.
        if (length <= 0)
            break;
        // The count comes from the sender: the text is at most what the packet holds.
        if ((size_t)length > stream.GetNumberOfUnreadBits() / 8)
        {
            DropPacket("message text longer than its packet", packet);
            break;
        }
        std::string text((size_t)length, '\0');
        stream.ReadBytes(text.data(), text.size());
        LogStringFormat("Message from master server: %s", text.c_str());
        break;
    }
    default:
        if (manager != nullptr)
            manager->ErrorLevel("Unknown message from master server (%s) %d", sender.c_str(), (int)id);
        break;
    }
}

void MasterServerInterface::ReadHostList(const NetKit::Packet& packet)
{
    // Rows become hosts as they are read; the list and the messages about bad rows wait for the
    // whole reply to parse: one that does not changes nothing, and the last good list stays.
    std::vector<HostData> hosts;
    hosts.reserve(m_HostList.size());
    std::vector<std::string> problems;
    std::vector<NetKit::Table::Column> columns;
    const bool parsed = NetKit::ReadTableRows(packet.data + 1, packet.length - 1, columns, [&](NetKit::Table::Row& row) {
        // The game name, the addresses, the port and the guid are required, while the comment may
        // be missing. A row that fails is skipped and the other rows are kept.
        std::vector<NetKit::Cell>& cells = row.cells;
        // The address cell's length is the sender's claim: it must match the bytes it carries.
        if (cells.size() < kReplyCells || !TextPresent(cells[5]) || cells[9].i <= 0 || !cells[9].hasData ||
            (size_t)cells[9].i != cells[9].c.size() || (int32_t)cells[10].i == 0 || !TextPresent(cells[12]))
        {
            problems.push_back("Received malformed data in the host list from the master server\n");
            return;
        }
        HostData& host = hosts.emplace_back();
        host.useNat = (int32_t)cells[4].i;
        host.gameType = m_GameType;
        // The row is the reader's scratch: its texts move into the host.
        host.gameName = std::move(cells[5].c);
        host.connectedPlayers = (int32_t)cells[6].i;
        host.playerLimit = (int32_t)cells[7].i;
        host.passwordProtected = cells[8].i != 0;
        const size_t length = cells[9].c.size();
        // When the size is not a whole number of address slots, the host stays in the list with no
        // addresses.
        if (length % kLocalAddressSize != 0)
            problems.push_back(FormatString("Malformed data inside IP information packet. Size was %f", (double)length));
        else
        {
            host.IP.reserve(length / kLocalAddressSize);
            for (size_t offset = 0; offset < length; offset += kLocalAddressSize)
            {
                const char* entry = cells[9].c.data() + offset;
                // Addresses lie in slots of fixed size, and a slot that starts with a zero byte
                // ends the list. A full slot has no terminator, so strnlen stops at the slot's
                // end.
                if (entry[0] == 0)
                    break;
                host.IP.emplace_back(entry, strnlen(entry, kLocalAddressSize));
            }
        }
        host.port = (int32_t)cells[10].i;
        if (cells[11].hasData)
            host.comment = std::move(cells[11].c);
        host.guid = std::move(cells[12].c);
    });
    if (!parsed)
    {
        DropPacket("host list that does not parse", packet);
        // The event goes out after a failure as well, so a script waiting for the reply gets its
        // answer and finds the earlier list.
        BroadcastNetworkMessageWithInt(kOnMasterServerEvent, 4);
        return;
    }
    for (const std::string& problem : problems)
        ErrorString(problem.c_str());
    // Swapped in before the broadcast, so that a handler reading the list sees the new hosts.
    m_HostList.swap(hosts);
    BroadcastNetworkMessageWithInt(kOnMasterServerEvent, 4);
}

void MasterServerInterface::Redirect(const NetKit::Packet& packet)
{
    NetKit::BitStream stream(packet.data + 1, packet.length - 1);
    NetKit::SystemAddress master, facilitator;
    // Both addresses are read before any state changes, so a short packet leaves the current
    // server in use.
    if (!master.Read(stream) || !facilitator.Read(stream))
    {
        DropPacket("redirect with short addresses", packet);
        return;
    }
    NetworkManager* manager = Manager();
    if (manager != nullptr)
    {
        manager->ChangeFacilitator(facilitator);
        manager->SetOldMasterServerAddress(m_MasterServerAddress);
    }
    // The old address is needed to close its connection after the member has been overwritten. The
    // member has to change before SendHostUpdate or QueryHostList runs, since both connect to it.
    const NetKit::SystemAddress old = m_MasterServerAddress;
    m_MasterServerAddress = master;
    m_Connecting = false;
    m_Registered = false;
    if (manager != nullptr && manager->IsServer())
    {
        manager->GetPeer().CloseConnection(old, true, 0, NetKit::LOW_PRIORITY);
        manager->InfoLevel("Redirecting master server host updates to %s", AddressText(master).c_str());
        manager->InfoLevel("Changing facilitator location to %s", AddressText(facilitator).c_str());
        SendHostUpdate();
        return;
    }
    if (manager != nullptr)
    {
        manager->InfoLevel("Redirecting master server host list queries to %s", AddressText(master).c_str());
        manager->InfoLevel("Changing facilitator location to %s", AddressText(facilitator).c_str());
    }
    // Once the peer is closed, a query has to go through ConnectForQueries, which attaches
    // m_QueryClient again.
    m_QueryPeer->Shutdown(200, 0, NetKit::LOW_PRIORITY);
    m_QueryPeer->DetachPlugin(&m_QueryClient);
    const std::string type = m_GameType;
    QueryHostList(type);
}

// Clears the session's state but leaves the object usable: the query peer and the registration
// client are deleted only in the destructor.
void MasterServerInterface::OnQuit()
{
    m_QueryPeer->Shutdown(100, 0, NetKit::LOW_PRIORITY);
    m_HostList.clear();
    m_MasterServerAddress = DefaultAddress();
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Connecting = false;
    m_QueryPending = false;
    m_Registered = false;
    m_RowID = -1;
    m_UpdateRate = 10;
    m_DedicatedServer = false;
}

// Closes the query connection only. Registration runs over the NetworkManager's peer and is not
// touched.
void MasterServerInterface::Disconnect()
{
    m_QueryPeer->Shutdown(200, 0, NetKit::LOW_PRIORITY);
    m_QueryPeer->DetachPlugin(&m_QueryClient);
}
