using System;
using System.Collections;
using System.Runtime.CompilerServices;
using KavraEngine;

namespace Life
{
    // --- Message tables ---

    public class CoroutineStart : MonoBehaviour
    {
        IEnumerator Start() { yield return null; }
        void Update() { }
    }

    public class PlainStart : MonoBehaviour
    {
        void Start() { }
        void LateUpdate() { }
    }

    public class DerivedStart : PlainStart
    {
        void Start() { }
        void Awake() { }
    }

    public class UpdateWithParameter : MonoBehaviour
    {
        void Update(int frames) { }
    }

    public class CoroutineMessages : MonoBehaviour
    {
        IEnumerator OnGUI() { yield return null; }
        IEnumerator Main() { yield return null; }
    }

    public class NetworkViewOne : MonoBehaviour
    {
        void OnSerializeNetworkView(BitStream stream) { }
        void OnNetworkInstantiate(NetworkMessageInfo info) { }
        void OnAudioFilterRead(float[] data, int channels) { }
        void OnRenderImage(RenderTexture source, RenderTexture destination) { }
    }

    public class NetworkViewThree : MonoBehaviour
    {
        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info, int extra) { }
        void OnAudioFilterRead(float[] data, float channels) { }
    }

    public class CollisionAsObject : MonoBehaviour
    {
        void OnCollisionEnter(object collision) { }
        void OnApplicationPause(bool paused) { }
        void OnLevelWasLoaded(int level) { }
        void OnJointBreak(float force) { }
        void OnTriggerEnter(Component other) { }
    }

    public class WrongParameters : MonoBehaviour
    {
        void OnCollisionEnter(int collision) { }
        void OnApplicationPause(int paused) { }
        void OnBecameVisible(int a, int b) { }
        void OnApplicationQuit(int code) { }
        void OnTriggerEnter(GameObject other) { }
    }

    public class Remote : MonoBehaviour
    {
        [RPC] void Fire(int strength) { }
        [RPC] void Aim() { }
        void NotRemote() { }
    }

    public abstract class AbstractBehaviour : MonoBehaviour
    {
    }

    public class GenericBehaviour<T> : MonoBehaviour
    {
    }

    public class NotAScript
    {
    }

    // --- Scriptable objects ---

    public class Settings : ScriptableObject
    {
        public int value = 5;
    }

    public static class Life
    {
        public static bool IsNull(KavraEngine.Object o) { return o == null; }
        public static bool Same(KavraEngine.Object a, KavraEngine.Object b) { return a == b; }
        public static bool Truth(KavraEngine.Object o) { return o ? true : false; }
        public static void Destroy(KavraEngine.Object o, float t) { KavraEngine.Object.Destroy(o, t); }
        public static void DestroyNow(KavraEngine.Object o) { KavraEngine.Object.DestroyImmediate(o); }

        public static string Text(TextAsset asset) { return asset.text; }
        public static byte[] Bytes(TextAsset asset) { return asset.bytes; }
        public static string TryText(TextAsset asset)
        {
            try
            {
                return asset.text;
            }
            catch (Exception e)
            {
                return e.GetType().FullName;
            }
        }

        public static ScriptableObject ByName(string name) { return ScriptableObject.CreateInstance(name); }
        public static Settings Typed() { return ScriptableObject.CreateInstance<Settings>(); }
        public static ScriptableObject ByType(Type type) { return ScriptableObject.CreateInstance(type); }
        public static Settings WithNew() { return new Settings(); }
        public static int Count(Type type)
        {
            KavraEngine.Object[] found = KavraEngine.Object.FindObjectsOfType(type);
            return found == null ? -1 : found.Length;
        }
    }

    // The managed object of a native record that is not an engine object: the record's address first.
    public class HolderRecord
    {
        public IntPtr m_Holder;
    }

    // A finalizer that hands a native record back: the release must reach the main thread.
    public class FinalizedRecord
    {
        int m_Record;

        public FinalizedRecord(int record) { m_Record = record; }

        ~FinalizedRecord() { Release(m_Record); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Release(int record);

        public static void MakeGarbage(int count)
        {
            for (int i = 0; i < count; ++i)
                new FinalizedRecord(i + 1);
        }

        public static void CollectAndWait()
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }
    }
}
