/*
 * Checks 4x4 and 3x3 matrix inversion, composition, projection, point transforms and scale
 * classification against identities, hand-computed numbers or slower reference products. Random
 * cases come from RandomTRS fed by a generator with a fixed seed per test, so the draws repeat
 * from run to run. Accumulated rounding is absorbed by absolute tolerances, while exact or
 * bytewise comparison is kept for results that must not differ at all, such as in-place calls.
 * Inversion tests multiply the result back by its source rather than trusting one routine to
 * confirm another.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "MathTestUtility.h"
#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rotations.h"

// Builds an affine matrix that can be inverted: scale components stay between 0.2 and 3 in
// magnitude, so the determinant is at least about 0.008 in size, far from the rejection threshold
// of InvertAffine.
static Matrix4x4f RandomTRS(MathRandom& random)
{
    Vector3f scale = random.Vector(0.2f, 3.0f);
    // Negating one axis makes the determinant negative, so roughly three in ten matrices also flip
    // handedness.
    if (random.Range(0, 1) < 0.3f)
        scale.x = -scale.x; // mirrored
    Matrix4x4f m;
    m.SetTRS(random.Vector(-50, 50), random.Rotation(), scale);
    return m;
}

TEST(Matrix4x4, InverseTimesMatrixIsIdentityOnRandomInputs)
{
    MathRandom random(1234);
    for (int i = 0; i < 500; ++i)
    {
        const Matrix4x4f m = RandomTRS(random);
        Matrix4x4f full, affine, product;
        ASSERT_TRUE(Matrix4x4f::InvertFull(m, full));
        ASSERT_TRUE(Matrix4x4f::InvertAffine(m, affine));
        // Multiplying back gives a check that doesn't depend on the other inverse; the direct
        // comparison below then ties the two routines together.
        MultiplyMatrices4x4(full, m, product);
        EXPECT_TRUE(product.IsIdentity(1e-3f)) << "full " << i;
        MultiplyMatrices4x4(affine, m, product);
        EXPECT_TRUE(product.IsIdentity(1e-3f)) << "affine " << i;
        EXPECT_TRUE(MatricesNear(full, affine, 1e-3f)) << i;
    }
}

TEST(Matrix4x4, InvertFullOfRandomProjectiveMatrices)
{
    MathRandom random(77);
    for (int i = 0; i < 300; ++i)
    {
        Matrix4x4f m;
        for (int k = 0; k < 16; ++k)
            m[k] = random.Range(-4, 4);
        // Nearly singular matrices magnify rounding beyond the 1e-3 tolerance, so they are
        // skipped. The sixteen draws are already consumed, so a skip leaves later matrices
        // unchanged.
        if (std::fabs(m.GetDeterminant()) < 0.5)
            continue;
        Matrix4x4f inverse, product;
        ASSERT_TRUE(Matrix4x4f::InvertFull(m, inverse));
        MultiplyMatrices4x4(m, inverse, product);
        EXPECT_TRUE(product.IsIdentity(1e-3f)) << i;
    }
}

TEST(Matrix4x4, InvertFullFailuresZeroTheOutput)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), Quaternionf::identity(), Vector3f(1, 2, 3));
    // Column 1 was (0, 2, 0, 0), so clearing it makes the matrix exactly singular whatever the
    // other columns hold.
    m.Get(0, 1) = m.Get(1, 1) = m.Get(2, 1) = m.Get(3, 1) = 0.0f; // zero column
    Matrix4x4f out;
    // Starting from identity means the zeros checked below can only have been written by the
    // failing call.
    out.SetIdentity();
    EXPECT_FALSE(Matrix4x4f::InvertFull(m, out));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], 0.0f);

    Matrix4x4f zero;
    zero.SetZero();
    EXPECT_FALSE(Matrix4x4f::InvertFull(zero, out));
}

TEST(Matrix4x4, InvertFullSwapsRowsForAPermutation)
{
    // The leading element is 0, so elimination cannot start without exchanging rows 0 and 1. A
    // single swap is its own inverse, and with only zeros and ones the result can be compared
    // exactly.
    const float rows[4][4] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const Matrix4x4f m = MatrixFromRows(rows);
    Matrix4x4f inverse;
    ASSERT_TRUE(Matrix4x4f::InvertFull(m, inverse));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(inverse[i], m[i]);
}

TEST(Matrix4x4, InvertFullInPlaceMatchesSeparateOutput)
{
    MathRandom random(5);
    Matrix4x4f m = RandomTRS(random);
    // The bottom row becomes (0.25, 0, 0, 1), so the general inverse is needed.
    m.Get(3, 0) = 0.25f; // not affine
    Matrix4x4f separate;
    ASSERT_TRUE(Matrix4x4f::InvertFull(m, separate));
    // The separate result must be taken first because this call overwrites its own input. Equality
    // is exact: aliasing must not change even the rounding.
    ASSERT_TRUE(Matrix4x4f::InvertFull(m, m));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], separate[i]);
}

TEST(Matrix4x4, InvertAffineThresholdAndBottomRow)
{
    Matrix4x4f m, out;
    // The determinant is about 1e-15 here and is rejected; the 1e-4 scale below gives about 1e-12
    // and is accepted, which brackets the threshold.
    m.SetScale(Vector3f(1e-5f, 1e-5f, 1e-5f));
    out.SetIdentity();
    EXPECT_FALSE(Matrix4x4f::InvertAffine(m, out));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], 0.0f);

    m.SetScale(Vector3f(1e-4f, 1e-4f, 1e-4f));
    EXPECT_TRUE(Matrix4x4f::InvertAffine(m, out));
    EXPECT_NEAR(out.Get(0, 0), 1e4f, 1.0f);

    m.SetTranslate(Vector3f(1, 2, 3));
    // InvertAffine must ignore whatever the input's bottom row holds and write (0, 0, 0, 1)
    // itself, so these odd values may not leak into the translation either.
    m.Get(3, 0) = 5.0f;
    m.Get(3, 3) = 7.0f;
    ASSERT_TRUE(Matrix4x4f::InvertAffine(m, out));
    EXPECT_EQ(out.Get(3, 0), 0.0f);
    EXPECT_EQ(out.Get(3, 3), 1.0f);
    EXPECT_TRUE(VectorsNear(out.GetPosition(), Vector3f(-1, -2, -3), 0));

    // In place.
    m.SetTRS(Vector3f(4, 5, 6), EulerToQuaternion(Vector3f(0.3f, 0.2f, 0.1f)), Vector3f(2, 2, 2));
    Matrix4x4f separate;
    ASSERT_TRUE(Matrix4x4f::InvertAffine(m, separate));
    ASSERT_TRUE(Matrix4x4f::InvertAffine(m, m));
    // Comparing bytes is stricter than comparing floats, as it also tells 0 from -0.
    EXPECT_EQ(std::memcmp(&m, &separate, sizeof(m)), 0);
}

TEST(Matrix4x4, Projections)
{
    Matrix4x4f m;
    // The diagonal is cot(30 degrees) = 1.7320508. Depth terms are -(3 + 1) / (3 - 1) = -2 and -2
    // * 3 * 1 / (3 - 1) = -3.
    m.SetPerspective(60, 1, 1, 3);
    EXPECT_NEAR(m.Get(1, 1), 1.7320508f, 1e-5f);
    EXPECT_NEAR(m.Get(0, 0), 1.7320508f, 1e-5f);
    EXPECT_FLOAT_EQ(m.Get(2, 2), -2.0f);
    EXPECT_FLOAT_EQ(m.Get(2, 3), -3.0f);
    EXPECT_EQ(m.Get(3, 2), -1.0f);
    EXPECT_EQ(m.Get(3, 3), 0.0f);
    // Near maps to depth -1, far to +1.
    Vector3f p;
    // At z = -1 the clip depth is 2 - 3 = -1 with w = 1; at z = -3 it is 6 - 3 = 3 with w = 3,
    // giving +1 after the divide.
    ASSERT_TRUE(m.PerspectiveMultiplyPoint3(Vector3f(0, 0, -1), p));
    EXPECT_NEAR(p.z, -1.0f, 1e-6f);
    ASSERT_TRUE(m.PerspectiveMultiplyPoint3(Vector3f(0, 0, -3), p));
    EXPECT_NEAR(p.z, 1.0f, 1e-6f);

    // For depth range 0 to 2 both terms are -1: scale -2 / (2 - 0) and offset -(2 + 0) / (2 - 0).
    m.SetOrtho(-1, 1, -1, 1, 0, 2);
    EXPECT_EQ(m.Get(2, 2), -1.0f);
    EXPECT_EQ(m.Get(2, 3), -1.0f);
    EXPECT_EQ(m.Get(3, 3), 1.0f);
    EXPECT_EQ(m.Get(0, 3), 0.0f);

    // Edges at +-1 on a near plane at distance 1 mean a half angle of 45 degrees, the same view as
    // a 90 degree perspective.
    Matrix4x4f frustum, perspective;
    frustum.SetFrustum(-1, 1, -1, 1, 1, 10);
    perspective.SetPerspective(90, 1, 1, 10);
    EXPECT_TRUE(MatricesNear(frustum, perspective, 1e-5f));

    // The first argument is already the cotangent, so it lands unchanged on both diagonal entries.
    m.SetPerspectiveCotan(2, 1, 3);
    EXPECT_EQ(m.Get(0, 0), 2.0f);
    EXPECT_EQ(m.Get(1, 1), 2.0f);
}

TEST(Matrix4x4, TRSEqualsProductAndTRInverse)
{
    MathRandom random(9);
    for (int i = 0; i < 100; ++i)
    {
        const Vector3f p = random.Vector(-10, 10);
        const Quaternionf q = random.Rotation();
        const Vector3f s = random.Vector(0.5f, 2);
        Matrix4x4f t, r, sc, tr, trs, expected;
        t.SetTranslate(p);
        QuaternionToMatrix4x4(q, r);
        sc.SetScale(s);
        MultiplyMatrices4x4(t, r, tr);
        // The order is translation * rotation * scale, so a point is scaled first and moved last.
        MultiplyMatrices4x4(tr, sc, expected);
        trs.SetTRS(p, q, s);
        EXPECT_TRUE(MatricesNear(trs, expected, 1e-5f));

        // Translate and Scale multiply on the right.
        Matrix4x4f built;
        built.SetIdentity();
        built.Translate(p);
        built *= r;
        built.Scale(s);
        EXPECT_TRUE(MatricesNear(built, expected, 1e-5f));

        Matrix4x4f inverse, product;
        // SetTR replaces the earlier product. No scale takes part, because SetTRInverse receives
        // only a position and a rotation.
        tr.SetTR(p, q);
        inverse.SetTRInverse(p, q);
        MultiplyMatrices4x4(inverse, tr, product);
        EXPECT_TRUE(product.IsIdentity(1e-4f)) << i;
    }
}

TEST(Matrix4x4, MultiplyVariantsAgree)
{
    MathRandom random(31);
    Matrix4x4f a[4], b[4], out[4], outBase[4];
    Matrix4x4f base = RandomTRS(random);
    for (int i = 0; i < 4; ++i)
    {
        a[i] = RandomTRS(random);
        b[i] = RandomTRS(random);
    }
    MultiplyMatrixArray4x4(a, b, out, 4);
    MultiplyMatrixArrayWithBase4x4(base, a, b, outBase, 4);
    for (int i = 0; i < 4; ++i)
    {
        Matrix4x4f reference;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
            {
                // Summing in double keeps the reference's own rounding well below the float error
                // being measured.
                double sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += (double)a[i].Get(r, k) * b[i].Get(k, c);
                reference.Get(r, c) = (float)sum;
            }
        EXPECT_TRUE(MatricesNear(out[i], reference, 1e-3f));
        Matrix4x4f affine;
        // The 3x4 product fits here because both inputs have the bottom row (0, 0, 0, 1).
        MultiplyMatrices3x4(a[i], b[i], affine);
        EXPECT_TRUE(MatricesNear(affine, reference, 1e-3f));

        Matrix4x4f withBase, temp;
        MultiplyMatrices4x4(base, a[i], temp);
        MultiplyMatrices4x4(temp, b[i], withBase);
        EXPECT_TRUE(MatricesNear(outBase[i], withBase, 1e-3f));

        // operator*= with itself.
        Matrix4x4f self = a[i], square;
        MultiplyMatrices4x4(a[i], a[i], square);
        // The right operand is also the destination, so elements must not be overwritten while
        // they are still needed.
        self *= self;
        EXPECT_TRUE(MatricesNear(self, square, 1e-3f));
    }
}

TEST(Matrix4x4, PointTransformsAndStrides)
{
    Matrix4x4f m;
    // Scale 2, then a quarter turn about y, then the offset: (1, 0, 0) becomes (2, 0, 0), (0, 0,
    // -2) and finally (1, 2, 1). The 3x3 variant stops before the offset.
    m.SetTRS(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0, 1.5707964f, 0)), Vector3f(2, 2, 2));
    const Vector3f in[2] = {Vector3f(1, 0, 0), Vector3f(0, 0, 1)};
    Vector3f out[2];
    Matrix4x4f::TransformPointsAffine(m, in, out, 2);
    EXPECT_TRUE(VectorsNear(out[0], Vector3f(1, 2, 1), 1e-5f));
    EXPECT_TRUE(VectorsNear(out[1], Vector3f(3, 2, 3), 1e-5f));
    TransformPoints3x3(m, in, out, 2);
    EXPECT_TRUE(VectorsNear(out[0], Vector3f(0, 0, -2), 1e-5f));

    struct Vertex { Vector3f position; float pad; };
    Vertex vertices[2] = {{in[0], 7}, {in[1], 8}};
    Vertex results[2] = {};
    TransformPointsAffineStrided(m, vertices, sizeof(Vertex), results, sizeof(Vertex), 2);
    EXPECT_TRUE(VectorsNear(results[1].position, Vector3f(3, 2, 3), 1e-5f));
    // The source pad was 8, so a zero here shows that only the position is written and the bytes
    // between positions are left alone.
    EXPECT_EQ(results[1].pad, 0.0f);
    TransformPoints3x3Strided(m, vertices, sizeof(Vertex), results, sizeof(Vertex), 2);
    EXPECT_TRUE(VectorsNear(results[1].position, Vector3f(2, 0, 0), 1e-5f));
}

TEST(Matrix4x4, IdentityTestIsStrict)
{
    Matrix4x4f m;
    m.SetIdentity();
    EXPECT_TRUE(m.IsIdentity(Vector3f::epsilon));
    // A deviation of 1e-5 must already fail while 9e-6 passes, which pins down the edge of the
    // tolerance.
    m.Get(1, 2) = 1e-5f;
    EXPECT_FALSE(m.IsIdentity(Vector3f::epsilon));
    m.Get(1, 2) = 9e-6f;
    EXPECT_TRUE(m.IsIdentity(Vector3f::epsilon));
}

TEST(Matrix4x4, TransposeAndDeterminant)
{
    MathRandom random(3);
    Matrix4x4f m = RandomTRS(random), t, tt;
    TransposeMatrix4x4(m, t);
    tt = t;
    tt.Transpose();
    // Transposing only moves values, so doing it twice must restore every bit.
    EXPECT_EQ(std::memcmp(&tt, &m, sizeof(m)), 0);
    EXPECT_EQ(t.Get(0, 3), m.Get(3, 0));
    Matrix4x4f s;
    s.SetScale(Vector3f(2, 3, 4));
    EXPECT_DOUBLE_EQ(s.GetDeterminant(), 24.0);
    const float rows[4][4] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    EXPECT_DOUBLE_EQ(MatrixFromRows(rows).GetDeterminant(), -1.0);
}

TEST(Matrix4x4, ClassifyMatrixScaleTable)
{
    struct Case { Vector3f scale; int kind; float uniform; };
    // Deviations of 2e-5 and 1e-6 fall on either side of the tolerance. Mirroring is not reported:
    // (-2, 2, 2) counts as uniform 2. Non-uniform cases report 1.
    const Case cases[] = {
        {Vector3f(1, 1, 1), kNoScaleTransform, 1.0f},
        {Vector3f(2, 2, 2), kUniformScaleTransform, 2.0f},
        {Vector3f(1, 1, 1.00002f), kNonUniformScaleTransform, 1.0f},
        {Vector3f(1, 1, 1.000001f), kNoScaleTransform, 1.0f},
        {Vector3f(1, 0, 1), kNonUniformScaleTransform, 1.0f},
        {Vector3f(-2, 2, 2), kUniformScaleTransform, 2.0f},
        {Vector3f(1, 2, 3), kNonUniformScaleTransform, 1.0f},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(5, 6, 7), EulerToQuaternion(Vector3f(0.5f, 1, 2)), c.scale);
        // No expected value is -1, so a kind that forgot to write the scale would be noticed.
        float uniform = -1.0f;
        EXPECT_EQ(ClassifyMatrixScale(m, uniform, Vector3f::epsilon), c.kind) << c.scale.z;
        EXPECT_NEAR(uniform, c.uniform, 1e-5f);
    }
}

TEST(Matrix3x3, OperationsAndInvert)
{
    Matrix3x3f m;
    EulerToMatrix(Vector3f(0.3f, 0.6f, 0.9f), m);
    EXPECT_NEAR(m.GetDeterminant(), 1.0f, 1e-5f);
    Matrix3x3f inverse = m;
    ASSERT_TRUE(inverse.Invert());
    Matrix3x3f product = m;
    product *= inverse;
    EXPECT_TRUE(product.IsIdentity(1e-5f));
    // The inverse of a pure rotation is its transpose, which gives a second check on Invert.
    Matrix3x3f transposed = m;
    transposed.Transpose();
    EXPECT_TRUE(MatricesNear(transposed, inverse, 1e-5f));

    // Multiplying a matrix by itself gives its square.
    Matrix3x3f squared = m, reference;
    squared *= squared;
    reference = m;
    // The reference multiplies by a distinct copy, leaving the self-multiplication above as the
    // only aliased case.
    reference *= Matrix3x3f(m);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(squared[i], reference[i]);

    Matrix3x3f singular;
    singular.SetScale(Vector3f(1, 0, 1));
    EXPECT_FALSE(singular.Invert());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(singular[i], 0.0f);

    Matrix3x3f scaled;
    scaled.SetIdentity();
    // The diagonal goes from (2, 3, 4) to (1, 1.5, 2); the later product with scale 2 makes its
    // middle entry 3.
    scaled.Scale(Vector3f(2, 3, 4)).MultiplyScalar(0.5f);
    EXPECT_EQ(scaled.Get(2, 2), 2.0f);
    Matrix4x4f wide;
    wide.SetScale(Vector3f(2, 2, 2));
    scaled.MultiplyMatrix4x4(wide);
    EXPECT_EQ(scaled.Get(1, 1), 3.0f);

    Matrix3x3f skewed;
    // The first axis normalises to x; removing its share from (1, 1, 0) leaves (0, 1, 0), and the
    // third shrinks to unit z.
    skewed.SetBasis(Vector3f(2, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 0, 3));
    skewed.OrthoNormalize();
    EXPECT_TRUE(skewed.IsIdentity(1e-6f));
}
