/*
 * Turns an Assembly into a flat little-endian byte stream and parses such bytes back, refusing
 * input that breaks the format's rules. WriteAssembly appends fields through Writer without
 * checking them; ReadAssembly pulls the same fields in the same order through Reader, so a change
 * to one side needs the matching change in the other. Reading first fills the graphs while
 * gathering UIDs in one set, then checks references inside each graph, then parses the linked
 * sections against that set. The first failed read or check ends the parse with false.
 */
#include "ProceduralKit/ProceduralKitPackage.h"

#include <cstring>
#include <set>

namespace proceduralkit
{
namespace
{
class Writer
{
public:
    void U32(uint32_t v)
    {
        // Shifting, rather than copying memory, fixes the byte order on any host: 0x01020304 is
        // stored as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back((uint8_t)(v >> (8 * i)));
    }
    void F32(float f)
    {
        uint32_t v;
        // The bit pattern is copied, not the value converted, so 1.0f travels as 0x3F800000 and
        // F32 in Reader restores it exactly.
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Text(const std::string& s)
    {
        // The length prefix replaces a terminator, so an empty string takes just four bytes and
        // embedded zero bytes survive.
        U32((uint32_t)s.size());
        m_Bytes.insert(m_Bytes.end(), s.begin(), s.end());
    }
    void Bytes(const void* p, size_t n) { m_Bytes.insert(m_Bytes.end(), (const uint8_t*)p, (const uint8_t*)p + n); }
    std::vector<uint8_t> m_Bytes;
};

// A bounds-checked cursor over memory it does not own; the bytes must outlive it. m_Pos stays at
// or below m_Size, so m_Size - m_Pos cannot wrap, and the checks compare against that remainder
// instead of adding to m_Pos, which could overflow for a huge length.
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool U32(uint32_t& v)
    {
        if (m_Size - m_Pos < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= (uint32_t)m_Data[m_Pos + i] << (8 * i);
        m_Pos += 4;
        return true;
    }
    bool F32(float& f)
    {
        uint32_t v;
        if (!U32(v))
            return false;
        std::memcpy(&f, &v, 4);
        return true;
    }
    bool Text(std::string& s)
    {
        uint32_t n;
        if (!U32(n) || n > m_Size - m_Pos)
            return false;
        s.assign((const char*)m_Data + m_Pos, n);
        m_Pos += n;
        return true;
    }
    bool Bytes(void* p, size_t n)
    {
        if (n > m_Size - m_Pos)
            return false;
        std::memcpy(p, m_Data + m_Pos, n);
        m_Pos += n;
        return true;
    }
    // A count of records of at least minBytes each that can still fit.
    bool Count(uint32_t& n, size_t minBytes)
    {
        // Bounding the count before the caller resizes a vector keeps a few corrupt bytes from
        // causing a huge allocation. With 100 bytes left and 28-byte records, 100 / 28 gives 3, so
        // a count of 4 is refused. Dividing also avoids the overflow that n * minBytes could have.
        return U32(n) && (size_t)n <= (m_Size - m_Pos) / minBytes;
    }
    bool AtEnd() const { return m_Pos == m_Size; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Pos = 0;
};

bool IsInputType(uint32_t t)
{
    // The type numbers have a gap: 6 and 7 are refused.
    return t <= 5 || (t >= 8 && t <= 10);
}

bool IsOutputFormat(uint32_t f)
{
    // Narrower than the pixel format enum: the other formats are refused for plain and shuffled
    // outputs alike.
    return f == kSubstancePixelRGBA8 || f == kSubstancePixelDXT5;
}

bool IsImageFormat(uint32_t f)
{
    return f == kSubstancePixelRGBA8 || f == kSubstancePixelRGB8 || f == kSubstancePixelRGBA16 ||
           f == kSubstancePixelRGB16 || f == kSubstancePixelL8;
}
} // namespace

std::vector<uint8_t> WriteAssembly(const Assembly& assembly)
{
    Writer w;
    w.Bytes(assembly.linked ? "PKL1" : "PKG1", 4);
    w.U32((uint32_t)assembly.graphs.size());
    for (const Graph& g : assembly.graphs)
    {
        w.Text(g.name);
        w.U32(g.log2Width);
        w.U32(g.log2Height);
        w.U32((uint32_t)g.inputs.size());
        for (const Input& in : g.inputs)
        {
            w.U32(in.uid);
            w.U32(in.type);
            w.Text(in.name);
            for (float f : in.value)
                w.F32(f);
        }
        w.U32((uint32_t)g.outputs.size());
        for (const Output& o : g.outputs)
        {
            w.U32(o.uid);
            w.U32(o.format);
            w.U32(o.generator);
            w.U32(o.inputA);
            for (float f : o.a)
                w.F32(f);
            w.U32(o.inputB);
            for (float f : o.b)
                w.F32(f);
            w.U32(o.param);
            w.U32(o.sourceA);
            w.U32(o.sourceB);
            w.U32(o.imageFormat);
        }
    }
    if (assembly.linked)
    {
        w.U32((uint32_t)assembly.fixed.size());
        for (const FixedValue& f : assembly.fixed)
        {
            w.U32(f.uid);
            for (int32_t v : f.values)
                w.U32((uint32_t)v);
        }
        w.U32((uint32_t)assembly.shuffled.size());
        for (const ShuffledOutput& s : assembly.shuffled)
        {
            w.U32(s.uid);
            w.U32(s.format);
            // The struct goes out as it lies in memory, 68 bytes, so reordering or resizing its
            // fields changes the package format.
            w.Bytes(&s.shuffle, sizeof(s.shuffle));
        }
        w.U32((uint32_t)assembly.selected.size());
        for (uint32_t uid : assembly.selected)
            w.U32(uid);
    }
    return w.m_Bytes;
}

bool ReadAssembly(const uint8_t* data, size_t size, bool linked, Assembly& out)
{
    // Results of an earlier call are dropped first. After a false return, out may hold a partly
    // filled assembly and must not be used.
    out = Assembly();
    out.linked = linked;
    // Eight bytes are the magic and the graph count, so a package with zero graphs is accepted.
    // The magic must match the expected kind: a linked assembly is refused when a plain package is
    // asked for, and the reverse.
    if (data == nullptr || size < 8 || std::memcmp(data, linked ? "PKL1" : "PKG1", 4) != 0)
        return false;
    Reader r(data + 4, size - 4);
    uint32_t graphCount;
    // The minimum is a graph with an empty name and no inputs or outputs: five 32-bit fields, 20
    // bytes. The other Count calls use their records' smallest sizes in the same way, and must
    // follow any change to the fields.
    if (!r.Count(graphCount, 20))
        return false;
    // Shared by inputs, outputs and shuffled outputs across all graphs, so an input and an output
    // cannot have the same UID either.
    std::set<uint32_t> uids;
    out.graphs.resize(graphCount);
    for (Graph& g : out.graphs)
    {
        uint32_t n;
        // The limit of 12 caps a default side at 2^12 = 4096 texels.
        if (!r.Text(g.name) || !r.U32(g.log2Width) || !r.U32(g.log2Height) || g.log2Width > 12 || g.log2Height > 12 ||
            !r.Count(n, 28))
            return false;
        g.inputs.resize(n);
        for (Input& in : g.inputs)
        {
            // UID 0 is reserved: in an output's inputA or inputB it means that no input is named.
            if (!r.U32(in.uid) || !r.U32(in.type) || !r.Text(in.name) || !IsInputType(in.type) || in.uid == 0)
                return false;
            for (float& f : in.value)
                if (!r.F32(f))
                    return false;
            // UIDs are unique within one package (the linker renames across packages).
            if (!uids.insert(in.uid).second)
                return false;
        }
        if (!r.Count(n, 68))
            return false;
        g.outputs.resize(n);
        for (Output& o : g.outputs)
        {
            if (!r.U32(o.uid) || !r.U32(o.format) || !r.U32(o.generator) || !r.U32(o.inputA))
                return false;
            for (float& f : o.a)
                if (!r.F32(f))
                    return false;
            if (!r.U32(o.inputB))
                return false;
            for (float& f : o.b)
                if (!r.F32(f))
                    return false;
            if (!r.U32(o.param) || !r.U32(o.sourceA) || !r.U32(o.sourceB) || !r.U32(o.imageFormat))
                return false;
            // imageFormat is checked for every generator, not just the image one, so other outputs
            // must carry an accepted value too; the default RGBA8 passes.
            if (o.uid == 0 || !IsOutputFormat(o.format) || o.generator >= kGeneratorCount ||
                !IsImageFormat(o.imageFormat) || !uids.insert(o.uid).second)
                return false;
        }
    }
    // References inside each graph: blend sources are earlier outputs of the graph, image sources
    // image inputs, A and B float inputs.
    for (const Graph& g : out.graphs)
        for (size_t i = 0; i < g.outputs.size(); ++i)
        {
            const Output& o = g.outputs[i];
            auto isFloatInput = [&](uint32_t uid) {
                // No input named: the generator's own constants apply.
                if (uid == 0)
                    return true;
                for (const Input& in : g.inputs)
                    if (in.uid == uid)
                        return in.type <= kSubstanceInputFloat4;
                return false;
            };
            auto isEarlierOutput = [&](uint32_t uid) {
                // Stopping before i rules out self-references and cycles, so computing outputs in
                // list order finds blend sources ready. A blend as the first output therefore
                // fails.
                for (size_t j = 0; j < i; ++j)
                    if (g.outputs[j].uid == uid)
                        return true;
                return false;
            };
            if (!isFloatInput(o.inputA) || !isFloatInput(o.inputB))
                return false;
            if (o.generator == kGeneratorBlend && (!isEarlierOutput(o.sourceA) || !isEarlierOutput(o.sourceB)))
                return false;
            if (o.generator == kGeneratorImage)
            {
                bool found = false;
                for (const Input& in : g.inputs)
                    found = found || (in.uid == o.sourceA && in.type == kSubstanceInputImage);
                if (!found)
                    return false;
            }
        }
    if (linked)
    {
        uint32_t n;
        if (!r.Count(n, 20))
            return false;
        out.fixed.resize(n);
        for (FixedValue& f : out.fixed)
        {
            if (!r.U32(f.uid))
                return false;
            for (int32_t& v : f.values)
            {
                uint32_t u;
                if (!r.U32(u))
                    return false;
                v = (int32_t)u;
            }
        }
        if (!r.Count(n, 76))
            return false;
        out.shuffled.resize(n);
        for (ShuffledOutput& s : out.shuffled)
        {
            if (!r.U32(s.uid) || !r.U32(s.format) || !r.Bytes(&s.shuffle, sizeof(s.shuffle)) ||
                !IsOutputFormat(s.format) || !uids.insert(s.uid).second)
                return false;
            // Sources are base outputs or earlier shuffled outputs.
            for (const SubstanceChannelSource& c : s.shuffle.channels)
            {
                // Starts as the channel range and self-reference check; known then tells whether
                // the source exists. All four channels must name a source.
                bool found = c.channel < 4 && c.outputUID != s.uid;
                bool known = false;
                for (const Graph& g : out.graphs)
                    for (const Output& o : g.outputs)
                        known = known || o.uid == c.outputUID;
                for (const ShuffledOutput& e : out.shuffled)
                {
                    // The vector already has its full size, but entries after this one are still
                    // unread defaults, so the search ends here.
                    if (&e == &s)
                        break;
                    known = known || e.uid == c.outputUID;
                }
                if (!found || !known)
                    return false;
            }
        }
        if (!r.Count(n, 4))
            return false;
        out.selected.resize(n);
        for (uint32_t& uid : out.selected)
            if (!r.U32(uid) || uids.count(uid) == 0)
                return false;
    }
    // Leftover bytes make the package invalid, even when everything before them parsed.
    return r.AtEnd();
}
} // namespace proceduralkit
