#pragma once
// The script fields of a script component read on a loading thread, kept as stored bytes until the
// main thread has made the component's script instance. The script's class and message table, the
// caches behind them and every managed object belong to the main thread, so the loading thread
// reads only the component's own fields; the main thread then reads the kept bytes into the new
// instance with the reader kind that read the object (direct, byte-swapping or converting), at the
// same stream positions, with the same flags (less the loading-thread one) and with references
// resolved against the same file. Values, references and messages are those of a main-thread read.
#include <cstdint>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"

class DeferredScriptFields;

// Takes the rest of the object's bytes from a reader positioned after the component's own fields
// (for the converting reader: inside the object's open root node, all of its bytes and stored tree).
// Never null; for a direct read that already ran out of its bytes nothing is kept (the object reader
// has reported it).
DeferredScriptFields* KeepScriptFieldsForMainThread(DirectReader& reader);
DeferredScriptFields* KeepScriptFieldsForMainThread(DirectReaderSwapped& reader);
DeferredScriptFields* KeepScriptFieldsForMainThread(ConvertingReader& reader, const char* rootTypeName);

// Main thread: reads the kept fields into instance, an object of klass (a null instance reads
// nothing: the script is missing or invalid), and reports a layout mismatch of the object as its
// reader would have (classID names the object's class).
void ReadDeferredScriptFields(const DeferredScriptFields& kept, MonoObject* instance, MonoClass* klass, int32_t classID);

void FreeDeferredScriptFields(DeferredScriptFields* kept);
