using System;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.Serialization;
using KavraEngine;

namespace KavraTests
{
    // What a call did: its value, or the exception's class and message.
    public static class Outcome
    {
        public static string Of(Func<object> call)
        {
            try
            {
                object value = call();
                return value == null ? "null" : Convert.ToString(value, System.Globalization.CultureInfo.InvariantCulture);
            }
            catch (TargetInvocationException e)
            {
                return e.InnerException.GetType().Name + ":" + e.InnerException.Message;
            }
            catch (Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }
        public static string Of(Action call)
        {
            return Of(() => { call(); return "ok"; });
        }
        public static string Keys(AnimationCurve curve)
        {
            string text = "";
            foreach (Keyframe k in curve.keys)
                text += (text.Length == 0 ? "" : " ") + EventLog.Number(k.time) + "=" + EventLog.Number(k.value);
            return text;
        }
    }

    // A behaviour class no script asset names.
    public class UnlistedBehaviour : MonoBehaviour
    {
    }

    public static class EventProbes
    {
        public static AnimationEvent made;

        public static string Defaults()
        {
            AnimationEvent e = new AnimationEvent();
            return EventLog.Number(e.time) + "|" + e.functionName + "|" + e.stringParameter + "|" + e.data + "|" +
                   (e.objectReferenceParameter == null ? "null" : "object") + "|" + EventLog.Number(e.floatParameter) + "|" +
                   e.intParameter + "|" + (int)e.messageOptions + "|" + (e.animationState == null ? "null" : "state");
        }

        // Every field written by a script and read back; the string parameter and data are one field.
        public static string Edited(KavraEngine.Object target)
        {
            AnimationEvent e = new AnimationEvent();
            e.time = 1.25f;
            e.functionName = "Step";
            e.stringParameter = "left";
            e.floatParameter = -2.5f;
            e.intParameter = 7;
            e.messageOptions = SendMessageOptions.DontRequireReceiver;
            e.objectReferenceParameter = target;
            string first = e.data;
            e.data = "right";
            made = e;
            return EventLog.Number(e.time) + "|" + e.functionName + "|" + first + "|" + e.stringParameter + "|" +
                   (e.objectReferenceParameter == target) + "|" + EventLog.Number(e.floatParameter) + "|" +
                   e.intParameter + "|" + (int)e.messageOptions;
        }

        public static void AddTo(AnimationClip clip, AnimationEvent e) { clip.AddEvent(e); }
        public static string AddNull(AnimationClip clip) { return Outcome.Of(() => clip.AddEvent(null)); }
        public static string AddUnmade(AnimationClip clip)
        {
            AnimationEvent e = (AnimationEvent)FormatterServices.GetUninitializedObject(typeof(AnimationEvent));
            return Outcome.Of(() => clip.AddEvent(e));
        }
        public static AnimationEvent Made() { return made; }
    }

    // A handler that tries to edit the event it is given, and keeps it.
    public class EventEditor : MonoBehaviour
    {
        public static AnimationEvent kept;
        public static string stateName;

        void Edit(AnimationEvent e)
        {
            kept = e;
            stateName = e.animationState == null ? "none" : e.animationState.name;
            EventLog.Add("read " + e.functionName + " " + e.stringParameter);
            EventLog.Add("set " + Outcome.Of(() => e.functionName = "Other"));
            EventLog.Add("setTime " + Outcome.Of(() => e.time = 3.0f));
            EventLog.Add("setObject " + Outcome.Of(() => e.objectReferenceParameter = null));
        }

        public static string StateName() { return stateName; }

        // Every getter and setter of the kept event, after its call returned.
        public static string AfterCall()
        {
            AnimationEvent e = kept;
            string[] results = {
                Outcome.Of(() => e.time), Outcome.Of(() => e.functionName), Outcome.Of(() => e.stringParameter),
                Outcome.Of(() => e.data), Outcome.Of(() => e.floatParameter), Outcome.Of(() => e.intParameter),
                Outcome.Of(() => (int)e.messageOptions), Outcome.Of(() => e.objectReferenceParameter),
                Outcome.Of(() => e.animationState), Outcome.Of(() => e.time = 1), Outcome.Of(() => e.data = "x"),
                Outcome.Of(() => e.intParameter = 1), Outcome.Of(() => e.isValid),
            };
            return string.Join("\n", results);
        }
        public static void Forget()
        {
            kept = null;
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }
    }

    public static class CurveProbes
    {
        public static AnimationCurve kept;

        public static string Sorted()
        {
            AnimationCurve c = new AnimationCurve();
            c.keys = new Keyframe[] { new Keyframe(2, 20), new Keyframe(0, 0), new Keyframe(1, 10) };
            kept = c;
            return Outcome.Keys(c) + "|" + c.length + "|" + EventLog.Number(c[1].value) + "|" +
                   EventLog.Number(c.Evaluate(2));
        }

        // Keys given to the constructor stay in the order given.
        public static AnimationCurve Given(float[] a)
        {
            Keyframe[] keys = new Keyframe[a.Length / 4];
            for (int i = 0; i < keys.Length; ++i)
                keys[i] = new Keyframe(a[4 * i], a[4 * i + 1], a[4 * i + 2], a[4 * i + 3]);
            kept = new AnimationCurve(keys);
            return kept;
        }
        public static float[] Read(AnimationCurve c)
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

        public static string Edits()
        {
            AnimationCurve c = new AnimationCurve(new Keyframe(0, 0), new Keyframe(1, 1), new Keyframe(2, 0));
            string added = c.AddKey(new Keyframe(1, 5)) + "," + c.AddKey(new Keyframe(1.5f, 5)) + "," + c.AddKey(3, 1) +
                           "," + c.AddKey(3, 2);
            string moved = c.MoveKey(0, new Keyframe(2.5f, 7)).ToString();
            string keys = Outcome.Keys(c);
            c.RemoveKey(0);
            c.preWrapMode = WrapMode.Loop;
            c.postWrapMode = WrapMode.PingPong;
            c.SmoothTangents(0, 0);
            return added + "|" + moved + "|" + keys + "|" + Outcome.Keys(c) + "|" + c.preWrapMode + "|" + c.postWrapMode;
        }

        public static string Indices()
        {
            AnimationCurve c = new AnimationCurve(new Keyframe(0, 0), new Keyframe(1, 1));
            AnimationCurve empty = (AnimationCurve)FormatterServices.GetUninitializedObject(typeof(AnimationCurve));
            string[] results = {
                Outcome.Of(() => c.RemoveKey(-1)), Outcome.Of(() => c.RemoveKey(2)), Outcome.Of(() => c[2]),
                Outcome.Of(() => c.MoveKey(-1, new Keyframe())), Outcome.Of(() => c.SmoothTangents(5, 0)),
                Outcome.Of(() => empty.RemoveKey(-1)), Outcome.Of(() => empty.RemoveKey(0)),
                Outcome.Of(() => empty.Evaluate(0)), Outcome.Of(() => empty.length),
            };
            return string.Join("\n", results);
        }
    }

    public static class ClipProbes
    {
        public static AnimationClip Make()
        {
            AnimationClip clip = new AnimationClip();
            clip.name = "made";
            clip.SetCurve("", typeof(Transform), "m_LocalPosition.x", new AnimationCurve(new Keyframe(0.5f, 0), new Keyframe(2, 3)));
            return clip;
        }

        public static string Fields(AnimationClip clip)
        {
            clip.frameRate = 24;
            clip.wrapMode = WrapMode.PingPong;
            Bounds b = new Bounds(new Vector3(1, 2, 3), new Vector3(2, 4, 6));
            clip.localBounds = b;
            Bounds r = clip.localBounds;
            return EventLog.Number(clip.length) + "|" + EventLog.Number(clip.frameRate) + "|" + clip.wrapMode + "|" +
                   r.center.x + "," + r.center.y + "," + r.center.z + "," + r.extents.x + "," + r.extents.y + "," + r.extents.z;
        }

        static AnimationClip none = null;

        public static string Misuse(AnimationClip clip)
        {
            AnimationClip gone = new AnimationClip();
            KavraEngine.Object.DestroyImmediate(gone);
            string[] results = {
                Outcome.Of(() => clip.SetCurve("", null, "m_LocalPosition.x", null)),
                Outcome.Of(() => clip.SetCurve("", typeof(UnlistedBehaviour), "a", null)),
                Outcome.Of(() => none.frameRate),
                Outcome.Of(() => gone.frameRate),
                Outcome.Of(() => gone.EnsureQuaternionContinuity()),
            };
            return string.Join("\n", results);
        }

        public static void Clear(AnimationClip clip)
        {
            clip.EnsureQuaternionContinuity();
            clip.ClearCurves();
        }

        public static string Sample(GameObject target, AnimationClip clip, float time)
        {
            string nullClip = Outcome.Of(() => target.SampleAnimation(null, time));
            target.SampleAnimation(clip, time);
            return nullClip + "|" + EventLog.Number(target.transform.localPosition.x);
        }
    }

    public static class ComponentProbes
    {
        public static AnimationState kept;

        static string StateAt(Animation a, int index)
        {
            MethodInfo method = typeof(Animation).GetMethod("GetStateAtIndex", BindingFlags.NonPublic | BindingFlags.Instance);
            return Outcome.Of(() => ((AnimationState)method.Invoke(a, new object[] { index })).name);
        }

        public static string States(GameObject target, AnimationClip clip)
        {
            Animation a = target.AddComponent<Animation>();
            a.AddClip(clip, "walk");
            a.AddClip(clip, "run");
            string names = "";
            foreach (AnimationState s in a)
                names += s.name + ",";
            return a.GetClipCount() + "|" + names + "|" + StateAt(a, -1) + "|" + StateAt(a, 2) + "|" + StateAt(a, 1) +
                   "|" + (a["walk"] == a["walk"]) + "|" + (a["none"] == null);
        }

        public static string StateFields(Animation a)
        {
            AnimationState s = a["walk"];
            kept = s;
            s.normalizedSpeed = 2;
            string speed = EventLog.Number(s.speed) + "," + EventLog.Number(s.normalizedSpeed);
            s.speed = 1;
            s.time = 1;
            string normalized = EventLog.Number(s.normalizedTime);
            s.normalizedTime = 0.25f;
            string time = EventLog.Number(s.time);
            s.weight = 0.5f;
            s.enabled = true;
            s.wrapMode = WrapMode.Loop;
            s.blendMode = AnimationBlendMode.Additive;
            s.name = "stroll";
            s.layer = 0;
            return EventLog.Number(s.length) + "|" + speed + "|" + normalized + "|" + time + "|" + EventLog.Number(s.weight) +
                   "|" + s.enabled + "|" + s.wrapMode + "|" + s.blendMode + "|" + s.name + "|" + (s.clip.name) + "|" +
                   Outcome.Of(() => s.AddMixingTransform(null)) + "|" + Outcome.Of(() => s.RemoveMixingTransform(null)) +
                   "|" + (a["stroll"] == s);
        }

        public static string Component(Animation a, AnimationClip clip)
        {
            a.clip = clip;
            a.playAutomatically = false;
            a.wrapMode = WrapMode.Loop;
            a.cullingType = AnimationCullingType.BasedOnRenderers;
            bool onlyVisible = a.animateOnlyIfVisible;
            a.animateOnlyIfVisible = false;
            a.animatePhysics = true;
            Bounds b = a.localBounds;
            a.localBounds = new Bounds(new Vector3(1, 1, 1), new Vector3(1, 1, 1));
            bool played = a.Play("run");
            string playing = a.isPlaying + "," + a.IsPlaying("run") + "," + a.IsPlaying("stroll");
            a.Stop("run");
            a.Rewind("run");
            a.Rewind();
            a.Sample();
            a.SyncLayer(1);
            a.CrossFade("run", 0.2f);
            a.Blend("stroll", 0.5f, 0.1f);
            AnimationState queued = a.PlayQueued("run", QueueMode.CompleteOthers);
            AnimationState faded = a.CrossFadeQueued("run", 0.1f, QueueMode.PlayNow);
            a.Stop();
            return (a.clip == clip) + "|" + a.playAutomatically + "|" + a.wrapMode + "|" + onlyVisible + "|" + a.cullingType +
                   "|" + a.animatePhysics + "|" + b.center.x + b.center.y + b.center.z + b.extents.x + b.extents.y + b.extents.z + "|" + a.localBounds.center.x + "|" + played + "|" +
                   playing + "|" + (queued != null) + "," + (faded != null) + "|" +
                   Outcome.Of(() => a.AddClip(null, "x")) + "|" + Outcome.Of(() => a.RemoveClip((AnimationClip)null));
        }

        // The states go with the component; a kept state no longer reaches one.
        public static string Destroyed(Animation a)
        {
            KavraEngine.Object.DestroyImmediate(a);
            return Outcome.Of(() => kept.name) + "|" + Outcome.Of(() => kept.speed = 1);
        }
    }
}
