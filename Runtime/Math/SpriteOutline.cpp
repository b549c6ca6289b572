/*
 * Turns the alpha channel of an image into outline polygons. GenerateOutline drives the work:
 * covered pixels are marked, grown and turned into a grid of pixel corners, then TraceNextContour
 * repeatedly walks one boundary and erases it until the grid is empty. Each kept contour is
 * thinned to chords, pushed along its normals and stored as a path; simplification and rounding
 * follow once all paths exist. The tracer carries two copies of the grid: the working one is
 * consumed by tracing, while the reference one stays intact to tell outer contours from holes.
 */
#include "Runtime/Math/SpriteOutline.h"

#include <cmath>
#include <climits>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/SpriteOutlineSimplify.h"

namespace
{
// Neighbour ring, clockwise on screen starting at the left neighbour.
const int kRingX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// The order is tied to OutlineDirectionCode: the code of a step is the ring index just after the
// point the step came from. Changing either table alone breaks the boundary walk.
const int kRingY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

inline int Sign(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }

// Gives -1 when the two points coincide, since neither sign is set.
inline int StepCode(const OutlineVertex& a, const OutlineVertex& b) { return OutlineDirectionCode(Sign(b.x - a.x), Sign(b.y - a.y)); }
} // namespace

OutlineVertex MakeOutlineVertex(float x, float y)
{
    OutlineVertex v;
    v.x = x;
    v.y = y;
    v.nx = 0.0f;
    v.ny = 0.0f;
    v.bend = 1;
    v.accumulatedCost = 0.0f;
    v.cost = 0.0f;
    v.pushDistance = 0.0f;
    return v;
}

// Maps the signs of a step to 0..7, each code a further 45 degrees clockwise with y pointing down:
// (1, -1) is 0, (1, 0) is 1, (0, 1) is 3, (-1, 0) is 5. No movement gives -1. For (0, 1), ix is 4
// and iy is -1, so entry 5 yields 3.
int OutlineDirectionCode(int dx, int dy)
{
    static const int kTable[9] = {0, 1, 2, 7, -1, 3, 6, 5, 4};
    const int ix = dx < 0 ? 7 : (dx == 0 ? 4 : 1);
    const int iy = dy < 0 ? 1 : (dy == 0 ? 0 : -1);
    return kTable[ix - iy];
}

bool OutlineBitmap::Resize(int inWidth, int inHeight)
{
    // The 64-bit product cannot wrap, and the limit leaves room for the + 31 and for bit indices
    // in an int. A zero dimension is accepted and gives no words; a refused size leaves the bitmap
    // empty.
    const int64_t count = (int64_t)inWidth * (int64_t)inHeight;
    if (inWidth < 0 || inHeight < 0 || count > (int64_t)INT_MAX - 31)
    {
        width = height = bitCount = wordCount = 0;
        bits.clear();
        return false;
    }
    width = inWidth;
    height = inHeight;
    bitCount = (int)count;
    // Rounds up to whole words: 100 bits need 4.
    wordCount = (int)((count + 31) / 32);
    // Clearing first means no bit of an earlier image is carried over.
    bits.clear();
    bits.resize_initialized((size_t)wordCount, 0u);
    return true;
}

int OutlineBitmap::FindFirstSet() const
{
    for (int w = 0; w < wordCount; ++w)
    {
        // __builtin_ctz is undefined for 0, so empty words have to be skipped. If word 1 holds 8,
        // the index is 32 + 3 = 35. In row order this is the topmost set point, and the leftmost
        // in its row.
        if (bits[w] != 0)
        {
            const int index = w * 32 + __builtin_ctz(bits[w]);
            return index < bitCount ? index : -1;
        }
    }
    return -1;
}

// Two sweeps give the exact city-block distance to the nearest set pixel: the first carries
// distances down and right, the second up and left. In a row of three with the last pixel set, the
// first sweep leaves 4, 4, 0 and the second makes it 2, 1, 0. The caller supplies width * height
// entries.
bool CalculateCityBlockDistances(const OutlineBitmap& bitmap, uint32_t* distances)
{
    const int w = bitmap.width, h = bitmap.height;
    if (w <= 0 || h <= 0 || distances == nullptr)
        return false;
    // Larger than any real distance in the image, which is at most w + h - 2.
    const uint32_t far = (uint32_t)w + (uint32_t)h;
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            uint32_t& d = distances[(size_t)y * w + x];
            if (bitmap.Get(x, y))
            {
                d = 0;
                continue;
            }
            d = far;
            if (y > 0 && distances[(size_t)(y - 1) * w + x] + 1 < d)
                d = distances[(size_t)(y - 1) * w + x] + 1;
            if (x > 0 && distances[(size_t)y * w + x - 1] + 1 < d)
                d = distances[(size_t)y * w + x - 1] + 1;
        }
    }
    for (int y = h - 1; y >= 0; --y)
    {
        for (int x = w - 1; x >= 0; --x)
        {
            uint32_t& d = distances[(size_t)y * w + x];
            if (y + 1 < h && distances[(size_t)(y + 1) * w + x] + 1 < d)
                d = distances[(size_t)(y + 1) * w + x] + 1;
            if (x + 1 < w && distances[(size_t)y * w + x + 1] + 1 < d)
                d = distances[(size_t)y * w + x + 1] + 1;
        }
    }
    return true;
}

bool DilateOutlineBitmap(OutlineBitmap& bitmap, int extrude)
{
    if (bitmap.width <= 0 || bitmap.height <= 0)
        return false;
    // Nothing covered: nothing to grow from (the distances would all be the "far" value, which
    // a large extrude on a tiny image would otherwise reach).
    if (bitmap.FindFirstSet() < 0)
        return true;
    // Distances are taken before any bit is set, so newly grown pixels don't grow further in the
    // same call.
    dynamic_array<uint32_t> distances(kMemDefault);
    distances.resize_uninitialized((size_t)bitmap.bitCount);
    CalculateCityBlockDistances(bitmap, distances.data());
    // An extrude of 1 adds the four edge neighbours but not the diagonal ones, which lie at
    // distance 2. Growth stops at the image border.
    const uint32_t limit = extrude < 0 ? 0u : (uint32_t)extrude;
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x)
            if (distances[(size_t)y * bitmap.width + x] <= limit)
                bitmap.Set(x, y);
    return true;
}

bool BuildOutlineBitmap(const uint8_t* pixels, int width, int height, uint8_t alphaThreshold, int extrude, OutlineBitmap& grid)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return false;
    OutlineBitmap covered;
    // The grid holds pixel corners, so it needs one more column and row than the image.
    if (!covered.Resize(width, height) || !grid.Resize(width + 1, height + 1))
        return false;
    // Alpha is the fourth byte of a pixel and must exceed the threshold: at 0 fully transparent
    // pixels stay out, and at 255 nothing is covered.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[((size_t)y * width + x) * 4 + 3] > alphaThreshold)
                covered.Set(x, y);
    if (extrude != 0)
        DilateOutlineBitmap(covered, extrude);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            if (!covered.Get(x, y))
                continue;
            // A pixel sets its four corners, so a contour through the points runs along pixel
            // edges and a lone pixel becomes a 2 by 2 block.
            grid.Set(x, y);
            grid.Set(x + 1, y);
            grid.Set(x, y + 1);
            grid.Set(x + 1, y + 1);
        }
    }
    return true;
}

bool FindNextBoundaryPoint(const OutlineBitmap& grid, int prevX, int prevY, int curX, int curY, int& nextX, int& nextY)
{
    nextX = -1;
    nextY = -1;
    const int code = OutlineDirectionCode(curX - prevX, curY - prevY);
    if (code < 0)
        return false;
    // Searches clockwise from the neighbour after the previous point. That point itself comes up
    // last, at k = 7, so a walk into a dead end one point wide turns round and comes back. An
    // isolated point finds nothing.
    for (int k = 0; k < 8; ++k)
    {
        const int r = (code + k) & 7;
        const int x = curX + kRingX[r];
        const int y = curY + kRingY[r];
        if (grid.Contains(x, y) && grid.Get(x, y))
        {
            nextX = x;
            nextY = y;
            return true;
        }
    }
    return false;
}

// Flips the points inside a contour by parity, then clears the contour itself. Inside an outer
// contour covered points vanish and empty ones become set, which is how holes surface for the next
// scan; filling a hole brings islands inside it back. Round a 3 by 3 block, row 1 toggles x = 0
// and 1 for the right side and nothing for the left, so the centre flips once.
bool FillTracedContour(OutlineBitmap& grid, const OutlineVertexArray& contour)
{
    const int n = (int)contour.size();
    if (n == 0)
        return false;
    const int x0 = (int)contour[0].x;
    int prevY = (int)contour[n - 1].y;
    int i = 0;
    while (i < n)
    {
        int cx = (int)contour[i].x;
        const int y = (int)contour[i].y;
        ++i;
        // A horizontal run counts as one crossing. Going down its rightmost point is used and
        // going up its leftmost, so the contour must still be in tracing order.
        while (i < n && (int)contour[i].y == y)
        {
            const int px = (int)contour[i].x;
            if ((px > cx && y > prevY) || (px < cx && y < prevY))
                cx = px;
            ++i;
        }
        const int lo = x0 < cx ? x0 : cx;
        const int hi = x0 < cx ? cx : x0;
        // When the contour leaves this row back to the one it came from, it has touched the row
        // without crossing it. Toggling twice leaves the points as they were.
        const bool turnsBack = i < n && y != prevY && (int)contour[i].y == prevY && lo < hi;
        for (int pass = 0; pass < (turnsBack ? 2 : 1); ++pass)
            for (int x = lo; x < hi; ++x)
                if (grid.Contains(x, y))
                    grid.Toggle(x, y);
        prevY = y;
    }
    for (int k = 0; k < n; ++k)
    {
        const int x = (int)contour[k].x, y = (int)contour[k].y;
        if (grid.Contains(x, y))
            grid.Clear(x, y);
    }
    return true;
}

bool TraceNextContour(OutlineTracer& tracer, OutlineVertexArray& contour, int& kind, float& area)
{
    OutlineBitmap& grid = tracer.workingGrid;
    for (;;)
    {
        contour.resize_uninitialized(0);
        const int first = grid.FindFirstSet();
        if (first < 0)
            return false;
        const int sx = first % grid.width;
        const int sy = first / grid.width;
        // A start point absent from the reference grid was set by an earlier fill, so it belongs
        // to a hole.
        kind = tracer.referenceGrid.Contains(sx, sy) && tracer.referenceGrid.Get(sx, sy) ? kOutlineOuter : kOutlineHole;

        // The first set point has no set point to its left, so the walk starts as if it had
        // arrived from there.
        int prevX = sx - 1, prevY = sy, curX = sx, curY = sy;
        float sum = 0.0f;
        // A boundary visits a point at most a few times; the bound only guards the loop.
        const int64_t maxSteps = (int64_t)grid.bitCount * 4 + 8;
        for (int64_t step = 0; step < maxSteps; ++step)
        {
            contour.push_back(MakeOutlineVertex((float)curX, (float)curY));
            int nextX, nextY;
            if (!FindNextBoundaryPoint(grid, prevX, prevY, curX, curY, nextX, nextY))
                break;
            // Shoelace sum, including the closing step: twice the enclosed area, positive for
            // clockwise travel with y down.
            sum += (float)curX * (float)nextY - (float)curY * (float)nextX;
            prevX = curX;
            prevY = curY;
            curX = nextX;
            curY = nextY;
            if (curX == sx && curY == sy)
                break;
        }
        // Has to run before the reversal below, because the fill reads the travel direction.
        FillTracedContour(grid, contour);
        // The start point is gone from the working grid whatever the fill did, so the scan
        // always moves on.
        grid.Clear(sx, sy);
        // A single pixel sums to 2 and is dropped; two adjacent pixels sum to 4 and stay. Dropped
        // contours are already erased, so the loop moves on.
        if (std::fabs(sum) < 4.0f)
            continue;
        // Outer contours end up clockwise and holes counter-clockwise, which makes the vertex
        // normals point away from the covered area in both.
        if ((kind == kOutlineOuter && sum < 0.0f) || (kind == kOutlineHole && sum > 0.0f))
        {
            for (int i = 0, j = (int)contour.size() - 1; i < j; ++i, --j)
            {
                const OutlineVertex t = contour[i];
                contour[i] = contour[j];
                contour[j] = t;
            }
        }
        // This is the doubled area, and later thresholds compare against it in that form.
        area = std::fabs(sum);
        return true;
    }
}

// Adds the unit normals of the two adjoining edges and normalises. For a clockwise corner at (0,
// 0) between (0, 10) and (10, 0) they are (-1, 0) and (0, -1), giving (-0.7071, -0.7071), which is
// outwards. A neighbour at the same position contributes nothing, and normals that cancel leave a
// zero normal.
void CalculateOutlineVertexNormal(OutlineVertexArray& points, int index)
{
    const int n = (int)points.size();
    if (n == 0)
        return;
    OutlineVertex& c = points[index];
    const OutlineVertex& p = points[(index + n - 1) % n];
    const OutlineVertex& nx = points[(index + 1) % n];
    float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
    const float lenA = std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y));
    if (lenA > 1e-5f)
    {
        ax = -(p.y - c.y) / lenA;
        ay = (p.x - c.x) / lenA;
    }
    const float lenB = std::sqrt((c.x - nx.x) * (c.x - nx.x) + (c.y - nx.y) * (c.y - nx.y));
    if (lenB > 1e-5f)
    {
        bx = -(c.y - nx.y) / lenB;
        by = (c.x - nx.x) / lenB;
    }
    const float sx = ax + bx, sy = ay + by;
    const float len = std::sqrt(sx * sx + sy * sy);
    if (len > 1e-5f)
    {
        c.nx = sx / len;
        c.ny = sy / len;
    }
    else
    {
        c.nx = 0.0f;
        c.ny = 0.0f;
    }
}

// Keeps the vertices needed to follow the points from start to end, wrapping past the last index.
// Only the end of an accepted range is stored, since its start was stored by the range before, so
// adjoining ranges don't duplicate a vertex.
void ReduceByChords(const OutlineVertexArray& points, dynamic_array<int>& kept, int start, int end)
{
    const int n = (int)points.size();
    if (n == 0)
        return;
    // Depth-first with an explicit stack: long staircases must not exhaust the call stack.
    struct Range { int s, e; };
    dynamic_array<Range> stack(kMemDefault);
    stack.push_back(Range{start, end});
    while (!stack.empty())
    {
        const Range r = stack.back();
        stack.pop_back();
        if ((r.s + 1) % n == r.e || r.s == r.e)
        {
            kept.push_back(r.e);
            continue;
        }
        const OutlineVertex& a = points[r.s];
        const OutlineVertex& b = points[r.e];
        const float dx = b.x - a.x;
        const float dy = a.y - b.y;
        float best = -1.0f;
        int bestIndex = r.s;
        for (int i = r.s;; i = (i + 1) % n)
        {
            const OutlineVertex& p = points[i];
            // The cross product: distance from the chord times the chord's length.
            const float v = std::fabs(p.x * dy + p.y * dx - a.x * dy - dx * a.y);
            if (v > best)
            {
                best = v;
                bestIndex = i;
            }
            if (i == r.e)
                break;
        }
        const double halfDy = std::fabs(dy) * 0.5;
        const double halfDx = std::fabs(dx) * 0.5;
        // Dividing both sides by the longer axis shows the rule: no point may stray more than half
        // a unit, measured along the shorter axis. For (0, 0), (1, 0), (2, 1), (3, 1), the largest
        // value is 1 against a tolerance of 1.5, so one chord is enough.
        const float tolerance = (float)(halfDy > halfDx ? halfDy : halfDx);
        if (tolerance >= best)
        {
            kept.push_back(r.e);
            continue;
        }
        // The later half goes on first so that the earlier half is popped first, which keeps the
        // output in contour order.
        stack.push_back(Range{bestIndex, r.e});
        stack.push_back(Range{r.s, bestIndex});
    }
}

bool ReduceTracedContour(OutlineVertexArray& points, float offset)
{
    const int n = (int)points.size();
    if (n < 3)
        return false;

    dynamic_array<int> splits(kMemDefault);
    splits.push_back(0);
    uint32_t seen = 0;
    int current = -1;
    for (int i = 0; i < n; ++i)
    {
        // A straight line drawn on a grid steps in at most two adjacent directions. A section
        // therefore ends when a step leaves the neighbourhood of its first direction or a third
        // direction appears: 1, 2, 1, 2 stays together, while 1, 3 and 1, 2, 0 are cut.
        const int d = StepCode(points[i], points[(i + 1) % n]);
        if (d < 0)
            continue;
        seen |= 1u << d;
        if (current < 0)
        {
            current = d;
            continue;
        }
        const bool neighbour = d == current || d == ((current + 7) & 7) || d == ((current + 1) & 7);
        if (!neighbour || __builtin_popcount(seen) >= 3)
        {
            splits.push_back(i);
            seen = 0;
            current = -1;
        }
    }

    dynamic_array<int> kept(kMemDefault);
    const int k = (int)splits.size();
    for (int j = 1; j < k; ++j)
        ReduceByChords(points, kept, splits[j - 1], splits[j]);
    // The last section wraps round to the first split and closes the polygon.
    ReduceByChords(points, kept, splits[k - 1], splits[0]);

    if (!kept.empty())
    {
        OutlineVertexArray reduced(points.get_memory_label());
        reduced.reserve(kept.size());
        for (int index : kept)
            reduced.push_back(points[index]);
        points.swap(reduced);
    }

    const int count = (int)points.size();
    // All normals are computed before any vertex moves, because each one reads its neighbours'
    // positions.
    for (int i = 0; i < count; ++i)
        CalculateOutlineVertexNormal(points, i);
    for (int i = 0; i < count; ++i)
    {
        points[i].x += points[i].nx * offset;
        points[i].y += points[i].ny * offset;
    }
    return true;
}

void CalculateOutlinePathBounds(OutlinePath& path)
{
    float xmin = 3.4028235e38f, ymin = 3.4028235e38f;
    float xmax = 1.1754944e-38f, ymax = 1.1754944e-38f;
    for (const OutlineVertex& v : path.points)
    {
        xmin = v.x < xmin ? v.x : xmin;
        xmax = v.x > xmax ? v.x : xmax;
        ymin = v.y < ymin ? v.y : ymin;
        ymax = v.y > ymax ? v.y : ymax;
    }
    // The offset can push vertices outside the image; the bounds are clamped to it, the points are
    // not.
    const float w = (float)path.width, h = (float)path.height;
    path.xmin = xmin < 0.0f ? 0.0f : (xmin < w ? xmin : w);
    path.xmax = xmax < 0.0f ? 0.0f : (xmax < w ? xmax : w);
    path.ymin = ymin < 0.0f ? 0.0f : (ymin < h ? ymin : h);
    path.ymax = ymax < 0.0f ? 0.0f : (ymax < h ? ymax : h);
}

void CreateOutlinePath(const OutlineVertexArray& contour, int width, int height, int kind, float area, float offset, OutlinePath& path)
{
    path.width = width;
    path.height = height;
    path.kind = kind;
    path.area = area;
    path.points.assign(contour.begin(), contour.end());
    // Order matters: width and height must be set before the bounds clamp to them, and the bounds
    // must see the reduced, shifted points. The copy taken afterwards is not touched by the later
    // rounding.
    ReduceTracedContour(path.points, offset);
    CalculateOutlinePathBounds(path);
    path.sourcePoints.assign(path.points.begin(), path.points.end());
}

// Union of the path bounds; with no paths the output is left unwritten.
bool CalculateOutlineBounds(const std::vector<OutlinePath>& paths, Rectf& bounds)
{
    if (paths.empty())
        return false;
    float xmin = paths[0].xmin, ymin = paths[0].ymin, xmax = paths[0].xmax, ymax = paths[0].ymax;
    for (const OutlinePath& p : paths)
    {
        xmin = p.xmin < xmin ? p.xmin : xmin;
        ymin = p.ymin < ymin ? p.ymin : ymin;
        xmax = p.xmax > xmax ? p.xmax : xmax;
        ymax = p.ymax > ymax ? p.ymax : ymax;
    }
    bounds = Rectf(xmin, ymin, xmax - xmin, ymax - ymin);
    return true;
}

// An outer polygon of n vertices counts n - 2, the number of triangles that fill it, and a hole
// counts a flat 2. An outer path of 10 points with one hole gives 10.
int CountOutlineDetailUnits(const std::vector<OutlinePath>& paths)
{
    int k = 0;
    for (const OutlinePath& p : paths)
        k += p.kind == kOutlineHole ? 2 : (int)p.points.size() - 2;
    return k;
}

// An image with nothing covered still returns true, with no paths. Earlier paths are dropped even
// when the call fails.
bool GenerateOutline(OutlineTracer& tracer, const uint8_t* pixels, int width, int height, float detail,
                     uint8_t alphaThreshold, bool keepHoles, int extrude, float offset, int mode)
{
    tracer.paths.clear();
    if (pixels == nullptr || width <= 0 || height <= 0)
    {
        ErrorString("GenerateOutline: no pixels or an empty image size");
        return false;
    }
    if ((int64_t)(width + 1) * (int64_t)(height + 1) > (int64_t)INT_MAX - 31)
    {
        ErrorString("GenerateOutline: image too large to trace");
        return false;
    }
    if (extrude < 0)
        extrude = 0;
    if (extrude > 32)
        extrude = 32;
    // Built twice from the same input because tracing erases one copy while the other must keep
    // the original coverage.
    if (!BuildOutlineBitmap(pixels, width, height, alphaThreshold, extrude, tracer.referenceGrid) ||
        !BuildOutlineBitmap(pixels, width, height, alphaThreshold, extrude, tracer.workingGrid))
    {
        ErrorString("GenerateOutline: could not build the outline grid");
        return false;
    }

    // Compared with a doubled area, so in automatic mode a hole must enclose at least an eighth of
    // the image: for 64 by 64 the threshold is 1024, or 512 square units.
    const float holeThreshold = (float)width * (float)height * 0.25f;
    float signedSum = 0.0f;
    OutlineVertexArray contour(kMemDefault);
    int kind;
    float area;
    while (TraceNextContour(tracer, contour, kind, area))
    {
        if (kind == kOutlineHole && (!keepHoles || (detail < 0.0f && area < holeThreshold)))
            continue;
        tracer.paths.emplace_back();
        CreateOutlinePath(contour, width, height, kind, area, offset, tracer.paths.back());
        signedSum += kind == kOutlineOuter ? area : -area;
    }

    float t = detail;
    // Negative detail means automatic. The more area each unit covers, the lower t becomes: a
    // signedSum of 8192 with 10 units gives 1 - 0.333 = 0.667, and with 2 units the result is
    // negative and clamps to 0. The sum runs over all paths, so tracing must be complete first.
    if (detail < 0.0f)
    {
        const int k = CountOutlineDetailUnits(tracer.paths);
        // No units (no paths): nothing to simplify; keep every vertex.
        t = k > 0 ? signedSum * (-0.00040690103f) / (float)k + 1.0f : 0.0f;
        // The negated test sends NaN to 0 as well.
        t = !(t > 0.0f) ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    for (OutlinePath& path : tracer.paths)
        SimplifyOutlinePath(path, t, mode);
    for (OutlinePath& path : tracer.paths)
        for (OutlineVertex& v : path.points)
        {
            // Rounds to whole coordinates with halves going up, also below zero: 2.5 becomes 3 and
            // -2.5 becomes -2.
            v.x = std::floor(v.x + 0.5f);
            v.y = std::floor(v.y + 0.5f);
        }
    return true;
}
