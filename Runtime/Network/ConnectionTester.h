#pragma once
// The connection test: a second peer asks an outside tester server either which NAT this machine
// sits behind, or (with a public address and a running server) to connect back to the server's
// port. The result says a script in advance whether players can reach it directly, by NAT
// punch-through or only through the relay proxy.
#include <cstdint>
#include <ctime>

#include "NetKit/NetKitNatTypeDetection.h"
#include "NetKit/NetKitPeer.h"

enum ConnectionTestResult
{
    kTestError = -2,
    kTestUndetermined = -1,
    kPublicAddressReachable = 2,
    kPublicAddressPortBlocked = 3,
    kPublicAddressNoServer = 4,
    kNatPortRestricted = 5,
    kNatSymmetric = 6,
    kNatFullCone = 7,
    kNatAddressRestricted = 8,
};

class ConnectionTester
{
public:
    enum Phase
    {
        kIdle = 0,
        kNatTypeTest = 1,
        kPublicAddressTest = 2,
    };
    // Seconds a test may run, and after which an error may be retried.
    static constexpr time_t kTimeout = 60;
    // Messages of the tester server's own protocol.
    static constexpr uint8_t kTestRequest = 253;
    static constexpr uint8_t kPortBlocked = 254;

    explicit ConnectionTester(const NetKit::SystemAddress& tester);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    void SetAddress(const NetKit::SystemAddress& tester);
    int32_t Start(bool natTest);
    // The frame's pass: time-out and the tester peer's packets; returns the result.
    int32_t Update();
    // One packet from the tester (fuzzing feeds it directly).
    void ProcessPacket(const NetKit::Packet& packet);
    // The tester server reached this server's port.
    void ReachedByTester();

    int32_t GetResult() const { return m_Result; }
    int32_t GetPhase() const { return m_Phase; }
    NetKit::Peer& GetPeer() { return *m_Peer; }

    // Whether this machine has a public address; one setting, which tests may replace.
    typedef bool (*PublicAddressCheck)();
    static void SetPublicAddressCheck(PublicAddressCheck check);

private:
    void SendTestRequest();
    void Finish();

    int32_t m_Result = kTestUndetermined;
    int32_t m_Phase = kIdle;
    NetKit::Peer* m_Peer = nullptr;
    NetKit::NatTypeDetectionClient m_NatTypeDetection;
    NetKit::SystemAddress m_TesterAddress;
    time_t m_StartTime = 0;
};
