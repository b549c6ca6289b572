using System;
using System.Globalization;
using KavraEngine;

namespace KavraTests
{
    // One line per case of KavraEngine.ParticleAnimator's calls; the test reads them from the log.
    public static class ParticleAnimatorCases
    {
        static string F(float v) { return Math.Round(v, 4).ToString(CultureInfo.InvariantCulture); }
        static string V(Vector3 v) { return "(" + F(v.x) + "," + F(v.y) + "," + F(v.z) + ")"; }
        static string C(Color c) { return "(" + F(c.r) + "," + F(c.g) + "," + F(c.b) + "," + F(c.a) + ")"; }

        static string Raises(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (NullReferenceException e)
            {
                return "NullReferenceException(" + e.Message + ")";
            }
            catch (KavraException e)
            {
                return "KavraException(" + e.Message + ")";
            }
        }

        public static void Run(ParticleAnimator a, ParticleAnimator dead)
        {
            a.doesAnimateColor = false;
            string animate = a.doesAnimateColor.ToString();
            a.doesAnimateColor = true;
            EventLog.Add("animate: " + animate + " " + a.doesAnimateColor);

            a.worldRotationAxis = new Vector3(1, 2, 3);
            a.localRotationAxis = new Vector3(-1, 0.5f, 0);
            a.rndForce = new Vector3(4, 5, 6);
            a.force = new Vector3(0, -9.5f, 0.25f);
            EventLog.Add("vectors: " + V(a.worldRotationAxis) + " " + V(a.localRotationAxis) + " " + V(a.rndForce) + " " +
                         V(a.force));

            // Neither setter clamps.
            a.sizeGrow = -0.5f;
            a.damping = 1.5f;
            EventLog.Add("plain: " + F(a.sizeGrow) + " " + F(a.damping));

            string off = a.autodestruct.ToString();
            a.autodestruct = true;
            string on = a.autodestruct.ToString();
            EventLog.Add("autodestruct: " + off + " " + on);

            Color[] keys = a.colorAnimation;
            EventLog.Add("keys: " + keys.Length + " " + C(keys[0]) + " " + C(keys[2]));
            a.colorAnimation = new Color[] { new Color(1.5f, 0.5f, -1, 1), new Color(0, 0, 0, 0), new Color(0.2f, 0.4f, 0.6f, 0.8f),
                                             new Color(1, 1, 1, 1), new Color(0, 1, 0, 0.5f) };
            keys = a.colorAnimation;
            EventLog.Add("set keys: " + keys.Length + " " + C(keys[0]) + " " + C(keys[2]) + " " + C(keys[4]));
            // The copy read out is the caller's.
            keys[0] = new Color(0, 0, 0, 0);
            EventLog.Add("copy: " + C(a.colorAnimation[0]));

            string four = Raises(() => a.colorAnimation = new Color[4]);
            string six = Raises(() => a.colorAnimation = new Color[6]);
            string none = Raises(() => a.colorAnimation = null);
            EventLog.Add("refused: " + four + " " + six + " " + none + " " + C(a.colorAnimation[0]));

            // A destroyed animator: every call raises; the array checks come first.
            EventLog.Add("destroyed: " + Raises(() => { float x = dead.damping; }) + " " + Raises(() => dead.autodestruct = true) +
                         " " + Raises(() => { Color[] k = dead.colorAnimation; }) + " " +
                         Raises(() => dead.colorAnimation = new Color[4]) + " " + Raises(() => dead.colorAnimation = new Color[5]));
        }
    }
}

namespace KavraTests
{
    // The autodestruct flag from a script, read before and after each write.
    public static class ParticleAnimatorAutodestruct
    {
        public static void TurnOn(ParticleAnimator a)
        {
            string before = a.autodestruct.ToString();
            a.autodestruct = true;
            EventLog.Add("on: " + before + " " + a.autodestruct);
        }

        public static void TurnOff(ParticleAnimator a)
        {
            string before = a.autodestruct.ToString();
            a.autodestruct = false;
            EventLog.Add("off: " + before + " " + a.autodestruct);
        }
    }
}
