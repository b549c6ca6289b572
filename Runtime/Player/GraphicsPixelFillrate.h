#pragma once
// An estimate of a graphics processor's pixel fill rate (megapixels per second) from its PCI
// vendor and device IDs, for the hardware statistics report.
#include <cstdint>

// -1 when the vendor or the device is not listed, or when no value is listed for the device.
int GetGraphicsPixelFillrate(int32_t vendorID, int32_t deviceID);
