#pragma once
// Test programs keep their output on standard output. The console is decided at its first line
// once player settings exist, and a level loaded without global managers makes default ones whose
// player log would take over descriptors 1 and 2 (in the user's configuration folder): the rest
// of the run, failures included, would vanish from the program's output. Deciding the console
// first, with settings that ask for no player log, keeps it on standard output for good.
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/ProductInfo.h"

inline void KeepConsoleOnStandardOutput()
{
    ProductInfo* saved = GetProductInfoPtr();
    ProductInfo console;
    console.usePlayerLog = false;
    SetProductInfoPtr(&console);
    OpenConsoleLogFile();
    SetProductInfoPtr(saved);
}
