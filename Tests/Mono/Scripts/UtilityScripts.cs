using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Runtime.CompilerServices;
using System.Text;

#pragma warning disable 0649

namespace KavraTests
{
    // What the engine's stack-trace utility does, reduced to what the native tests look at:
    // message "Type: message", one frame per line "Class:Method () (at file:line)".
    public static class StackTraceUtility
    {
        static void ExtractStringFromExceptionInternal(object exception, out string message, out string stackTrace)
        {
            Exception e = (Exception)exception;
            message = e.GetType().Name + ": " + e.Message;
            StringBuilder text = new StringBuilder();
            StackTrace trace = new StackTrace(e, true);
            for (int i = 0; i < trace.FrameCount; ++i)
            {
                StackFrame frame = trace.GetFrame(i);
                var method = frame.GetMethod();
                text.Append("   ").Append(method.DeclaringType.FullName).Append(':').Append(method.Name).Append(" ()");
                string file = frame.GetFileName();
                if (file != null)
                    text.Append(" (at ").Append(file).Append(':').Append(frame.GetFileLineNumber()).Append(')');
                text.Append('\n');
            }
            stackTrace = text.ToString();
        }

        static string PostprocessStacktrace(string trace, bool strip)
        {
            StringBuilder text = new StringBuilder();
            foreach (string line in trace.Split('\n'))
                if (line.Trim().Length > 0)
                    text.Append(line.Trim()).Append('\n');
            return text.ToString();
        }

        // An extraction that fails itself.
        static void ThrowingExtract(object exception, out string message, out string stackTrace)
        {
            throw new NotSupportedException("no extraction here");
        }
    }

    public static class Throwers
    {
        [MethodImpl(MethodImplOptions.NoInlining)]
        public static void Throw(string message)
        {
            throw new InvalidOperationException(message); // THROW_SITE
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        public static void CallThrow(string message)
        {
            Throw(message);
        }
    }

    // Managed data the string, array and type tests read and write.
    public static class Data
    {
        public static string Echo(string text) { return text; }
        public static int Length(string text) { return text.Length; }
        public static string Units(string text)
        {
            StringBuilder units = new StringBuilder();
            foreach (char c in text)
                units.Append(((int)c).ToString("x4")).Append(' ');
            return units.ToString().TrimEnd();
        }

        public static int Sum(int[] values)
        {
            int sum = 0;
            foreach (int v in values)
                sum += v;
            return sum;
        }
        public static string Join(string[] values) { return string.Join(",", values); }
        public static double[] Doubles() { return new double[] { 1.5, 2.5, -4.25 }; }
        public static string[] Strings() { return new string[] { "zero", null, "two" }; }
        public static string Shape(Array array)
        {
            StringBuilder shape = new StringBuilder();
            shape.Append(array.GetType().GetElementType().Name).Append(' ').Append(array.Rank);
            for (int d = 0; d < array.Rank; ++d)
                shape.Append(' ').Append(array.GetLength(d));
            return shape.ToString();
        }
        // Dereferences null: the runtime turns the fault into a NullReferenceException.
        [MethodImpl(MethodImplOptions.NoInlining)]
        public static int LengthOf(string text) { return text.Length; }
        public static object BoxedTrue() { return true; }
        public static object BoxedFalse() { return false; }
        public static object BoxedOne() { return 1; }
        public static int InstanceIDOf(KavraEngine.Object o) { return o.GetInstanceID(); }
    }

    public class Tracked
    {
        public int value;
        public Tracked() { value = 42; }
        public Tracked(int v) { value = v; }
    }

    // Constructor cases.
    public class Constructed
    {
        public static int count;
        public int marker;
        public Constructed() { marker = 7; ++count; }
    }
    public class OnlyWithParameters
    {
        public int marker;
        public OnlyWithParameters(int m) { marker = m; }
    }
    public class ThrowingConstructor
    {
        public ThrowingConstructor() { throw new ArgumentException("constructor refused"); }
    }

    public enum LongEnum : long { A, B }
    public interface IMarker { }
    public class MarkedBase : IMarker { }
    public class MarkedDerived : MarkedBase { }

    public class Holder
    {
        public List<int> numbers;
        public int[] array;
        public LongEnum m_Value;
    }

    [AttributeUsage(AttributeTargets.Method)]
    public class MarkerAttribute : Attribute { }

    // Internal calls registered by the raiser tests.
    public static class Raisers
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Raise(int kind);

        // The exception that reaches managed code as "Full.Type.Name|message", or "returned".
        public static string Catch(int kind)
        {
            try
            {
                Raise(kind);
                return "returned";
            }
            catch (Exception e)
            {
                return e.GetType().FullName + "|" + e.Message;
            }
        }

        // Raising many times in a row: the stack must stay usable after each unwind.
        public static int CatchMany(int kind, int times)
        {
            int caught = 0;
            for (int i = 0; i < times; ++i)
            {
                try { Raise(kind); }
                catch (Exception) { ++caught; }
            }
            return caught;
        }
    }
}
