using System;
using System.Globalization;
using System.Reflection;
using System.Text;
using KavraEngine;

namespace KavraTests
{
    // Drives the 2D physics script calls from C#: each probe returns what the script saw.
    public static class Physics2DBindingProbe
    {
        static string N(float value) { return value.ToString("0.00", CultureInfo.InvariantCulture); }
        static string V(Vector2 v) { return "(" + N(v.x) + "," + N(v.y) + ")"; }
        static string Name(KavraEngine.Object o) { return o != null ? o.name : "null"; }
        static string Hit(RaycastHit2D hit) { return Name(hit.collider) + "@" + N(hit.fraction); }
        static string Hits(RaycastHit2D[] hits)
        {
            if (hits == null)
                return "null";
            StringBuilder text = new StringBuilder(hits.Length.ToString());
            foreach (RaycastHit2D hit in hits)
                text.Append(" " + Hit(hit));
            return text.ToString();
        }
        static string Names(Collider2D[] colliders, int count)
        {
            if (colliders == null)
                return "null";
            StringBuilder text = new StringBuilder(count.ToString());
            for (int i = 0; i < count; ++i)
                text.Append(" " + Name(colliders[i]));
            return text.ToString();
        }

        static void Churn()
        {
            object[] garbage = new object[256];
            for (int j = 0; j < 50000; ++j)
                garbage[j % garbage.Length] = new int[16];
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }

        // "name" of each call that raised NullReferenceException with an empty message, "name!" of
        // each that raised nothing.
        static void Expect(StringBuilder text, string name, Action call)
        {
            try
            {
                call();
                text.Append(name + "! ");
            }
            catch (NullReferenceException e)
            {
                text.Append(e.Message.Length == 0 ? name + " " : name + "(" + e.Message + ") ");
            }
        }

        // The components' objects are destroyed first: the wrappers stay, the objects are gone.
        public static string DeadSelves(Rigidbody2D body, CircleCollider2D circle, BoxCollider2D box,
                                        EdgeCollider2D edge, PolygonCollider2D polygon)
        {
            foreach (Component c in new Component[] { body, circle, box, edge, polygon })
                KavraEngine.Object.DestroyImmediate(c.gameObject);
            PhysicsMaterial2D material = new PhysicsMaterial2D("Gone");
            KavraEngine.Object.DestroyImmediate(material);
            Collider2D collider = circle;
            StringBuilder text = new StringBuilder();
            Expect(text, "velocity", () => { Vector2 v = body.velocity; });
            Expect(text, "mass", () => body.mass = 2);
            Expect(text, "IsAwake", () => body.IsAwake());
            Expect(text, "AddForce", () => body.AddForce(new Vector2(0, 1)));
            Expect(text, "AddForceAtPosition", () => body.AddForceAtPosition(new Vector2(0, 1), new Vector2(1, 0)));
            Expect(text, "isTrigger", () => { bool t = collider.isTrigger; });
            Expect(text, "sharedMaterial", () => collider.sharedMaterial = null);
            Expect(text, "OverlapPoint", () => collider.OverlapPoint(new Vector2(0, 0)));
            Expect(text, "radius", () => { float r = circle.radius; });
            Expect(text, "size", () => box.size = new Vector2(1, 1));
            Expect(text, "points", () => { Vector2[] p = edge.points; });
            Expect(text, "setPoints", () => edge.points = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0) });
            Expect(text, "GetPath", () => polygon.GetPath(0));
            Expect(text, "SetPath", () => polygon.SetPath(0, null));
            Expect(text, "pathCount", () => polygon.pathCount = 1);
            Expect(text, "CreatePrimitive", () => polygon.CreatePrimitive(4));
            // Bad primitive arguments are refused before the collider is looked at.
            Expect(text, "CreatePrimitive2", () => polygon.CreatePrimitive(2));
            Expect(text, "friction", () => { float f = material.friction; });
            Expect(text, "bounciness", () => material.bounciness = 0.5f);
            // A null self as the engine receives it.
            MethodInfo addForce = typeof(Rigidbody2D).GetMethod("INTERNAL_CALL_AddForce", BindingFlags.NonPublic | BindingFlags.Static);
            Expect(text, "nullBody", () =>
            {
                try { addForce.Invoke(null, new object[] { null, new Vector2(0, 1) }); }
                catch (TargetInvocationException e) { throw e.InnerException; }
            });
            return text.ToString().TrimEnd();
        }

        // Boxes "A" at x 0, "B" at x 3, "C" at x 6 (1 x 1); a ray from (-5, 0) along +x.
        public static string Casts()
        {
            Vector2 origin = new Vector2(-5, 0);
            Vector2 right = new Vector2(1, 0);
            StringBuilder text = new StringBuilder();
            text.Append("single=" + Hit(Physics2D.Raycast(origin, right)) + V(Physics2D.Raycast(origin, right).point));
            text.Append(" all=" + Hits(Physics2D.RaycastAll(origin, right, 20)));
            text.Append(" line=" + Hits(Physics2D.LinecastAll(origin, new Vector2(10, 0))));
            text.Append(" lineMiss=" + Hits(Physics2D.LinecastAll(new Vector2(-5, 5), new Vector2(10, 5))));
            text.Append(" nullArray=" + Physics2D.RaycastNonAlloc(origin, right, null, 20));

            // Two elements where three colliders lie on the ray; five where the last two stay as given.
            RaycastHit2D[] two = new RaycastHit2D[2];
            text.Append(" two=" + Physics2D.RaycastNonAlloc(origin, right, two, 20) + ":" + Hits(two));
            RaycastHit2D[] one = new RaycastHit2D[1];
            text.Append(" one=" + Physics2D.LinecastNonAlloc(origin, new Vector2(10, 0), one) + ":" + Hits(one));
            RaycastHit2D[] five = new RaycastHit2D[5];
            for (int i = 0; i < five.Length; ++i)
                five[i].fraction = 42;
            Churn();
            text.Append(" five=" + Physics2D.RaycastNonAlloc(origin, right, five, 20) + ":" + Hits(five));

            // A 3D ray down the z axis onto "B".
            Ray ray = new Ray(new Vector3(3, 0, -10), new Vector3(0, 0, 1));
            text.Append(" ray=" + Name(Physics2D.GetRayIntersection(ray).collider));
            text.Append(" rayAll=" + Physics2D.GetRayIntersectionAll(ray).Length);
            RaycastHit2D[] rayHits = new RaycastHit2D[3];
            text.Append(" rayNon=" + Physics2D.GetRayIntersectionNonAlloc(ray, rayHits) + ":" + Name(rayHits[0].collider));
            return text.ToString();
        }

        // The single forms' out record: a miss leaves it as the script passed it.
        public static string MissKeepsRecord()
        {
            StringBuilder text = new StringBuilder();
            foreach (string method in new string[] { "INTERNAL_CALL_Internal_Raycast", "INTERNAL_CALL_Internal_Linecast" })
            {
                MethodInfo call = typeof(Physics2D).GetMethod(method, BindingFlags.NonPublic | BindingFlags.Static);
                RaycastHit2D given = new RaycastHit2D();
                given.fraction = 7;
                given.point = new Vector2(1, 2);
                object[] args = method.EndsWith("Raycast")
                    ? new object[] { new Vector2(-5, 5), new Vector2(1, 0), 20.0f, -1, float.NegativeInfinity, float.PositiveInfinity, given }
                    : new object[] { new Vector2(-5, 5), new Vector2(10, 5), -1, float.NegativeInfinity, float.PositiveInfinity, given };
                call.Invoke(null, args);
                RaycastHit2D after = (RaycastHit2D)args[args.Length - 1];
                text.Append(N(after.fraction) + V(after.point) + Name(after.collider) + " ");
            }
            return text.ToString().TrimEnd();
        }

        // One cast and one overlap into arrays of the given length: the counts and the first names.
        public static string NonAllocInto(int length)
        {
            RaycastHit2D[] hits = new RaycastHit2D[length];
            Collider2D[] colliders = new Collider2D[length];
            int hit = Physics2D.RaycastNonAlloc(new Vector2(-5, 0), new Vector2(1, 0), hits, 20);
            int overlapped = Physics2D.OverlapCircleNonAlloc(new Vector2(0, 0), 10, colliders);
            return hit + ":" + Name(hits[0].collider) + " " + overlapped + ":" + Name(colliders[0]);
        }

        // Every hit of every form is the same managed object as the overlap's, across collections.
        public static string SameObjects()
        {
            Collider2D a = Physics2D.OverlapPoint(new Vector2(0, 0));
            Churn();
            RaycastHit2D[] all = Physics2D.RaycastAll(new Vector2(-5, 0), new Vector2(1, 0), 20);
            Churn();
            RaycastHit2D[] some = new RaycastHit2D[1];
            Physics2D.RaycastNonAlloc(new Vector2(-5, 0), new Vector2(1, 0), some, 20);
            Churn();
            return (ReferenceEquals(a, all[0].collider) && ReferenceEquals(a, some[0].collider) &&
                    ReferenceEquals(a, Physics2D.Raycast(new Vector2(-5, 0), new Vector2(1, 0)).collider)) + ":" + Name(a);
        }

        // Circles "Near" at z 1, "Far" at z 5, both about (0, 10).
        public static string Overlaps()
        {
            StringBuilder text = new StringBuilder();
            Vector2 centre = new Vector2(0, 10);
            text.Append("point=" + Name(Physics2D.OverlapPoint(centre)));
            text.Append(" pointMiss=" + Name(Physics2D.OverlapPoint(new Vector2(50, 50))));
            Collider2D[] all = Physics2D.OverlapPointAll(centre);
            text.Append(" pointAll=" + all.GetType().Name + ":" + Names(all, all.Length));
            Collider2D[] none = Physics2D.OverlapPointAll(new Vector2(50, 50));
            text.Append(" pointAllMiss=" + none.GetType().Name + ":" + none.Length);
            text.Append(" depth=" + Names(Physics2D.OverlapCircleAll(centre, 1, -1, 3, 10), 1));
            Collider2D[] one = new Collider2D[1];
            text.Append(" circleOne=" + Names(one, Physics2D.OverlapCircleNonAlloc(centre, 1, one)));
            Collider2D[] three = new Collider2D[3];
            three[2] = Physics2D.OverlapPoint(new Vector2(0, 0));
            int n = Physics2D.OverlapAreaNonAlloc(new Vector2(-1, 9), new Vector2(1, 11), three);
            text.Append(" areaThree=" + Names(three, n) + "|" + Name(three[2]));
            text.Append(" area=" + Name(Physics2D.OverlapArea(new Vector2(-1, 9), new Vector2(1, 11))));
            text.Append(" areaAll=" + Physics2D.OverlapAreaAll(new Vector2(-1, 9), new Vector2(1, 11)).Length);
            text.Append(" circle=" + Name(Physics2D.OverlapCircle(centre, 0.5f)));
            text.Append(" nullArray=" + Physics2D.OverlapCircleNonAlloc(centre, 1, null));
            return text.ToString();
        }

        // Settings: gravity, iterations, the trigger flag read by the next query, the layer matrix.
        public static string Settings(Collider2D trigger)
        {
            StringBuilder text = new StringBuilder();
            Physics2D.gravity = new Vector2(1, -3);
            Physics2D.velocityIterations = 12;
            Physics2D.positionIterations = 5;
            text.Append(V(Physics2D.gravity) + " " + Physics2D.velocityIterations + "," + Physics2D.positionIterations);
            trigger.isTrigger = true;
            Physics2D.raycastsHitTriggers = false;
            text.Append(" off=" + Physics2D.raycastsHitTriggers + ":" + Name(Physics2D.OverlapPoint(trigger.transform.position2D())));
            Physics2D.raycastsHitTriggers = true;
            text.Append(" on=" + Physics2D.raycastsHitTriggers + ":" + Name(Physics2D.OverlapPoint(trigger.transform.position2D())));
            Physics2D.IgnoreLayerCollision(3, 5, true);
            text.Append(" ignore=" + Physics2D.GetIgnoreLayerCollision(3, 5) + "," + Physics2D.GetIgnoreLayerCollision(5, 3) +
                        "," + Physics2D.GetIgnoreLayerCollision(3, 4));
            Physics2D.IgnoreLayerCollision(5, 3, false);
            text.Append(" restored=" + Physics2D.GetIgnoreLayerCollision(3, 5));
            return text.ToString();
        }

        static Vector2 position2D(this Transform transform)
        {
            Vector3 p = transform.position;
            return new Vector2(p.x, p.y);
        }

        public static string Body(Rigidbody2D body)
        {
            StringBuilder text = new StringBuilder();
            body.velocity = new Vector2(1, 2);
            body.angularVelocity = 90;
            string spin = N(body.angularVelocity);
            body.drag = 0.5f;
            body.angularDrag = 0.25f;
            body.gravityScale = 2;
            body.mass = 4;
            body.fixedAngle = true;
            body.interpolation = RigidbodyInterpolation2D.Extrapolate;
            body.sleepMode = RigidbodySleepMode2D.NeverSleep;
            body.collisionDetectionMode = CollisionDetectionMode2D.Continuous;
            text.Append(V(body.velocity) + " " + spin + " " + N(body.drag) + " " + N(body.angularDrag) +
                        " " + N(body.gravityScale) + " " + N(body.mass) + " " + body.fixedAngle + " " + body.interpolation +
                        " " + body.sleepMode + " " + body.collisionDetectionMode);
            body.fixedAngle = false;
            body.sleepMode = RigidbodySleepMode2D.StartAwake;
            body.Sleep();
            text.Append(" slept=" + body.IsSleeping() + "," + body.IsAwake());
            body.WakeUp();
            text.Append(" woken=" + body.IsSleeping() + "," + body.IsAwake());
            body.isKinematic = true;
            text.Append(" kinematic=" + body.isKinematic);
            body.isKinematic = false;
            body.velocity = new Vector2(0, 0);
            body.angularVelocity = 0;
            body.AddForce(new Vector2(8, 0));
            body.AddTorque(0);
            body.AddForceAtPosition(new Vector2(0, 4), body.transform.position2D());
            return text.ToString();
        }

        // A NaN gravity scale is refused: the body keeps the scale it had.
        public static string GravityScaleNaN(Rigidbody2D body)
        {
            body.gravityScale = 2;
            body.gravityScale = float.NaN;
            string text = N(body.gravityScale);
            body.gravityScale = -0.5f;
            return text + "," + N(body.gravityScale);
        }

        public static string Colliders(BoxCollider2D box, CircleCollider2D circle, Collider2D onBody, Rigidbody2D body)
        {
            StringBuilder text = new StringBuilder();
            box.size = new Vector2(2, 3);
            box.center = new Vector2(0.5f, 0);
            circle.radius = 0.75f;
            circle.center = new Vector2(0, 0.25f);
            circle.center = new Vector2(float.NaN, 0);
            text.Append(V(box.size) + V(box.center) + " " + N(circle.radius) + V(circle.center));
            text.Append(" attached=" + Name(box.attachedRigidbody) + "," + ReferenceEquals(onBody.attachedRigidbody, body));
            text.Append(" shapes=" + box.shapeCount + "," + circle.shapeCount);
            Vector3 p = box.transform.position;
            text.Append(" inside=" + box.OverlapPoint(new Vector2(p.x + 1.4f, p.y)) + "," + box.OverlapPoint(new Vector2(p.x - 1, p.y)));
            box.isTrigger = true;
            text.Append(" trigger=" + box.isTrigger);
            box.isTrigger = false;
            PhysicsMaterial2D ice = new PhysicsMaterial2D("Ice");
            ice.friction = 0.05f;
            ice.bounciness = 3;
            text.Append(" material=" + ice.name + ":" + N(ice.friction) + "," + N(ice.bounciness));
            box.sharedMaterial = ice;
            text.Append(" shared=" + ReferenceEquals(ice, box.sharedMaterial));
            box.sharedMaterial = null;
            text.Append(" cleared=" + Name(box.sharedMaterial));
            PhysicsMaterial2D unnamed = new PhysicsMaterial2D();
            text.Append(" unnamed='" + unnamed.name + "'");
            circle.sharedMaterial = ice;
            return text.ToString();
        }

        public static string Material(Collider2D collider)
        {
            return Name(collider.sharedMaterial);
        }

        public static string Edge(EdgeCollider2D edge)
        {
            StringBuilder text = new StringBuilder();
            text.Append("reset=" + edge.pointCount + "," + edge.edgeCount);
            edge.points = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(2, 1) };
            text.Append(" three=" + edge.pointCount + "," + edge.edgeCount + ":" + edge.points.Length + V(edge.points[2]));
            edge.points = new Vector2[] { new Vector2(5, 5) };
            text.Append(" one=" + edge.pointCount + "," + edge.edgeCount);
            edge.points = null;
            text.Append(" null=" + edge.pointCount + " shapes=" + edge.shapeCount);
            edge.Reset();
            text.Append(" again=" + edge.pointCount + V(edge.points[0]) + V(edge.points[1]));
            return text.ToString();
        }

        static string PathException(PolygonCollider2D polygon, int index)
        {
            try
            {
                polygon.GetPath(index);
                return "none";
            }
            catch (IndexOutOfRangeException e)
            {
                return e.Message;
            }
        }

        // Counts no memory or index could serve are refused; the paths stay as they were.
        public static string HugeCounts(PolygonCollider2D polygon)
        {
            StringBuilder text = new StringBuilder();
            polygon.CreatePrimitive(5);
            polygon.pathCount = int.MaxValue;
            text.Append("paths=" + polygon.pathCount + "," + polygon.GetTotalPointCount());
            polygon.pathCount = (1 << 20) + 1;
            text.Append(" over=" + polygon.pathCount);
            polygon.CreatePrimitive(int.MaxValue);
            text.Append(" sides=" + polygon.pathCount + "," + polygon.GetTotalPointCount() + " shapes=" + polygon.shapeCount);
            polygon.pathCount = 3;
            text.Append(" three=" + polygon.pathCount + "," + polygon.GetTotalPointCount());
            return text.ToString();
        }

        public static string Polygon(PolygonCollider2D polygon)
        {
            StringBuilder text = new StringBuilder();
            text.Append("default=" + polygon.pathCount + "," + polygon.GetTotalPointCount() + "," + polygon.shapeCount);
            text.Append(" [" + PathException(polygon, -1) + "] [" + PathException(polygon, 1) + "]");
            polygon.CreatePrimitive(2);
            text.Append(" two=" + polygon.GetTotalPointCount());
            polygon.CreatePrimitive(3, new Vector2(0, 1));
            text.Append(" flat=" + polygon.GetTotalPointCount());
            polygon.CreatePrimitive(3, new Vector2(1, float.NaN));
            text.Append(" nan=" + polygon.GetTotalPointCount());
            polygon.CreatePrimitive(4, new Vector2(2, 2), new Vector2(1, 0));
            Vector2[] square = polygon.points;
            text.Append(" square=" + square.Length + V(square[0]) + " shapes=" + polygon.shapeCount);
            polygon.pathCount = 2;
            polygon.SetPath(1, new Vector2[] { new Vector2(10, 0), new Vector2(11, 0), new Vector2(10, 1) });
            text.Append(" paths=" + polygon.pathCount + "," + polygon.GetTotalPointCount() + "," + polygon.GetPath(1).Length +
                        " shapes=" + polygon.shapeCount);
            polygon.SetPath(5, new Vector2[] { new Vector2(0, 0) });
            polygon.pathCount = -1;
            text.Append(" refused=" + polygon.pathCount);
            polygon.SetPath(1, null);
            text.Append(" emptied=" + polygon.GetPath(1).Length);
            polygon.pathCount = 0;
            text.Append(" zero=" + polygon.points.Length + "," + polygon.GetTotalPointCount() + "," + polygon.shapeCount);
            polygon.points = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(0, 1) };
            text.Append(" set=" + polygon.pathCount + "," + polygon.points.Length + "," + polygon.shapeCount);
            return text.ToString();
        }
        // Each joint class's values from script, as the engine stores and clamps them.
        public static string Joints(SpringJoint2D spring, DistanceJoint2D distance, HingeJoint2D hinge,
                                    SliderJoint2D slider, Rigidbody2D other)
        {
            StringBuilder text = new StringBuilder();
            spring.anchor = new Vector2(0.5f, 0);
            spring.connectedAnchor = new Vector2(0, -0.5f);
            spring.distance = 2;
            spring.dampingRatio = 3;
            spring.frequency = 4;
            text.Append("spring=" + V(spring.anchor) + V(spring.connectedAnchor) + " " + N(spring.distance) + "," +
                        N(spring.dampingRatio) + "," + N(spring.frequency));
            distance.distance = float.NaN;
            distance.anchor = new Vector2(float.PositiveInfinity, 0);
            text.Append(" distance=" + distance.distance.ToString("0.000", CultureInfo.InvariantCulture) + V(distance.anchor));
            distance.connectedBody = other;
            distance.collideConnected = true;
            text.Append(" connected=" + ReferenceEquals(other, distance.connectedBody) + "," + distance.collideConnected);
            distance.connectedBody = null;
            text.Append(" ground=" + Name(distance.connectedBody));
            JointMotor2D motor = new JointMotor2D();
            motor.motorSpeed = 90;
            motor.maxMotorTorque = 50;
            hinge.motor = motor;
            JointAngleLimit2D angles = new JointAngleLimit2D();
            angles.min = 45;
            angles.max = -30;
            hinge.limits = angles;
            text.Append(" hinge=" + hinge.useMotor + "," + hinge.useLimits + " " + N(hinge.motor.motorSpeed) + "," +
                        N(hinge.motor.maxMotorTorque) + " " + N(hinge.limits.min) + "," + N(hinge.limits.max));
            hinge.useMotor = false;
            hinge.useLimits = false;
            hinge.anchor = new Vector2(0, 1);
            text.Append(" off=" + hinge.useMotor + "," + hinge.useLimits + V(hinge.anchor));
            slider.angle = 90;
            JointTranslationLimits2D range = new JointTranslationLimits2D();
            range.min = -1;
            range.max = 2;
            slider.limits = range;
            motor.motorSpeed = -3;
            slider.motor = motor;
            slider.connectedAnchor = new Vector2(1, 1);
            text.Append(" slider=" + N(slider.angle) + " " + slider.useLimits + "," + slider.useMotor + " " +
                        N(slider.limits.min) + "," + N(slider.limits.max) + " " + N(slider.motor.motorSpeed) + V(slider.connectedAnchor));
            slider.useLimits = false;
            slider.useMotor = false;
            text.Append(" sliderOff=" + slider.useLimits + "," + slider.useMotor);
            return text.ToString();
        }

        // A body reference naming an object of another class connects nothing.
        public static string ForeignBody(Joint2D joint, Rigidbody2D foreign)
        {
            joint.connectedBody = foreign;
            return Name(joint.connectedBody);
        }

        public static string ForeignMaterial(Collider2D collider, PhysicsMaterial2D foreign)
        {
            collider.sharedMaterial = foreign;
            return Name(collider.sharedMaterial);
        }

        public static string DeadJoints(Joint2D joint, SpringJoint2D spring, DistanceJoint2D distance,
                                        HingeJoint2D hinge, SliderJoint2D slider)
        {
            foreach (Component c in new Component[] { joint, spring, distance, hinge, slider })
                KavraEngine.Object.DestroyImmediate(c);
            StringBuilder text = new StringBuilder();
            Expect(text, "connectedBody", () => { Rigidbody2D b = joint.connectedBody; });
            Expect(text, "collideConnected", () => joint.collideConnected = true);
            Expect(text, "springAnchor", () => { Vector2 a = spring.anchor; });
            Expect(text, "frequency", () => spring.frequency = 1);
            Expect(text, "distance", () => { float d = distance.distance; });
            Expect(text, "motor", () => { JointMotor2D m = hinge.motor; });
            Expect(text, "limits", () => hinge.limits = new JointAngleLimit2D());
            Expect(text, "angle", () => slider.angle = 5);
            Expect(text, "sliderLimits", () => { JointTranslationLimits2D l = slider.limits; });
            return text.ToString().TrimEnd();
        }
    }
}
