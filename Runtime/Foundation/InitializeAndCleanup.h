#pragma once
// Lets a source file's static initialiser register set-up that runs once the memory manager is
// ready and tear-down that runs before it goes, instead of at static construction and exit.
#include <cstdint>

typedef void InitializeAndCleanupFunction();

class RegisterRuntimeInitializeAndCleanup;

// A fixed table of initialise/cleanup pairs, run in order at start and in reverse at shutdown.
class InitializeAndCleanupTable
{
public:
    enum { kMaxEntries = 40 };

    // Appends an entry; returns the new count. A full table refuses the entry and reports it.
    int Register(InitializeAndCleanupFunction* initialize, InitializeAndCleanupFunction* cleanup, int32_t order);
    // Sorts by order, ascending (entries of equal order in no particular sequence), then calls
    // every initialize function.
    void ExecuteInitializations();
    // Calls every cleanup function from the last entry to the first.
    void ExecuteCleanup();
    int GetCount() const { return m_Count; }

private:
    struct Entry
    {
        int32_t order;
        InitializeAndCleanupFunction* initialize;
        InitializeAndCleanupFunction* cleanup;
    };
    // Constant-initialised: registrations arrive from static initialisers in any order.
    Entry m_Entries[kMaxEntries] = {};
    int m_Count = 0;
};

// Called from static initialisers only; record is the registering file's static and is not used.
int RegisterInitializeAndCleanupCallbacks(RegisterRuntimeInitializeAndCleanup* record,
                                          InitializeAndCleanupFunction* initialize,
                                          InitializeAndCleanupFunction* cleanup, int32_t order);
// The run-time start-up calls this once, after the memory manager is set up.
void ExecuteInitializations();
// The run-time teardown calls this once.
void ExecuteCleanup();

// Declare one at file scope to register a pair:
//   static RegisterRuntimeInitializeAndCleanup s_Register(Initialize, Cleanup);
class RegisterRuntimeInitializeAndCleanup
{
public:
    RegisterRuntimeInitializeAndCleanup(InitializeAndCleanupFunction* initialize, InitializeAndCleanupFunction* cleanup,
                                        int32_t order = 0)
    {
        RegisterInitializeAndCleanupCallbacks(this, initialize, cleanup, order);
    }
};
