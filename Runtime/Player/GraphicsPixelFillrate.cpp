/*
 * Looks up a pixel fill rate by exact match in constant tables compiled into the player. The
 * vendor ID selects one device list, and that list is walked row by row until the device ID
 * matches or the end row is met. Nothing here changes at run time, so the lookup needs no setup,
 * lock or call order. New hardware is supported by adding rows, not code.
 */
#include "Runtime/Player/GraphicsPixelFillrate.h"

// Fill rates are render output units times core clock in MHz, from the makers' published figures;
// -1 where none is listed. A list ends with device ID 0; within a list the first match decides.
namespace
{
// One row of a device list. The rows are filled by position, so a field inserted before or between
// these would shift the values of every row.
struct GraphicsDeviceFillrate
{
    // Meaningful only within its vendor's list. Since 0 ends a list, a device with ID 0 cannot be
    // listed.
    int32_t deviceID;
    // Labels the row for the reader of the table; the lookup does not use it. Null in the end
    // rows.
    const char* name;
    // Handed to the caller unchanged, so a row with -1 gives the same answer as a missing row.
    int32_t fillrate;
};

// Ties a vendor ID to its list. The pointer carries no length, which is why a list without its end
// row would be read past its end.
struct GraphicsVendorFillrates
{
    int32_t vendorID;
    const GraphicsDeviceFillrate* devices;
};

// Not sorted by ID: 0x9990 is followed by 0x6718. The lookup must therefore stay a linear walk; a
// binary search would miss rows.
const GraphicsDeviceFillrate kATIDevices[] = {
    {0x3150, "Mobility Radeon X600 M24", 1600},
    {0x3152, "Mobility Radeon X300", 1400},
    {0x3E50, "Radeon X600", 1600},
    {0x4150, "Radeon 9600", 1300},
    {0x4151, "Radeon 9600 SE", 1300},
    {0x4152, "Radeon 9600 XT", 2000},
    {0x4966, "Radeon 9000", 1000},
    {0x4C66, "Mobility Radeon 9000", 1000},
    {0x4E44, "Radeon 9700 Pro", 2600},
    {0x4E45, "Radeon 9500 Pro", 2200},
    {0x4E48, "Radeon 9800 Pro", 3040},
    {0x4E4A, "Radeon 9800 XT", 3300},
    {0x4E50, "Mobility Radeon 9600", 1200},
    {0x5144, "Radeon", 333},
    {0x514C, "Radeon 8500", 1100},
    {0x5157, "Radeon 7500", 580},
    {0x5159, "Radeon 7000", 183},
    {0x5460, "Mobility Radeon X300", 1400},
    {0x5960, "Radeon 9200", 1000},
    {0x5B60, "Radeon X300", 1300},
    {0x5D57, "Radeon X800 XT", 8000},
    {0x7100, "Radeon X1800", 10000},
    {0x7146, "Radeon X1300", 1800},
    {0x71C5, "Mobility Radeon X1600", 1880},
    {0x7249, "Radeon X1900 XT", 10000},
    {0x9400, "Radeon HD 2900 XT", 11888},
    {0x9440, "Radeon HD 4870", 12000},
    {0x9442, "Radeon HD 4850", 10000},
    {0x9488, "Mobility Radeon HD 4670", 5400},
    {0x9490, "Radeon HD 4670", 6000},
    {0x94C1, "Radeon HD 2400 XT", 2800},
    {0x9501, "Radeon HD 3870", 12400},
    {0x9505, "Radeon HD 3850", 10688},
    {0x9581, "Mobility Radeon HD 2600", 2000},
    {0x9588, "Radeon HD 2600 XT", 3200},
    {0x9990, "Radeon HD 7520G", 3800},
    {0x6718, "Radeon HD 6970", 28160},
    {0x6719, "Radeon HD 6950", 25600},
    {0x6738, "Radeon HD 6870", 28800},
    {0x6739, "Radeon HD 6850", 24800},
    {0x6740, "Radeon HD 6770M", 11600},
    {0x6741, "Radeon HD 6750M", 9600},
    {0x6760, "Radeon HD 6470M", 3000},
    {0x6798, "Radeon HD 7970", 29600},
    {0x679A, "Radeon HD 7950", 25600},
    {0x6818, "Radeon HD 7870", 32000},
    {0x6819, "Radeon HD 7850", 27520},
    {0x683D, "Radeon HD 7770", 16000},
    {0x683F, "Radeon HD 7750", 12800},
    {0x6898, "Radeon HD 5870", 27200},
    {0x6899, "Radeon HD 5850", 23200},
    {0x68B8, "Radeon HD 5770", 13600},
    {0x0000, nullptr, 0},
};

// Example of a value: the GeForce GTX 680 has 32 output units at 1006 MHz, and 32 * 1006 = 32192.
const GraphicsDeviceFillrate kNVIDIADevices[] = {
    {0x0020, "Riva TNT", 180},
    {0x0028, "Riva TNT2", 250},
    {0x002D, "Riva TNT2 M64", 250},
    {0x0040, "GeForce 6800 Ultra", 6400},
    {0x0041, "GeForce 6800", 3900},
    {0x0091, "GeForce 7800 GTX", 6880},
    {0x00F1, "GeForce 6600 GT", 2000},
    {0x00FD, "Quadro NVS 280 PCI-E", -1},
    {0x0100, "GeForce 256", 480},
    {0x0110, "GeForce2 MX", 350},
    {0x0141, "GeForce 6600", 1200},
    {0x0150, "GeForce2 GTS", 800},
    {0x0171, "GeForce4 MX 440", 540},
    {0x0191, "GeForce 8800 GTX", 13800},
    {0x0193, "GeForce 8800 GTS", 10000},
    {0x0200, "GeForce3", 800},
    {0x0250, "GeForce4 Ti 4600", 1200},
    {0x0290, "GeForce 7900 GTX", 10400},
    {0x0301, "GeForce FX 5800 Ultra", 2000},
    {0x0311, "GeForce FX 5600 Ultra", 1600},
    {0x0322, "GeForce FX 5200", 1000},
    {0x0330, "GeForce FX 5900 Ultra", 1800},
    {0x0391, "GeForce 7600 GT", 4480},
    {0x0400, "GeForce 8600 GTS", 5400},
    {0x0402, "GeForce 8600 GT", 4320},
    {0x0407, "GeForce 8600M GT", 3800},
    {0x0422, "GeForce 8400 GS", 1800},
    {0x05E1, "GeForce GTX 280", 19264},
    {0x05E2, "GeForce GTX 260", 16128},
    {0x0611, "GeForce 8800 GT", 9600},
    {0x0612, "GeForce 9800 GTX", 10800},
    {0x0614, "GeForce 9800 GT", 9600},
    {0x0622, "GeForce 9600 GT", 10400},
    {0x0640, "GeForce 9500 GT", 4400},
    {0x0647, "GeForce 9600M GT", 4000},
    {0x06C0, "GeForce GTX 480", 33600},
    {0x06CD, "GeForce GTX 470", 24280},
    {0x0863, "GeForce 9400M", 1800},
    {0x0A20, "GeForce GT 220", 5000},
    {0x0A29, "GeForce GT 330M", 4600},
    {0x0CA3, "GeForce GT 240", 4400},
    {0x0E22, "GeForce GTX 460", 21600},
    {0x0FD5, "GeForce GT 650M", 14400},
    {0x0FE9, "GeForce GT 750M", 14800},
    {0x1080, "GeForce GTX 580", 37056},
    {0x1081, "GeForce GTX 570", 29280},
    {0x1180, "GeForce GTX 680", 32192},
    {0x1183, "GeForce GTX 660 Ti", 21960},
    {0x11C0, "GeForce GTX 660", 23520},
    {0x1200, "GeForce GTX 560 Ti", 26304},
    {0x1251, "GeForce GTX 560M", 18600},
    {0x0000, nullptr, 0},
};

// IDs are compared whole, without masks or ranges, so two IDs of the same part (0x0116 and 0x0126)
// need a row each.
const GraphicsDeviceFillrate kIntelDevices[] = {
    {0x0102, "SandyBridge GT1", 2000},
    {0x0112, "SandyBridge GT2", 2700},
    {0x0116, "SandyBridge GT2 Mobile", 2600},
    {0x0126, "SandyBridge GT2 Mobile", 2600},
    {0x0166, "IvyBridge GT2 Mobile", 2500},
    {0x2582, "GMA 900", 666},
    {0x2592, "GMA 900 Mobile", 666},
    {0x2772, "GMA 950", 800},
    {0x27A2, "GMA 950 Mobile", 500},
    {0x2A02, "GMA X3100", -1},
    {0x2A42, "GMA 4500MHD", -1},
    {0xA011, "GMA 3150", 1067},
    {0x0000, nullptr, 0},
};

const GraphicsDeviceFillrate kSiSDevices[] = {
    {0x6330, "Mirage", 268},
    {0x6300, "SiS 630/730", -1},
    {0x0000, nullptr, 0},
};

const GraphicsDeviceFillrate kVIADevices[] = {
    {0x3371, "Chrome9", 502},
    {0x0000, nullptr, 0},
};

// With this row the virtual adapter 0x0405 reports 1000 instead of -1.
const GraphicsDeviceFillrate kVMwareDevices[] = {
    {0x0405, "Software", 1000},
    {0x0000, nullptr, 0},
};

// A device list takes effect only once it is entered here. This array needs no end row, because
// the range loop knows its length.
const GraphicsVendorFillrates kVendors[] = {
    {0x1002, kATIDevices},
    {0x10DE, kNVIDIADevices},
    {0x8086, kIntelDevices},
    {0x1039, kSiSDevices},
    {0x1106, kVIADevices},
    {0x15AD, kVMwareDevices},
};
} // namespace

// For (0x10DE, 0x1180) the first vendor is skipped, the NVIDIA list is walked to the row of 0x1180
// and 32192 is returned. For (0x8086, 0x2A02) the row is found too, but its value is -1.
int GetGraphicsPixelFillrate(int32_t vendorID, int32_t deviceID)
{
    for (const GraphicsVendorFillrates& vendor : kVendors)
    {
        if (vendor.vendorID != vendorID)
            continue;
        // The end test comes before the comparison, so a deviceID of 0 never matches the end row
        // and its fill rate of 0 is never returned.
        for (const GraphicsDeviceFillrate* device = vendor.devices; device->deviceID != 0; ++device)
            if (device->deviceID == deviceID)
                return device->fillrate;
    }
    // Reached for an unknown vendor and also for a known vendor whose list lacks the device: the
    // outer loop then runs on, but no other entry has the same vendor ID.
    return -1;
}
