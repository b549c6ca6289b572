using System;
using System.Reflection;
using System.Text;
using KavraEngine;

namespace KavraTests
{
    // Drives the physics script calls from C#: each probe returns what the script saw.
    public static class PhysicsBindingProbe
    {
        static void Churn()
        {
            object[] garbage = new object[256];
            for (int j = 0; j < 20000; ++j)
                garbage[j % garbage.Length] = new int[16];
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }

        // "name" of each call that raised NullReferenceException, "name!" of each that did not.
        static void Expect(StringBuilder text, string name, Action call)
        {
            try
            {
                call();
                text.Append(name + "! ");
            }
            catch (NullReferenceException e)
            {
                text.Append(e.Message.Length == 0 ? name + " " : name + "(message) ");
            }
        }

        // Every component's game object is destroyed first: the wrappers stay, the objects are gone.
        public static string NullTable(Rigidbody body, Joint joint, HingeJoint hinge, SpringJoint spring,
                                       CharacterJoint character, ConfigurableJoint configurable, ConstantForce force,
                                       Collider collider)
        {
            foreach (Component c in new Component[] { body, joint, hinge, spring, character, configurable, force })
                KavraEngine.Object.DestroyImmediate(c.gameObject);
            StringBuilder text = new StringBuilder();
            RaycastHit hit;
            Expect(text, "velocity", () => { Vector3 v = body.velocity; });
            Expect(text, "setVelocity", () => body.velocity = new Vector3(1, 2, 3));
            Expect(text, "mass", () => { float m = body.mass; });
            Expect(text, "AddForce", () => body.AddForce(new Vector3(0, 1, 0)));
            Expect(text, "interpolation", () => { RigidbodyInterpolation i = body.interpolation; });
            Expect(text, "IsSleeping", () => body.IsSleeping());
            Expect(text, "SweepTest", () => body.SweepTest(new Vector3(0, -1, 0), out hit, 10));
            Expect(text, "SweepTestAll", () => body.SweepTestAll(new Vector3(0, -1, 0), 10));
            Expect(text, "connectedBody", () => { Rigidbody b = joint.connectedBody; });
            Expect(text, "setConnectedBody", () => joint.connectedBody = null);
            Expect(text, "anchor", () => { Vector3 a = joint.anchor; });
            Expect(text, "breakForce", () => joint.breakForce = 5);
            Expect(text, "motor", () => { JointMotor m = hinge.motor; });
            Expect(text, "angle", () => { float a = hinge.angle; });
            Expect(text, "spring", () => spring.spring = 3);
            Expect(text, "swingAxis", () => character.swingAxis = new Vector3(0, 0, 1));
            Expect(text, "xDrive", () => { JointDrive d = configurable.xDrive; });
            Expect(text, "swapBodies", () => configurable.swapBodies = true);
            Expect(text, "force", () => force.force = new Vector3(1, 0, 0));
            Expect(text, "IgnoreCollision1", () => Physics.IgnoreCollision(null, collider));
            Expect(text, "IgnoreCollision2", () => Physics.IgnoreCollision(collider, null));
            // A too short direction answers before the body is resolved.
            Expect(text, "ShortSweepTest", () => { if (body.SweepTest(new Vector3(0, 0, 0), out hit, 10)) throw new Exception(); });
            Expect(text, "ShortSweepTestAll", () => { if (body.SweepTestAll(new Vector3(0, 0, 0), 10).Length != 0) throw new Exception(); });
            return text.ToString().TrimEnd();
        }

        // The sweep calls with a null body, as the engine receives them.
        public static string NullBodySweeps()
        {
            MethodInfo sweep = typeof(Rigidbody).GetMethod("INTERNAL_CALL_SweepTest", BindingFlags.NonPublic | BindingFlags.Static);
            MethodInfo sweepAll = typeof(Rigidbody).GetMethod("INTERNAL_CALL_SweepTestAll", BindingFlags.NonPublic | BindingFlags.Static);
            StringBuilder text = new StringBuilder();
            foreach (Vector3 direction in new Vector3[] { new Vector3(0, 0, 0), new Vector3(0, -1, 0) })
            {
                try
                {
                    object one = sweep.Invoke(null, new object[] { null, direction, null, 10.0f });
                    RaycastHit[] all = (RaycastHit[])sweepAll.Invoke(null, new object[] { null, direction, 10.0f });
                    text.Append(one + "," + all.Length + " ");
                }
                catch (TargetInvocationException e)
                {
                    NullReferenceException inner = e.InnerException as NullReferenceException;
                    text.Append(inner != null && inner.Message.Length == 0 ? "NullReferenceException " : e.InnerException + " ");
                }
            }
            return text.ToString().TrimEnd();
        }

        // Destroys the component from script and then uses the wrapper it still holds.
        public static string DestroyedRigidbody(Rigidbody body)
        {
            KavraEngine.Object.DestroyImmediate(body);
            StringBuilder text = new StringBuilder();
            Expect(text, "mass", () => { float m = body.mass; });
            Expect(text, "AddForce", () => body.AddForce(new Vector3(0, 1, 0)));
            return text.ToString().TrimEnd();
        }

        public static string DestroyedCollider(Collider a, Collider b)
        {
            KavraEngine.Object.DestroyImmediate(b);
            StringBuilder text = new StringBuilder();
            Expect(text, "IgnoreCollision", () => Physics.IgnoreCollision(a, b));
            return text.ToString().TrimEnd();
        }

        static string Hit(bool found, RaycastHit hit)
        {
            return found + ":" + CollisionText.Name(hit.collider);
        }

        // Directions at, below and just above the shortest one that is queried.
        public static string ShortDirections()
        {
            Vector3 origin = new Vector3(0, 5, 0);
            RaycastHit hit;
            StringBuilder text = new StringBuilder();
            text.Append("zero=" + Hit(Physics.Raycast(origin, new Vector3(0, 0, 0), out hit), hit));
            text.Append(" limit=" + Hit(Physics.Raycast(origin, new Vector3(0, -0.00001f, 0), out hit), hit));
            text.Append(" nan=" + Hit(Physics.Raycast(origin, new Vector3(float.NaN, -1, 0), out hit), hit));
            text.Append(" longer=" + Hit(Physics.Raycast(origin, new Vector3(0, -0.0000101f, 0), out hit), hit));
            text.Append(" d=" + CollisionText.Number(hit.distance));
            text.Append(" test=" + Physics.Raycast(origin, new Vector3(0, -0.00001f, 0)) + "," +
                        Physics.Raycast(origin, new Vector3(0, -0.0000101f, 0)));
            RaycastHit[] none = Physics.RaycastAll(origin, new Vector3(0, -0.00001f, 0));
            RaycastHit[] noneCapsule = Physics.CapsuleCastAll(origin, origin, 0.5f, new Vector3(0, 0, 0));
            text.Append(" all=" + (none != null ? none.Length.ToString() : "null") + "," +
                        (noneCapsule != null ? noneCapsule.Length.ToString() : "null"));
            text.Append(" capsule=" + Hit(Physics.CapsuleCast(origin, origin, 0.5f, new Vector3(0, 0, 0), out hit), hit));
            // A miss leaves the record as the script passed it, with no collider.
            hit.distance = 42;
            bool miss = Physics.Raycast(origin, new Vector3(0, 1, 0), out hit);
            text.Append(" miss=" + Hit(miss, hit) + " kept=" + CollisionText.Number(hit.distance));
            return text.ToString();
        }

        // Every hit of a ray through the row, with the collector run between hits, against what the
        // single raycasts give for the same colliders.
        public static string AllHitsAfterCollections()
        {
            RaycastHit[] all = Physics.RaycastAll(new Vector3(-10, 0, 0), new Vector3(1, 0, 0), 100);
            StringBuilder text = new StringBuilder();
            text.Append("n=" + all.Length);
            Array.Sort(all, (x, y) => x.distance.CompareTo(y.distance));
            for (int i = 0; i < all.Length; ++i)
            {
                Churn();
                RaycastHit single;
                Vector3 origin = new Vector3(all[i].point.x - 0.25f, 0, 0);
                bool found = Physics.Raycast(origin, new Vector3(1, 0, 0), out single, 100);
                Churn();
                text.Append(" " + CollisionText.Name(all[i].collider) + "@" + CollisionText.Number(all[i].distance) +
                            (found && ReferenceEquals(single.collider, all[i].collider) ? "=same" : "=other"));
            }
            return text.ToString();
        }

        // One hit into a record kept in a heap object: read after collections.
        class HitHolder
        {
            public RaycastHit hit;
        }

        public static string HitInHeapRecord()
        {
            HitHolder holder = new HitHolder();
            bool found = Physics.Raycast(new Vector3(-10, 0, 0), new Vector3(1, 0, 0), out holder.hit, 100);
            Churn();
            return Hit(found, holder.hit);
        }

        public static string OverlapNothing()
        {
            Collider[] none = Physics.OverlapSphere(new Vector3(500, 500, 500), 1);
            return none != null ? none.GetType().Name + ":" + none.Length : "null";
        }

        public static string PenaltyForce()
        {
            Physics.penetrationPenaltyForce = 7;
            return CollisionText.Number(Physics.penetrationPenaltyForce);
        }

        // Values that the kit refuses: NaN velocity, force and mass.
        public static void NaNValues(Rigidbody body)
        {
            body.velocity = new Vector3(float.NaN, 0, 0);
            body.AddForce(new Vector3(0, float.NaN, 0), ForceMode.VelocityChange);
            body.mass = float.NaN;
            body.angularVelocity = new Vector3(0, 0, float.NaN);
        }

        public static string JointBase(Joint joint, Rigidbody other)
        {
            joint.connectedBody = other;
            string first = CollisionText.Name(joint.connectedBody);
            joint.connectedBody = null;
            string second = CollisionText.Name(joint.connectedBody);
            joint.anchor = new Vector3(0.5f, 0.25f, 0);
            joint.breakForce = 12;
            joint.breakTorque = 34;
            return joint.GetType().Name + " " + first + " " + second + " " + CollisionText.Vector(joint.anchor) + " " +
                   CollisionText.Number(joint.breakForce) + " " + CollisionText.Number(joint.breakTorque);
        }

        public static string ConnectedBody(Joint joint)
        {
            Rigidbody body = joint.connectedBody;
            return (object)body == null ? "null" : body.GetType().Name;
        }

        public static string HingeMotor(HingeJoint hinge)
        {
            JointMotor motor = new JointMotor();
            motor.targetVelocity = 90;
            motor.force = 10;
            motor.freeSpin = true;
            hinge.motor = motor;
            JointMotor back = hinge.motor;
            return CollisionText.Number(back.targetVelocity) + " " + CollisionText.Number(back.force) + " " + back.freeSpin;
        }

        public static string ConstantForces(ConstantForce force)
        {
            force.force = new Vector3(1.5f, -2, 3);
            force.relativeForce = new Vector3(0.125f, 0, 0);
            force.torque = new Vector3(0, 7, 0);
            force.relativeTorque = new Vector3(0, 0, -9.75f);
            return CollisionText.Vector(force.force) + CollisionText.Vector(force.relativeForce) +
                   CollisionText.Vector(force.torque) + CollisionText.Vector(force.relativeTorque);
        }

        public static string Interpolation(Rigidbody body)
        {
            return ((int)body.interpolation).ToString();
        }
    }
}
