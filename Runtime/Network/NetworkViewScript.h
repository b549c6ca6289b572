#pragma once
// A script's own state: its OnSerializeNetworkView gets a BitStream backed by the packer.
class Component;
class ValuePacker;
struct NetworkMessageInfo;

void SerializeScriptState(Component& script, ValuePacker& packer, const NetworkMessageInfo& info);
typedef struct _MonoObject MonoObject;
// The packer behind a managed BitStream; null outside a pack.
ValuePacker* GetScriptStreamPacker(MonoObject* stream);
