// The math, gradient and curve script calls driven from real C#, against the math layer called
// directly: tables of values including NaN and infinities, the documented edge values, key-array
// checks, and the records' release by clean-up and finalizer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Mono/ScriptTestEnvironment.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Math/VectorOperations.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/ScriptRecordBinding.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Support/LogCapture.h"

namespace
{
// The curve calls are the animation module's; its registration runs when the runtime starts.
const bool s_AnimationModuleInstalled = (SetStaticEngineModules(&RegisterModule_Animation), true);
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Values cross between the tests and C# as flat float arrays: a vector takes three slots, a
// quaternion four in x, y, z, w order, and a flag one slot holding 1 or 0. The order in which a
// test joins its inputs must match the order in which the C# probe reads them.
typedef std::vector<float> Floats;

// The copy is skipped for an empty vector, since there is then no element whose address could be
// taken. The result belongs to the garbage collector and is not freed here.
MonoArray* ToArray(const Floats& values)
{
    MonoArray* array = mono_array_new(GetScriptTestDomain(), mono_get_single_class(), values.size());
    if (!values.empty())
        std::memcpy(mono_array_addr_with_size(array, sizeof(float), 0), values.data(), values.size() * sizeof(float));
    return array;
}

// A null array becomes an empty vector, so a call that returned nothing shows up as a size
// mismatch in the comparison and not as a crash.
Floats FromArray(MonoArray* array)
{
    Floats values(array != nullptr ? mono_array_length(array) : 0);
    if (!values.empty())
        std::memcpy(values.data(), mono_array_addr_with_size(array, sizeof(float), 0), values.size() * sizeof(float));
    return values;
}

// Invokes a static method of the KavraTests namespace. Under Mono's convention, args holds the
// object pointer itself for a reference argument and the address of the value for a value type.
// Null comes back for a void method, after an exception and when the method isn't found, so
// callers check before unboxing.
MonoObject* Call(const char* className, const char* method, void** args, MonoObject** exception = nullptr)
{
    MonoMethod* target = GetScriptTestMethod("KavraTests", className, method);
    if (target == nullptr)
        return nullptr;
    MonoObject* thrown = nullptr;
    MonoObject* result = mono_runtime_invoke(target, nullptr, args, &thrown);
    // A caller that passes exception takes over the check. The slot is written even when nothing
    // was thrown, which clears a value left from an earlier call. Without it, an exception counts
    // as a test failure.
    if (exception != nullptr)
        *exception = thrown;
    else if (thrown != nullptr)
        ADD_FAILURE() << className << "::" << method << " threw " << mono_class_get_name(mono_object_get_class(thrown));
    return result;
}

// One MathProbes.Run call: the output floats.
Floats Probe(const char* op, const Floats& in, size_t outCount)
{
    MonoString* name = mono_string_new(GetScriptTestDomain(), op);
    MonoArray* input = ToArray(in);
    // The script writes its results into this array. The filler value makes a slot that the script
    // never wrote stand out in the failure text, and after an exception the untouched filler is
    // what gets compared.
    MonoArray* output = ToArray(Floats(outCount, -12345.0f));
    void* args[] = {name, input, output};
    Call("MathProbes", "Run", args);
    return FromArray(output);
}

// Equal bit for bit, or both NaN.
bool Same(float a, float b)
{
    // NaNs may carry different payload bits, so they are matched by kind. Other values are
    // compared by their bytes, which tells 0 from -0. The tests that use EXPECT_EQ on Floats are
    // looser there, because == treats the two zeros as equal, but a NaN would never pass them.
    if (std::isnan(a) && std::isnan(b))
        return true;
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

std::string Describe(const Floats& values)
{
    std::string text = "(";
    for (size_t i = 0; i < values.size(); ++i)
        text += (i ? ", " : "") + std::to_string(values[i]);
    return text + ")";
}

void ExpectSame(const char* op, const Floats& in, const Floats& got, const Floats& expected)
{
    // Sizes are compared first, so the loop can't read past the shorter vector. It stops at the
    // first difference, and the single failure message prints the complete input and both results.
    bool same = got.size() == expected.size();
    for (size_t i = 0; same && i < got.size(); ++i)
        same = Same(got[i], expected[i]);
    EXPECT_TRUE(same) << op << " of " << Describe(in) << ": script " << Describe(got) << ", engine "
                      << Describe(expected);
}

Floats F(const Vector3f& v) { return {v.x, v.y, v.z}; }
Floats F(const Quaternionf& q) { return {q.x, q.y, q.z, q.w}; }
// Copies the sixteen elements in storage order, so both sides must use the same element order for
// the bitwise comparison to hold.
Floats F(const Matrix4x4f& m) { return Floats(m.m_Data, m.m_Data + 16); }
// The first argument is taken by value, so the caller's vector stays unchanged and calls can be
// nested to build longer inputs.
Floats Cat(Floats a, const Floats& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Besides ordinary directions, the table has a zero vector, vectors that aren't unit length, an
// opposite pair, and one of length 1e-7, which is below the 0.000001 limit in ReferenceAxisAngle.
// The tests pair the entries with each other, so equal and opposite arguments occur too.
const std::vector<Vector3f> kVectors = {
    {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}, {1, 2, 3}, {-1, -2, -3}, {0, 0, -1}, {1e-7f, 0, 0},
    {kNaN, 0, 0}, {kInf, 0, 0}, {-kInf, 1, 0}};
// These serve both as interpolation factors and as angles. -0.5 and 1.5 lie just outside 0 to 1
// and show whether a call clamps, while 90 and -720 are useful as degrees.
const Floats kScalars = {0.0f, 0.5f, 1.0f, -0.5f, 1.5f, 90.0f, -720.0f, kNaN, kInf, -kInf};
// Includes lengths other than 1, the negated identity, a quarter turn about y, a nearly zero and a
// zero quaternion, so the calls that normalise and those that don't give different results.
const std::vector<Quaternionf> kQuaternions = {
    {0, 0, 0, 1}, {0, 0, 0, 2}, {0, 0, 0, -1}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0.70710677f, 0, 0.70710677f},
    {1e-7f, 0, 0, 0}, {0, 0, 0, 0}, {kNaN, 0, 0, 1}, {kInf, 0, 0, 1}};

// NaN fails both comparisons and is returned unchanged, so it reaches the interpolation. The clamp
// in ExpectGradientMatches differs: there NaN becomes 0.
float Clamp01(float t)
{
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// The comparison is written so that a NaN length fails it and gives the identity. An infinite
// length passes, and the division then turns an infinite component into NaN.
Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float length = Magnitude(q);
    return length >= Vector3f::epsilon ? q / length : Quaternionf::identity();
}

TEST(MathBindings, VectorCallsAgreeWithTheMathLayer)
{
    for (const Vector3f& a : kVectors)
        for (const Vector3f& b : kVectors)
        {
            for (float t : kScalars)
            {
                const Floats in = Cat(Cat(F(a), F(b)), {t});
                // The expected value clamps t before the native call, so the script call has to
                // clamp as well: 1.5 must act as 1. RotateTowards below receives the same t
                // without clamping.
                ExpectSame("Vector3.Slerp", in, Probe("V3.Slerp", in, 3), F(Vector3Slerp(a, b, Clamp01(t))));
                const Floats rotateIn = Cat(in, {0.25f});
                ExpectSame("Vector3.RotateTowards", rotateIn, Probe("V3.RotateTowards", rotateIn, 3),
                           F(RotateTowards(a, b, t, 0.25f)));
            }
            // The native function works in place, so it gets copies. The originals are shared
            // table entries and are still needed as the script's input.
            Vector3f n = a, tangent = b;
            OrthoNormalize(&n, &tangent);
            const Floats in = Cat(F(a), F(b));
            ExpectSame("Vector3.OrthoNormalize", in, Probe("V3.OrthoNormalize2", in, 6), Cat(F(n), F(tangent)));
            // The third vector is fixed, which keeps the test to one pass over the pairs. Its
            // three components are repeated in in3 and the two must stay equal.
            Vector3f n3 = a, t3 = b, b3(0.0f, 1.0f, 1.0f);
            OrthoNormalize3(&n3, &t3, &b3);
            const Floats in3 = Cat(in, {0.0f, 1.0f, 1.0f});
            ExpectSame("Vector3.OrthoNormalize3", in3, Probe("V3.OrthoNormalize3", in3, 9), Cat(Cat(F(n3), F(t3)), F(b3)));
        }
}

// Takes half the angle, in radians. Dividing the sine by the length normalises the axis in the
// same step: for axis (0, 0, 2) and half = pi/4, s is 0.7071 / 2, so z becomes 2 * s = 0.7071 and
// w is 0.7071.
Quaternionf ReferenceAxisAngle(const Vector3f& axis, float half)
{
    const float length = Magnitude(axis);
    // The negated comparison also catches a NaN length, which would pass a plain "length <= limit"
    // test and spread NaN through the result.
    if (!(length > 0.000001f))
        return Quaternionf::identity();
    const float s = std::sin(half) / length;
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

// Expected value in three steps: the rotation built from both vectors, then, if that can't be
// built, the one turning +Z onto the forward direction, and the identity when forward is too short
// or NaN. The order matters, because the second step ignores up.
Quaternionf ReferenceLookRotation(const Vector3f& forward, const Vector3f& up)
{
    Quaternionf q = Quaternionf::identity();
    if (LookRotationToQuaternion(forward, up, &q))
        return q;
    const float length = Magnitude(forward);
    if (length > Vector3f::epsilon)
    {
        Matrix3x3f m;
        FromToRotation(Vector3f(0, 0, 1), forward / length, m);
        return MatrixToQuaternion(m);
    }
    return Quaternionf::identity();
}

TEST(MathBindings, QuaternionCallsAgreeWithTheMathLayer)
{
    // The table contains zero forward vectors, for which LookRotation logs a message, as
    // EdgeValuesFromScripts checks. The capture covers the whole test to keep these out of the
    // console.
    LogCapture log(LogCapture::kQuietConsole);
    for (const Vector3f& a : kVectors)
    {
        for (float angle : kScalars)
        {
            const Floats in = Cat(F(a), {angle});
            // Results are compared bit for bit, so the order of the float operations is part of
            // the expectation. For 90 degrees this gives 0.25 turns, 0.5 after doubling, 1.5708
            // after the multiplication by pi and 0.7854 as the half angle. A mathematically equal
            // shorter formula could round differently.
            const float turns = angle / 360.0f;
            ExpectSame("Quaternion.AngleAxis", in, Probe("Q.AngleAxis", in, 4),
                       F(ReferenceAxisAngle(a, (turns + turns) * 3.1415927f * 0.5f)));
            // The same table value is read as radians here, so it is only halved. AngleAxis above
            // reads it as degrees.
            ExpectSame("Quaternion.AxisAngle", in, Probe("Q.AxisAngle", in, 4), F(ReferenceAxisAngle(a, angle * 0.5f)));
        }
        for (const Vector3f& b : kVectors)
        {
            const Floats in = Cat(F(a), F(b));
            ExpectSame("Quaternion.FromToRotation", in, Probe("Q.FromToRotation", in, 4), F(FromToQuaternion(a, b)));
            ExpectSame("Quaternion.LookRotation", in, Probe("Q.LookRotation", in, 4), F(ReferenceLookRotation(a, b)));
        }
        const Floats degrees = F(a);
        ExpectSame("Quaternion.Euler", degrees, Probe("Q.Euler", degrees, 4),
                   F(EulerToQuaternion(a * 0.0174532924f)));
    }
    for (const Quaternionf& a : kQuaternions)
    {
        for (const Quaternionf& b : kQuaternions)
            for (float t : kScalars)
            {
                const Floats in = Cat(Cat(F(a), F(b)), {t});
                // Slerp and UnclampedSlerp share one native function. The only difference is
                // whether t is limited to 0 to 1 first, so they are checked with the same input.
                ExpectSame("Quaternion.Slerp", in, Probe("Q.Slerp", in, 4), F(Slerp(a, b, Clamp01(t))));
                ExpectSame("Quaternion.UnclampedSlerp", in, Probe("Q.UnclampedSlerp", in, 4), F(Slerp(a, b, t)));
                const float c = Clamp01(t);
                // A negative dot product means b lies on the far side, so its negative, which is
                // the same rotation, is used. From (0, 0, 0, 1) to (0, 0, 0, -1) at 0.5 the dot is
                // -1, the target flips to w = 1 and r keeps w = 1. Without the flip r would be
                // zero.
                const Quaternionf to = Dot(a, b) < 0.0f ? Quaternionf(-b.x, -b.y, -b.z, -b.w) : b;
                const Quaternionf r(a.x + (to.x - a.x) * c, a.y + (to.y - a.y) * c, a.z + (to.z - a.z) * c,
                                    a.w + (to.w - a.w) * c);
                // The division has no guard for a zero length. Such inputs give NaN here, and the
                // script must give NaN in the same components.
                ExpectSame("Quaternion.Lerp", in, Probe("Q.Lerp", in, 4), F(r / Magnitude(r)));
            }
        const Floats in = F(a);
        // The expected inverse only negates x, y and z and does not divide by the squared length,
        // so (0, 0, 0, 2) keeps w = 2, as EdgeValuesFromScripts also checks.
        ExpectSame("Quaternion.Inverse", in, Probe("Q.Inverse", in, 4), F(Quaternionf(-a.x, -a.y, -a.z, a.w)));
        ExpectSame("Quaternion.eulerAngles", in, Probe("Q.EulerAngles", in, 3),
                   F(QuaternionToEuler(NormalizeOrIdentity(a)) * 57.29578f));
        const Quaternionf n = NormalizeOrIdentity(a);
        // w is the cosine of the half angle and sqrt(1 - w * w) its sine, which scales the vector
        // part back to unit length. For the quarter turn about y, w = 0.7071 gives 90 degrees and
        // y = 0.7071 / 0.7071 = 1. At an angle near 0 the direction is undefined, so x is used.
        const float angle = 2.0f * std::acos(n.w);
        const Vector3f axis =
            std::fabs(angle) < 0.000001f ? Vector3f(1, 0, 0) : Vector3f(n.x, n.y, n.z) / std::sqrt(1.0f - n.w * n.w);
        ExpectSame("Quaternion.ToAngleAxis", in, Probe("Q.ToAngleAxis", in, 4), Cat(F(axis), {angle * 57.29578f}));
    }
}

TEST(MathBindings, MatrixCallsAgreeWithTheMathLayer)
{
    Matrix4x4f trs;
    trs.SetTRS(Vector3f(1, 2, 3), Quaternionf(0, 0.70710677f, 0, 0.70710677f), Vector3f(2, 2, 2));
    Matrix4x4f nearIdentity;
    nearIdentity.SetIdentity();
    // The deviation is just under the 1e-5 tolerance that isIdentity is compared with below, so
    // this matrix still counts as an identity.
    nearIdentity.m_Data[0] = 1.0f + 0.000009f;
    Matrix4x4f offIdentity = nearIdentity;
    // An off-diagonal element exactly equal to the tolerance. It fails only because the comparison
    // is strict; with "less than or equal" this matrix would pass.
    offIdentity.m_Data[4] = 0.00001f;
    Matrix4x4f zero;
    zero.SetZero();
    Matrix4x4f identity;
    identity.SetIdentity();
    Matrix4x4f withNaN = identity;
    withNaN.m_Data[5] = kNaN;
    Matrix4x4f withInf = identity;
    withInf.m_Data[10] = kInf;
    for (const Matrix4x4f& m : {identity, trs, nearIdentity, offIdentity, zero, withNaN, withInf})
    {
        const Floats in = F(m);
        Matrix4x4f inverse;
        // The output matrix is compared whether or not the inversion succeeds, so its contents on
        // failure are part of what scripts rely on. Invert reports success in a seventeenth float
        // after the sixteen elements.
        const bool invertible = Matrix4x4f::InvertFull(m, inverse);
        ExpectSame("Matrix4x4.Inverse", in, Probe("M.Inverse", in, 16), F(inverse));
        ExpectSame("Matrix4x4.Invert", in, Probe("M.Invert", in, 17), Cat(F(inverse), {invertible ? 1.0f : 0.0f}));
        Matrix4x4f transposed = m;
        transposed.Transpose();
        ExpectSame("Matrix4x4.Transpose", in, Probe("M.Transpose", in, 16), F(transposed));
        ExpectSame("Matrix4x4.isIdentity", in, Probe("M.IsIdentity", in, 1), {m.IsIdentity(1e-5f) ? 1.0f : 0.0f});
    }
    // A singular matrix inverts to zeros; the tolerance of isIdentity is strict.
    EXPECT_EQ(Probe("M.Invert", F(zero), 17), Floats(17, 0.0f));
    EXPECT_EQ(Probe("M.IsIdentity", F(nearIdentity), 1), Floats{1.0f});
    EXPECT_EQ(Probe("M.IsIdentity", F(offIdentity), 1), Floats{0.0f});

    for (const Vector3f& p : kVectors)
        for (const Quaternionf& q : kQuaternions)
        {
            // The NaN scale on one axis checks that it reaches the same matrix elements on both
            // sides, and with the table's zero and non-unit quaternions that neither side
            // normalises or rejects its input differently.
            const Floats in = Cat(Cat(F(p), F(q)), {2.0f, 1.0f, kNaN});
            Matrix4x4f m;
            m.SetTRS(p, q, Vector3f(2.0f, 1.0f, kNaN));
            ExpectSame("Matrix4x4.TRS", in, Probe("M.TRS", in, 16), F(m));
        }
    // The second and third rows are degenerate: coinciding planes and non-finite ones. No matrix
    // is written out by hand for them; the script only has to give what SetOrtho gives.
    const std::vector<Floats> orthos = {{-1, 1, -1, 1, 0.1f, 100}, {0, 0, 0, 0, 0, 0}, {kNaN, 1, -1, kInf, 0, 1}};
    for (const Floats& in : orthos)
    {
        Matrix4x4f m;
        m.SetOrtho(in[0], in[1], in[2], in[3], in[4], in[5]);
        ExpectSame("Matrix4x4.Ortho", in, Probe("M.Ortho", in, 16), F(m));
    }
    const std::vector<Floats> perspectives = {{60, 1.5f, 0.3f, 1000}, {0, 1, 1, 1}, {180, 0, 0, 0}, {kNaN, kInf, -1, 1}};
    for (const Floats& in : perspectives)
    {
        Matrix4x4f m;
        m.SetPerspective(in[0], in[1], in[2], in[3]);
        ExpectSame("Matrix4x4.Perspective", in, Probe("M.Perspective", in, 16), F(m));
    }
}

TEST(MathBindings, BoundsCallsAgreeWithTheMathLayer)
{
    // 1 lies on a face of the box and 1.0001 just outside it. For (3, 4, 0) the nearest point is
    // (1, 1, 0), so the squared distance is 2 * 2 + 3 * 3 = 13.
    const std::vector<Vector3f> points = {{0, 0, 0}, {1, 0, 0}, {1.0001f, 0, 0}, {-1, -1, -1}, {3, 4, 0},
                                          {kNaN, 0, 0}, {kInf, 0, 0}};
    const std::vector<Vector3f> directions = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {kNaN, 1, 0}};
    for (const Vector3f& point : points)
    {
        // Bounds(centre, size): size 2 makes extent 1.
        const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        const Floats in = Cat(Cat({0, 0, 0}, {2, 2, 2}), F(point));
        ExpectSame("Bounds.Contains", in, Probe("B.Contains", in, 1), {box.IsInside(point) ? 1.0f : 0.0f});
        ExpectSame("Bounds.SqrDistance", in, Probe("B.SqrDistance", in, 1), {CalculateSqrDistance(point, box)});
        for (const Vector3f& direction : directions)
        {
            // The ray starts five units to the -x side of the point. The probe's input is laid out
            // as centre, size, point, origin and direction, so the point's three slots stay in
            // front even though the ray call has its own origin.
            const Floats rayIn = Cat(Cat(in, F(point - Vector3f(5, 0, 0))), F(direction));
            // The distance is compared on a miss too. Starting from 0 gives it a defined value if
            // the native call leaves it alone.
            float enter = 0.0f;
            const bool hit = IntersectRayAABB(Ray(point - Vector3f(5, 0, 0), direction), box, &enter);
            ExpectSame("Bounds.IntersectRay", rayIn, Probe("B.IntersectRay", rayIn, 2), {hit ? 1.0f : 0.0f, enter});
        }
    }
    // Faces count as inside.
    EXPECT_EQ(Probe("B.Contains", {0, 0, 0, 2, 2, 2, 1, -1, 1}, 1), Floats{1.0f});
    // The three zeros after the size fill the point's slots. The ray starts at x = -5 and runs
    // along +x, so it meets the face at x = -1 after 4 units.
    EXPECT_EQ(Probe("B.IntersectRay", {0, 0, 0, 2, 2, 2, 0, 0, 0, -5, 0, 0, 1, 0, 0}, 2), (Floats{1.0f, 4.0f}));
}

TEST(MathBindings, MathfCallsAgreeWithTheMathLayer)
{
    // 0.0031308 and 0.04045 are where the standard sRGB curves change from a straight segment to a
    // power, so a wrong comparison there would show. The list also has negative values, values
    // above 1 and non-finite ones.
    const Floats values = {-1, 0, 0.001f, 0.0031308f, 0.04045f, 0.5f, 1, 2, 12.5f, -0.25f, kNaN, kInf, -kInf};
    for (float x : values)
    {
        ExpectSame("Mathf.GammaToLinearSpace", {x}, Probe("F.GammaToLinear", {x}, 1), {GammaToLinearSpace(x)});
        ExpectSame("Mathf.LinearToGammaSpace", {x}, Probe("F.LinearToGamma", {x}, 1), {LinearToGammaSpace(x)});
        // The script value is the native noise shifted and scaled. On the lattice, where the noise
        // is 0, it gives 0.69 / 1.483, about 0.465. The operations must stay in this order for the
        // bits to match.
        for (float y : values)
            ExpectSame("Mathf.PerlinNoise", {x, y}, Probe("F.Perlin", {x, y}, 1),
                       {(PerlinNoise2D(x, y) + 0.69f) / 1.483f});
    }
    EXPECT_EQ(Probe("F.LinearToGamma", {-1}, 1), Floats{0.0f});
    EXPECT_EQ(Probe("F.GammaToLinear", {1}, 1), Floats{1.0f});
    // Inputs above 1 are not limited to 1: 2 gives about 1.335. Negative inputs do end at 0, as
    // the check for -1 above shows.
    EXPECT_EQ(Probe("F.LinearToGamma", {2}, 1), Floats{std::pow(2.0f, 0.41666f)});
}

TEST(MathBindings, EdgeValuesFromScripts)
{
    const float s45 = std::sin(3.1415927f * 0.25f);
    const float c45 = std::cos(3.1415927f * 0.25f);
    // These expectations are written out by hand, so a change made to both the script call and the
    // native function is still noticed. An axis of length 0 gives the identity whatever the angle.
    EXPECT_EQ(Probe("Q.AngleAxis", {0, 0, 0, 90}, 4), (Floats{0, 0, 0, 1}));
    // The axis has length 2, so the result equals that of a unit axis only if the call normalises
    // it. The comparison allows a few units in the last place because s45 and c45 come from a
    // shorter formula.
    const Floats z90 = Probe("Q.AngleAxis", {0, 0, 2, 90}, 4);
    EXPECT_FLOAT_EQ(z90[2], s45);
    EXPECT_FLOAT_EQ(z90[3], c45);
    EXPECT_EQ(Probe("Q.Inverse", {0, 0, 0, 2}, 4), (Floats{0, 0, 0, 2}));
    EXPECT_EQ(Probe("Q.Lerp", {0, 0, 0, 1, 0, 0, 0, -1, 0.5f}, 4), (Floats{0, 0, 0, 1}));

    // Created after the other calls, so the count covers LookRotation alone. The count is asserted
    // because the next check reads the first entry, which must exist.
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ(Probe("Q.LookRotation", {0, 0, 0, 0, 1, 0}, 4), (Floats{0, 0, 0, 1}));
    ASSERT_EQ(log.Count("Look rotation viewing vector is zero"), 1);
    EXPECT_EQ(log.Entries()[0].Type(), LogType::Log);
}

// The int result comes back boxed, and unboxing gives a pointer into that object, which is read at
// once. -999 stands for no result and is not an expected value in the table below.
int CallInt(const char* method, int32_t value)
{
    void* args[] = {&value};
    MonoObject* boxed = Call("MathProbes", method, args);
    return boxed != nullptr ? *static_cast<int32_t*>(mono_object_unbox(boxed)) : -999;
}

// A C# bool occupies one byte, so the boxed value is read as uint8_t. A call without a result
// reads as false, which the rows expecting true would reveal.
bool CallBool(const char* method, int32_t value)
{
    void* args[] = {&value};
    MonoObject* boxed = Call("MathProbes", method, args);
    return boxed != nullptr && *static_cast<uint8_t*>(mono_object_unbox(boxed)) != 0;
}

TEST(MathBindings, PowersOfTwoWorkOnThe32BitPattern)
{
    const int32_t kMin = std::numeric_limits<int32_t>::min();
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case
    {
        // For 5 the neighbours are 4 and 8, at distances 1 and 3, so the closest is 4. For 6 both
        // are 2 away and the tie goes up to 8. The smallest int has only the top bit set, so it
        // counts as a power of two and is its own next power.
        int32_t value, next, closest;
        bool isPower;
    };
    // Negative values are large unsigned numbers: the next power wraps to 0 above 2^31, and the
    // closest power then compares against that 0 in unsigned arithmetic.
    const Case cases[] = {
        {0, 0, 0, true},           {1, 1, 1, true},          {2, 2, 2, true},         {3, 4, 4, false},
        {5, 8, 4, false},          {6, 8, 8, false},         {64, 64, 64, true},      {65, 128, 64, false},
        {kMin, kMin, kMin, true},  {kMax, kMin, kMin, false}, {-1, 0, 0, false},      {kMin + 1, 0, 0, false},
        {0x40000001, kMin, 0x40000000, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CallInt("NextPowerOfTwo", c.value), c.next) << c.value;
        EXPECT_EQ(CallInt("ClosestPowerOfTwo", c.value), c.closest) << c.value;
        EXPECT_EQ(CallBool("IsPowerOfTwo", c.value), c.isPower) << c.value;
    }
}

// Calls the native function directly. MathfCallsAgreeWithTheMathLayer ties the script call to it,
// so these properties hold for scripts up to the shift and scale applied there.
TEST(MathBindings, PerlinNoiseIsMirroredAndZeroOnTheLattice)
{
    for (float x : {0.0f, 1.0f, 7.0f, 300.0f})
        EXPECT_EQ(PerlinNoise2D(x, 2.0f), 0.0f);
    for (float x : {0.3f, 12.7f, 1000.25f})
        for (float y : {0.1f, 5.5f})
        {
            EXPECT_EQ(PerlinNoise2D(-x, y), PerlinNoise2D(x, y));
            EXPECT_EQ(PerlinNoise2D(x, -y), PerlinNoise2D(x, y));
            const float v = PerlinNoise2D(x, y);
            EXPECT_TRUE(v > -1.0f && v < 1.0f) << v;
        }
    // Non-finite coordinates count as 0 rather than converting to an undefined cell.
    EXPECT_EQ(PerlinNoise2D(kNaN, kInf), PerlinNoise2D(0.0f, 0.0f));
}

// --- Gradients ---

MonoObject* MakeGradient()
{
    return Call("GradientProbes", "Make", nullptr);
}

// The pointer is borrowed from the script object, which decides when the gradient is released. It
// becomes null once Cleanup has run.
Gradient* NativeGradient(MonoObject* gradient)
{
    return static_cast<Gradient*>(GetScriptRecordPointer(gradient));
}

// Keeps a null array distinct from an empty one. The setters accept an empty array, but answer
// null with a logged error.
MonoArray* Maybe(const Floats* values)
{
    return values != nullptr ? ToArray(*values) : nullptr;
}

Floats GetKeys(MonoObject* gradient, const char* method)
{
    void* args[] = {gradient};
    return FromArray(reinterpret_cast<MonoArray*>(Call("GradientProbes", method, args)));
}

Floats Evaluate(MonoObject* gradient, float t)
{
    void* args[] = {gradient, &t};
    return FromArray(reinterpret_cast<MonoArray*>(Call("GradientProbes", "Evaluate", args)));
}

std::vector<GradientColorKey> NativeColorKeys(const Floats& values)
{
    std::vector<GradientColorKey> keys;
    // Five floats make one key. Adding 4 to i, instead of subtracting it from the size, avoids
    // unsigned wrap-around for an empty vector, and an incomplete key at the end is dropped.
    for (size_t i = 0; i + 4 < values.size(); i += 5)
        keys.push_back({ColorRGBAf(values[i], values[i + 1], values[i + 2], values[i + 3]), values[i + 4]});
    return keys;
}

std::vector<GradientAlphaKey> NativeAlphaKeys(const Floats& values)
{
    std::vector<GradientAlphaKey> keys;
    for (size_t i = 0; i + 1 < values.size(); i += 2)
        keys.push_back({values[i], values[i + 1]});
    return keys;
}

// The keys and colours a native gradient reports, as the script calls give them.
void ExpectGradientMatches(MonoObject* gradient, const Gradient& expected, const std::string& label)
{
    Floats colors, alphas;
    for (int i = 0; i < expected.GetNumColorKeys(); ++i)
    {
        // The gradient stores channels in 8 bits and times in 16, so scripts read back steps of
        // 1/255 and 1/65535: 0.25 can't return exactly, as it would need 63.75 steps. The alpha of
        // a colour key is reported as 1 whatever was set, because alpha has its own keys.
        const ColorRGBA32& k = expected.GetKey(i);
        colors.insert(colors.end(), {k.r / 255.0f, k.g / 255.0f, k.b / 255.0f, 1.0f, expected.GetColorTime(i) / 65535.0f});
    }
    for (int i = 0; i < expected.GetNumAlphaKeys(); ++i)
        alphas.insert(alphas.end(), {expected.GetKey(i).a / 255.0f, expected.GetAlphaTime(i) / 65535.0f});
    ExpectSame(("colorKeys " + label).c_str(), {}, GetKeys(gradient, "GetColorKeys"), colors);
    ExpectSame(("alphaKeys " + label).c_str(), {}, GetKeys(gradient, "GetAlphaKeys"), alphas);
    for (float t : {-0.5f, 0.0f, 0.2f, 0.5f, 0.77f, 1.0f, 1.5f, kNaN, kInf, -kInf})
    {
        // NaN fails t > 0 and becomes 0, so the native gradient receives only values from 0 to 1.
        // The script call gets the raw t and has to reach the same colour.
        const float clamped = !(t > 0.0f) ? 0.0f : (t > 1.0f ? 1.0f : t);
        const ColorRGBA32 c = expected.Evaluate(clamped);
        ExpectSame(("Evaluate " + label).c_str(), {t}, Evaluate(gradient, t),
                   {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f});
    }
}

TEST(GradientBindings, ANewGradientHasTwoWhiteOpaqueKeys)
{
    MonoObject* gradient = MakeGradient();
    ASSERT_NE(NativeGradient(gradient), nullptr);
    EXPECT_EQ(GetKeys(gradient, "GetColorKeys"), (Floats{1, 1, 1, 1, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(GetKeys(gradient, "GetAlphaKeys"), (Floats{1, 0, 1, 1}));
    ExpectGradientMatches(gradient, Gradient(), "new");
}

TEST(GradientBindings, KeysSetFromScriptsMatchTheNativeGradient)
{
    struct Case
    {
        const char* label;
        Floats colors; // r, g, b, a, time
        Floats alphas; // alpha, time
    };
    // The rows go through the script setters and the native ones, so clamping, sorting and
    // rounding need only agree. Eight keys is the largest accepted count; nine is covered by the
    // test for invalid arrays. In the empty row the native setters get a count of 0.
    const Case cases[] = {
        {"two keys", {1, 0, 0, 0.2f, 0, 0, 0, 1, 1, 1}, {0, 0, 1, 1}},
        {"unsorted", {0, 1, 0, 1, 0.8f, 1, 0, 0, 1, 0.2f, 0, 0, 1, 1, 0.5f}, {0.5f, 0.9f, 0.1f, 0.1f}},
        {"one key", {0.25f, 0.5f, 0.75f, 1, 0.4f}, {0.3f, 0.6f}},
        {"none", {}, {}},
        {"out of range", {2, -1, 0.5f, 9, -3, 0.5f, 0.5f, 0.5f, 1, 7}, {-1, -1, 9, 9}},
        {"NaN and infinities", {kNaN, kInf, -kInf, kNaN, kNaN, 1, kNaN, 0, 1, kInf}, {kNaN, kNaN, kInf, -kInf}},
        {"eight keys",
         {0, 0, 0, 1, 0, 0.1f, 0, 0, 1, 0.1f, 0.2f, 0, 0, 1, 0.2f, 0.3f, 0, 0, 1, 0.3f, 0.4f, 0, 0, 1, 0.4f,
          0.5f, 0, 0, 1, 0.5f, 0.6f, 0, 0, 1, 0.6f, 0.7f, 0, 0, 1, 1},
         {0, 0, 0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f, 0.4f, 0.4f, 0.5f, 0.5f, 0.6f, 0.6f, 1, 1}},
    };
    for (const Case& c : cases)
    {
        const std::vector<GradientColorKey> colors = NativeColorKeys(c.colors);
        const std::vector<GradientAlphaKey> alphas = NativeAlphaKeys(c.alphas);
        // Each setter, then SetKeys with both.
        MonoObject* gradient = MakeGradient();
        void* colorArgs[] = {gradient, ToArray(c.colors)};
        Call("GradientProbes", "SetColorKeys", colorArgs);
        void* alphaArgs[] = {gradient, ToArray(c.alphas)};
        Call("GradientProbes", "SetAlphaKeys", alphaArgs);
        // The native setters run in the same order as the script calls above, colours first, so
        // both gradients pass through the same intermediate state.
        Gradient expected;
        expected.SetColorKeys(colors.data(), (int)colors.size());
        expected.SetAlphaKeys(alphas.data(), (int)alphas.size());
        ExpectGradientMatches(gradient, expected, c.label);

        MonoObject* both = MakeGradient();
        void* bothArgs[] = {both, ToArray(c.colors), ToArray(c.alphas)};
        Call("GradientProbes", "SetKeys", bothArgs);
        Gradient expectedBoth;
        expectedBoth.SetKeys(colors.data(), (int)colors.size(), alphas.data(), (int)alphas.size());
        ExpectGradientMatches(both, expectedBoth, std::string(c.label) + " (SetKeys)");
    }
}

TEST(GradientBindings, NaNChannelsAndTimesBecomeZero)
{
    MonoObject* gradient = MakeGradient();
    // The first key is (NaN, 1, NaN, 1) at time NaN and the second (1, NaN, 1, 1) at time 1. With
    // each NaN read as 0 they come back as (0, 1, 0, 1) at 0 and (1, 0, 1, 1) at 1. The result is
    // spelled out, so it doesn't depend on the native gradient.
    void* colorArgs[] = {gradient, ToArray({kNaN, 1, kNaN, 1, kNaN, 1, kNaN, 1, 1, 1})};
    Call("GradientProbes", "SetColorKeys", colorArgs);
    void* alphaArgs[] = {gradient, ToArray({kNaN, kNaN, 1, 1})};
    Call("GradientProbes", "SetAlphaKeys", alphaArgs);
    EXPECT_EQ(GetKeys(gradient, "GetColorKeys"), (Floats{0, 1, 0, 1, 0, 1, 0, 1, 1, 1}));
    EXPECT_EQ(GetKeys(gradient, "GetAlphaKeys"), (Floats{0, 0, 1, 1}));
    EXPECT_EQ(Evaluate(gradient, kNaN), Evaluate(gradient, 0.0f));
    EXPECT_EQ(Evaluate(gradient, -0.5f), Evaluate(gradient, 0.0f));
    EXPECT_EQ(Evaluate(gradient, 1.5f), Evaluate(gradient, 1.0f));
}

TEST(GradientBindings, InvalidKeyArraysAreLoggedAndLeaveTheGradientUnchanged)
{
    Floats nine;
    for (int i = 0; i < 9; ++i)
        nine.insert(nine.end(), {0.1f * i, 0, 0, 1, 0.1f * i});
    Floats nineAlphas;
    for (int i = 0; i < 9; ++i)
        nineAlphas.insert(nineAlphas.end(), {0.5f, 0.1f * i});
    const Floats twoColors = {1, 0, 0, 1, 0, 0, 0, 1, 1, 1};
    const Floats twoAlphas = {0, 0, 1, 1};
    struct Case
    {
        const char* label;
        const char* method; // SetColorKeys, SetAlphaKeys or SetKeys
        // A null pointer here stands for a null C# array. SetColorKeys and SetAlphaKeys take only
        // the matching column, so the other one is ignored in their rows.
        const Floats* colors;
        const Floats* alphas;
        const char* error;
    };
    // The rows fix the order of checks: colours come before alphas, and only the first problem is
    // reported. The last two rows have valid colours, which must not be applied when the alpha
    // array is then rejected.
    const Case cases[] = {
        {"nine colour keys", "SetColorKeys", &nine, nullptr, "Max number of color keys is 8 (given 9)"},
        {"nine alpha keys", "SetAlphaKeys", nullptr, &nineAlphas, "Max number of alpha keys is 8 (given 9)"},
        {"null colours", "SetColorKeys", nullptr, nullptr, "SetKeys: Invalid input ColorKey array"},
        {"null alphas", "SetAlphaKeys", nullptr, nullptr, "SetKeys: Invalid input AlphaKey array"},
        {"both null", "SetKeys", nullptr, nullptr, "SetKeys: Invalid input ColorKey array"},
        {"nine colours, null alphas", "SetKeys", &nine, nullptr, "Max number of color keys is 8 (given 9)"},
        {"good colours, nine alphas", "SetKeys", &twoColors, &nineAlphas, "Max number of alpha keys is 8 (given 9)"},
        {"good colours, null alphas", "SetKeys", &twoColors, nullptr, "SetKeys: Invalid input AlphaKey array"},
    };
    for (const Case& c : cases)
    {
        MonoObject* gradient = MakeGradient();
        const std::vector<GradientColorKey> colors = NativeColorKeys(twoColors);
        const std::vector<GradientAlphaKey> alphas = NativeAlphaKeys(twoAlphas);
        // Red to blue with rising alpha differs from the white opaque default, so a rejected call
        // that reset the gradient would be caught as well as one that stored part of its input.
        void* setup[] = {gradient, ToArray(twoColors), ToArray(twoAlphas)};
        Call("GradientProbes", "SetKeys", setup);
        Gradient before;
        before.SetKeys(colors.data(), 2, alphas.data(), 2);

        // Starts after the setup call, so the counts cover only the call under test. One message
        // in total and one with the expected text together rule out a second error for the other
        // array.
        LogCapture log(LogCapture::kQuietConsole);
        const bool isSetKeys = std::strcmp(c.method, "SetKeys") == 0;
        void* oneArgs[] = {gradient, Maybe(std::strcmp(c.method, "SetColorKeys") == 0 ? c.colors : c.alphas)};
        void* twoArgs[] = {gradient, Maybe(c.colors), Maybe(c.alphas)};
        Call("GradientProbes", c.method, isSetKeys ? twoArgs : oneArgs);
        EXPECT_EQ(log.Count(), 1) << c.label;
        EXPECT_EQ(log.Count(c.error), 1) << c.label;
        if (log.Count() > 0)
        {
            EXPECT_EQ(log.Entries()[0].Type(), LogType::Error) << c.label;
        }
        ExpectGradientMatches(gradient, before, c.label);
    }
}

TEST(GradientBindings, CallsWithoutAGradientRaiseNullReference)
{
    MonoObject* exception = nullptr;
    // Passing the exception pointer keeps Call from reporting the expected throw as a failure.
    Call("GradientProbes", "EvaluateNull", nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(exception)), "NullReferenceException");
}

// Runs the engine class's parameterless Cleanup on the object itself and returns what it threw, or
// null. A missing method also returns null, but records a failure first.
MonoObject* CallCleanup(MonoObject* object, const char* className)
{
    MonoClass* klass = mono_class_from_name(GetScriptTestEngineImage(), "KavraEngine", className);
    MonoMethod* cleanup = klass != nullptr ? mono_class_get_method_from_name(klass, "Cleanup", 0) : nullptr;
    if (cleanup == nullptr)
    {
        ADD_FAILURE() << "no " << className << ".Cleanup";
        return nullptr;
    }
    MonoObject* exception = nullptr;
    mono_runtime_invoke(cleanup, object, nullptr, &exception);
    return exception;
}

TEST(GradientBindings, CleanUpClearsTheFieldSoASecondOneFreesNothing)
{
    for (const char* className : {"Gradient", "AnimationCurve"})
    {
        MonoObject* object = std::strcmp(className, "Gradient") == 0
                                 ? MakeGradient()
                                 : Call("GradientProbes", "MakeEmptyCurve", nullptr);
        // A record must exist at the start, otherwise the null check after Cleanup would prove
        // nothing. The second Cleanup then has to cope with the empty field without throwing or
        // queueing a release.
        ASSERT_NE(GetScriptRecordPointer(object), nullptr) << className;
        // On the main thread the release runs at once; the field is cleared first.
        EXPECT_EQ(CallCleanup(object, className), nullptr);
        EXPECT_EQ(GetScriptRecordPointer(object), nullptr) << className;
        EXPECT_EQ(CallCleanup(object, className), nullptr);
        EXPECT_EQ(GetQueuedMainThreadReleaseCount(), 0u);
    }
    // A call after clean-up raises instead of reading freed memory; a set call checks its array
    // first, so a bad array only logs.
    MonoObject* gradient = MakeGradient();
    CallCleanup(gradient, "Gradient");
    float t = 0.5f;
    void* args[] = {gradient, &t};
    MonoObject* exception = nullptr;
    Call("GradientProbes", "Evaluate", args, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(exception)), "NullReferenceException");
    {
        LogCapture log(LogCapture::kQuietConsole);
        exception = nullptr;
        // The record is already gone, so a single logged error and no exception show that the
        // array is checked before the record is looked up.
        void* nullKeys[] = {gradient, nullptr};
        Call("GradientProbes", "SetColorKeys", nullKeys, &exception);
        EXPECT_EQ(exception, nullptr);
        EXPECT_EQ(log.Count("SetKeys: Invalid input ColorKey array"), 1);
    }
    // This array holds one valid key, so it passes the array check and the call gets as far as the
    // missing record.
    void* keys[] = {gradient, ToArray({1, 1, 1, 1, 0})};
    Call("GradientProbes", "SetColorKeys", keys, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(exception)), "NullReferenceException");
}

TEST(GradientBindings, FinalizersHandTheirRecordsToTheMainThread)
{
    // Garbage of earlier tests goes first.
    CollectScriptGarbage();
    // Collecting comes before draining because finalizers are what fill the queue. Leftover
    // records would otherwise count towards the four expected below.
    DrainMainThreadReleases();
    uint32_t handles[4] = {};
    // The objects are created on another thread so that this thread's stack holds no reference
    // that would keep them alive. Weak handles let the test observe them without preventing their
    // collection.
    RunOnFreshScriptThread([&] {
        handles[0] = mono_gchandle_new_weakref(Call("GradientProbes", "Make", nullptr), false);
        handles[1] = mono_gchandle_new_weakref(Call("GradientProbes", "Make", nullptr), false);
        handles[2] = mono_gchandle_new_weakref(Call("GradientProbes", "MakeEmptyCurve", nullptr), false);
        handles[3] = mono_gchandle_new_weakref(Call("GradientProbes", "MakeEmptyCurve", nullptr), false);
    });
    CollectScriptGarbage();
    for (uint32_t handle : handles)
    {
        // A null target shows that the object was collected. The handle itself is a separate
        // resource and still has to be freed.
        EXPECT_EQ(mono_gchandle_get_target(handle), nullptr);
        mono_gchandle_free(handle);
    }
    // Finalizers ran on the runtime's finalizer thread: their records wait for the main thread.
    // (At least ours: an earlier object still seen on a stack may be finalized now too.)
    EXPECT_GE(GetQueuedMainThreadReleaseCount(), 4u);
    DrainMainThreadReleases();
    EXPECT_EQ(GetQueuedMainThreadReleaseCount(), 0u);
}

// --- Curves ---

MonoObject* MakeCurve(const Floats& keys)
{
    void* args[] = {ToArray(keys)};
    return Call("GradientProbes", "MakeCurve", args);
}

// Without a result the filler value is returned, so a failed call shows up as a mismatch.
float EvaluateCurve(MonoObject* curve, float t)
{
    void* args[] = {curve, &t};
    MonoObject* boxed = Call("GradientProbes", "EvaluateCurve", args);
    return boxed != nullptr ? *static_cast<float*>(mono_object_unbox(boxed)) : -12345.0f;
}

TEST(CurveBindings, CurvesFromScriptsMatchTheNativeCurve)
{
    // Covers no keys, a single key, a plain pair, three keys with different slopes, and non-finite
    // values, which must come back from CurveKeys unchanged.
    const std::vector<Floats> tables = {
        {},
        {0.5f, 3, 0, 0},
        {0, 0, 0, 0, 1, 1, 0, 0},
        {0, 0, 1, 1, 0.5f, 2, 0, 0, 2, -1, -3, -3},
        {0, kNaN, 0, 0, 1, kInf, 0, 0},
    };
    for (const Floats& keys : tables)
    {
        MonoObject* curve = MakeCurve(keys);
        AnimationCurve expected;
        // Reads the float table directly as key frames. This works only while KeyframeTpl<float>
        // is exactly four floats in the order of the table; another member would break both the
        // cast and the division by 4. An empty table gives an empty range.
        const KeyframeTpl<float>* first = reinterpret_cast<const KeyframeTpl<float>*>(keys.data());
        expected.Assign(first, first + keys.size() / 4);
        void* args[] = {curve};
        MonoObject* length = Call("GradientProbes", "CurveLength", args);
        ASSERT_NE(length, nullptr);
        EXPECT_EQ(*static_cast<int32_t*>(mono_object_unbox(length)), (int32_t)(keys.size() / 4));
        ExpectSame("AnimationCurve.keys", keys,
                   FromArray(reinterpret_cast<MonoArray*>(Call("GradientProbes", "CurveKeys", args))), keys);
        // The times lie before, on, between and after the keys, so the behaviour outside the
        // curve's range is compared too.
        for (float t : {-1.0f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 3.0f, kNaN, kInf, -kInf})
            ExpectSame("AnimationCurve.Evaluate", Cat(keys, {t}), {EvaluateCurve(curve, t)}, {expected.Evaluate(t)});
    }

    // Keys replaced and added from scripts.
    MonoObject* curve = MakeCurve({});
    void* setArgs[] = {curve, ToArray({0, 1, 0, 0, 2, 5, 0, 0})};
    Call("GradientProbes", "SetCurveKeys", setArgs);
    float time = 1.0f, value = 4.0f;
    void* addArgs[] = {curve, &time, &value};
    // The curve has keys at times 0 and 2, so a key at time 1 goes between them and gets index 1.
    // Adding it again returns -1, because that time is taken, and leaves three keys of four
    // floats, 12 in all.
    MonoObject* index = Call("GradientProbes", "AddCurveKey", addArgs);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(mono_object_unbox(index)), 1);
    index = Call("GradientProbes", "AddCurveKey", addArgs);
    EXPECT_EQ(*static_cast<int32_t*>(mono_object_unbox(index)), -1);
    void* args[] = {curve};
    const Floats keys = FromArray(reinterpret_cast<MonoArray*>(Call("GradientProbes", "CurveKeys", args)));
    ASSERT_EQ(keys.size(), 12u);
    // Slots 4 and 5 are the time and value of the second key, which confirms that the new key was
    // placed in time order.
    EXPECT_EQ(keys[4], 1.0f);
    EXPECT_EQ(keys[5], 4.0f);
}
} // namespace
