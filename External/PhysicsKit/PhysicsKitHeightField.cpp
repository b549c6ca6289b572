/*
 * Turns a caller's grid of height and material samples into Bullet terrain shapes, with cells of a
 * chosen material cut out as holes. Samples are checked, copied into a shared block and from then
 * on only replaced as a whole, so a shape keeps the block it was built with until it is destroyed.
 * Loading or modifying a field therefore affects only shapes created afterwards. Bullet centres
 * its terrain on the origin, so each shape comes with an offset that puts the first sample back at
 * the corner. Rays take a separate path that first clips them to the shape's box.
 */
#include "PhysicsKitHeightField.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

// The samples a height field keeps, in Bullet's order (index column x rows + row: Bullet's width
// runs along X over the rows), shared with the shapes made from them so that a reload never
// changes geometry under a live shape.
struct NxHeightFieldData
{
    // With 3 rows, the sample at row 1 and column 2 has index 2 x 3 + 1 = 7, in both lists below.
    uint32_t rows = 0;
    uint32_t columns = 0;
    std::vector<int16_t> heights;
    std::vector<uint16_t> materials;
    // Lowest and highest raw height, before heightScale. They must match the heights exactly,
    // because both the shape's vertical bounds and its centring offset are computed from them.
    int16_t minimum = 0;
    int16_t maximum = 0;
};

namespace
{
// 16,777,216 samples, for instance a grid of 4096 by 4096.
const uint64_t kMaxSamples = 1u << 24;

bool Finite(float v)
{
    return std::isfinite(v);
}

void Report(const NxPhysicsSDK& sdk, const char* message)
{
    sdk.ReportError(NXE_INVALID_PARAMETER, message, __FILE__, __LINE__);
}

// Copies the caller's samples, so the caller's memory isn't needed afterwards. The description
// must have passed isValid, since neither the pointer nor the sizes are checked here.
std::shared_ptr<const NxHeightFieldData> ReadSamples(const NxHeightFieldDesc& desc)
{
    std::shared_ptr<NxHeightFieldData> data = std::make_shared<NxHeightFieldData>();
    data->rows = desc.nbRows;
    data->columns = desc.nbColumns;
    const size_t count = (size_t)desc.nbRows * desc.nbColumns;
    data->heights.resize(count);
    data->materials.resize(count);
    const uint8_t* base = static_cast<const uint8_t*>(desc.samples);
    // The limits start crossed over, so the first sample sets both; a valid grid has at least
    // four.
    int16_t lo = INT16_MAX, hi = INT16_MIN;
    for (uint32_t row = 0; row < desc.nbRows; ++row)
        for (uint32_t column = 0; column < desc.nbColumns; ++column)
        {
            NxHeightFieldSample sample;
            // The stride is free to be any value from 4 up, so a sample may lie unaligned; memcpy
            // reads it without relying on alignment.
            std::memcpy(&sample, base + ((size_t)row * desc.nbColumns + column) * desc.sampleStride, sizeof(sample));
            // Swaps the order: the source runs row by row, the copy column by column. In a grid of
            // 3 rows and 4 columns, row 1 and column 2 moves from index 6 to index 7.
            const size_t index = (size_t)column * desc.nbRows + row;
            data->heights[index] = sample.height;
            data->materials[index] = sample.materialWord;
            lo = std::min(lo, sample.height);
            hi = std::max(hi, sample.height);
        }
    data->minimum = lo;
    data->maximum = hi;
    return data;
}

// Bullet's height field seen through the hole filter: triangles of cells whose first sample carries
// the hole material never reach the callback, for contacts, sweeps and rays alike.
class KitHeightFieldShape : public btHeightfieldTerrainShape
{
public:
    // Bullet keeps a plain pointer to the heights and does not copy them. The base class is built
    // before m_Data, so `data` is still filled when its pointer is read, and m_Data then keeps the
    // samples alive as long as the shape.
    KitHeightFieldShape(std::shared_ptr<const NxHeightFieldData> data, const NxShapeDesc& desc)
        : btHeightfieldTerrainShape((int)data->rows, (int)data->columns, data->heights.data(), desc.heightScale,
                                    data->minimum * desc.heightScale, data->maximum * desc.heightScale, 1, true),
          m_Data(std::move(data)), m_Hole(desc.holeMaterial), m_RowScale(desc.rowScale), m_ColumnScale(desc.columnScale)
    {
        // Y stays at 1 because heightScale has already gone into the base class; scaling here
        // again would apply it twice.
        setLocalScaling(btVector3(desc.rowScale, 1.0f, desc.columnScale));
        // Material 0 is the default material: a hole material of 0 makes no holes.
        m_HasHoles = false;
        // Searched once at construction, so that shapes without holes skip the test on every
        // triangle. Only the low seven bits of a word are compared with the hole material.
        for (uint16_t word : m_Data->materials)
            if (m_Hole != 0 && (word & 0x7F) == m_Hole)
            {
                m_HasHoles = true;
                break;
            }
    }

    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                             const btVector3& aabbMax) const override
    {
        if (!m_HasHoles)
        {
            btHeightfieldTerrainShape::processAllTriangles(callback, aabbMin, aabbMax);
            return;
        }
        // The filter holds references only and lives on the stack, which is enough because the
        // callback is used just during this call.
        Filter filter(*this, *callback);
        btHeightfieldTerrainShape::processAllTriangles(&filter, aabbMin, aabbMax);
    }

    // Rays go through performRaycast and not through processAllTriangles, so they need the filter
    // put in front of their callback here as well. Both points are in the shape's own centred
    // frame.
    void Raycast(btTriangleCallback& callback, const btVector3& from, const btVector3& to) const
    {
        if (!m_HasHoles)
        {
            performRaycast(&callback, from, to);
            return;
        }
        Filter filter(*this, callback);
        performRaycast(&filter, from, to);
    }

private:
    class Filter : public btTriangleCallback
    {
    public:
        Filter(const KitHeightFieldShape& shape, btTriangleCallback& next) : m_Shape(shape), m_Next(next) {}
        void processTriangle(btVector3* triangle, int partId, int triangleIndex) override
        {
            // The centroid lies strictly inside its cell, whichever way the cell is split, while
            // the corners are shared with neighbouring cells and couldn't tell which one is meant.
            if (!m_Shape.IsHole((triangle[0] + triangle[1] + triangle[2]) / 3.0f))
                m_Next.processTriangle(triangle, partId, triangleIndex);
        }

    private:
        const KitHeightFieldShape& m_Shape;
        btTriangleCallback& m_Next;
    };

    // The cell under a point of the centred frame.
    bool IsHole(const btVector3& centre) const
    {
        // Undoes scaling and centring to get back to grid units. With 5 rows and a row scale of 2,
        // x = -3 gives -1.5 + 2 = 0.5, which floors to row 0.
        const float x = centre.x() / m_RowScale + 0.5f * (float)(m_Data->rows - 1);
        const float z = centre.z() / m_ColumnScale + 0.5f * (float)(m_Data->columns - 1);
        // The clamp keeps the index inside the sample list if rounding pushes a point at the
        // border just outside.
        const int row = std::clamp((int)std::floor(x), 0, (int)m_Data->rows - 1);
        const int column = std::clamp((int)std::floor(z), 0, (int)m_Data->columns - 1);
        return (m_Data->materials[(size_t)column * m_Data->rows + row] & 0x7F) == m_Hole;
    }

    std::shared_ptr<const NxHeightFieldData> m_Data;
    uint16_t m_Hole;
    float m_RowScale;
    float m_ColumnScale;
    bool m_HasHoles;
};

// Keeps the nearest hit of a ray. The value returned from reportHit becomes the callback's new
// m_hitFraction, so returning the old one rejects a triangle.
class ClosestTriangleHit : public btTriangleRaycastCallback
{
public:
    ClosestTriangleHit(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to) {}
    btScalar reportHit(const btVector3& normal, btScalar fraction, int, int) override
    {
        if (fraction < m_hitFraction)
        {
            m_Normal = normal;
            m_Hit = true;
            return fraction;
        }
        return m_hitFraction;
    }
    btVector3 m_Normal{0, 1, 0};
    bool m_Hit = false;
};
} // namespace

bool NxHeightFieldDesc::isValid() const
{
    // One cell needs two samples each way. The product is taken in 64 bits, as two large 32-bit
    // counts could wrap round to a small number.
    if (nbRows < 2 || nbColumns < 2 || (uint64_t)nbRows * nbColumns > kMaxSamples)
        return false;
    if (format != NX_HF_S16_TM || sampleStride < 4 || samples == nullptr || flags != 0)
        return false;
    if (!Finite(verticalExtent) || !Finite(thickness) || !Finite(convexEdgeThreshold) || convexEdgeThreshold < 0.0f)
        return false;
    // The last sample needs its 4 bytes, the others their stride.
    const uint64_t needed = ((uint64_t)nbRows * nbColumns - 1) * sampleStride + 4;
    // For 3 by 3 samples with a stride of 8 this is 8 x 8 + 4 = 68 bytes; the padding after the
    // last sample may be missing.
    return samplesByteSize >= needed;
}

NxHeightField::~NxHeightField() = default;

uint32_t NxHeightField::getNbRows() const
{
    return m_Data ? m_Data->rows : 0;
}

uint32_t NxHeightField::getNbColumns() const
{
    return m_Data ? m_Data->columns : 0;
}

NxHeightFieldSample NxHeightField::getSample(uint32_t row, uint32_t column) const
{
    NxHeightFieldSample sample;
    // Before a load, or outside the grid, the caller gets a default-constructed sample and no
    // error.
    if (!m_Data || row >= m_Data->rows || column >= m_Data->columns)
        return sample;
    const size_t index = (size_t)column * m_Data->rows + row;
    sample.height = m_Data->heights[index];
    sample.materialWord = m_Data->materials[index];
    return sample;
}

bool NxHeightField::loadFromDesc(const NxHeightFieldDesc& desc)
{
    if (!desc.isValid())
    {
        Report(*m_SDK, "NxHeightField::loadFromDesc: the description is invalid");
        return false;
    }
    // Swaps in a new block instead of overwriting the old one, which live shapes may still read. A
    // rejected description leaves the previous samples in place.
    m_Data = ReadSamples(desc);
    m_ConvexEdgeThreshold = desc.convexEdgeThreshold;
    return true;
}

bool NxHeightField::modifySamples(uint32_t startRow, uint32_t startColumn, uint32_t rows, uint32_t columns,
                                  const NxHeightFieldSample* samples, uint32_t rowStride)
{
    // The sums are widened to 64 bits so that a start near the end of the 32-bit range can't wrap
    // round and pass. An empty block is accepted even with null samples.
    if (m_Data == nullptr || (uint64_t)startRow + rows > m_Data->rows ||
        (uint64_t)startColumn + columns > m_Data->columns || (samples == nullptr && rows * columns != 0) ||
        (uint64_t)rowStride < (uint64_t)columns * sizeof(NxHeightFieldSample))
    {
        Report(*m_SDK, "NxHeightField::modifySamples: the block lies outside the height field");
        return false;
    }
    // Shapes share the old samples: write a copy.
    std::shared_ptr<NxHeightFieldData> data = std::make_shared<NxHeightFieldData>(*m_Data);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(samples);
    for (uint32_t row = 0; row < rows; ++row)
        for (uint32_t column = 0; column < columns; ++column)
        {
            NxHeightFieldSample sample;
            std::memcpy(&sample, base + (size_t)row * rowStride + (size_t)column * sizeof(sample), sizeof(sample));
            // The source block is row by row with rowStride bytes between rows; the target uses
            // the field's own column order, shifted by the block's start.
            const size_t index = (size_t)(startColumn + column) * data->rows + (startRow + row);
            data->heights[index] = sample.height;
            data->materials[index] = sample.materialWord;
        }
    // All heights are scanned again, not just the new ones: if the block overwrote the old highest
    // sample, the range has to shrink.
    data->minimum = INT16_MAX;
    data->maximum = INT16_MIN;
    for (int16_t h : data->heights)
    {
        data->minimum = std::min(data->minimum, h);
        data->maximum = std::max(data->maximum, h);
    }
    // The finished copy replaces the old block in a single step, so the field never shows a
    // half-written state.
    m_Data = std::move(data);
    return true;
}

NxHeightField* NxPhysicsSDK::createHeightField(const NxHeightFieldDesc& desc)
{
    if (!desc.isValid())
    {
        Report(*this, "NxPhysicsSDK::createHeightField: the description is invalid");
        return nullptr;
    }
    NxHeightField* heightField = new NxHeightField(*this);
    // The result can be ignored because the same description was checked just above.
    heightField->loadFromDesc(desc);
    m_HeightFields.push_back(heightField);
    return heightField;
}

void NxPhysicsSDK::releaseHeightField(NxHeightField& heightField)
{
    auto it = std::find(m_HeightFields.begin(), m_HeightFields.end(), &heightField);
    // A field this SDK doesn't list is ignored without a report.
    if (it == m_HeightFields.end())
        return;
    // A field still counted as used is refused and stays listed, so the caller can release it
    // again once its shapes are gone.
    if (heightField.m_References != 0)
    {
        Report(*this, "NxPhysicsSDK::releaseHeightField: the height field is still used by a shape");
        return;
    }
    m_HeightFields.erase(it);
    delete &heightField;
}

// The caller receives a new shape to own, plus the offset to place it with. The height field must
// already hold samples.
btCollisionShape* CreateHeightFieldGeometry(const NxShapeDesc& desc, btTransform& offset)
{
    std::shared_ptr<const NxHeightFieldData> data = desc.heightField->Data();
    // Bullet also centres the height range, so its middle is added back. Raw heights from 100 to
    // 300 at a scale of 0.01 give 2, and with 5 rows at a row scale of 2 the X offset is 4. That
    // puts row 0, column 0 and height 0 at the local origin.
    const float middle = 0.5f * (data->minimum + data->maximum) * desc.heightScale;
    offset.setIdentity();
    offset.setOrigin(btVector3(0.5f * (float)(data->rows - 1) * desc.rowScale, middle,
                               0.5f * (float)(data->columns - 1) * desc.columnScale));
    return new KitHeightFieldShape(std::move(data), desc);
}

bool HeightFieldRaycast(const btCollisionShape& geometry, const btTransform& pose, const btVector3& from,
                        const btVector3& to, float& fraction, btVector3& normal)
{
    // The cast is unchecked: the geometry must come from CreateHeightFieldGeometry. When the ray
    // misses, `fraction` and `normal` are left untouched.
    const KitHeightFieldShape& shape = static_cast<const KitHeightFieldShape&>(geometry);
    const btVector3 localFrom = pose.invXform(from);
    const btVector3 localTo = pose.invXform(to);
    // Bullet walks the ray cell by cell, also outside the grid: a long ray over small cells would
    // take billions of steps. The walk is given only the part of the ray within the shape's box;
    // the hit test still measures fractions along the whole ray.
    btVector3 boxMin, boxMax;
    btTransform identity;
    identity.setIdentity();
    shape.getAabb(identity, boxMin, boxMax);
    // Part of the ray inside the box so far, as fractions of its length; each axis can only narrow
    // it.
    double enter = 0.0, leave = 1.0;
    for (int axis = 0; axis < 3; ++axis)
    {
        const double start = localFrom[axis], delta = (double)localTo[axis] - start;
        // The small margin keeps a ray running exactly along a face of the box from being lost to
        // rounding.
        const double lo = (double)boxMin[axis] - 1e-3, hi = (double)boxMax[axis] + 1e-3;
        // A ray parallel to these two faces never crosses them, and dividing by its zero delta
        // must be avoided: it either misses outright or this axis sets no limit.
        if (delta == 0.0)
        {
            if (start < lo || start > hi)
                return false;
            continue;
        }
        // A ray from -10 to 10 through a box from -4 to 4 enters at 0.3 and leaves at 0.7, leaving
        // the margin aside. One running the other way meets the far face first, hence the swap.
        double t0 = (lo - start) / delta, t1 = (hi - start) / delta;
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (!(enter <= leave))
            return false;
    }
    const btVector3 walkFrom = localFrom.lerp(localTo, (btScalar)enter);
    const btVector3 walkTo = localFrom.lerp(localTo, (btScalar)leave);
    ClosestTriangleHit hit(localFrom, localTo);
    shape.Raycast(hit, walkFrom, walkTo);
    if (!hit.m_Hit)
        return false;
    fraction = hit.m_hitFraction;
    // Only the rotation is applied, since a normal is a direction and must not be moved by the
    // pose's origin.
    normal = (pose.getBasis() * hit.m_Normal).normalized();
    return true;
}
