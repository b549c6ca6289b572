/*
 * Owns the one global pair of list heads, created at most once.
 */
#include "Runtime/Objects/ActiveGameObjectLists.h"

#include "Runtime/Foundation/MemoryManager.h"

namespace
{
ActiveGameObjectLists* s_Lists = nullptr;

void UnlinkAll(GameObjectListNode& head)
{
    // Relies on Unlink advancing head.next, until the head points at itself again.
    while (head.next != &head)
        head.next->Unlink();
}
}

ActiveGameObjectLists* GetActiveGameObjectLists()
{
    return s_Lists;
}

void CreateActiveGameObjectLists()
{
    if (s_Lists == nullptr)
        s_Lists = KAVRA_NEW(ActiveGameObjectLists, kMemBaseObject)();
}

void DestroyActiveGameObjectLists()
{
    if (s_Lists == nullptr)
        return;
    // Both lists are emptied first, so no node keeps pointing at a freed head.
    UnlinkAll(s_Lists->tagged);
    UnlinkAll(s_Lists->untagged);
    KAVRA_DELETE(s_Lists, kMemBaseObject);
}
