#include "Runtime/Player/WWWAssetBundle.h"

#include "Runtime/Player/WWW.h"

Object* GetAssetBundleFromDownload(WWW& www)
{
    if (!www.CanReadData())
        return nullptr;
    www.WaitUntilDone();
    if (www.GetType() == kWWWTypeCached)
        return www.GetCachedAssetBundle();
    return nullptr;
}
