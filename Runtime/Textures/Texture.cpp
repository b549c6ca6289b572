#include "Runtime/Textures/Texture.h"

#include <atomic>

namespace
{
// Read by loaders on other threads.
std::atomic<int> s_AnisoLimit{1};
std::atomic<int> s_MasterTextureLimit{0};
}

void Texture::SetAnisoLimit(int limit)
{
    s_AnisoLimit.store(limit, std::memory_order_relaxed);
}

int Texture::GetAnisoLimit()
{
    return s_AnisoLimit.load(std::memory_order_relaxed);
}

void Texture::SetMasterTextureLimit(int limit, bool)
{
    s_MasterTextureLimit.store(limit, std::memory_order_relaxed);
}

int Texture::GetMasterTextureLimit()
{
    return s_MasterTextureLimit.load(std::memory_order_relaxed);
}
