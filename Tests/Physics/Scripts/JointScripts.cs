using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using KavraEngine;

namespace KavraTests
{
    // Rotation arithmetic the engine's managed Quaternion does not offer.
    public static class PoseMath
    {
        public static Quaternion Mul(Quaternion a, Quaternion b)
        {
            return new Quaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                                  a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
        }
        public static Quaternion Conjugate(Quaternion q) { return new Quaternion(-q.x, -q.y, -q.z, q.w); }
        public static Vector3 Rotate(Quaternion q, Vector3 v)
        {
            Quaternion r = Mul(Mul(q, new Quaternion(v.x, v.y, v.z, 0)), Conjugate(q));
            return new Vector3(r.x, r.y, r.z);
        }
        public static Vector3 Sub(Vector3 a, Vector3 b) { return new Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
        public static float Length(Vector3 v) { return (float)Math.Sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
        public static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
        // The turn from a to b, in degrees.
        public static float AngleBetween(Quaternion a, Quaternion b)
        {
            float d = Math.Min(1.0f, Math.Abs(Dot(a, b)));
            return (float)(2.0 * Math.Acos(d) * 180.0 / Math.PI);
        }
        // b's position and rotation in a's frame.
        public static Vector3 RelativePosition(Rigidbody a, Rigidbody b) { return Rotate(Conjugate(a.rotation), Sub(b.position, a.position)); }
        public static Quaternion RelativeRotation(Rigidbody a, Rigidbody b) { return Mul(Conjugate(a.rotation), b.rotation); }
        public static string Number(float value, string format) { return value.ToString(format, CultureInfo.InvariantCulture); }
    }

    // The game objects the joint scripts made; Clear destroys them between tests.
    public static class JointScene
    {
        static List<GameObject> s_Made = new List<GameObject>();

        public static GameObject Make(string name, Vector3 position)
        {
            GameObject go = new GameObject(name);
            go.transform.position = position;
            s_Made.Add(go);
            return go;
        }

        public static void Clear()
        {
            foreach (GameObject go in s_Made)
                if (go != null)
                    KavraEngine.Object.DestroyImmediate(go);
            s_Made.Clear();
        }
    }

    // Times a hinge pendulum by the upward zero crossings of the hinge's own angle and watches the
    // bob's distance from the pivot (at the origin).
    public class PendulumMeter : MonoBehaviour
    {
        public HingeJoint hinge;
        public Rigidbody body;
        int m_Steps;
        float m_Previous;
        float m_MaxAngle;
        float m_MinRadius = float.MaxValue;
        float m_MaxRadius;
        float m_AngleMismatch;
        List<float> m_Crossings = new List<float>();

        // Runs before each physics step: sees the pose the previous steps left.
        void FixedUpdate()
        {
            float t = m_Steps * Time.fixedDeltaTime;
            float angle = hinge.angle;
            Vector3 p = body.position;
            float radius = PoseMath.Length(p);
            m_MinRadius = Math.Min(m_MinRadius, radius);
            m_MaxRadius = Math.Max(m_MaxRadius, radius);
            // The hinge angle against the bob's own swing from straight down, sign aside.
            float swing = (float)(Math.Atan2(p.x, -p.y) * 180.0 / Math.PI);
            m_AngleMismatch = Math.Max(m_AngleMismatch, Math.Abs(Math.Abs(angle) - Math.Abs(swing)));
            m_MaxAngle = Math.Max(m_MaxAngle, Math.Abs(angle));
            if (m_Steps > 0 && m_Previous < 0.0f && angle >= 0.0f)
                m_Crossings.Add(t - Time.fixedDeltaTime + Time.fixedDeltaTime * m_Previous / (m_Previous - angle));
            m_Previous = angle;
            ++m_Steps;
        }

        public string Report()
        {
            float period = m_Crossings.Count >= 2 ? (m_Crossings[m_Crossings.Count - 1] - m_Crossings[0]) / (m_Crossings.Count - 1) : 0.0f;
            return "steps=" + m_Steps + " crossings=" + m_Crossings.Count + " period=" + PoseMath.Number(period, "0.0000") +
                   " amplitude=" + PoseMath.Number(m_MaxAngle, "0.00") + " radius=" + PoseMath.Number(m_MinRadius, "0.0000") + ".." +
                   PoseMath.Number(m_MaxRadius, "0.0000") + " mismatch=" + PoseMath.Number(m_AngleMismatch, "0.000");
        }
    }

    // Watches a body held to another by a fixed joint: how far the pair moved and turned, and how far
    // the held body strayed from its starting pose in the other's frame.
    public class FixedPairMeter : MonoBehaviour
    {
        public Rigidbody anchor;
        public Rigidbody held;
        public Vector3 startPosition;
        public Quaternion startRotation;
        public Vector3 relativePosition;
        public Quaternion relativeRotation;
        float m_MaxOffset;
        float m_MaxTurn;

        void FixedUpdate()
        {
            m_MaxOffset = Math.Max(m_MaxOffset, PoseMath.Length(PoseMath.Sub(PoseMath.RelativePosition(anchor, held), relativePosition)));
            m_MaxTurn = Math.Max(m_MaxTurn, PoseMath.AngleBetween(PoseMath.RelativeRotation(anchor, held), relativeRotation));
        }

        public string Report()
        {
            return "moved=" + PoseMath.Number(PoseMath.Length(PoseMath.Sub(anchor.position, startPosition)), "0.000") +
                   " turned=" + PoseMath.Number(PoseMath.AngleBetween(anchor.rotation, startRotation), "0.00") +
                   " offset=" + PoseMath.Number(m_MaxOffset, "0.0000") + " twist=" + PoseMath.Number(m_MaxTurn, "0.000") +
                   " joint=" + (held.GetComponent<FixedJoint>() != null);
        }
    }

    // Logs the break and, on the next fixed step, what a kept reference to the joint has become.
    public class JointBreakWatcher : MonoBehaviour
    {
        public HingeJoint hinge;
        bool m_Broken;
        bool m_Reported;

        void OnJointBreak(float breakForce)
        {
            m_Broken = true;
            EventLog.Add("OnJointBreak " + PoseMath.Number(breakForce, "0.00") + " present=" + (GetComponent<HingeJoint>() != null));
        }

        void FixedUpdate()
        {
            if (!m_Broken || m_Reported)
                return;
            m_Reported = true;
            string access;
            try
            {
                access = PoseMath.Number(hinge.breakForce, "0.00");
            }
            catch (NullReferenceException e)
            {
                access = e.Message.Length == 0 ? "NullReferenceException" : "NullReferenceException(message)";
            }
            EventLog.Add("Next hinge=" + (hinge == null ? "null" : "alive") + " component=" +
                         (GetComponent<HingeJoint>() == null ? "null" : "alive") + " breakForce=" + access);
        }
    }

    // Builds each joint scene from script, through the script calls alone.
    public static class JointProbe
    {
        static PendulumMeter s_Pendulum;
        static FixedPairMeter s_Pair;
        static HingeJoint s_Lamp;

        // A point mass one below a hinge at the origin, about z, started at the bottom with a small push.
        public static string MakePendulum()
        {
            GameObject bob = JointScene.Make("Bob", new Vector3(0, -1, 0));
            Rigidbody body = bob.AddComponent<Rigidbody>();
            body.inertiaTensor = new Vector3(1e-5f, 1e-5f, 1e-5f);
            body.angularDrag = 0;
            body.drag = 0;
            HingeJoint hinge = bob.AddComponent<HingeJoint>();
            hinge.anchor = new Vector3(0, 1, 0);
            hinge.axis = new Vector3(0, 0, 1);
            // About 11 degrees of swing.
            body.velocity = new Vector3(0.6f, 0, 0);
            s_Pendulum = bob.AddComponent<PendulumMeter>();
            s_Pendulum.hinge = hinge;
            s_Pendulum.body = body;
            return "anchor=" + CollisionText.Vector(hinge.anchor) + " axis=" + CollisionText.Vector(hinge.axis) + " world=" +
                   ((object)hinge.connectedBody == null);
        }

        public static string PendulumReport() { return s_Pendulum.Report(); }

        // B, turned about x and off to the side, held to A; A takes an off-centre blow.
        public static string MakeFixedPair()
        {
            GameObject a = JointScene.Make("A", new Vector3(0, 5, 0));
            GameObject b = JointScene.Make("B", new Vector3(1, 5, 0.5f));
            b.transform.rotation = new Quaternion((float)Math.Sin(0.15), 0, 0, (float)Math.Cos(0.15));
            Rigidbody bodyA = a.AddComponent<Rigidbody>();
            Rigidbody bodyB = b.AddComponent<Rigidbody>();
            FixedJoint joint = b.AddComponent<FixedJoint>();
            joint.connectedBody = bodyA;
            s_Pair = a.AddComponent<FixedPairMeter>();
            s_Pair.anchor = bodyA;
            s_Pair.held = bodyB;
            s_Pair.startPosition = bodyA.position;
            s_Pair.startRotation = bodyA.rotation;
            s_Pair.relativePosition = PoseMath.RelativePosition(bodyA, bodyB);
            s_Pair.relativeRotation = PoseMath.RelativeRotation(bodyA, bodyB);
            bodyA.AddForceAtPosition(new Vector3(1, 4, 2), new Vector3(0.5f, 5.5f, -0.5f), ForceMode.Impulse);
            return "connected=" + CollisionText.Name(joint.connectedBody) + " offset=" + CollisionText.Vector(s_Pair.relativePosition);
        }

        public static string FixedPairReport() { return s_Pair.Report(); }

        // A lamp hanging from the world by a hinge that holds its weight (9.81 N) under 20 N.
        public static int MakeLamp()
        {
            GameObject lamp = JointScene.Make("Lamp", new Vector3(0, -1, 0));
            lamp.AddComponent<Rigidbody>();
            HingeJoint hinge = lamp.AddComponent<HingeJoint>();
            hinge.anchor = new Vector3(0, 1, 0);
            hinge.breakForce = 20;
            JointBreakWatcher watcher = lamp.AddComponent<JointBreakWatcher>();
            watcher.hinge = hinge;
            s_Lamp = hinge;
            return hinge.GetInstanceID();
        }

        public static string WeakenLamp()
        {
            s_Lamp.breakForce = 5;
            return PoseMath.Number(s_Lamp.breakForce, "0.00");
        }

        // Where the lamp is going: its body outlives the joint.
        public static string LampFall()
        {
            Rigidbody body = GameObject.Find("Lamp").GetComponent<Rigidbody>();
            return "vy=" + PoseMath.Number(body.velocity.y, "0.000") + " y=" + PoseMath.Number(body.position.y, "0.000");
        }
    }

    // Configurable joints built from script, each holding one body (mass 1, inertia 0.01, no gravity)
    // to the world at its centre with the frame along the world axes.
    public static class ConfigurableProbe
    {
        static Rigidbody s_Body;
        static ConfigurableJoint s_Joint;

        static ConfigurableJoint Make(string name)
        {
            GameObject go = JointScene.Make(name, new Vector3(0, 0, 0));
            s_Body = go.AddComponent<Rigidbody>();
            s_Body.useGravity = false;
            s_Body.inertiaTensor = new Vector3(0.01f, 0.01f, 0.01f);
            s_Body.drag = 0;
            s_Body.angularDrag = 0;
            s_Joint = go.AddComponent<ConfigurableJoint>();
            return s_Joint;
        }

        static void LockAll(ConfigurableJoint joint)
        {
            joint.xMotion = joint.yMotion = joint.zMotion = ConfigurableJointMotion.Locked;
            joint.angularXMotion = joint.angularYMotion = joint.angularZMotion = ConfigurableJointMotion.Locked;
        }

        // x limited softly at 0 by a spring of 100; pushed along x at 1.
        public static string MakeSoftLimit()
        {
            ConfigurableJoint joint = Make("Soft");
            LockAll(joint);
            joint.xMotion = ConfigurableJointMotion.Limited;
            SoftJointLimit limit = new SoftJointLimit();
            limit.limit = 0;
            limit.spring = 100;
            joint.linearLimit = limit;
            s_Body.velocity = new Vector3(1, 0, 0);
            return "spring=" + PoseMath.Number(joint.linearLimit.spring, "0");
        }

        // All three linear motions limited to 0.5, pushed along the diagonal.
        public static string MakeSphereLimit()
        {
            ConfigurableJoint joint = Make("Sphere");
            joint.xMotion = joint.yMotion = joint.zMotion = ConfigurableJointMotion.Limited;
            SoftJointLimit limit = new SoftJointLimit();
            limit.limit = 0.5f;
            joint.linearLimit = limit;
            s_Body.velocity = new Vector3(2, 2, 2);
            return "limit=" + PoseMath.Number(joint.linearLimit.limit, "0.0");
        }

        // Linear motions locked, the slerp drive (spring 1, damper 0.1) towards 2 radians about (1, 1, 1).
        public static string MakeSlerp()
        {
            ConfigurableJoint joint = Make("Slerp");
            joint.xMotion = joint.yMotion = joint.zMotion = ConfigurableJointMotion.Locked;
            joint.rotationDriveMode = RotationDriveMode.Slerp;
            JointDrive drive = new JointDrive();
            drive.mode = JointDriveMode.Position;
            drive.positionSpring = 1;
            drive.positionDamper = 0.1f;
            drive.maximumForce = float.MaxValue;
            joint.slerpDrive = drive;
            // The swing and twist drives stay out of it while the slerp drive acts.
            JointDrive twist = drive;
            twist.positionSpring = 50;
            joint.angularXDrive = twist;
            float s = (float)(Math.Sin(1.0) / Math.Sqrt(3.0));
            joint.targetRotation = new Quaternion(s, s, s, (float)Math.Cos(1.0));
            return "mode=" + joint.rotationDriveMode;
        }

        // Everything locked, projection of position and rotation within 0.05 and 5 degrees.
        public static string MakeProjected()
        {
            ConfigurableJoint joint = Make("Projected");
            LockAll(joint);
            joint.projectionMode = JointProjectionMode.PositionAndRotation;
            joint.projectionDistance = 0.05f;
            joint.projectionAngle = 5;
            return "mode=" + joint.projectionMode + " distance=" + PoseMath.Number(joint.projectionDistance, "0.00");
        }

        // Thrown one along x and turned one radian about z, far off the joint.
        public static void Displace()
        {
            s_Body.position = new Vector3(1, 0, 0);
            s_Body.rotation = new Quaternion(0, 0, (float)Math.Sin(0.5), (float)Math.Cos(0.5));
        }

        // The body's position, its turn (degrees) and its turn's axis.
        public static string Pose()
        {
            Vector3 p = s_Body.position;
            Quaternion q = s_Body.rotation;
            float sine = (float)Math.Sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
            float angle = (float)(2.0 * Math.Atan2(sine, Math.Abs(q.w)) * 180.0 / Math.PI);
            float sign = q.w < 0 ? -1 : 1;
            return "x=" + PoseMath.Number(p.x, "0.00000") + " y=" + PoseMath.Number(p.y, "0.00000") + " z=" +
                   PoseMath.Number(p.z, "0.00000") + " angle=" + PoseMath.Number(angle, "0.000") + " ax=" +
                   PoseMath.Number(sine > 0 ? sign * q.x / sine : 0, "0.0000") + " ay=" +
                   PoseMath.Number(sine > 0 ? sign * q.y / sine : 0, "0.0000") + " az=" +
                   PoseMath.Number(sine > 0 ? sign * q.z / sine : 0, "0.0000");
        }
    }
}
