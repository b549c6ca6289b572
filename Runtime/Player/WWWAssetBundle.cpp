#include "Runtime/Player/WWWAssetBundle.h"

#include "Runtime/Player/AssetBundleLoading.h"
#include "Runtime/Player/WWW.h"

Object* GetAssetBundleFromDownload(WWW& www)
{
    if (!www.CanReadData())
        return nullptr;
    www.WaitUntilDone();
    if (www.GetType() == kWWWTypeCached)
        return www.GetCachedAssetBundle();
    // The bundle's name only appears in messages: tokens in the URL stay out of the log.
    return LoadAssetBundleFromWebStream(MaskURLForLog(www.GetUrl()), www.GetWebStream(), true);
}
