/*
 * Writes and reads tables, cells and the database request messages as big-endian fields.
 * SerializeTable fills space measured beforehand by SerializedTableSize; ReadTableRows checks the
 * counts against the bytes left and hands rows to a visitor, which DeserializeTable uses to
 * collect them. The requests go field by field through a BitStream, and each reader must take the
 * fields in its writer's order. The cell layout is written in two places, WriteCell and
 * SerializeTable, which must stay alike because ReadCellFrom reads both.
 */
#include "NetKit/NetKitTable.h"

#include <cstring>
#include <utility>

namespace NetKit
{
namespace
{
// Flag bits of a cell's first byte: 3 means a number and data follow, 0 is an empty cell of that
// one byte.
constexpr uint8_t kCellNumber = 1;
constexpr uint8_t kCellData = 2;

// Reads whole bytes straight from a received buffer, without the copy a bit stream makes: a table
// reply is large and byte-aligned throughout. Same checks and answers as the bit stream's reads.
class ByteReader
{
public:
    // The buffer is borrowed, so it must outlive the reader.
    ByteReader(const uint8_t* data, size_t length) : m_Data(data), m_End(data + length) {}
    size_t GetNumberOfUnreadBits() const { return (size_t)(m_End - m_Data) * 8; }
    bool ReadBytes(void* out, size_t length)
    {
        // Comparing with the bytes left, not with a pointer moved ahead, keeps a huge length from
        // overflowing; a refused read does not move the position.
        if ((size_t)(m_End - m_Data) < length)
            return false;
        // An empty string's or caller's pointer may be null, which memcpy must not be given even
        // for zero bytes.
        if (length != 0)
            std::memcpy(out, m_Data, length);
        m_Data += length;
        return true;
    }
    bool Read(uint8_t& value) { return ReadBytes(&value, 1); }
    bool Read(uint16_t& value)
    {
        uint8_t bytes[2];
        if (!ReadBytes(bytes, 2))
            return false;
        value = (uint16_t)((bytes[0] << 8) | bytes[1]);
        return true;
    }
    bool Read(uint32_t& value)
    {
        uint8_t bytes[4];
        if (!ReadBytes(bytes, 4))
            return false;
        value = ((uint32_t)bytes[0] << 24) | ((uint32_t)bytes[1] << 16) | ((uint32_t)bytes[2] << 8) | bytes[3];
        return true;
    }
    bool Read(uint64_t& value)
    {
        uint32_t high = 0, low = 0;
        // All eight bytes are checked first, so a failure does not use up the high half.
        if (GetNumberOfUnreadBits() < 64 || !Read(high) || !Read(low))
            return false;
        value = ((uint64_t)high << 32) | low;
        return true;
    }

private:
    const uint8_t* m_Data;
    const uint8_t* m_End;
};

// The length is one byte, so a 300-character text goes out as its first 255. SerializeTable and
// SerializedTableSize apply the same cut to column names.
void WriteShortString(BitStream& out, const std::string& text)
{
    const size_t length = text.size() < 255 ? text.size() : 255;
    out.Write((uint8_t)length);
    out.WriteBytes(text.data(), length);
}

// Works on both BitStream and ByteReader. The length is checked against the unread bits before the
// text is resized.
template<class Reader>
bool ReadShortString(Reader& in, std::string& text)
{
    uint8_t length = 0;
    if (!in.Read(length) || in.GetNumberOfUnreadBits() < (size_t)length * 8)
        return false;
    text.resize(length);
    return in.ReadBytes(text.data(), length);
}

bool ReadVersion(BitStream& in, uint8_t version[3])
{
    return in.ReadBytes(version, 3);
}

bool ReadID(BitStream& in, uint8_t expected)
{
    uint8_t id = 0;
    return in.Read(id) && id == expected;
}
} // namespace

void Cell::Set(double number)
{
    Clear();
    hasNumber = true;
    i = number;
}

void Cell::Set(const std::string& text)
{
    Clear();
    hasData = true;
    c = text;
}

// The length is also kept as the cell's number, so a binary cell is sent with both flags set.
// Clear runs before the copy, so the data must not point into this cell's own bytes.
void Cell::SetBinary(const void* data, size_t length)
{
    Clear();
    hasNumber = true;
    i = (double)length;
    hasData = true;
    c.assign(static_cast<const char*>(data), length);
}

// A flag byte, then the number in 8 bytes if there is one, then a 4-byte length and the data if
// there is any. A cell with a number and 5 bytes of data takes 1 + 8 + 4 + 5 = 18 bytes.
void WriteCell(const Cell& cell, BitStream& out)
{
    out.Write((uint8_t)((cell.hasNumber ? kCellNumber : 0) | (cell.hasData ? kCellData : 0)));
    if (cell.hasNumber)
    {
        uint64_t bits = 0;
        // The double travels as its bit pattern, so no precision is lost: 1.0 goes out as
        // 0x3FF0000000000000.
        std::memcpy(&bits, &cell.i, sizeof(bits));
        out.Write(bits);
    }
    if (cell.hasData)
    {
        out.Write((uint32_t)cell.c.size());
        out.WriteBytes(cell.c.data(), cell.c.size());
    }
}

namespace
{
template<class Reader>
bool ReadCellFrom(Reader& in, Cell& cell)
{
    cell.Clear();
    uint8_t flags = 0;
    // An unknown flag would stand for content of unknown length, after which nothing could be read
    // in step.
    if (!in.Read(flags) || (flags & ~(kCellNumber | kCellData)) != 0)
        return false;
    if (flags & kCellNumber)
    {
        uint64_t bits = 0;
        if (!in.Read(bits))
            return false;
        cell.hasNumber = true;
        std::memcpy(&cell.i, &bits, sizeof(bits));
    }
    if (flags & kCellData)
    {
        uint32_t length = 0;
        // Checked before the resize, so a length of four billion in a short message allocates
        // nothing.
        if (!in.Read(length) || in.GetNumberOfUnreadBits() / 8 < length)
            return false;
        cell.hasData = true;
        cell.c.resize(length);
        if (!in.ReadBytes(cell.c.data(), length))
            return false;
    }
    return true;
}
} // namespace

bool ReadCell(BitStream& in, Cell& cell)
{
    return ReadCellFrom(in, cell);
}

// Must agree byte for byte with SerializeTable, which writes through a raw pointer without bounds
// checks. A table with one column called "name" and one row holding a single number takes 6 + 6 +
// 6 + 9 = 27 bytes: the two counts, the column, the row's ID and cell count, and the cell.
size_t SerializedTableSize(const Table& table)
{
    size_t size = 2 + 4;
    for (const Table::Column& column : table.columns)
        size += 2 + (column.name.size() < 255 ? column.name.size() : 255);
    for (const Table::Row& row : table.rows)
    {
        size += 6;
        for (const Cell& cell : row.cells)
            size += 1 + (cell.hasNumber ? 8 : 0) + (cell.hasData ? 4 + cell.c.size() : 0);
    }
    return size;
}

namespace
{
// Big-endian numbers and bytes into space already made.
uint8_t* Put16(uint8_t* at, uint16_t value)
{
    at[0] = (uint8_t)(value >> 8);
    at[1] = (uint8_t)value;
    return at + 2;
}
uint8_t* Put32(uint8_t* at, uint32_t value)
{
    at[0] = (uint8_t)(value >> 24);
    at[1] = (uint8_t)(value >> 16);
    at[2] = (uint8_t)(value >> 8);
    at[3] = (uint8_t)value;
    return at + 4;
}
uint8_t* PutBytes(uint8_t* at, const void* data, size_t length)
{
    if (length != 0)
        std::memcpy(at, data, length);
    return at + length;
}
} // namespace

void SerializeTable(const Table& table, BitStream& out)
{
    // Byte-aligned (a reply follows its ID byte): the whole table goes into space made at once.
    const size_t size = SerializedTableSize(table);
    uint8_t* at = out.WriteSpace(size);
    if (at == nullptr)
    {
        // An unaligned stream gets the table built separately and then appended. The recursion
        // ends because a fresh stream is aligned and takes the direct path.
        BitStream aligned;
        SerializeTable(table, aligned);
        out.WriteBytes(aligned.GetData(), aligned.GetNumberOfBytesUsed());
        return;
    }
    // The Put helpers return the position just past what they wrote. This count and each row's
    // cell count have 16 bits, so a table must stay within 65535 columns.
    at = Put16(at, (uint16_t)table.columns.size());
    for (const Table::Column& column : table.columns)
    {
        const size_t length = column.name.size() < 255 ? column.name.size() : 255;
        *at++ = (uint8_t)length;
        at = PutBytes(at, column.name.data(), length);
        *at++ = (uint8_t)column.type;
    }
    at = Put32(at, (uint32_t)table.rows.size());
    for (const Table::Row& row : table.rows)
    {
        at = Put32(at, row.rowID);
        at = Put16(at, (uint16_t)row.cells.size());
        for (const Cell& cell : row.cells)
        {
            *at++ = (uint8_t)((cell.hasNumber ? kCellNumber : 0) | (cell.hasData ? kCellData : 0));
            if (cell.hasNumber)
            {
                uint64_t bits = 0;
                std::memcpy(&bits, &cell.i, sizeof(bits));
                // High half first, as the 64-bit read expects.
                at = Put32(at, (uint32_t)(bits >> 32));
                at = Put32(at, (uint32_t)bits);
            }
            if (cell.hasData)
            {
                at = Put32(at, (uint32_t)cell.c.size());
                at = PutBytes(at, cell.c.data(), cell.c.size());
            }
        }
    }
}

// Rows are visited as they are read, so the visitor may already have seen some when a later fault
// makes the result false. The columns are complete before the first visit.
bool ReadTableRows(const uint8_t* data, size_t length, std::vector<Table::Column>& columns,
                   const std::function<void(Table::Row& row)>& visit)
{
    columns.clear();
    ByteReader in(data, length);
    uint16_t columnCount = 0;
    // A column takes at least two bytes, a row at least six: counts beyond the bytes are refused
    // before anything is reserved.
    if (!in.Read(columnCount) || in.GetNumberOfUnreadBits() / 16 < columnCount)
        return false;
    columns.resize(columnCount);
    for (Table::Column& column : columns)
    {
        uint8_t type = 0;
        if (!ReadShortString(in, column.name) || !in.Read(type) || type > BINARY)
            return false;
        column.type = (ColumnType)type;
    }
    uint32_t rowCount = 0;
    if (!in.Read(rowCount) || in.GetNumberOfUnreadBits() / 48 < rowCount)
        return false;
    // One row object serves all rounds, so a visitor that wants to keep a row must copy it or move
    // it out.
    Table::Row row;
    for (uint32_t index = 0; index < rowCount; ++index)
    {
        uint16_t cellCount = 0;
        // A row may have fewer cells than there are columns, but not more. Each cell takes at
        // least its flag byte, which bounds the count before the resize.
        if (!in.Read(row.rowID) || !in.Read(cellCount) || cellCount > columnCount ||
            in.GetNumberOfUnreadBits() / 8 < cellCount)
            return false;
        row.cells.resize(cellCount);
        for (Cell& cell : row.cells)
        {
            if (!ReadCellFrom(in, cell))
                return false;
        }
        visit(row);
    }
    // This reader counts whole bytes, so fewer than 8 bits means none: a single byte after the
    // last row makes the result false.
    return in.GetNumberOfUnreadBits() < 8;
}

// After a failure the table still holds the rows read up to that point, so the result has to be
// checked before the table is used.
bool DeserializeTable(const uint8_t* data, size_t length, Table& table)
{
    table = Table();
    return ReadTableRows(data, length, table.columns, [&table](Table::Row& row) { table.rows.push_back(std::move(row)); });
}

void WriteQueryRequest(BitStream& out, const uint8_t version[3], const std::string& table)
{
    out.Write((uint8_t)ID_DATABASE_QUERY_REQUEST);
    out.WriteBytes(version, 3);
    WriteShortString(out, table);
    // The subset, filter and row ID fields, which ReadQueryRequest requires to be present and
    // zero.
    out.Write((uint8_t)0);
    out.Write((uint8_t)0);
    out.Write((uint32_t)0);
}

// A null rowID is sent as a 0 flag with no ID after it; a pointer to 7 is sent as flag 1 and then
// 7.
void WriteUpdateRow(BitStream& out, const uint8_t version[3], const std::string& table, uint8_t mode,
                    const uint32_t* rowID, const CellUpdate* cells, size_t cellCount)
{
    out.Write((uint8_t)ID_DATABASE_UPDATE_ROW);
    out.WriteBytes(version, 3);
    WriteShortString(out, table);
    out.Write(mode);
    out.Write((uint8_t)(rowID != nullptr ? 1 : 0));
    if (rowID != nullptr)
        out.Write(*rowID);
    // The count is one byte and also bounds the loop, so what is announced matches what is
    // written; cells past the 255th are left out.
    const size_t count = cellCount < 255 ? cellCount : 255;
    out.Write((uint8_t)count);
    for (size_t index = 0; index < count; ++index)
    {
        WriteShortString(out, cells[index].columnName);
        out.Write((uint8_t)cells[index].columnType);
        WriteCell(cells[index].cell, out);
    }
}

// Unlike the other two requests, this one carries no version bytes.
void WriteRemoveRow(BitStream& out, const std::string& table, uint32_t rowID)
{
    out.Write((uint8_t)ID_DATABASE_REMOVE_ROW);
    WriteShortString(out, table);
    out.Write(rowID);
}

// Fields are filled in as they are read, so after false the request may be partly overwritten.
bool ReadQueryRequest(const uint8_t* data, size_t length, QueryRequest& request)
{
    BitStream in(data, length);
    uint8_t subset = 0, filters = 0;
    uint32_t rowIDs = 0;
    return ReadID(in, ID_DATABASE_QUERY_REQUEST) && ReadVersion(in, request.version) &&
           ReadShortString(in, request.table) && in.Read(subset) && in.Read(filters) && in.Read(rowIDs) &&
           subset == 0 && filters == 0 && rowIDs == 0;
}

bool ReadUpdateRow(const uint8_t* data, size_t length, UpdateRowRequest& request)
{
    // Starting afresh keeps an earlier request's row ID and cells from surviving in a reused
    // object.
    request = UpdateRowRequest();
    BitStream in(data, length);
    uint8_t hasRowID = 0, count = 0;
    if (!ReadID(in, ID_DATABASE_UPDATE_ROW) || !ReadVersion(in, request.version) ||
        !ReadShortString(in, request.table) || !in.Read(request.mode) || !in.Read(hasRowID) || hasRowID > 1)
        return false;
    request.hasRowID = hasRowID == 1;
    if (request.hasRowID && !in.Read(request.rowID))
        return false;
    if (!in.Read(count))
        return false;
    // The one-byte count limits this to 255 cells, whatever the message holds.
    request.cells.resize(count);
    for (CellUpdate& update : request.cells)
    {
        uint8_t type = 0;
        // The type is range-checked while still a plain byte, before the cast to the enum below.
        if (!ReadShortString(in, update.columnName) || !in.Read(type) || type > BINARY || !ReadCell(in, update.cell))
            return false;
        update.columnType = (ColumnType)type;
    }
    return true;
}

// The chain stops at the first failed read, so the row ID is read only after a matching message ID
// and a complete table name.
bool ReadRemoveRow(const uint8_t* data, size_t length, RemoveRowRequest& request)
{
    BitStream in(data, length);
    return ReadID(in, ID_DATABASE_REMOVE_ROW) && ReadShortString(in, request.table) && in.Read(request.rowID);
}
} // namespace NetKit
