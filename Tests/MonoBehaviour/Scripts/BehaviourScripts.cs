using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using KavraEngine;

namespace KavraTests
{
    // What the scripts did, in order, as one line the tests read and clear.
    public static class EventLog
    {
        static List<string> s_Entries = new List<string>();
        // The label a behaviour made at run time takes in its Awake.
        public static string pendingLabel = "";

        public static void Add(string entry) { s_Entries.Add(entry); }

        public static string Take()
        {
            string text = string.Join(" ", s_Entries.ToArray());
            s_Entries.Clear();
            return text;
        }

        public static string Number(double value) { return value.ToString("R", CultureInfo.InvariantCulture); }
    }

    // Logs every event with its label.
    public class Recorder : MonoBehaviour
    {
        public string label;

        protected void Log(string entry) { EventLog.Add(label + "." + entry); }

        protected virtual void Awake()
        {
            if (string.IsNullOrEmpty(label))
                label = EventLog.pendingLabel;
            Log("Awake");
        }
        protected virtual void OnEnable() { Log("OnEnable"); }
        protected virtual void Start() { Log("Start"); }
        protected virtual void Update() { Log("Update"); }
        protected virtual void LateUpdate() { Log("LateUpdate"); }
        protected virtual void FixedUpdate() { Log("FixedUpdate"); }
        protected virtual void OnDisable() { Log("OnDisable"); }
        protected virtual void OnDestroy() { Log("OnDestroy"); }
    }

    // Scripts whose assets carry execution orders.
    public class EarlyRecorder : Recorder { }
    public class LateRecorder : Recorder { }

    // Only Update: it never joins the other lists.
    public class UpdateOnly : MonoBehaviour
    {
        public string label;
        void Awake() { label = EventLog.pendingLabel; }
        void Update() { EventLog.Add(label + ".Update"); }
    }

    // Raises in every Update, after recording it.
    public class ThrowInUpdate : Recorder
    {
        protected override void Update()
        {
            base.Update();
            throw new InvalidOperationException("update failed");
        }
    }

    // Makes a new game object with a recorder in its first Update.
    public class SpawnInUpdate : Recorder
    {
        bool m_Spawned;
        protected override void Update()
        {
            base.Update();
            if (m_Spawned)
                return;
            m_Spawned = true;
            EventLog.pendingLabel = "spawned";
            GameObject spawned = new GameObject("spawned");
            Recorder added = spawned.AddComponent<Recorder>();
            Log(added != null ? "spawned" : "spawn failed");
        }
    }

    // Makes a new game object with a recorder in Awake and one in Start.
    public class SpawnInAwakeAndStart : Recorder
    {
        protected override void Awake()
        {
            base.Awake();
            EventLog.pendingLabel = "fromAwake";
            new GameObject("fromAwake").AddComponent<Recorder>();
        }
        protected override void Start()
        {
            base.Start();
            EventLog.pendingLabel = "fromStart";
            new GameObject("fromStart").AddComponent<Recorder>();
        }
    }

    // Destroys its own game object in Start (later) or in its first Update (at once).
    public class DestroyInStart : Recorder
    {
        protected override void Start()
        {
            base.Start();
            Destroy(gameObject);
        }
    }

    public class DestroyImmediateInUpdate : Recorder
    {
        protected override void Update()
        {
            base.Update();
            DestroyImmediate(gameObject);
            EventLog.Add("after destroy: " + (this == null ? "null" : "alive"));
        }
    }

    // Destroys itself in its own Awake: whoever added it gets null.
    public class DestroyInAwake : Recorder
    {
        protected override void Awake()
        {
            base.Awake();
            DestroyImmediate(this);
        }
    }

    // Adds a component that destroys itself in Awake and reports what AddComponent gave.
    public class AddsSelfDestroying : MonoBehaviour
    {
        public void AddIt()
        {
            EventLog.pendingLabel = "doomed";
            DestroyInAwake added = gameObject.AddComponent<DestroyInAwake>();
            EventLog.Add((object)added == null ? "AddComponent gave null" : "AddComponent gave an object");
        }
    }

    // Awake throws: the behaviour ends up disabled, OnEnable is not called.
    public class ThrowInAwake : Recorder
    {
        protected override void Awake()
        {
            base.Awake();
            throw new InvalidOperationException("awake failed");
        }
    }

    // A Start that is a coroutine.
    public class CoroutineStart : Recorder
    {
        protected new IEnumerator Start()
        {
            Log("Start0");
            yield return null;
            Log("Start1");
        }
    }

    // Starts coroutines of every kind; entries carry the frame count.
    public class CoroutineRunner : MonoBehaviour
    {
        public static float waitSeconds;
        Coroutine m_Inner;

        static void Log(string entry) { EventLog.Add(entry + "@" + Time.frameCount); }

        public IEnumerator YieldNull()
        {
            Log("null0");
            yield return null;
            Log("null1");
            yield return null;
            Log("null2");
        }

        public IEnumerator Seconds()
        {
            Log("seconds0");
            yield return new WaitForSeconds(waitSeconds);
            Log("seconds1");
        }

        public IEnumerator Fixed()
        {
            Log("fixed0");
            yield return new WaitForFixedUpdate();
            Log("fixed1");
        }

        public IEnumerator EndOfFrame()
        {
            Log("end0");
            yield return new WaitForEndOfFrame();
            Log("end1");
        }

        public IEnumerator Inner()
        {
            Log("inner0");
            yield return null;
            Log("inner1");
            yield return null;
            Log("inner2");
        }

        public IEnumerator Outer()
        {
            Log("outer0");
            yield return StartCoroutine(Inner());
            Log("outer1");
        }

        public IEnumerator Immediate()
        {
            Log("immediate");
            yield break;
        }

        public IEnumerator WaitsForFinished()
        {
            Coroutine done = StartCoroutine(Immediate());
            Log("finished=" + ((object)done == null ? "null" : "object"));
            yield return StartCoroutine(Outer());
            Log("waited");
        }

        public IEnumerator WaitOnInner()
        {
            yield return m_Inner;
            Log("waiter resumed");
        }

        public IEnumerator Throws()
        {
            Log("throws0");
            yield return null;
            throw new InvalidOperationException("coroutine failed");
        }

        public IEnumerator Forever()
        {
            for (int i = 0; ; ++i)
            {
                Log("forever" + i);
                yield return null;
            }
        }

        public IEnumerator WithValue(int value)
        {
            Log("value=" + value);
            yield return null;
            Log("value done");
        }

        public IEnumerator Long()
        {
            yield return new WaitForSeconds(1000.0f);
        }

        public void StartNull() { StartCoroutine(YieldNull()); }
        public void StartSeconds() { StartCoroutine(Seconds()); }
        public void StartFixed() { StartCoroutine(Fixed()); }
        public void StartEndOfFrame() { StartCoroutine(EndOfFrame()); }
        public void StartNested() { StartCoroutine(WaitsForFinished()); }
        public void StartTwoWaiters()
        {
            m_Inner = StartCoroutine(Inner());
            StartCoroutine(WaitOnInner());
            StartCoroutine(WaitOnInner());
        }
        public void StartThrowingAndForever()
        {
            StartCoroutine(Throws());
            StartCoroutine(Forever());
        }
        public void StartForeverTwiceByName()
        {
            StartCoroutine("Forever");
            StartCoroutine("Forever");
        }
        public void StopForever() { StopCoroutine("Forever"); }
        public void StopAll() { StopAllCoroutines(); }
        public void StartByNameWithValue() { StartCoroutine("WithValue", 7); }
        public void StartImmediateAndReport()
        {
            Coroutine started = StartCoroutine(Immediate());
            Log("returned=" + ((object)started == null ? "null" : "object"));
        }
        public void StartMissing() { StartCoroutine("NoSuchMethod"); }
        public void StartNonCoroutineByName()
        {
            Coroutine started = StartCoroutine("Plain");
            Log("plain returned=" + ((object)started == null ? "null" : "object"));
        }
        void Plain() { Log("plain ran"); }

        // Coroutine objects nobody keeps: their finalizers hand the records back.
        public void StartDiscarded(int count)
        {
            for (int i = 0; i < count; ++i)
                StartCoroutine(Long());
        }
        public static void CollectGarbage()
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }
    }

    // Timed invokes.
    public class Invoker : MonoBehaviour
    {
        void Ping() { EventLog.Add("Ping@" + Time.frameCount); }
        void Pong() { EventLog.Add("Pong@" + Time.frameCount); }

        public void InvokeLater() { Invoke("Ping", 0.05f); }
        public void InvokeNow() { Invoke("Ping", 0.0f); }
        public void InvokeNaN() { Invoke("Ping", float.NaN); }
        public void InvokeInfinity() { Invoke("Ping", float.PositiveInfinity); }
        public void Repeat() { InvokeRepeating("Ping", 0.01f, 0.1f); }
        public void RepeatPong() { InvokeRepeating("Pong", 0.01f, 0.1f); }
        public void RepeatNaN()
        {
            try
            {
                InvokeRepeating("Ping", 0.0f, float.NaN);
                EventLog.Add("accepted");
            }
            catch (KavraException)
            {
                EventLog.Add("raised");
            }
        }
        public void CancelPing() { CancelInvoke("Ping"); }
        public void CancelAll() { CancelInvoke(); }
        public void Report() { EventLog.Add("ping:" + IsInvoking("Ping") + " any:" + IsInvoking()); }
    }

    // One script-given time at every entry point that waits: Invoke, InvokeRepeating's delay and
    // rate, WaitForSeconds and Destroy with a delay.
    public class DelayUser : MonoBehaviour
    {
        public static float seconds;

        void Ping() { EventLog.Add("Ping@" + Time.frameCount); }
        void OnDestroy() { EventLog.Add("Gone@" + Time.frameCount); }

        public void InvokeAfter() { Invoke("Ping", seconds); }
        public void RepeatAfter() { InvokeRepeating("Ping", seconds, 10.0f); }
        public void RepeatEvery()
        {
            try
            {
                InvokeRepeating("Ping", 0.005f, seconds);
            }
            catch (KavraException)
            {
                EventLog.Add("raised");
            }
        }
        public void WaitThenPing() { StartCoroutine(WaitAndPing()); }
        IEnumerator WaitAndPing()
        {
            yield return new WaitForSeconds(seconds);
            Ping();
        }
        public void DestroyAfter() { Destroy(gameObject, seconds); }
        public void Report() { EventLog.Add("invoking:" + IsInvoking("Ping")); }
    }

    // Receives messages sent by name and engine messages.
    public class Receiver : MonoBehaviour
    {
        public string label;
        public static string destroyOnPing = "";
        public static GameObject victim;

        void Awake()
        {
            if (string.IsNullOrEmpty(label))
                label = EventLog.pendingLabel;
        }

        void TakeInt(int value) { EventLog.Add(label + ".int=" + value); }
        void TakeFloat(float value) { EventLog.Add(label + ".float=" + EventLog.Number(value)); }
        void TakeDouble(double value) { EventLog.Add(label + ".double=" + EventLog.Number(value)); }
        void TakeString(string value) { EventLog.Add(label + ".string=" + value); }
        void TakeObject(object value) { EventLog.Add(label + ".object=" + value); }
        void TakeLong(long value) { EventLog.Add(label + ".long=" + value); }
        void TakeTwo(int a, int b) { EventLog.Add(label + ".two"); }
        IEnumerator TakeAsCoroutine()
        {
            EventLog.Add(label + ".co0");
            yield return null;
            EventLog.Add(label + ".co1");
        }
        void Ping()
        {
            EventLog.Add(label + ".Ping");
            if (destroyOnPing == label && victim != null)
                DestroyImmediate(victim);
        }
        void OnApplicationPause(bool paused) { EventLog.Add(label + ".pause=" + paused); }
        void OnWillRenderObject() { EventLog.Add(label + ".willRender"); }

        public void Send(string method, object value) { SendMessage(method, value); }
        public void Broadcast(string method) { BroadcastMessage(method); }
        public void Upwards(string method) { SendMessageUpwards(method); }
        public static object NaN() { return float.NaN; }
        public static object Huge() { return 1e20; }
        public static object NegativeHuge() { return -1e20f; }
        public static object IntValue(int value) { return value; }
        public static object FloatValue(float value) { return value; }
        public static object Text(string value) { return value; }
    }

    // Moves its transform along x by speed * Time.deltaTime.
    public class Mover : MonoBehaviour
    {
        public float speed = 2.0f;
        void Update()
        {
            Transform t = transform;
            Vector3 p = t.position;
            p.x += speed * Time.deltaTime;
            t.position = p;
        }
    }
}

namespace KavraTests
{
    // Destroys its whole game object in Awake while armed.
    public class DestroyGameObjectInAwake : Recorder
    {
        public static bool armed;
        protected override void Awake()
        {
            base.Awake();
            if (armed)
                DestroyImmediate(gameObject);
        }
    }
}

namespace KavraTests
{
    // The hooks other subsystems call: the GUI pass, rendering, the audio filter, and a coroutine
    // that waits for an asynchronous operation.
    public class Hooks : MonoBehaviour
    {
        public static object operation;

        void OnGUI() { EventLog.Add("OnGUI"); }
        void OnRenderObject() { EventLog.Add("OnRenderObject"); }
        void OnRenderImage(RenderTexture source, RenderTexture destination) { EventLog.Add("OnRenderImage"); }
        void OnAudioFilterRead(float[] data, int channels) { }

        IEnumerator WaitFor(object waited)
        {
            EventLog.Add("wait0@" + Time.frameCount);
            yield return waited;
            EventLog.Add("wait1@" + Time.frameCount);
        }

        public void StartWait() { StartCoroutine("WaitFor", operation); }
    }
}

namespace KavraTests
{
    // Numbered in the order they woke; each Update records its number. The one at actAt acts on
    // target (1: disables it, 2: Destroy, 3: DestroyImmediate of its game object); the one at
    // throwAt raises after recording.
    public class NumberedUpdater : MonoBehaviour
    {
        public static int next;
        public static int actAt = -1;
        public static int action;
        public static int throwAt = -1;
        public static MonoBehaviour target;
        static List<string> s_Seen = new List<string>();
        public int number;

        void Awake() { number = next++; }

        void Update()
        {
            s_Seen.Add(number.ToString(CultureInfo.InvariantCulture));
            if (number == actAt && target != null)
            {
                if (action == 1)
                    target.enabled = false;
                else if (action == 2)
                    Destroy(target);
                else if (action == 3)
                    DestroyImmediate(target.gameObject);
            }
            if (number == throwAt)
                throw new InvalidOperationException("numbered " + number);
        }

        public static string TakeSeen()
        {
            string text = string.Join(",", s_Seen.ToArray());
            s_Seen.Clear();
            return text;
        }
    }

    // A script class without Update: it runs in the late list only.
    public class LateOnly : MonoBehaviour
    {
        public static int lateUpdates;
        void LateUpdate() { ++lateUpdates; }
    }
}

namespace KavraTests
{
    // Update declared in a generic base class.
    public class GenericBase<T> : MonoBehaviour
    {
        public string label;
        void Awake() { label = EventLog.pendingLabel; }
        protected void Update() { EventLog.Add(label + ".Update<" + typeof(T).Name + ">"); }
    }
    public class GenericUpdater : GenericBase<int> { }

    // A virtual Update, overridden or inherited.
    public class VirtualBase : MonoBehaviour
    {
        public string label;
        void Awake() { label = EventLog.pendingLabel; }
        protected virtual void Update() { EventLog.Add(label + ".base"); }
    }
    public class VirtualOverride : VirtualBase
    {
        protected override void Update() { EventLog.Add(label + ".override"); }
    }
    public class VirtualInherited : VirtualBase { }

    // Component searches by generic type, asked many times in a row as a game's loop would.
    public static class SearchProbe
    {
        public static Component TransformOf(GameObject g)
        {
            Component found = null;
            for (int i = 0; i < 3; ++i)
                found = g.GetComponent<Transform>();
            return found;
        }

        public static Component RecorderOf(GameObject g)
        {
            Component found = null;
            for (int i = 0; i < 3; ++i)
                found = g.GetComponent<Recorder>();
            return found;
        }
    }
}
