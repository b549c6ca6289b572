using System;
using System.Runtime.CompilerServices;
using KavraEngine;

namespace KavraTests
{
    // Exceptions and stack traces with known source lines (the markers at the line ends).
    public static class ThrowProbe
    {
        public static Exception CatchNested()
        {
            try
            {
                Outer();
            }
            catch (Exception e)
            {
                return e;
            }
            return null;
        }

        // Not inlined, so that each keeps its own frame.
        [MethodImpl(MethodImplOptions.NoInlining)]
        static void Outer()
        {
            try
            {
                Inner();
            }
            catch (Exception e)
            {
                throw new ArgumentException("outer", e); // MARK:outer-throw
            }
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        static void Inner()
        {
            throw new InvalidOperationException("inner"); // MARK:inner-throw
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        public static string Here()
        {
            return StackTraceUtility.ExtractStackTrace(); // MARK:here
        }
    }

    // Targets of the engine's calls by name.
    public class InvokeTarget
    {
        public string received;

        public static InvokeTarget Make() { return new InvokeTarget(); }

        string Greet(string who)
        {
            received = who;
            return "hello " + who;
        }

        void Ping()
        {
            received = "ping";
        }

        static int Twice(int value) { return value * 2; }

        void Fail(string text)
        {
            throw new InvalidOperationException("failed " + text);
        }
    }

    [RequireComponent(typeof(Camera))]
    public class RequiresCamera : MonoBehaviour
    {
    }

    [RequireComponent(typeof(Behaviour), typeof(Component))]
    public class RequiresMore : RequiresCamera
    {
    }

    public class RequiresNothing : MonoBehaviour
    {
    }

    // The equality operators of engine-object wrappers, as scripts use them.
    public static class EqualityProbe
    {
        public static bool Equal(KavraEngine.Object a, KavraEngine.Object b) { return a == b; }
        public static bool NotEqual(KavraEngine.Object a, KavraEngine.Object b) { return a != b; }
        public static bool EqualsMethod(KavraEngine.Object a, object b) { return a.Equals(b); }
        public static object NotAnEngineObject() { return "text"; }
    }
}
