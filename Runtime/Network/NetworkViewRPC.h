#pragma once
// Remote procedure calls into scripts: the RPC names the script host reports, packing a call's
// arguments from managed values and invoking an arriving call on every script that declares it.
#include <cstdint>

#include "NetKit/NetKitBitStream.h"
#include "NetKit/NetKitTypes.h"
#include "Runtime/Network/NetworkViewID.h"

class Component;
class GameObject;
class MonoBehaviour;
class NetworkManager;
class NetworkView;
struct ScriptMethod;
typedef struct _MonoArray MonoArray;

// The script host's hook: a method with the RPC attribute; registered with the manager's peer.
void RegisterRPCName(const char* name);
// Every name reported so far, for a manager made after the scripts were loaded.
void RegisterKnownRPCNames(NetworkManager& manager);

// -1 refused (logged), 0 the script has no such method, 1 found (method set).
int FindRPCMethod(const char* name, Component* component, NetworkView* view, ScriptMethod*& method);
bool PackRPCArguments(ScriptMethod* method, NetKit::BitStream& stream, MonoArray* arguments, NetworkView* view,
                      bool write);
bool PackRPC(GameObject& gameObject, const char* name, NetKit::BitStream& stream, MonoArray* arguments,
             NetworkView* view);
// The stream is positioned at the arguments; every script that declares the method is called.
bool InvokeRPCOnScripts(GameObject& gameObject, const char* name, NetKit::BitStream& stream,
                        const NetKit::SystemAddress& sender, const NetworkViewID& viewID, uint64_t timestamp,
                        NetworkView* view);
bool InvokeRPCMethod(MonoBehaviour& script, ScriptMethod* method, NetKit::BitStream& stream,
                     const NetKit::SystemAddress& sender, const NetworkViewID& viewID, uint64_t timestamp,
                     NetworkView* view);
