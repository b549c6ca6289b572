using System;
using System.Threading;

namespace KavraTests
{
    // Method-cache cases: a name with an instance and a static form, a name only the base declares,
    // a name both declare, and a virtual method.
    public class CacheBase
    {
        public void Shared() { }
        public void BaseOnly() { }
        public virtual int Virt() { return 1; }
        public static void StaticBase() { }
    }

    public class CacheDerived : CacheBase
    {
        public new void Shared() { }
        public void Dual() { }
        public static void Dual(int value) { }
        public override int Virt() { return 2; }
        [Marker]
        public void Marked(string text, int value) { }
        public static string Describe(CacheBase target) { return "described"; }
    }

    public class Unrelated { }

    // Invocation cases: handlers of script messages and the calls the invocation tests count.
    public class Handlers
    {
        public static int calls;
        public static string last = "";
        public int instanceCalls;

        public static void NoParameters() { ++calls; last = "NoParameters"; }
        public static void OneParameter(int value) { ++calls; last = "OneParameter " + value; }
        public static void TakesBase(CacheBase target) { ++calls; last = "TakesBase " + (target == null ? "null" : target.GetType().Name); }
        public static string Mixed(bool flag, int number, float real, string text, object item)
        {
            ++calls;
            return flag + " " + number + " " + real.ToString(System.Globalization.CultureInfo.InvariantCulture) + " " + text + " " + (item == null ? "null" : item.GetType().Name);
        }
        public static int Ten(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j)
        {
            ++calls;
            return a + b + c + d + e + f + g + h + i + j;
        }
        public static bool IsPositive(int value) { return value > 0; }
        public static void Nothing() { }
        public static int Throw(int value) { throw new InvalidOperationException("handler failed " + value); }
        public void Instance() { ++instanceCalls; ++calls; }

        // The managed thread a call runs on, and whether it is a thread the runtime made.
        public static int ThreadCalls;
        public static int CountThreadCall() { return Interlocked.Increment(ref ThreadCalls); }
        public static int Add(int a, int b) { return a + b; }
    }
}
