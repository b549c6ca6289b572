// The table plugin's tables and requests as any system on the network may send them: whatever
// parses writes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "NetKit/NetKitBitStream.h"
#include "NetKit/NetKitTable.h"

namespace
{
void RequireSame(const NetKit::BitStream& written, const uint8_t* data, size_t size)
{
    if (written.GetNumberOfBytesUsed() != size || std::memcmp(written.GetData(), data, size) != 0)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetKit::Table table;
    if (NetKit::DeserializeTable(data, size, table))
    {
        NetKit::BitStream written;
        NetKit::SerializeTable(table, written);
        RequireSame(written, data, size);
    }
    NetKit::UpdateRowRequest update;
    if (NetKit::ReadUpdateRow(data, size, update))
    {
        for (const NetKit::CellUpdate& cell : update.cells)
            if (cell.columnName.size() > 255)
                std::abort();
    }
    NetKit::QueryRequest query;
    NetKit::ReadQueryRequest(data, size, query);
    NetKit::RemoveRowRequest removal;
    NetKit::ReadRemoveRow(data, size, removal);
    return 0;
}
