#pragma once
// Classes, temporary folders and file building for the asset file manager and loading tests.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Foundation/Thread.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/PlayerAssetFileManager.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Support/TempFiles.h"
#include "Tests/TestTransferEntries.h"

namespace AssetFileTest
{
constexpr int32_t kStoredThingClassID = 35;

// Post-load steps in the order they ran: (instance ID, mode).
struct AwakeLog
{
    std::mutex mutex;
    std::vector<std::pair<int32_t, int32_t>> entries;
    // Called after each entry, outside the lock: a test's objects may act in their own steps (and
    // destroy others of their batch there).
    void (*onAdd)(int32_t id, int32_t mode) = nullptr;
    void Add(int32_t id, int32_t mode)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            entries.emplace_back(id, mode);
        }
        if (onAdd != nullptr)
            onAdd(id, mode);
    }
    std::vector<std::pair<int32_t, int32_t>> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::pair<int32_t, int32_t>> out;
        out.swap(entries);
        return out;
    }
};
AwakeLog& GetAwakeLog();
// The consistency checks (mode kLifecycleCheck) and post-load steps (their mode) of StoredThings in
// the order they ran, apart from the awake log that many tests compare whole.
constexpr int32_t kLifecycleCheck = -1;
AwakeLog& GetLifecycleLog();

// Microseconds every read of a StoredThing sleeps, so that tests can catch reads in progress.
extern std::atomic<int> g_ReadDelayMicroseconds;

// Holds the next StoredThing read open in the middle of its fields: the read reports that it has
// begun, then waits until released or until the timeout has passed. The flags are relaxed so that
// the pause itself orders nothing between the threads and the thread sanitizer sees any race.
struct ReadPause
{
    std::atomic<bool> armed{false};
    std::atomic<bool> begun{false};
    std::atomic<bool> released{false};
    double timeoutSeconds = 0.25;

    void Arm()
    {
        begun.store(false, std::memory_order_relaxed);
        released.store(false, std::memory_order_relaxed);
        armed.store(true, std::memory_order_relaxed);
    }
    bool HasBegun() const { return begun.load(std::memory_order_relaxed); }
    void Release() { released.store(true, std::memory_order_relaxed); }
    void HoldIfArmed();
};
extern ReadPause g_ReadPause;

class StoredThing : public EditorExtension
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(StoredThing, EditorExtension, kStoredThingClassID, false)
public:
    StoredThing(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    KAVRA_TEST_TRANSFER_ENTRIES(StoredThing)

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        readCompleted = false;
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Other, "m_Other");
        transfer.Transfer(m_Loose, "m_Loose");
        if (transfer.IsReading() && g_ReadDelayMicroseconds.load() > 0)
            Thread::Sleep(g_ReadDelayMicroseconds.load() * 1e-6);
        if (transfer.IsReading())
            g_ReadPause.HoldIfArmed();
        readCompleted = true;
    }
    void PostLoadThreaded() override { threadedPostLoads.fetch_add(1); }
    void CheckConsistency() override
    {
        threadedPostLoadsAtCheck = threadedPostLoads.load();
        GetLifecycleLog().Add(GetInstanceID(), kLifecycleCheck);
    }
    void PostLoad(int32_t mode) override
    {
        GetLifecycleLog().Add(GetInstanceID(), mode);
        // Woken only once its read and threaded step are done.
        if (!readCompleted || (mode == 3 && threadedPostLoads.load() != 1))
            wokenEarly = true;
        GetAwakeLog().Add(GetInstanceID(), mode);
    }

    int32_t m_Value = 0;
    PPtr<StoredThing> m_Other;
    PPtr<StoredThing> m_Loose;
    bool readCompleted = false;
    bool wokenEarly = false;
    std::atomic<int> threadedPostLoads{0};
    int threadedPostLoadsAtCheck = -1;
};

constexpr int32_t kLabelledThingClassID = 36;

// A stored class whose layout aligns: a byte, padding, then a string (itself padded).
class LabelledThing : public EditorExtension
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(LabelledThing, EditorExtension, kLabelledThingClassID, false)
public:
    LabelledThing(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    KAVRA_TEST_TRANSFER_ENTRIES(LabelledThing)

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Align();
        transfer.Transfer(m_Label, "m_Label");
        transfer.Transfer(m_Value, "m_Value");
    }

    uint8_t m_Flag = 0;
    std::string m_Label;
    int32_t m_Value = 0;
};

struct ThingSpec
{
    int32_t pathID;
    int32_t value;
    int32_t otherFileID; // the stored reference (file ID, path ID)
    int32_t otherPathID;
};

// Writes a file of StoredThings with the given externals.
bool WriteThingFile(const std::string& path, const std::vector<ThingSpec>& things,
                    const std::vector<std::string>& externals,
                    const SerializedFileWriterOptions& options = SerializedFileWriterOptions());

// A manager installed for the test; loaded objects are destroyed before it goes.
class ManagerFixture : public testing::Test
{
protected:
    ManagerFixture();
    ~ManagerFixture() override;

    TempFolder folder;
    PlayerAssetFileManager* manager;
};
} // namespace AssetFileTest
