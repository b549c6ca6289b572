#pragma once
// Names kept beside the hashes built from them, so that a hash can be reported by name later.
#include <cstdint>
#include <map>
#include <string>

typedef std::map<uint32_t, std::string> BindingHashNameTable;

// The name's binding hash, recorded with the name unless the hash is there already (the first name
// stays); returned in every case.
uint32_t AddBindingHashName(BindingHashNameTable& table, const char* name);
