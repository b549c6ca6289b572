/*
 * Runs one connection test at a time against an outside tester server, with m_Phase saying which
 * test is under way. Start chooses the test and connects; Update applies the time-out and hands
 * received packets to ProcessPacket. When the tester accepts the connection, SendTestRequest sends
 * the request that fits the phase. The answer goes into m_Result, where callers poll it, and
 * Finish sets the phase back to idle and shuts the peer down.
 */
#include "Runtime/Network/ConnectionTester.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Network/NetworkClock.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"

namespace
{
// Shared by all testers and never null: SetPublicAddressCheck puts HavePublicAddress back when it
// is given null, so Start calls it untested.
ConnectionTester::PublicAddressCheck s_PublicAddressCheck = &HavePublicAddress;

// A message without arguments is passed as text: no format string comes from a variable.
template<class... Args>
void Info(const char* format, Args... args)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    if constexpr (sizeof...(Args) == 0)
        manager->InfoLevel("%s", format);
    else
        manager->InfoLevel(format, args...);
}

template<class... Args>
void ErrorLevel(const char* format, Args... args)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    if constexpr (sizeof...(Args) == 0)
        manager->ErrorLevel("%s", format);
    else
        manager->ErrorLevel(format, args...);
}
} // namespace

void ConnectionTester::SetPublicAddressCheck(PublicAddressCheck check)
{
    s_PublicAddressCheck = check != nullptr ? check : &HavePublicAddress;
}

ConnectionTester::ConnectionTester(const NetKit::SystemAddress& tester) : m_TesterAddress(tester)
{
    m_Peer = new NetKit::Peer();
    m_Peer->AttachPlugin(&m_NatTypeDetection);
}

ConnectionTester::~ConnectionTester()
{
    // The peer is owned here and the plugin is a member of this object, so the two are unlinked
    // before the peer is deleted.
    m_Peer->DetachPlugin(&m_NatTypeDetection);
    delete m_Peer;
}

void ConnectionTester::SetAddress(const NetKit::SystemAddress& tester)
{
    m_TesterAddress = tester;
    // A kTestError left over from the old address would make Start refuse the new one for up to
    // kTimeout seconds.
    m_Result = kTestUndetermined;
    m_Phase = kIdle;
    m_Peer->Shutdown(200, 0, NetKit::LOW_PRIORITY);
}

int32_t ConnectionTester::Start(bool natTest)
{
    // A test under way is not restarted. After Finish the phase is idle, so a finished result does
    // not block a new test.
    if (m_Phase != kIdle && (m_Result == kTestUndetermined || m_Result >= kPublicAddressReachable))
        return kTestUndetermined;
    const time_t now = GetNetworkWallClock();
    if (m_Result == kTestError)
    {
        // After an error m_StartTime decides when a retry is allowed: a test started at second 100
        // still gives kTestError at 160 and runs again at 161. A test that timed out has already
        // used up this wait.
        if (now - m_StartTime <= kTimeout)
            return kTestError;
        m_StartTime = now;
        m_Result = kTestUndetermined;
    }
    if (!m_Peer->IsActive() && !m_Peer->Startup(2, 1, 0))
    {
        ErrorString("Failed to initialize network connection before NAT test.");
        return kTestError;
    }
    m_StartTime = now;
    const std::string ip = m_TesterAddress.ToString(false);
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!natTest && s_PublicAddressCheck())
    {
        Info("Starting public address connection test.");
        // The public address test asks whether the server's port can be reached, so without a
        // running server there is nothing to test. This counts as a result, not an error, and no
        // retry wait follows.
        if (manager == nullptr || !manager->IsServer())
        {
            m_Result = kPublicAddressNoServer;
            m_Phase = kIdle;
            m_Peer->Shutdown(200, 0, NetKit::LOW_PRIORITY);
            return m_Result;
        }
        if (!m_Peer->Connect(ip.c_str(), m_TesterAddress.port, nullptr, 0, NetworkManager::kConnectAttempts,
                             NetworkManager::kConnectInterval))
        {
            ErrorString("Failed to connect the connection tester.");
            return kTestError;
        }
        m_Phase = kPublicAddressTest;
        m_Result = kTestUndetermined;
        return m_Result;
    }
    // A connection that is open or being opened is reused. If it is still being opened, its
    // acceptance packet starts the test.
    if (!m_Peer->IsConnected(m_TesterAddress) && !m_Peer->IsConnecting(m_TesterAddress))
    {
        Info("Connecting to connection tester at %s", m_TesterAddress.ToString().c_str());
        if (!m_Peer->Connect(ip.c_str(), m_TesterAddress.port, nullptr, 0, NetworkManager::kConnectAttempts,
                             NetworkManager::kConnectInterval))
        {
            ErrorString("Failed to connect to connection tester during NAT test.");
            return kTestError;
        }
    }
    m_Phase = kNatTypeTest;
    m_Result = kTestUndetermined;
    // Already connected: the test starts now, no acceptance will come.
    if (m_Peer->IsConnected(m_TesterAddress))
        SendTestRequest();
    return m_Result;
}

void ConnectionTester::Finish()
{
    m_Phase = kIdle;
    m_Peer->Shutdown(200, 0, NetKit::LOW_PRIORITY);
}

// In the public address test, success is recorded here, while a blocked port comes in through
// ProcessPacket as kPortBlocked.
void ConnectionTester::ReachedByTester()
{
    m_Result = kPublicAddressReachable;
    Finish();
}

int32_t ConnectionTester::Update()
{
    if (m_Phase != kIdle && GetNetworkWallClock() - m_StartTime > kTimeout)
    {
        LogString("Timeout during connection test");
        m_Result = kTestError;
        m_Phase = kIdle;
        return m_Result;
    }
    if (!m_Peer->IsActive() || m_Phase == kIdle)
        return m_Result;
    // ProcessPacket can shut the peer down through Finish, so its activity is checked again before
    // each Receive.
    while (m_Peer->IsActive())
    {
        NetKit::Packet* packet = m_Peer->Receive();
        if (packet == nullptr)
            break;
        ProcessPacket(*packet);
        m_Peer->DeallocatePacket(packet);
    }
    return m_Result;
}

void ConnectionTester::ProcessPacket(const NetKit::Packet& packet)
{
    if (packet.data == nullptr || packet.length == 0)
        return;
    const std::string sender = packet.systemAddress.ToString();
    // Cases that return either let the test go on or have stored their result already. Cases that
    // break reach the common end, which stores kTestError and finishes.
    switch (packet.data[0])
    {
    case NetKit::ID_CONNECTION_REQUEST_ACCEPTED:
        SendTestRequest();
        return;
    case NetKit::ID_ALREADY_CONNECTED:
        Info("Already connected to connection tester, attempting to trigger new test.");
        SendTestRequest();
        return;
    case NetKit::ID_CONNECTION_ATTEMPT_FAILED:
        Info("Failed to connect to connection tester at %s", sender.c_str());
        break;
    case NetKit::ID_NO_FREE_INCOMING_CONNECTIONS:
        ErrorLevel("The connection tester is not accepting new connections, test finished.");
        break;
    case NetKit::ID_DISCONNECTION_NOTIFICATION:
        Info("Disconnected from connection tester.");
        break;
    case NetKit::ID_CONNECTION_LOST:
        ErrorLevel("Lost connection to connection tester.");
        break;
    case NetKit::ID_CONNECTION_BANNED:
        Info("The connection tester has banned this connection.");
        break;
    case NetKit::ID_NAT_TYPE_DETECTION_RESULT:
    {
        // Indexed by the type byte of the packet, so the order must follow NetKit's NAT types and
        // not the values of ConnectionTestResult: type 1 gives kNatFullCone, which is 7.
        static const int32_t kResults[] = {kPublicAddressReachable, kNatFullCone, kNatAddressRestricted,
                                           kNatPortRestricted, kNatSymmetric};
        uint8_t type = 0xFF;
        // A packet without its type byte counts as an invalid type.
        if (NetKit::ReadNatTypeResult(packet.data, packet.length, type) && type <= NetKit::NAT_TYPE_SYMMETRIC)
        {
            m_Result = kResults[type];
            Finish();
            return;
        }
        ErrorLevel("Connection Tester returned invalid NAT type.");
        break;
    }
    case kPortBlocked:
        m_Result = kPublicAddressPortBlocked;
        Finish();
        return;
    default:
        Info("Received invalid message type %d from connection tester at %s", (int)packet.data[0], sender.c_str());
        return;
    }
    m_Result = kTestError;
    Finish();
}

void ConnectionTester::SendTestRequest()
{
    if (m_Phase == kNatTypeTest)
    {
        Info("Starting NAT connection test.");
        m_NatTypeDetection.DetectNATType(m_TesterAddress);
        return;
    }
    if (m_Phase != kPublicAddressTest)
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    // The port sent is the one the game server listens on, not that of m_Peer; it is 0 without a
    // NetworkManager.
    const int32_t port = manager != nullptr ? manager->GetLocalPort() : 0;
    NetKit::BitStream stream;
    stream.Write(kTestRequest);
    stream.Write((uint32_t)port);
    m_Peer->Send(stream, NetKit::HIGH_PRIORITY, NetKit::RELIABLE, 0, m_TesterAddress, false);
    Info("Connection Tester requesting test on external IP and port %d", (int)port);
}
