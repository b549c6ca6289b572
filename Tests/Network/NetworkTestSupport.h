#pragma once
// The network manager tests' fixture: a fresh manager in slot 13 for each test, a game object with
// the C# receiver of the connection messages, and a raw kit peer of the test on 127.0.0.1. Every
// wait pumps the manager's frame pass and the raw peer, and ends after at most its limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "NetKit/NetKitPeer.h"
#include "Runtime/Network/NetworkManager.h"

class LogCapture;

// Lines of the capture that hold the text.
size_t CountContaining(const LogCapture& log, const std::string& text);

class NetworkManagerTest : public BehaviourTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The manager's frame pass and the raw peer's packets, for about the given time.
    void Pump(uint32_t milliseconds = 20);
    // Pumps until the raw peer holds a packet of the ID; its bytes (the sender in rawSender), or
    // empty after the limit.
    std::vector<uint8_t> WaitRaw(uint8_t id, uint32_t limitMs = 10000);
    // Pumps until the script log holds the text; the whole log since the last take.
    std::string WaitEvents(const std::string& text, uint32_t limitMs = 10000);
    std::string TakeAllEvents();

    // The raw peer as a server on a free port; as a client of the manager's port.
    uint16_t StartRawServer(uint16_t maxIncoming, const std::string& password = "");
    void ConnectRaw(uint16_t port, const std::string& password = "");
    // The raw client connected and registered with the manager's server: its InitReply bytes.
    std::vector<uint8_t> RegisterRawClient();
    bool SendRaw(const std::vector<uint8_t>& bytes, const NetKit::SystemAddress& target);
    // A packet handed to the dispatcher as if from that connected peer.
    void Dispatch(const std::vector<uint8_t>& bytes, const NetKit::SystemAddress& sender);
    static NetKit::SystemAddress Loopback(uint16_t port);

    NetworkManager* manager = nullptr;
    NetKit::Peer raw;
    NetKit::SystemAddress rawSender;
    std::deque<std::pair<std::vector<uint8_t>, NetKit::SystemAddress>> rawInbox;
    std::string events;
    // Run by every pump, for the test's fake servers.
    std::function<void()> extraPump;

private:
    Object* m_Saved = nullptr;
};

// Big-endian bytes of a 32-bit number, for expected messages.
std::vector<uint8_t> BigEndian32(uint32_t value);
std::vector<uint8_t> Concatenate(std::initializer_list<std::vector<uint8_t>> parts);
// The six bytes of an address as the messages carry it.
std::vector<uint8_t> AddressBytes(const NetKit::SystemAddress& address);
// A server's InitReply: the player indices, the batch size and the batches.
std::vector<uint8_t> InitReply(int32_t server, int32_t client, int32_t batchSize, std::vector<uint32_t> batches);
