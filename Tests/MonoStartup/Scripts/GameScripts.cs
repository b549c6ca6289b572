using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using KavraEngine;

// Engine classes the engine assembly leaves out, for the class-ID tables: one that is an engine
// object, one that is not. (Once the engine assembly has one of its own, that one is found first.)
namespace KavraEngine
{
    public class GlobalGameManager : Object
    {
    }

    public class LevelGameManager
    {
    }
}

// Found second among the engine namespaces.
namespace KavraEditor
{
    public static class EditorProbe
    {
        public static int Run() { return 7; }
    }
}

// A corlib class's namespace and name: never found in place of corlib's.
namespace System.Collections
{
    public class ArrayList
    {
    }
}

namespace Game
{
    public interface IScored
    {
        int Score();
    }

    public class Enemy : MonoBehaviour, IScored
    {
        public int Score() { return 1; }
    }

    public class Boss : Enemy
    {
    }

    public class Bystander : MonoBehaviour
    {
    }

    [RequireComponent(typeof(BoxCollider))]
    public class NeedsCollider : MonoBehaviour
    {
    }

    [RequireComponent(typeof(Enemy), typeof(Bystander))]
    public class NeedsMore : NeedsCollider
    {
    }

    public static class Dup
    {
        public static string Origin() { return "GameScripts"; }
    }

    public class InvokeTarget : MonoBehaviour
    {
        static string log = "";

        void Ping() { log += "Ping;"; }
        void Pong() { log += "Pong;"; }
        void Late() { log += "Late;"; }
        void Fail() { throw new InvalidOperationException("invoked failure"); }
        void WithArgument(int value) { log += "WithArgument;"; }

        public static string TakeLog()
        {
            string taken = log;
            log = "";
            return taken;
        }
    }

    public static class Probe
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Schedule(int behaviourID, string methodName, float delay, float rate);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern object GetComponent(int gameObjectID, Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string Echo(string text, bool raise);

        // The text back through the engine's string conversion, or the exception the engine raised.
        public static string TryEcho(string text, bool raise)
        {
            try
            {
                return Echo(text, raise);
            }
            catch (Exception e)
            {
                return e.GetType().FullName + ": " + e.Message;
            }
        }

        // "" when scheduled, else the exception's type and message.
        public static string TrySchedule(int behaviourID, string methodName, float delay, float rate)
        {
            try
            {
                Schedule(behaviourID, methodName, delay, rate);
                return "";
            }
            catch (Exception e)
            {
                return e.GetType().FullName + ": " + e.Message;
            }
        }

        public static string TryGetComponent(int gameObjectID, Type type)
        {
            try
            {
                object found = GetComponent(gameObjectID, type);
                return found == null ? "null" : found.GetType().FullName;
            }
            catch (Exception e)
            {
                return e.GetType().FullName + ": " + e.Message;
            }
        }

        public static string CommandLine()
        {
            return string.Join("|", Environment.GetCommandLineArgs());
        }

        // Resolved by the engine's native-library fallback: no such library on the runtime's paths.
        [DllImport("kavraprobenative", EntryPoint = "zlibVersion")]
        static extern IntPtr ZlibVersion();

        public static string NativeVersion()
        {
            return Marshal.PtrToStringAnsi(ZlibVersion());
        }

        // The first number formatted in a process opens the class library's native shim.
        public static string FormattedNumber()
        {
            return 96.64f.ToString("F1", System.Globalization.CultureInfo.InvariantCulture);
        }
    }

    public static class Thrower
    {
        public static void Fail()
        {
            throw new InvalidOperationException("thrown for the trace"); // THROW-MARKER
        }
    }
}
