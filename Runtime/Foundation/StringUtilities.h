#pragma once
// Small free functions over engine strings (UTF-8 byte strings) and zero-terminated texts.
#include <string>

// ASCII-only case folding: no other character changes.
inline char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + ('a' - 'A')) : c; }
inline char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - ('a' - 'A')) : c; }
