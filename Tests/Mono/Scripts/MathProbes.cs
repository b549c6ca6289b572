using System;
using KavraEngine;

namespace KavraTests
{
    // Runs one engine math call on floats from the test and writes the result's floats back.
    public static class MathProbes
    {
        static Vector3 V(float[] a, int i) { return new Vector3(a[i], a[i + 1], a[i + 2]); }
        static Quaternion Q(float[] a, int i) { return new Quaternion(a[i], a[i + 1], a[i + 2], a[i + 3]); }
        static Matrix4x4 M(float[] a, int i)
        {
            Matrix4x4 m = new Matrix4x4();
            m.m00 = a[i + 0]; m.m10 = a[i + 1]; m.m20 = a[i + 2]; m.m30 = a[i + 3];
            m.m01 = a[i + 4]; m.m11 = a[i + 5]; m.m21 = a[i + 6]; m.m31 = a[i + 7];
            m.m02 = a[i + 8]; m.m12 = a[i + 9]; m.m22 = a[i + 10]; m.m32 = a[i + 11];
            m.m03 = a[i + 12]; m.m13 = a[i + 13]; m.m23 = a[i + 14]; m.m33 = a[i + 15];
            return m;
        }
        static void Put(float[] o, int i, Vector3 v) { o[i] = v.x; o[i + 1] = v.y; o[i + 2] = v.z; }
        static void Put(float[] o, int i, Quaternion q) { o[i] = q.x; o[i + 1] = q.y; o[i + 2] = q.z; o[i + 3] = q.w; }
        static void Put(float[] o, int i, Matrix4x4 m)
        {
            o[i + 0] = m.m00; o[i + 1] = m.m10; o[i + 2] = m.m20; o[i + 3] = m.m30;
            o[i + 4] = m.m01; o[i + 5] = m.m11; o[i + 6] = m.m21; o[i + 7] = m.m31;
            o[i + 8] = m.m02; o[i + 9] = m.m12; o[i + 10] = m.m22; o[i + 11] = m.m32;
            o[i + 12] = m.m03; o[i + 13] = m.m13; o[i + 14] = m.m23; o[i + 15] = m.m33;
        }
        static float B(bool b) { return b ? 1f : 0f; }

        public static void Run(string op, float[] a, float[] o)
        {
            switch (op)
            {
            case "V3.Slerp": Put(o, 0, Vector3.Slerp(V(a, 0), V(a, 3), a[6])); break;
            case "V3.RotateTowards": Put(o, 0, Vector3.RotateTowards(V(a, 0), V(a, 3), a[6], a[7])); break;
            case "V3.OrthoNormalize2":
            {
                Vector3 n = V(a, 0), t = V(a, 3);
                Vector3.OrthoNormalize(ref n, ref t);
                Put(o, 0, n); Put(o, 3, t);
                break;
            }
            case "V3.OrthoNormalize3":
            {
                Vector3 n = V(a, 0), t = V(a, 3), b = V(a, 6);
                Vector3.OrthoNormalize(ref n, ref t, ref b);
                Put(o, 0, n); Put(o, 3, t); Put(o, 6, b);
                break;
            }
            case "Q.AngleAxis": Put(o, 0, Quaternion.AngleAxis(a[3], V(a, 0))); break;
            case "Q.AxisAngle": Put(o, 0, Quaternion.AxisAngle(V(a, 0), a[3])); break;
            case "Q.FromToRotation": Put(o, 0, Quaternion.FromToRotation(V(a, 0), V(a, 3))); break;
            case "Q.LookRotation": Put(o, 0, Quaternion.LookRotation(V(a, 0), V(a, 3))); break;
            case "Q.Slerp": Put(o, 0, Quaternion.Slerp(Q(a, 0), Q(a, 4), a[8])); break;
            case "Q.UnclampedSlerp": Put(o, 0, Quaternion.UnclampedSlerp(Q(a, 0), Q(a, 4), a[8])); break;
            case "Q.Lerp": Put(o, 0, Quaternion.Lerp(Q(a, 0), Q(a, 4), a[8])); break;
            case "Q.Inverse": Put(o, 0, Quaternion.Inverse(Q(a, 0))); break;
            case "Q.EulerAngles": Put(o, 0, Q(a, 0).eulerAngles); break;
            case "Q.Euler": Put(o, 0, Quaternion.Euler(a[0], a[1], a[2])); break;
            case "Q.ToAngleAxis":
            {
                Vector3 axis; float angle;
                Q(a, 0).ToAngleAxis(out angle, out axis);
                Put(o, 0, axis); o[3] = angle;
                break;
            }
            case "M.Inverse": Put(o, 0, Matrix4x4.Inverse(M(a, 0))); break;
            case "M.Invert": { Matrix4x4 r; o[16] = B(Matrix4x4.Invert(M(a, 0), out r)); Put(o, 0, r); break; }
            case "M.Transpose": Put(o, 0, Matrix4x4.Transpose(M(a, 0))); break;
            case "M.IsIdentity": o[0] = B(M(a, 0).isIdentity); break;
            case "M.TRS": Put(o, 0, Matrix4x4.TRS(V(a, 0), Q(a, 3), V(a, 7))); break;
            case "M.Ortho": Put(o, 0, Matrix4x4.Ortho(a[0], a[1], a[2], a[3], a[4], a[5])); break;
            case "M.Perspective": Put(o, 0, Matrix4x4.Perspective(a[0], a[1], a[2], a[3])); break;
            case "B.Contains": o[0] = B(new Bounds(V(a, 0), V(a, 3)).Contains(V(a, 6))); break;
            case "B.SqrDistance": o[0] = new Bounds(V(a, 0), V(a, 3)).SqrDistance(V(a, 6)); break;
            // Box (centre, size), a point unused here, then the ray.
            case "B.IntersectRay":
            {
                float d = -7f;
                o[0] = B(new Bounds(V(a, 0), V(a, 3)).IntersectRay(new Ray(V(a, 9), V(a, 12)), out d));
                o[1] = d;
                break;
            }
            case "F.GammaToLinear": o[0] = Mathf.GammaToLinearSpace(a[0]); break;
            case "F.LinearToGamma": o[0] = Mathf.LinearToGammaSpace(a[0]); break;
            case "F.Perlin": o[0] = Mathf.PerlinNoise(a[0], a[1]); break;
            default: throw new ArgumentException(op);
            }
        }

        public static int NextPowerOfTwo(int v) { return Mathf.NextPowerOfTwo(v); }
        public static int ClosestPowerOfTwo(int v) { return Mathf.ClosestPowerOfTwo(v); }
        public static bool IsPowerOfTwo(int v) { return Mathf.IsPowerOfTwo(v); }
    }

    // Gradients and curves driven from C#: results as floats.
    public static class GradientProbes
    {
        public static Gradient Made;

        public static Gradient Make() { return new Gradient(); }

        // Colour keys as r, g, b, a, time quintuples; null for a null array.
        public static GradientColorKey[] ColorKeys(float[] a)
        {
            if (a == null)
                return null;
            GradientColorKey[] keys = new GradientColorKey[a.Length / 5];
            for (int i = 0; i < keys.Length; ++i)
                keys[i] = new GradientColorKey(new Color(a[5 * i], a[5 * i + 1], a[5 * i + 2], a[5 * i + 3]), a[5 * i + 4]);
            return keys;
        }

        public static GradientAlphaKey[] AlphaKeys(float[] a)
        {
            if (a == null)
                return null;
            GradientAlphaKey[] keys = new GradientAlphaKey[a.Length / 2];
            for (int i = 0; i < keys.Length; ++i)
                keys[i] = new GradientAlphaKey(a[2 * i], a[2 * i + 1]);
            return keys;
        }

        public static void SetColorKeys(Gradient g, float[] a) { g.colorKeys = ColorKeys(a); }
        public static void SetAlphaKeys(Gradient g, float[] a) { g.alphaKeys = AlphaKeys(a); }
        public static void SetKeys(Gradient g, float[] c, float[] a) { g.SetKeys(ColorKeys(c), AlphaKeys(a)); }

        public static float[] GetColorKeys(Gradient g)
        {
            GradientColorKey[] keys = g.colorKeys;
            float[] o = new float[keys.Length * 5];
            for (int i = 0; i < keys.Length; ++i)
            {
                o[5 * i] = keys[i].color.r; o[5 * i + 1] = keys[i].color.g; o[5 * i + 2] = keys[i].color.b;
                o[5 * i + 3] = keys[i].color.a; o[5 * i + 4] = keys[i].time;
            }
            return o;
        }

        public static float[] GetAlphaKeys(Gradient g)
        {
            GradientAlphaKey[] keys = g.alphaKeys;
            float[] o = new float[keys.Length * 2];
            for (int i = 0; i < keys.Length; ++i)
            {
                o[2 * i] = keys[i].alpha; o[2 * i + 1] = keys[i].time;
            }
            return o;
        }

        public static float[] Evaluate(Gradient g, float t)
        {
            Color c = g.Evaluate(t);
            return new float[] { c.r, c.g, c.b, c.a };
        }

        // Calls on a gradient whose record is gone: what a late call after clean-up sees.
        public static void EvaluateNull() { Gradient g = null; g.Evaluate(0.5f); }

        // Keys as time, value, inTangent, outTangent quadruples.
        public static AnimationCurve MakeCurve(float[] a)
        {
            Keyframe[] keys = new Keyframe[a.Length / 4];
            for (int i = 0; i < keys.Length; ++i)
                keys[i] = new Keyframe(a[4 * i], a[4 * i + 1], a[4 * i + 2], a[4 * i + 3]);
            return new AnimationCurve(keys);
        }

        public static AnimationCurve MakeEmptyCurve() { return new AnimationCurve(); }

        public static float EvaluateCurve(AnimationCurve c, float t) { return c.Evaluate(t); }
        public static int CurveLength(AnimationCurve c) { return c.length; }
        public static int AddCurveKey(AnimationCurve c, float time, float value) { return c.AddKey(time, value); }

        public static float[] CurveKeys(AnimationCurve c)
        {
            Keyframe[] keys = c.keys;
            float[] o = new float[keys.Length * 4];
            for (int i = 0; i < keys.Length; ++i)
            {
                o[4 * i] = keys[i].time; o[4 * i + 1] = keys[i].value;
                o[4 * i + 2] = keys[i].inTangent; o[4 * i + 3] = keys[i].outTangent;
            }
            return o;
        }

        public static void SetCurveKeys(AnimationCurve c, float[] a) { c.keys = MakeCurve(a).keys; }
    }
}
