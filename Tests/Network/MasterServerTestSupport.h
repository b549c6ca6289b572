#pragma once
// The master-server tests' fixture: the network manager's fixture plus a fresh master-server
// client in its slot, aimed at a fake master server on 127.0.0.1 (and a second one for
// redirects), with the wall clock of its 10 s and 20 s waits set by the test.
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "Network/NetworkTestSupport.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkClock.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Support/FakeMasterServer.h"

class MasterServerTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        s_Now = 1000000;
        SetNetworkWallClock([] { return s_Now; });
        m_Saved = GetManagerPtrFromContext(ManagerContext::kMasterServerInterface);
        master = static_cast<MasterServerInterface*>(
            Object::Produce(ClassID_MasterServerInterface, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(nullptr, master);
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, master);
        ASSERT_TRUE(fake.Start());
        master->SetMasterServerAddress(fake.Address());
    }
    void TearDown() override
    {
        fake.Stop();
        second.Stop();
        if (master != nullptr)
        {
            SetManagerPtrInContext(ManagerContext::kMasterServerInterface, m_Saved);
            DeleteObjectInternal(master);
            master = nullptr;
        }
        SetNetworkWallClock(nullptr);
        NetworkManagerTest::TearDown();
    }
    // The manager, the master-server client and both fakes, until the condition holds or the limit.
    bool PumpUntil(const std::function<bool()>& done, uint32_t limitMs = 10000)
    {
        const uint64_t end = NetKit::GetTimeMS() + limitMs;
        for (;;)
        {
            master->NetworkUpdate();
            fake.Pump();
            second.Pump();
            Pump(0);
            if (done())
                return true;
            if (NetKit::GetTimeMS() >= end)
                return false;
        }
    }
    // Like WaitEvents, with the master-server side pumped too.
    std::string WaitMaster(const std::string& text)
    {
        PumpUntil([&] { return events.find(text) != std::string::npos; });
        return TakeAllEvents();
    }
    void PumpFor(uint32_t milliseconds)
    {
        PumpUntil([] { return false; }, milliseconds);
    }
    void Process(const std::vector<uint8_t>& bytes)
    {
        std::vector<uint8_t> copy = bytes;
        NetKit::Packet packet;
        packet.systemAddress = fake.Address();
        packet.data = copy.data();
        packet.length = (uint32_t)copy.size();
        packet.bitSize = packet.length * 8;
        master->ProcessPacket(packet);
        Pump(0);
    }
    // A registered server: its first row update as the fake read it.
    NetKit::UpdateRowRequest Register(const std::string& name = "Game")
    {
        EXPECT_EQ(0, manager->InitializeServer(4, 0, false));
        master->RegisterHost("kavra-test", name, "Hello");
        EXPECT_TRUE(PumpUntil([&] { return !fake.updates.empty(); }));
        EXPECT_EQ("OnServerInitialized(0) OnMasterServerEvent(3)", WaitMaster("OnMasterServerEvent(3)"));
        return fake.updates.empty() ? NetKit::UpdateRowRequest() : fake.updates[0];
    }

    // The wall clock the master-server client reads.
    static inline time_t s_Now = 1000000;
    MasterServerInterface* master = nullptr;
    FakeMasterServer fake, second;

private:
    Object* m_Saved = nullptr;
};
