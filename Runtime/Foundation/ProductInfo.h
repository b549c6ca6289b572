#pragma once
// Who made the running game and whether its console goes to the player log: the facts the
// foundation services (log, folders, preferences) need from the player settings. The player
// installs the record once its settings are loaded; until then there is none.
#include <string>

struct ProductInfo
{
    bool usePlayerLog = true; // the console goes to the player log file
    std::string companyName;
    std::string productName;
};

// Null while no settings are installed; any thread may ask.
ProductInfo* GetProductInfoPtr();
// Installs the record (null removes it); the caller keeps it alive while installed.
void SetProductInfoPtr(ProductInfo* info);
