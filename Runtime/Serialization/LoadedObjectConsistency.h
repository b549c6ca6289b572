#pragma once
// The loader's consistency step for an object read from a file: on the main thread, after the read
// (and the threaded post-load step, for objects read on a loading thread), before the post-load step.
#include <cstdint>

class Object;

// False for the classes whose consistency check runs only when a caller asks for it: the player and
// quality settings.
bool IsConsistencyCheckedOnLoad(int32_t classID);
// The object's consistency check, when its class takes it on load.
void CheckLoadedObjectConsistency(Object& object);
