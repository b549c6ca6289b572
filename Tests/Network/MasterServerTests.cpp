// The master-server client against a fake master server on 127.0.0.1: registration with the exact
// row, the confirmation and updates only on change, removal, queries with good and malformed reply
// rows, redirect to a second fake, re-registration after a lost connection, hostile replies, and
// the reset on quit. Waits are bounded; the wall clock of the 10 s and 20 s waits is the test's.
#include "Network/MasterServerTestSupport.h"

#include <cstring>

#include "Runtime/Objects/ApplicationServices.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
using NetKit::SystemAddress;

// Numeric columns travel as doubles, so ports, counts and flags all go through here; an empty cell
// is a plain NetKit::Cell() instead.
NetKit::Cell Number(double value)
{
    NetKit::Cell cell;
    cell.Set(value);
    return cell;
}

NetKit::Cell Text(const std::string& text)
{
    NetKit::Cell cell;
    cell.Set(text);
    return cell;
}

// Packs address strings into 16-byte slots: entry 0 at byte 0, entry 1 at byte 16. The zero fill
// ends each string and leaves unused slots empty. The caller picks totalBytes freely, so a size
// that is no multiple of 16 can be built, but it must be large enough for the last entry, since
// the copy checks nothing.
NetKit::Cell Addresses(const std::vector<std::string>& entries, size_t totalBytes)
{
    std::string bytes(totalBytes, '\0');
    for (size_t index = 0; index < entries.size(); ++index)
        std::memcpy(&bytes[index * 16], entries[index].data(), entries[index].size());
    NetKit::Cell cell;
    cell.SetBinary(bytes.data(), bytes.size());
    return cell;
}

// The eight cells follow the column order that the registration test checks, from NAT to comment.
// Only name, addresses, port and comment vary; the fixed values (NAT 1, 2 players, limit 8,
// password 1) are what the query test expects back in HostData.
std::vector<NetKit::Cell> HostCells(const std::string& name, NetKit::Cell addresses, double port, NetKit::Cell comment)
{
    return {Number(1), Text(name), Number(2), Number(8), Number(1), addresses, Number(port), comment};
}

// Each refusal must be immediate: the event is read right after RegisterHost, with no pumping of
// the master-server client in between.
TEST_F(MasterServerTest, RegistrationIsRefusedForEmptyNamesAndWithoutARunningServer)
{
    struct Case
    {
        const char* type;
        const char* name;
        bool serverRunning;
        const char* event;
        const char* error;
    };
    const Case cases[] = {
        {"", "Game", true, "OnMasterServerEvent(0)", "Empty game type given during host registration, aborting"},
        {"kavra-test", "", true, "OnMasterServerEvent(1)", "Empty game name given during host registration, aborting"},
        {"kavra-test", "Game", false, "OnMasterServerEvent(2)", "It's not possible to register a host until it is running."},
    };
    for (const Case& entry : cases)
    {
        if (entry.serverRunning)
        {
            ASSERT_EQ(0, manager->InitializeServer(2, 0, false));
        }
        // Drops the events of the server start, so that the comparison below sees the refusal
        // alone.
        TakeAllEvents();
        LogCapture log(LogCapture::kQuietConsole);
        master->RegisterHost(entry.type, entry.name, "c");
        EXPECT_EQ(entry.event, TakeAllEvents()) << entry.event;
        EXPECT_EQ(1u, CountContaining(log, entry.error)) << entry.event;
        // Holds for the rows with a valid game type too: a refused registration stores none of its
        // arguments.
        EXPECT_EQ("", master->GetGameType());
        EXPECT_FALSE(master->IsConnecting());
        EXPECT_FALSE(master->IsRegistered());
        // The last case needs the server of the case before it gone.
        manager->Disconnect(0, false);
    }
    // Gives a connect started by mistake the time to reach the fake; without pumping, the empty
    // list would prove nothing.
    PumpFor(50);
    EXPECT_TRUE(fake.connected.empty());
}

// Unregistering does not call off a registration connect under way: its acceptance still runs the
// registration, which refuses the emptied game type and sends no row.
TEST_F(MasterServerTest, UnregisteringWhileConnectingLeavesTheConnectToRefuseTheEmptiedRegistration)
{
    ASSERT_EQ(0, manager->InitializeServer(2, 0, false));
    TakeAllEvents();
    master->RegisterHost("kavra-test", "Game", "Hello");
    // The rest of the test depends on the connect being unfinished here, so nothing may pump
    // between RegisterHost and UnregisterHost.
    ASSERT_TRUE(master->IsConnecting());
    master->UnregisterHost();
    EXPECT_TRUE(master->IsConnecting());
    EXPECT_EQ("", master->GetGameType());
    LogCapture log(LogCapture::kQuietConsole);
    // WaitMaster returns all events gathered so far, so the exact match also shows that no
    // registration success (event 3) came along.
    EXPECT_EQ("OnMasterServerEvent(0)", WaitMaster("OnMasterServerEvent(0)"));
    EXPECT_EQ(1u, CountContaining(log, "Empty game type given during host registration, aborting"));
    EXPECT_FALSE(master->IsConnecting());
    EXPECT_FALSE(master->IsRegistered());
    PumpFor(50);
    EXPECT_TRUE(fake.updates.empty());
}

TEST_F(MasterServerTest, AServerRegistersItsRowAndUpdatesItOnlyWhenACellChanged)
{
    const NetKit::UpdateRowRequest first = Register();
    EXPECT_EQ((std::vector<uint8_t>{2, 0, 0}), std::vector<uint8_t>(first.version, first.version + 3));
    EXPECT_EQ("kavra-test", first.table);
    EXPECT_EQ(NetKit::RUM_UPDATE_OR_ADD_ROW, first.mode);
    // The master server has not yet numbered the row, so the first send must ask for a new one.
    EXPECT_FALSE(first.hasRowID);
    ASSERT_EQ(8u, first.cells.size());
    const char* names[8] = {"NAT", "Game name", "Connected players", "Player limit", "Password protected",
                            "IP address", "Port", "Comment"};
    const NetKit::ColumnType types[8] = {NetKit::NUMERIC, NetKit::STRING, NetKit::NUMERIC, NetKit::NUMERIC,
                                         NetKit::NUMERIC, NetKit::BINARY, NetKit::NUMERIC, NetKit::STRING};
    for (int index = 0; index < 8; ++index)
    {
        EXPECT_EQ(names[index], first.cells[index].columnName);
        EXPECT_EQ(types[index], first.cells[index].columnType);
    }
    EXPECT_EQ(0.0, first.cells[0].cell.i);
    EXPECT_EQ("Game", first.cells[1].cell.c);
    // No client is connected, yet the count is 1 and the limit 4 + 1 = 5: a server that is not
    // dedicated counts itself as a player. The dedicated case below gives 0 and 4.
    EXPECT_EQ(1.0, first.cells[2].cell.i);
    EXPECT_EQ(5.0, first.cells[3].cell.i);
    EXPECT_EQ(0.0, first.cells[4].cell.i);
    // The number of addresses depends on the machine, so only the layout is checked: whole 16-byte
    // slots, with the byte count in the cell's numeric part.
    EXPECT_EQ(0u, first.cells[5].cell.c.size() % 16);
    EXPECT_EQ((double)first.cells[5].cell.c.size(), first.cells[5].cell.i);
    EXPECT_EQ((double)manager->GetLocalPort(), first.cells[6].cell.i);
    EXPECT_EQ("Hello", first.cells[7].cell.c);
    EXPECT_EQ(1, master->GetRowID());
    EXPECT_TRUE(master->IsRegistered());

    // Within 2 s of a send a new registration does nothing, whatever it names.
    master->RegisterHost("other", "Other", "x");
    // The test clock has not moved since Register, so this call falls inside the 2 s window and
    // the first name stays.
    EXPECT_EQ("Game", master->GetGameName());

    // Periodic updates: nothing changed, nothing goes out.
    s_Now += 11;
    // The 11 s step passes the default update rate of 10 s, so an update is due and only the
    // comparison of cells holds it back. PumpFor spends real time; the test clock stands still
    // meanwhile.
    PumpFor(200);
    EXPECT_EQ(1u, fake.updates.size());

    // A changed cell goes out with the row ID.
    master->SetDedicatedServer(true);
    s_Now += 11;
    ASSERT_TRUE(PumpUntil([&] { return fake.updates.size() == 2; }));
    EXPECT_TRUE(fake.updates[1].hasRowID);
    EXPECT_EQ(1u, fake.updates[1].rowID);
    EXPECT_EQ(0.0, fake.updates[1].cells[2].cell.i);
    EXPECT_EQ(4.0, fake.updates[1].cells[3].cell.i);

    // With the update rate 0 even a change waits.
    master->SetUpdateRate(0);
    // Turns the player cells back to 1 and 5, so there is a real difference from the last row sent
    // and only the rate of 0 can keep it from going out.
    master->SetDedicatedServer(false);
    s_Now += 11;
    PumpFor(200);
    EXPECT_EQ(2u, fake.updates.size());

    master->UnregisterHost();
    // The removal is sent although the update rate is still 0: the rate governs periodic updates
    // only.
    ASSERT_TRUE(PumpUntil([&] { return !fake.removals.empty(); }));
    EXPECT_EQ(1u, fake.removals[0].rowID);
    EXPECT_EQ("kavra-test", fake.removals[0].table);
    EXPECT_EQ(-1, master->GetRowID());
    EXPECT_FALSE(master->IsRegistered());
}

// Six rows go out and two come back. A missing GUID, a port of 0, a missing cell and a false
// address length each drop the whole row, while an odd address size costs the row only its
// addresses.
TEST_F(MasterServerTest, AQueryReplyKeepsGoodRowsAndSkipsMalformedOnes)
{
    fake.replyOverride = [](const std::string&, NetKit::Table& table) {
        using Row = NetKit::Table::Row;
        Row shortRow = FakeMasterServer::ReplyRow(5, HostCells("Short", Addresses({"10.0.0.5"}, 16), 5, Text("")), "g5");
        // The eight host cells sit at indexes 4 to 11 of a reply row and the GUID at 12, so
        // cutting to 12 cells removes the GUID cell itself, where noGuid keeps the cell but
        // empties it.
        shortRow.cells.resize(12);
        Row longClaim = FakeMasterServer::ReplyRow(6, HostCells("Claim", Addresses({"10.0.0.6"}, 16), 6, Text("")), "g6");
        // Cell 9 is the address cell (4 + 5). It now claims 48 bytes but holds 16, so trusting the
        // number would read 32 bytes past the data.
        longClaim.cells[9].i = 48;
        Row noGuid = FakeMasterServer::ReplyRow(3, HostCells("NoGuid", Addresses({"10.0.0.3"}, 16), 3, Text("")), "");
        noGuid.cells[12].Clear();
        table = FakeMasterServer::ReplyTable({
            FakeMasterServer::ReplyRow(1, HostCells("Good", Addresses({"10.0.0.1", "10.0.0.2"}, 48), 7000, Text("hi")),
                                       "g1"),
            FakeMasterServer::ReplyRow(2, HostCells("Forty", Addresses({"10.0.0.9"}, 40), 7001, NetKit::Cell()), "g2"),
            noGuid,
            FakeMasterServer::ReplyRow(4, HostCells("NoPort", Addresses({"10.0.0.4"}, 16), 0, Text("")), "g4"),
            shortRow,
            longClaim,
        });
        return true;
    };
    LogCapture log(LogCapture::kQuietConsole);
    master->QueryHostList("kavra-test");
    EXPECT_TRUE(master->IsQueryPending());
    // A second query while connecting only moves the time.
    s_Now += 5;
    master->QueryHostList("kavra-test");
    EXPECT_EQ(s_Now, master->GetLastQueryTime());
    EXPECT_EQ("OnMasterServerEvent(4)", WaitMaster("OnMasterServerEvent(4)"));
    // Two calls to QueryHostList, but one query on the wire.
    ASSERT_EQ(1u, fake.queries.size());
    EXPECT_EQ((std::vector<uint8_t>{2, 0, 0}), std::vector<uint8_t>(fake.queries[0].version, fake.queries[0].version + 3));
    EXPECT_EQ("kavra-test", fake.queries[0].table);

    const std::vector<HostData> hosts = master->CopyHostList();
    ASSERT_EQ(2u, hosts.size());
    EXPECT_EQ("Good", hosts[0].gameName);
    EXPECT_EQ("kavra-test", hosts[0].gameType);
    EXPECT_EQ(1, hosts[0].useNat);
    EXPECT_EQ(2, hosts[0].connectedPlayers);
    EXPECT_EQ(8, hosts[0].playerLimit);
    EXPECT_TRUE(hosts[0].passwordProtected);
    // The 48 bytes hold three slots; the empty third one yields no address.
    EXPECT_EQ((std::vector<std::string>{"10.0.0.1", "10.0.0.2"}), hosts[0].IP);
    EXPECT_EQ(7000, hosts[0].port);
    EXPECT_EQ("hi", hosts[0].comment);
    EXPECT_EQ("g1", hosts[0].guid);
    EXPECT_EQ("Forty", hosts[1].gameName);
    EXPECT_TRUE(hosts[1].IP.empty());
    EXPECT_EQ("", hosts[1].comment);
    EXPECT_EQ(4u, CountContaining(log, "Received malformed data in the host list from the master server"));
    EXPECT_EQ(1u, CountContaining(log, "Malformed data inside IP information packet. Size was 40.000000"));

    // Replies that do not parse keep the last good list.
    for (const std::vector<uint8_t>& bytes : std::vector<std::vector<uint8_t>>{
             {NetKit::ID_DATABASE_QUERY_REPLY}, {NetKit::ID_DATABASE_QUERY_REPLY, 0xFF, 0xFF, 0, 0}})
    {
        Process(bytes);
        // The event is raised for a reply that fails to parse as well, so it does not tell a
        // script that the list is new.
        EXPECT_EQ("OnMasterServerEvent(4)", TakeAllEvents());
        EXPECT_EQ(2u, master->GetHostList().size());
    }
    EXPECT_EQ(1u, CountContaining(log, "host list that does not parse"));
    master->ClearHostList();
    EXPECT_TRUE(master->GetHostList().empty());
}

TEST_F(MasterServerTest, HostileMessagesChangeNothingAndLogOncePerKind)
{
    // Message 200 carries the row number in four bytes, high byte first: 0, 0, 0, 9 is row 9.
    // Starting from a known row makes any change by the messages below visible.
    Process({200, 0, 0, 0, 9});
    ASSERT_EQ("OnMasterServerEvent(3)", TakeAllEvents());
    ASSERT_EQ(9, master->GetRowID());
    LogCapture log(LogCapture::kQuietConsole);
    // A text message (202) is a four-byte signed count and then the characters; 0xFFFFFFF0 is -16.
    // A redirect (201) holds two addresses of six bytes each, so the last entry has the first one
    // complete and a single byte of the second.
    const std::vector<std::vector<uint8_t>> hostile = {
        {202, 0, 0, 0, 50, 'a', 'b'},       // text longer than its packet
        {202, 0, 0, 0, 50, 'a', 'b'},       // again: no second line
        {202, 0xFF, 0xFF, 0xFF, 0xF0, 'a'}, // negative count
        {202, 0, 0},                        // no count
        {202, 0, 0, 0, 0},                  // empty text: nothing at all
        {200, 0, 0},                        // short identifier
        {201, 1, 2, 3},                     // short addresses
        {201, 0x80, 0xFF, 0xFF, 0xFE, 0, 1, 2}, // master address whole, facilitator short
    };
    for (const std::vector<uint8_t>& bytes : hostile)
        Process(bytes);
    EXPECT_EQ("", TakeAllEvents());
    EXPECT_EQ(9, master->GetRowID());
    // A redirect is applied whole or not at all: the complete master address in the last message
    // must not be taken over.
    EXPECT_EQ(fake.Address(), master->GetMasterServerAddress());
    EXPECT_EQ(1u, CountContaining(log, "message text longer than its packet"));
    EXPECT_EQ(1u, CountContaining(log, "message text without its length"));
    EXPECT_EQ(1u, CountContaining(log, "row identifier without its number"));
    EXPECT_EQ(1u, CountContaining(log, "redirect with short addresses"));
    EXPECT_EQ(0u, CountContaining(log, "Message from master server"));
    // Eight messages, four lines: the two overlong texts and the negative count share one, both
    // redirects share another, and the empty text logs nothing.
    EXPECT_EQ(4u, log.Texts().size());

    Process({202, 0, 0, 0, 2, 'h', 'i'});
    EXPECT_EQ(1u, CountContaining(log, "Message from master server: hi"));
    Process({NetKit::ID_DATABASE_UNKNOWN_TABLE});
    Process({NetKit::ID_DATABASE_INCORRECT_PASSWORD});
    EXPECT_EQ(1u, CountContaining(log, "Unkown game type"));
    EXPECT_EQ(1u, CountContaining(log, "Incorrect master server password"));
    Process({NetKit::ID_CONNECTION_BANNED});
    Process({NetKit::ID_DISCONNECTION_NOTIFICATION});
    // The ban and the lost connection raise different events, and both are still queued here, in
    // order of arrival.
    EXPECT_EQ("OnFailedToConnectToMasterServer(22) OnDisconnectedFromMasterServer(19)", TakeAllEvents());
}

TEST_F(MasterServerTest, ARedirectMovesQueriesAndTheFacilitator)
{
    ASSERT_TRUE(second.Start());
    fake.replyOverride = [](const std::string&, NetKit::Table& table) {
        table = FakeMasterServer::ReplyTable({});
        return true;
    };
    master->QueryHostList("kavra-test");
    EXPECT_EQ("OnMasterServerEvent(4)", WaitMaster("OnMasterServerEvent(4)"));
    ASSERT_EQ(1u, fake.connected.size());
    SystemAddress facilitator = Loopback(50999);
    // The redirect needs a live connection, which is why the first query is answered before it is
    // sent.
    ASSERT_TRUE(fake.SendRedirect(second.Address(), facilitator, fake.connected[0]));
    // The test issues no second query: the client itself repeats the pending game type at the new
    // address.
    ASSERT_TRUE(PumpUntil([&] { return !second.queries.empty(); }));
    EXPECT_EQ("kavra-test", second.queries[0].table);
    EXPECT_EQ(second.Address(), master->GetMasterServerAddress());
    EXPECT_EQ(facilitator, manager->GetFacilitatorAddress());
    EXPECT_EQ(fake.Address(), manager->GetOldMasterServerAddress());
    // The second fake knows no such table.
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(PumpUntil([&] { return CountContaining(log, "Unkown game type") == 1; }));
}

TEST_F(MasterServerTest, AServerThatLosesTheMasterServerRegistersAgain)
{
    manager->SetConnectionTimeout(1000);
    Register();
    ASSERT_EQ(1u, fake.connected.size());
    // Moves past the 2 s after a send in which a registration does nothing; otherwise the new
    // attempt could be ignored.
    s_Now += 3;
    // The master server stops answering without a word.
    fake.Peer().CloseConnection(fake.connected[0], false);
    ASSERT_TRUE(PumpUntil([&] { return fake.updates.size() == 2; }, 15000));
    // The old row number is not reused: the server asks for a new row, with the name it kept from
    // the first registration.
    EXPECT_FALSE(fake.updates[1].hasRowID);
    EXPECT_EQ("Game", fake.updates[1].cells[1].cell.c);
    EXPECT_EQ(2u, fake.connected.size());
}

TEST_F(MasterServerTest, TheIdleQueryPeerStopsAfter20SecondsAndQuitRestoresTheDefaults)
{
    fake.replyOverride = [](const std::string&, NetKit::Table& table) {
        table = FakeMasterServer::ReplyTable({});
        return true;
    };
    master->QueryHostList("kavra-test");
    EXPECT_EQ("OnMasterServerEvent(4)", WaitMaster("OnMasterServerEvent(4)"));
    PumpFor(50);
    // Only real time has passed, so the idle wait, measured on the test clock, has not begun to
    // run out.
    EXPECT_TRUE(master->GetQueryPeer().IsActive());
    s_Now += 21;
    PumpFor(50);
    EXPECT_FALSE(master->GetQueryPeer().IsActive());

    // Values other than the defaults, so that the checks after OnQuit can tell a reset from no
    // change.
    master->SetUpdateRate(3);
    master->SetDedicatedServer(true);
    master->OnQuit();
    EXPECT_EQ(MasterServerInterface::kDefaultPort, master->GetMasterServerAddress().port);
    EXPECT_EQ(0u, master->GetMasterServerAddress().binaryAddress);
    EXPECT_EQ(10, master->GetUpdateRate());
    EXPECT_FALSE(master->GetDedicatedServer());
    EXPECT_EQ("", master->GetGameType());
    EXPECT_EQ(-1, master->GetRowID());
}
// The client as "mainData" stores it (no fields), loaded by the global-manager load like the
// player's into its slot, and updated by the frame hook with no master server contacted.
TEST_F(MasterServerTest, TheClientLoadsFromMainDataIntoItsSlot)
{
    TempFolder data;
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(2, ClassID_MasterServerInterface, *master));
    const std::string mainData = data.Path("mainData");
    ASSERT_TRUE(writer.WriteToFile(mainData));

    ManagerContext& context = GetManagerContext();
    int32_t ids[ManagerContext::kManagerCount];
    Object* managers[ManagerContext::kManagerCount];
    memcpy(ids, context.m_ManagerClassIDs, sizeof(ids));
    memcpy(managers, context.m_Managers, sizeof(managers));
    // With the other class IDs at -1, the load is set up for this one manager alone, the only
    // object the file holds.
    for (int32_t& id : context.m_ManagerClassIDs)
        id = -1;
    context.m_ManagerClassIDs[ManagerContext::kMasterServerInterface] = ClassID_MasterServerInterface;
    SetManagerPtrInContext(ManagerContext::kMasterServerInterface, nullptr);
    DeleteObjectInternal(master);
    // TearDown deletes whatever master points to, so it must not keep the deleted object if an
    // assertion below ends the test early.
    master = nullptr;
    const std::string error = PlayerLoadGlobalManagers(mainData.c_str());
    MasterServerInterface* loaded = GetMasterServerInterfacePtr();
    // The context is restored before the first assertion, since a failed ASSERT returns at once
    // and would leave it altered for later tests. The saved managers still include the deleted
    // client, so its slot must be set again right after the copy.
    memcpy(context.m_ManagerClassIDs, ids, sizeof(ids));
    memcpy(context.m_Managers, managers, sizeof(managers));
    SetManagerPtrInContext(ManagerContext::kMasterServerInterface, loaded);
    ASSERT_EQ("", error);
    ASSERT_NE(nullptr, loaded);
    // Hands the loaded client to the fixture, whose TearDown deletes it.
    master = loaded;
    EXPECT_EQ(ClassID_MasterServerInterface, loaded->GetClassIDVirtual());
    // The fake's address, set in SetUp, did not travel through the file: the loaded client has the
    // default port.
    EXPECT_EQ(MasterServerInterface::kDefaultPort, loaded->GetMasterServerAddress().port);
    loaded->NetworkUpdate();
    EXPECT_FALSE(loaded->GetQueryPeer().IsActive());
}
} // namespace
