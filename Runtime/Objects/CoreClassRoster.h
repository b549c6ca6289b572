#pragma once
// The engine classes whose class callbacks the core registers at start-up, in a fixed order, before
// the class registry is built.
#include <cstdint>

#include "Runtime/Objects/Object.h"

struct CoreClassRosterEntry
{
    int32_t classID;
    Object::ClassCallback* registerClass;
    Object::ClassCallback* initialize;
    Object::ClassCallback* postInitialize;
    Object::ClassCallback* cleanup;
};

// The roster in registration order.
const CoreClassRosterEntry* GetCoreClassRoster(int32_t& count);
// Registers the roster's callbacks in order, then every statically linked module's classes.
void RegisterCoreClassCallbacks();
// A module of a higher layer supplies the callbacks of its classes on the roster, before the roster
// is registered; their places in the order stay. False (logged) for a class not on the roster.
bool SetCoreClassCallbacks(int32_t classID, Object::ClassCallback* registerClass, Object::ClassCallback* initialize,
                           Object::ClassCallback* postInitialize, Object::ClassCallback* cleanup);
// Registers a class from the fixed class table (bases first) with no factory.
void RegisterEngineClassChain(const EngineClassInfo& info);
