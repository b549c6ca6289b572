using System.Runtime.CompilerServices;

namespace KavraBench
{
    public class Calls
    {
        // Kept out of line, so the loops measure a real call of each kind.
        [MethodImpl(MethodImplOptions.NoInlining)]
        public static void Empty() {}

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void EmptyInternalCall();

        public static void LoopInternalCall(int count)
        {
            for (int i = 0; i < count; ++i)
                EmptyInternalCall();
        }

        public static void LoopStaticMethod(int count)
        {
            for (int i = 0; i < count; ++i)
                Empty();
        }
    }

    // A script of the game assembly loaded at start-up.
    public class Game : KavraEngine.MonoBehaviour
    {
        public float speed = 1.0f;
    }
}

namespace KavraBench
{
    // Moves its transform along x by speed * Time.deltaTime every frame.
    public class Mover : KavraEngine.MonoBehaviour
    {
        public float speed = 1.0f;

        void Update()
        {
            KavraEngine.Transform t = transform;
            KavraEngine.Vector3 p = t.position;
            p.x += speed * KavraEngine.Time.deltaTime;
            t.position = p;
        }
    }

    // Runs coroutines that yield null every frame.
    public class Yielder : KavraEngine.MonoBehaviour
    {
        System.Collections.IEnumerator Loop()
        {
            while (true)
                yield return null;
        }

        public void StartLoops(int count)
        {
            for (int i = 0; i < count; ++i)
                StartCoroutine(Loop());
        }
    }
}

namespace KavraBench
{
    // An empty Update: the cost of the call alone.
    public class EmptyUpdate : KavraEngine.MonoBehaviour
    {
        void Update()
        {
        }
    }
}

namespace KavraBench
{
    // Loops of script API calls on engine objects, count calls per run.
    public static class Bindings
    {
        // The shape of Material.SetFloat(int, float) with nothing behind it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void EmptyMaterialCall(KavraEngine.Material m, int nameID, float value);

        public static void LoopSetFloat(KavraEngine.Material m, int nameID, int count)
        {
            for (int i = 0; i < count; ++i)
                m.SetFloat(nameID, (float)i);
        }

        public static void LoopEmptyMaterialCall(KavraEngine.Material m, int nameID, int count)
        {
            for (int i = 0; i < count; ++i)
                EmptyMaterialCall(m, nameID, (float)i);
        }

        public static void LoopPosition(KavraEngine.Transform t, int count)
        {
            for (int i = 0; i < count; ++i)
            {
                KavraEngine.Vector3 p = t.position;
                p.x += 1.0f;
                t.position = p;
            }
        }

        public static int LoopGetTransform(KavraEngine.GameObject g, int count)
        {
            int found = 0;
            for (int i = 0; i < count; ++i)
            {
                if ((object)g.GetComponent<KavraEngine.Transform>() != null)
                    ++found;
            }
            return found;
        }

        // The usual call from inside a script: a component asking for another on its game object.
        public static int LoopComponentGetTransform(KavraEngine.Component c, int count)
        {
            int found = 0;
            for (int i = 0; i < count; ++i)
            {
                if ((object)c.GetComponent<KavraEngine.Transform>() != null)
                    ++found;
            }
            return found;
        }

        public static int LoopGetTransformByType(KavraEngine.GameObject g, int count)
        {
            int found = 0;
            System.Type t = typeof(KavraEngine.Transform);
            for (int i = 0; i < count; ++i)
            {
                if ((object)g.GetComponent(t) != null)
                    ++found;
            }
            return found;
        }

        public static int LoopTransformProperty(KavraEngine.GameObject g, int count)
        {
            int found = 0;
            for (int i = 0; i < count; ++i)
            {
                if ((object)g.transform != null)
                    ++found;
            }
            return found;
        }

        public static int LoopGetScript(KavraEngine.GameObject g, int count)
        {
            int found = 0;
            for (int i = 0; i < count; ++i)
            {
                if ((object)g.GetComponent<Game>() != null)
                    ++found;
            }
            return found;
        }
    }
}
