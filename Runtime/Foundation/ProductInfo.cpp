/*
 * The release store pairs with the acquire load, so a reader sees the record's fields filled in.
 */
#include "Runtime/Foundation/ProductInfo.h"

#include <atomic>

static std::atomic<ProductInfo*> gProductInfo{nullptr};

ProductInfo* GetProductInfoPtr()
{
    return gProductInfo.load(std::memory_order_acquire);
}

void SetProductInfoPtr(ProductInfo* info)
{
    gProductInfo.store(info, std::memory_order_release);
}
