/*
 * Static initialisers fill one fixed table through the free functions; start-up sorts it in place
 * and runs it forwards, and teardown walks it backwards. Cleanup does no sorting, so its order
 * rests on the earlier sort. A null callback is skipped, so an entry may have just one half.
 */
#include "Runtime/Foundation/InitializeAndCleanup.h"

#include <algorithm>

#include "Runtime/Foundation/LogAssert.h"

int InitializeAndCleanupTable::Register(InitializeAndCleanupFunction* initialize, InitializeAndCleanupFunction* cleanup,
                                        int32_t order)
{
    // A registration past the end would overwrite whatever follows the table.
    if (m_Count >= kMaxEntries)
    {
        ErrorString("Too many initialize/cleanup registrations: the entry was ignored");
        return m_Count;
    }
    m_Entries[m_Count] = Entry{order, initialize, cleanup};
    return ++m_Count;
}

void InitializeAndCleanupTable::ExecuteInitializations()
{
    std::sort(m_Entries, m_Entries + m_Count, [](const Entry& a, const Entry& b) { return a.order < b.order; });
    // The count is read again on each pass, so an entry registered by a callback also runs, after
    // the sorted ones.
    for (int i = 0; i < m_Count; ++i)
        if (m_Entries[i].initialize)
            m_Entries[i].initialize();
}

void InitializeAndCleanupTable::ExecuteCleanup()
{
    // Orders 5, -1, 0 were initialised as -1, 0, 5 and are cleaned up as 5, 0, -1.
    for (int i = m_Count - 1; i >= 0; --i)
        if (m_Entries[i].cleanup)
            m_Entries[i].cleanup();
}

// Constant-initialised, so it exists before any static initialiser registers into it.
static constinit InitializeAndCleanupTable gInitializeAndCleanupTable;

int RegisterInitializeAndCleanupCallbacks(RegisterRuntimeInitializeAndCleanup*, InitializeAndCleanupFunction* initialize,
                                          InitializeAndCleanupFunction* cleanup, int32_t order)
{
    return gInitializeAndCleanupTable.Register(initialize, cleanup, order);
}

void ExecuteInitializations()
{
    gInitializeAndCleanupTable.ExecuteInitializations();
}

void ExecuteCleanup()
{
    gInitializeAndCleanupTable.ExecuteCleanup();
}
