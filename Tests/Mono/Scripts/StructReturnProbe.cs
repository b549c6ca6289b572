using System;
using System.Reflection;
using System.Text;
using KavraEngine;
using Random = KavraEngine.Random;

namespace KavraTests
{
    // Internal calls that return a value type, called directly and through MethodInfo.Invoke: each
    // line is "<call> <direct> | <reflected>", both halves the returned struct's fields.
    public static class StructReturnProbe
    {
        const BindingFlags kAny = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static | BindingFlags.Instance;

        // The struct's fields in declaration order, each as its round-trip text.
        static string Fields(object value)
        {
            if (value == null)
                return "<null>";
            StringBuilder text = new StringBuilder(value.GetType().Name);
            foreach (FieldInfo field in value.GetType().GetFields(BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance))
            {
                object v = field.GetValue(value);
                text.Append(' ').Append(v is float ? ((float)v).ToString("R") : Convert.ToString(v));
            }
            return text.ToString();
        }

        static object Invoke(Type type, string name, object self, params object[] args)
        {
            MethodInfo method = type.GetMethod(name, kAny);
            if (method == null)
                return "no method " + name;
            try
            {
                return method.Invoke(self, args);
            }
            catch (Exception e)
            {
                Exception inner = e is TargetInvocationException && e.InnerException != null ? e.InnerException : e;
                return inner.GetType().Name + ": " + inner.Message;
            }
        }

        static string Line(StringBuilder lines, string call, object direct, object reflected)
        {
            lines.Append(call).Append(' ').Append(Fields(direct)).Append(" | ")
                 .Append(reflected is string ? (string)reflected : Fields(reflected)).Append('\n');
            return null;
        }

        public static string Run()
        {
            StringBuilder lines = new StringBuilder();
            Type clip = Type.GetType("KavraEngine.GUIClip, KavraEngine");
            Rect rect = new Rect(1.5f, 2.25f, 30f, 40.5f);

            // Rect: without GUI state the clip calls answer an empty rectangle or their argument.
            Line(lines, "GUIClip.get_topmostRect", new Rect(0, 0, 0, 0), Invoke(clip, "get_topmostRect", null));
            Line(lines, "GUIClip.get_visibleRect", new Rect(0, 0, 0, 0), Invoke(clip, "get_visibleRect", null));
            Line(lines, "GUIClip.GetTopRect", new Rect(0, 0, 0, 0), Invoke(clip, "GetTopRect", null));
            Line(lines, "GUIClip.INTERNAL_CALL_Internal_Clip_Rect", rect,
                 Invoke(clip, "INTERNAL_CALL_Internal_Clip_Rect", null, rect));
            RectOffset offset = new RectOffset(1, 2, 3, 4);
            Line(lines, "RectOffset.INTERNAL_CALL_Add", offset.Add(rect),
                 Invoke(typeof(RectOffset), "INTERNAL_CALL_Add", null, offset, rect));
            Line(lines, "RectOffset.INTERNAL_CALL_Remove", offset.Remove(rect),
                 Invoke(typeof(RectOffset), "INTERNAL_CALL_Remove", null, offset, rect));

            // Matrix4x4 (returned through memory), Quaternion, Vector3 and Color (in registers).
            Line(lines, "Matrix4x4.Ortho", Matrix4x4.Ortho(-2f, 3f, -1f, 4f, 0.5f, 100f),
                 Invoke(typeof(Matrix4x4), "Ortho", null, -2f, 3f, -1f, 4f, 0.5f, 100f));
            Line(lines, "Matrix4x4.Perspective", Matrix4x4.Perspective(60f, 1.5f, 0.3f, 1000f),
                 Invoke(typeof(Matrix4x4), "Perspective", null, 60f, 1.5f, 0.3f, 1000f));
            Vector3 axis = new Vector3(0f, 1f, 0f);
            Line(lines, "Quaternion.INTERNAL_CALL_AngleAxis", Quaternion.AngleAxis(30f, axis),
                 Invoke(typeof(Quaternion), "INTERNAL_CALL_AngleAxis", null, 30f, axis));
            Random.seed = 1234;
            Quaternion rotation = Random.rotation;
            Random.seed = 1234;
            Line(lines, "Random.get_rotation", rotation, Invoke(typeof(Random), "get_rotation", null));
            Random.seed = 99;
            Vector3 inside = Random.insideUnitSphere;
            Random.seed = 99;
            Line(lines, "Random.get_insideUnitSphere", inside, Invoke(typeof(Random), "get_insideUnitSphere", null));
            Gradient gradient = new Gradient();
            gradient.SetKeys(new GradientColorKey[] { new GradientColorKey(new Color(1f, 0f, 0f), 0f), new GradientColorKey(new Color(0f, 0f, 1f), 1f) },
                             new GradientAlphaKey[] { new GradientAlphaKey(1f, 0f), new GradientAlphaKey(0.5f, 1f) });
            Line(lines, "Gradient.Evaluate", gradient.Evaluate(0.25f), Invoke(typeof(Gradient), "Evaluate", gradient, 0.25f));

            // One call of each other value type and size the engine returns from a static call:
            // Vector3 with arguments, Vector2 (8 bytes), Resolution (12 bytes of integers), and a
            // Rect from a class of its own; then the out-parameter form itself through reflection.
            Vector3 from = new Vector3(1f, 0f, 0f), to = new Vector3(0f, 0f, 2f);
            Line(lines, "Vector3.Slerp", Vector3.Slerp(from, to, 0.5f), Invoke(typeof(Vector3), "Slerp", null, from, to, 0.5f));
            Line(lines, "Vector3.INTERNAL_CALL_RotateTowards", Vector3.RotateTowards(from, to, 0.5f, 0.25f),
                 Invoke(typeof(Vector3), "INTERNAL_CALL_RotateTowards", null, from, to, 0.5f, 0.25f));
            Line(lines, "Quaternion.INTERNAL_CALL_Internal_ToEulerRad", Invoke(typeof(Quaternion), "Internal_ToEulerRad", null, rotation),
                 Invoke(typeof(Quaternion), "INTERNAL_CALL_Internal_ToEulerRad", null, rotation));
            Line(lines, "RaycastHit.INTERNAL_CALL_CalculateRaycastTexCoord", new RaycastHit().textureCoord,
                 Invoke(typeof(RaycastHit), "INTERNAL_CALL_CalculateRaycastTexCoord", null, null, new Vector2(0.25f, 0.5f), from, 0, 0));
            Line(lines, "Screen.get_currentResolution", Screen.currentResolution, Invoke(typeof(Screen), "get_currentResolution", null));
            Line(lines, "GUILayoutUtility.GetWindowsBounds", new Rect(0, 0, 0, 0),
                 Invoke(typeof(GUILayoutUtility), "GetWindowsBounds", null));
            object[] outArgument = new object[1];
            object outResult = Invoke(clip, "INTERNAL_get_topmostRect", null, outArgument);
            Line(lines, "GUIClip.INTERNAL_get_topmostRect", new Rect(0, 0, 0, 0), outResult is string ? outResult : outArgument[0]);
            return lines.ToString();
        }
    }
}
