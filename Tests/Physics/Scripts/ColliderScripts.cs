using System;
using System.Reflection;
using System.Text;
using KavraEngine;

namespace KavraTests
{
    // Drives the collider, controller and material script calls from C#: each probe returns what
    // the script saw.
    public static class ColliderBindingProbe
    {
        static string N(float value) { return CollisionText.Number(value); }
        static string V(Vector3 v) { return CollisionText.Vector(v); }
        static string Name(KavraEngine.Object o) { return CollisionText.Name(o); }

        // "name" of each call that raised NullReferenceException with an empty message.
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

        // Every object is destroyed first: the wrappers stay, the objects are gone.
        public static string NullTable(Collider collider, BoxCollider box, SphereCollider sphere, MeshCollider mesh,
                                       CapsuleCollider capsule, RaycastCollider ray, CharacterController controller)
        {
            PhysicMaterial material = new PhysicMaterial("Gone");
            foreach (Component c in new Component[] { collider, box, sphere, mesh, capsule, ray, controller })
                KavraEngine.Object.DestroyImmediate(c.gameObject);
            KavraEngine.Object.DestroyImmediate(material);
            StringBuilder text = new StringBuilder();
            RaycastHit hit;
            Expect(text, "enabled", () => { bool b = collider.enabled; });
            Expect(text, "setEnabled", () => collider.enabled = false);
            Expect(text, "attachedRigidbody", () => { Rigidbody r = collider.attachedRigidbody; });
            Expect(text, "isTrigger", () => collider.isTrigger = true);
            Expect(text, "material", () => { PhysicMaterial m = collider.material; });
            Expect(text, "setMaterial", () => collider.material = null);
            Expect(text, "ClosestPointOnBounds", () => collider.ClosestPointOnBounds(new Vector3(1, 2, 3)));
            Expect(text, "sharedMaterial", () => { PhysicMaterial m = collider.sharedMaterial; });
            Expect(text, "bounds", () => { Bounds b = collider.bounds; });
            Expect(text, "Raycast", () => collider.Raycast(new Ray(new Vector3(0, 5, 0), new Vector3(0, -1, 0)), out hit, 10));
            Expect(text, "boxCenter", () => { Vector3 v = box.center; });
            Expect(text, "boxSize", () => box.size = new Vector3(1, 1, 1));
            Expect(text, "sphereRadius", () => sphere.radius = 2);
            Expect(text, "sharedMesh", () => mesh.sharedMesh = null);
            Expect(text, "convex", () => { bool b = mesh.convex; });
            Expect(text, "capsuleHeight", () => { float h = capsule.height; });
            Expect(text, "capsuleDirection", () => capsule.direction = 0);
            Expect(text, "rayLength", () => ray.length = 3);
            Expect(text, "Move", () => controller.Move(new Vector3(0, -1, 0)));
            Expect(text, "SimpleMove", () => controller.SimpleMove(new Vector3(0, 0, 1)));
            Expect(text, "collisionFlags", () => { CollisionFlags f = controller.collisionFlags; });
            Expect(text, "slopeLimit", () => controller.slopeLimit = 30);
            Expect(text, "friction", () => { float f = material.dynamicFriction; });
            Expect(text, "frictionDirection2", () => material.frictionDirection2 = new Vector3(0, 1, 0));
            Expect(text, "bounceCombine", () => material.bounceCombine = PhysicMaterialCombine.Maximum);
            return text.ToString().TrimEnd();
        }

        // A collider without material, then one sharing the material named Ice.
        public static string MaterialInstances(Collider plain, Collider iced)
        {
            StringBuilder text = new StringBuilder();
            PhysicMaterial first = plain.material;
            PhysicMaterial second = plain.material;
            text.Append(first.name + " same=" + ReferenceEquals(first, second) + " shared=" + ReferenceEquals(plain.sharedMaterial, first));
            PhysicMaterial ice = new PhysicMaterial("Ice");
            ice.dynamicFriction = 0.05f;
            ice.bounciness = 0.25f;
            ice.frictionCombine = PhysicMaterialCombine.Minimum;
            iced.sharedMaterial = ice;
            PhysicMaterial own = iced.material;
            text.Append(" | " + own.name + " ice=" + ice.name + " new=" + !ReferenceEquals(own, ice) +
                        " shared=" + ReferenceEquals(iced.sharedMaterial, own) + " again=" + ReferenceEquals(iced.material, own) +
                        " values=" + N(own.dynamicFriction) + "," + N(own.staticFriction) + "," + N(own.bounciness) + "," + own.frictionCombine);
            // Setting the material is setting the shared material.
            plain.material = ice;
            text.Append(" | set=" + ReferenceEquals(plain.sharedMaterial, ice));
            plain.sharedMaterial = null;
            text.Append(" cleared=" + Name(plain.sharedMaterial));
            return text.ToString();
        }

        public static string SharedReferences(Collider collider, MeshCollider mesh)
        {
            return "material=" + Name(collider.sharedMaterial) + " mesh=" + Name(mesh.sharedMesh) + " own=" + collider.material.name;
        }

        public static string MeshCalls(MeshCollider collider, Mesh mesh)
        {
            collider.sharedMesh = mesh;
            StringBuilder text = new StringBuilder();
            text.Append("mesh=" + Name(collider.sharedMesh) + " same=" + ReferenceEquals(collider.sharedMesh, mesh));
            RaycastHit hit;
            bool found = collider.Raycast(new Ray(new Vector3(1, 3, 1), new Vector3(0, -1, 0)), out hit, 10);
            text.Append(" hit=" + found + "@" + N(hit.distance));
            collider.convex = true;
            collider.smoothSphereCollisions = true;
            text.Append(" convex=" + collider.convex + " smooth=" + collider.smoothSphereCollisions);
            collider.convex = false;
            collider.sharedMesh = null;
            text.Append(" cleared=" + Name(collider.sharedMesh) + " convex=" + collider.convex);
            return text.ToString();
        }

        // A ray against the box alone: the hit names the very object called, a miss keeps the record.
        public static string ColliderRaycast(Collider box, Collider other)
        {
            StringBuilder text = new StringBuilder();
            RaycastHit hit;
            bool found = box.Raycast(new Ray(new Vector3(0, 5, 0), new Vector3(0, -1, 0)), out hit, 10);
            GC.Collect();
            text.Append(found + " self=" + ReferenceEquals(hit.collider, box) + " p=" + V(hit.point) + " n=" + V(hit.normal) + " d=" + N(hit.distance));
            // The other box lies in the way of the same ray, but only the called collider counts.
            found = other.Raycast(new Ray(new Vector3(0, 5, 0), new Vector3(0, -1, 0)), out hit, 10);
            text.Append(" | other=" + found + ":" + Name(hit.collider));
            hit.distance = 42;
            found = box.Raycast(new Ray(new Vector3(0, 5, 0), new Vector3(0, 1, 0)), out hit, 10);
            text.Append(" | miss=" + found + ":" + Name(hit.collider) + " kept=" + N(hit.distance));
            found = box.Raycast(new Ray(new Vector3(0, 5, 0), new Vector3(0, -1, 0)), out hit, 2);
            text.Append(" short=" + found);
            return text.ToString();
        }

        public static string Primitives(Collider collider, BoxCollider box, SphereCollider sphere, CapsuleCollider capsule,
                                        RaycastCollider ray)
        {
            StringBuilder text = new StringBuilder();
            box.center = new Vector3(0, 1, 0);
            box.size = new Vector3(2, 4, 6);
            Bounds b = box.bounds;
            text.Append("box=" + V(box.center) + V(box.size) + " bounds=" + V(b.center) + V(b.extents));
            text.Append(" closest=" + V(box.ClosestPointOnBounds(new Vector3(5, 1, 0))));
            sphere.center = new Vector3(0.5f, 0, 0);
            sphere.radius = 1.5f;
            text.Append(" sphere=" + V(sphere.center) + N(sphere.radius) + " bounds=" + V(sphere.bounds.extents));
            capsule.center = new Vector3(0, 0, 1);
            capsule.radius = 0.25f;
            capsule.height = 3;
            capsule.direction = 2;
            text.Append(" capsule=" + V(capsule.center) + N(capsule.radius) + "," + N(capsule.height) + "," + capsule.direction);
            ray.center = new Vector3(0, -1, 0);
            ray.length = 2.5f;
            text.Append(" ray=" + V(ray.center) + N(ray.length));
            collider.isTrigger = true;
            collider.enabled = false;
            text.Append(" trigger=" + collider.isTrigger + " enabled=" + collider.enabled);
            collider.enabled = true;
            text.Append("," + collider.enabled + " body=" + Name(collider.attachedRigidbody) + " boxBody=" + Name(box.attachedRigidbody));
            return text.ToString();
        }

        public static string Materials()
        {
            StringBuilder text = new StringBuilder();
            PhysicMaterial plain = new PhysicMaterial();
            text.Append("name='" + plain.name + "' " + N(plain.dynamicFriction) + "," + N(plain.staticFriction) + "," + N(plain.bounciness) +
                        "," + plain.frictionCombine + "," + plain.bounceCombine);
            PhysicMaterial rubber = new PhysicMaterial("Rubber");
            rubber.dynamicFriction = 0.8f;
            rubber.staticFriction = 0.9f;
            rubber.bounciness = 1.5f;
            rubber.frictionDirection2 = new Vector3(0, 3, 0);
            rubber.dynamicFriction2 = 0.2f;
            rubber.staticFriction2 = -1;
            rubber.frictionCombine = PhysicMaterialCombine.Multiply;
            rubber.bounceCombine = PhysicMaterialCombine.Maximum;
            text.Append(" | " + rubber.name + " " + N(rubber.dynamicFriction) + "," + N(rubber.staticFriction) + "," + N(rubber.bounciness) +
                        " dir=" + V(rubber.frictionDirection2) + " " + N(rubber.dynamicFriction2) + "," + N(rubber.staticFriction2) +
                        " " + rubber.frictionCombine + "," + rubber.bounceCombine + " id=" + (rubber.GetInstanceID() < 0));
            return text.ToString();
        }

        public static PhysicMaterial MakeMaterial(string name) { return new PhysicMaterial(name); }

        // Walks the controller down onto the floor and along it.
        public static string Controller(CharacterController controller)
        {
            StringBuilder text = new StringBuilder();
            controller.radius = 0.4f;
            controller.height = 1.8f;
            controller.center = new Vector3(0, 0.9f, 0);
            controller.slopeLimit = 50;
            controller.stepOffset = 0.25f;
            text.Append(N(controller.radius) + "," + N(controller.height) + "," + V(controller.center) + "," +
                        N(controller.slopeLimit) + "," + N(controller.stepOffset) + " detect=" + controller.detectCollisions);
            CollisionFlags flags = controller.Move(new Vector3(0, -3, 0));
            text.Append(" | move=" + flags + " stored=" + controller.collisionFlags + " grounded=" + controller.isGrounded +
                        " y=" + N(controller.transform.position.y));
            flags = controller.Move(new Vector3(1, 0, 0));
            text.Append(" | side=" + flags + " grounded=" + controller.isGrounded + " x=" + N(controller.transform.position.x));
            controller.detectCollisions = false;
            text.Append(" detect=" + controller.detectCollisions);
            controller.isTrigger = true;
            text.Append(" trigger=" + controller.isTrigger);
            return text.ToString();
        }

        public static string ControllerVelocity(CharacterController controller)
        {
            string text = "v=" + V(controller.velocity);
            controller.detectCollisions = true;
            // Gravity gathers until the controller touches the floor again.
            bool grounded = false;
            for (int i = 0; i < 30; ++i)
                grounded = controller.SimpleMove(new Vector3(2, 0, 0));
            return text + " simple=" + grounded + " grounded=" + controller.isGrounded + " walked=" + (controller.transform.position.x > 1.1f);
        }
    }
}

namespace KavraTests
{
    // The wheel, cloth and terrain-collider calls and RaycastHit's texture coordinates from C#.
    public static class WheelClothProbe
    {
        static string N(float value) { return CollisionText.Number(value); }
        static string V(Vector3 v) { return CollisionText.Vector(v); }
        static string Name(KavraEngine.Object o) { return CollisionText.Name(o); }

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

        public static string NullTable(WheelCollider wheel, InteractiveCloth cloth, ClothRenderer renderer, TerrainCollider terrain)
        {
            foreach (Component c in new Component[] { wheel, cloth, renderer, terrain })
                KavraEngine.Object.DestroyImmediate(c.gameObject);
            StringBuilder text = new StringBuilder();
            WheelHit hit;
            Expect(text, "radius", () => wheel.radius = 2);
            Expect(text, "spring", () => { JointSpring s = wheel.suspensionSpring; });
            Expect(text, "friction", () => wheel.forwardFriction = new WheelFrictionCurve());
            Expect(text, "GetGroundHit", () => wheel.GetGroundHit(out hit));
            Expect(text, "rpm", () => { float r = wheel.rpm; });
            Expect(text, "damping", () => cloth.damping = 0.5f);
            Expect(text, "enabled", () => { bool b = cloth.enabled; });
            Expect(text, "vertices", () => { Vector3[] v = cloth.vertices; });
            Expect(text, "mesh", () => { Mesh m = cloth.mesh; });
            Expect(text, "AttachToCollider", () => cloth.AttachToCollider(null));
            Expect(text, "AddForceAtPosition", () => cloth.AddForceAtPosition(new Vector3(0, 1, 0), new Vector3(0, 0, 0), 1));
            Expect(text, "pauseWhenNotVisible", () => renderer.pauseWhenNotVisible = false);
            Expect(text, "terrainData", () => { TerrainData d = terrain.terrainData; });
            return text.ToString().TrimEnd();
        }

        public static string WheelValues(WheelCollider wheel)
        {
            StringBuilder text = new StringBuilder();
            wheel.center = new Vector3(0, 0.25f, 0);
            wheel.radius = 0.5f;
            wheel.suspensionDistance = 0.3f;
            JointSpring spring = new JointSpring();
            spring.spring = 20000;
            spring.damper = 1500;
            spring.targetPosition = 0.5f;
            wheel.suspensionSpring = spring;
            wheel.mass = 0;
            WheelFrictionCurve curve = new WheelFrictionCurve();
            curve.extremumSlip = 0.5f;
            curve.extremumValue = 6000;
            curve.asymptoteSlip = 2;
            curve.asymptoteValue = 4000;
            curve.stiffness = 1;
            wheel.forwardFriction = curve;
            curve.extremumValue = 7000;
            wheel.sidewaysFriction = curve;
            wheel.motorTorque = 30;
            wheel.brakeTorque = 10;
            wheel.steerAngle = 90;
            JointSpring s = wheel.suspensionSpring;
            text.Append(V(wheel.center) + " " + N(wheel.radius) + " " + N(wheel.suspensionDistance) + " " +
                        N(s.spring) + "," + N(s.damper) + "," + N(s.targetPosition) + " mass=" + N(wheel.mass) +
                        " forward=" + N(wheel.forwardFriction.extremumValue) + "," + N(wheel.forwardFriction.asymptoteSlip) +
                        " sideways=" + N(wheel.sidewaysFriction.extremumValue) + "," + N(wheel.sidewaysFriction.stiffness) +
                        " motor=" + N(wheel.motorTorque) + " brake=" + N(wheel.brakeTorque) + " steer=" + N(wheel.steerAngle));
            return text.ToString();
        }

        // In the air the record keeps what the script put in it.
        public static string WheelInTheAir(WheelCollider wheel, Collider marker)
        {
            WheelHit hit = new WheelHit();
            hit.force = 42;
            hit.collider = marker;
            bool found = wheel.GetGroundHit(out hit);
            return found + " grounded=" + wheel.isGrounded + " force=" + N(hit.force) + " collider=" + Name(hit.collider) + " rpm=" + N(wheel.rpm);
        }

        public static string WheelOnTheGround(WheelCollider wheel, Collider ground)
        {
            WheelHit hit;
            bool found = wheel.GetGroundHit(out hit);
            GC.Collect();
            GC.WaitForPendingFinalizers();
            return found + " grounded=" + wheel.isGrounded + " same=" + ReferenceEquals(hit.collider, ground) + " p=" + V(hit.point) +
                   " n=" + V(hit.normal) + " forward=" + V(hit.forwardDir) + " sideways=" + V(hit.sidewaysDir) + " force=" + N(hit.force) +
                   " slips=" + N(hit.forwardSlip) + "," + N(hit.sidewaysSlip);
        }

        public static string ClothValues(InteractiveCloth cloth)
        {
            StringBuilder text = new StringBuilder();
            cloth.bendingStiffness = 0.5f;
            cloth.stretchingStiffness = 0.75f;
            cloth.damping = 0.25f;
            cloth.thickness = 0.1f;
            cloth.externalAcceleration = new Vector3(1, 0, 0);
            cloth.randomAcceleration = new Vector3(0, 0, 2);
            cloth.useGravity = false;
            cloth.selfCollision = true;
            text.Append(N(cloth.bendingStiffness) + "," + N(cloth.stretchingStiffness) + "," + N(cloth.damping) + "," + N(cloth.thickness) +
                        " " + V(cloth.externalAcceleration) + V(cloth.randomAcceleration) + " gravity=" + cloth.useGravity + " self=" + cloth.selfCollision);
            cloth.friction = 0.3f;
            cloth.density = 2;
            cloth.pressure = 0.5f;
            cloth.collisionResponse = 0.1f;
            cloth.attachmentTearFactor = 1.5f;
            cloth.attachmentResponse = 0.4f;
            text.Append(" | " + N(cloth.friction) + "," + N(cloth.density) + "," + N(cloth.pressure) + "," + N(cloth.collisionResponse) + "," +
                        N(cloth.tearFactor) + "," + N(cloth.attachmentTearFactor) + "," + N(cloth.attachmentResponse) + " torn=" + cloth.isTeared);
            cloth.enabled = false;
            text.Append(" enabled=" + cloth.enabled);
            cloth.enabled = true;
            text.Append("," + cloth.enabled);
            return text.ToString();
        }

        // The snapshot does not follow the simulation.
        public static Vector3[] Vertices(Cloth cloth) { return cloth.vertices; }
        public static Vector3[] Normals(Cloth cloth) { return cloth.normals; }

        // A tearable cloth's buffers beyond its welded vertices: how long, and how many entries are not zero.
        public static string Headroom(InteractiveCloth cloth, Mesh smaller, int welded)
        {
            cloth.tearFactor = 0.5f;
            cloth.mesh = smaller;
            Vector3[] vertices = cloth.vertices;
            Vector3[] normals = cloth.normals;
            int nonZeroVertices = 0, nonZeroNormals = 0;
            for (int i = welded; i < vertices.Length; ++i)
                if (vertices[i].x != 0 || vertices[i].y != 0 || vertices[i].z != 0)
                    ++nonZeroVertices;
            for (int i = welded; i < normals.Length; ++i)
                if (normals[i].x != 0 || normals[i].y != 0 || normals[i].z != 0)
                    ++nonZeroNormals;
            return "length=" + vertices.Length + "," + normals.Length + " nonzero=" + nonZeroVertices + "," + nonZeroNormals;
        }

        public static string ClothMesh(InteractiveCloth cloth, Mesh other)
        {
            string text = "mesh=" + Name(cloth.mesh);
            cloth.mesh = other;
            text += " set=" + ReferenceEquals(cloth.mesh, other);
            return text;
        }

        // Null and destroyed colliders are none: nothing raises, nothing is attached.
        public static string Attach(InteractiveCloth cloth, Collider pole, Collider gone)
        {
            KavraEngine.Object.DestroyImmediate(gone);
            StringBuilder text = new StringBuilder();
            Expect(text, "null", () => cloth.AttachToCollider(null, false, false));
            Expect(text, "gone", () => cloth.AttachToCollider(gone, true, true));
            Expect(text, "detachNull", () => cloth.DetachFromCollider(null));
            Expect(text, "pole", () => cloth.AttachToCollider(pole, true, false));
            return text.ToString().TrimEnd();
        }
        public static void Detach(InteractiveCloth cloth, Collider pole) { cloth.DetachFromCollider(pole); }

        public static string Renderer(ClothRenderer renderer)
        {
            string text = "pause=" + renderer.pauseWhenNotVisible;
            renderer.pauseWhenNotVisible = false;
            return text + "," + renderer.pauseWhenNotVisible;
        }

        public static string Terrain(TerrainCollider terrain)
        {
            string text = "data=" + Name(terrain.terrainData);
            terrain.terrainData = null;
            return text;
        }

        // The calculation with what a script may pass in its hit record.
        public static string TexCoords(MeshCollider ground, Collider box)
        {
            StringBuilder text = new StringBuilder();
            MethodInfo calculate = typeof(RaycastHit).GetMethod("INTERNAL_CALL_CalculateRaycastTexCoord", BindingFlags.NonPublic | BindingFlags.Static);
            foreach (object[] args in new object[][] {
                new object[] { ground, new Vector2(0.2f, 0.4f), new Vector3(0, 0, 0), 26, 0 },
                new object[] { ground, new Vector2(0.2f, 0.4f), new Vector3(0, 0, 0), 26, 1 },
                new object[] { null, new Vector2(0.25f, 0.25f), new Vector3(0, 0, 0), 0, 0 },
                new object[] { ground, new Vector2(0.25f, 0.25f), new Vector3(0, 0, 0), -1, 0 },
                new object[] { ground, new Vector2(0.25f, 0.25f), new Vector3(0, 0, 0), 1000000, 0 },
                new object[] { box, new Vector2(0.25f, 0.25f), new Vector3(0, 0, 0), 0, 0 } })
            {
                Vector2 uv = (Vector2)calculate.Invoke(null, args);
                text.Append(N(uv.x) + "," + N(uv.y) + " ");
            }
            return text.ToString().TrimEnd();
        }
    }
}

namespace KavraTests
{
    // The skinned cloth's calls from C#.
    public static class SkinnedClothProbe
    {
        static string N(float value) { return CollisionText.Number(value); }

        static string Describe(ClothSkinningCoefficient[] values)
        {
            StringBuilder text = new StringBuilder(values.Length + ":");
            foreach (ClothSkinningCoefficient c in values)
                text.Append(" " + N(c.maxDistance) + "/" + N(c.maxDistanceBias) + "/" + N(c.collisionSphereRadius) + "/" + N(c.collisionSphereDistance));
            return text.ToString();
        }

        public static string Coefficients(SkinnedCloth cloth)
        {
            StringBuilder text = new StringBuilder();
            ClothSkinningCoefficient[] stored = cloth.coefficients;
            text.Append(Describe(stored));
            // The array is a copy: changing it changes nothing until it is set.
            stored[0].maxDistance = 9;
            text.Append(" | copy=" + N(cloth.coefficients[0].maxDistance));
            ClothSkinningCoefficient[] replaced = new ClothSkinningCoefficient[stored.Length];
            for (int i = 0; i < replaced.Length; ++i)
            {
                replaced[i].maxDistance = 0.1f * i;
                replaced[i].maxDistanceBias = -0.5f;
                replaced[i].collisionSphereRadius = 0.25f;
                replaced[i].collisionSphereDistance = 1;
            }
            cloth.coefficients = replaced;
            text.Append(" | " + Describe(cloth.coefficients));
            // Refused: null and the wrong length.
            cloth.coefficients = null;
            cloth.coefficients = new ClothSkinningCoefficient[stored.Length + 1];
            text.Append(" | kept=" + N(cloth.coefficients[1].maxDistance));
            return text.ToString();
        }

        public static string Scales(SkinnedCloth cloth)
        {
            string text = N(cloth.worldVelocityScale) + "," + N(cloth.worldAccelerationScale);
            cloth.worldVelocityScale = 0.75f;
            cloth.worldAccelerationScale = 0.25f;
            text += " " + N(cloth.worldVelocityScale) + "," + N(cloth.worldAccelerationScale);
            cloth.SetEnabledFading(false, 0.5f);
            return text + " enabled=" + cloth.enabled;
        }

        public static string NullTable(SkinnedCloth cloth)
        {
            KavraEngine.Object.DestroyImmediate(cloth);
            StringBuilder text = new StringBuilder();
            foreach (var call in new System.Collections.Generic.KeyValuePair<string, Action>[] {
                new System.Collections.Generic.KeyValuePair<string, Action>("coefficients", () => { ClothSkinningCoefficient[] c = cloth.coefficients; }),
                new System.Collections.Generic.KeyValuePair<string, Action>("setCoefficients", () => cloth.coefficients = null),
                new System.Collections.Generic.KeyValuePair<string, Action>("worldVelocityScale", () => { float f = cloth.worldVelocityScale; }),
                new System.Collections.Generic.KeyValuePair<string, Action>("setWorldVelocityScale", () => cloth.worldVelocityScale = 1),
                new System.Collections.Generic.KeyValuePair<string, Action>("worldAccelerationScale", () => { float f = cloth.worldAccelerationScale; }),
                new System.Collections.Generic.KeyValuePair<string, Action>("setWorldAccelerationScale", () => cloth.worldAccelerationScale = 1),
                new System.Collections.Generic.KeyValuePair<string, Action>("SetEnabledFading", () => cloth.SetEnabledFading(true)) })
            {
                try
                {
                    call.Value();
                    text.Append(call.Key + "! ");
                }
                catch (NullReferenceException e)
                {
                    text.Append(e.Message.Length == 0 ? call.Key + " " : call.Key + "(message) ");
                }
            }
            return text.ToString().TrimEnd();
        }
    }
}

namespace KavraTests
{
    public static class TerrainProbe
    {
        // The terrain data set from script comes back as the same object; a hit on it has the
        // texture coordinates of its place on the terrain.
        public static string Terrain(TerrainCollider terrain, TerrainData data)
        {
            terrain.terrainData = data;
            string text = "same=" + ReferenceEquals(terrain.terrainData, data);
            RaycastHit hit;
            bool found = Physics.Raycast(new Vector3(250, 700, 750), new Vector3(0, -1, 0), out hit);
            text += " hit=" + found + ":" + CollisionText.Name(hit.collider) + " self=" + ReferenceEquals(hit.collider, terrain) +
                    " uv=" + CollisionText.Number(hit.textureCoord.x) + "," + CollisionText.Number(hit.textureCoord.y) +
                    " y=" + CollisionText.Number(hit.point.y);
            terrain.terrainData = null;
            return text + " cleared=" + CollisionText.Name(terrain.terrainData);
        }
    }
}

namespace KavraTests
{
    // A car built and braked from C#: a 2 x 0.5 x 4 chassis of the given mass on four wheels of
    // radius 0.4 and travel 0.2 (spring 10000, damper 1000) with the reset friction curves.
    public static class CarProbe
    {
        static GameObject s_Car;
        static Rigidbody s_Body;
        static WheelCollider[] s_Wheels = new WheelCollider[4];

        public static string Make(float mass)
        {
            s_Car = new GameObject("Car");
            s_Car.transform.position = new Vector3(0, 0.88f, 0);
            BoxCollider box = s_Car.AddComponent<BoxCollider>();
            box.size = new Vector3(2, 0.5f, 4);
            s_Body = s_Car.AddComponent<Rigidbody>();
            s_Body.mass = mass;
            float[] xs = { -1, 1, -1, 1 };
            float[] zs = { 1.5f, 1.5f, -1.5f, -1.5f };
            for (int i = 0; i < 4; ++i)
            {
                GameObject go = new GameObject("Wheel");
                go.transform.position = new Vector3(xs[i], 0.58f, zs[i]);
                go.transform.parent = s_Car.transform;
                WheelCollider wheel = go.AddComponent<WheelCollider>();
                wheel.radius = 0.4f;
                wheel.suspensionDistance = 0.2f;
                JointSpring spring = new JointSpring();
                spring.spring = 10000;
                spring.damper = 1000;
                wheel.suspensionSpring = spring;
                s_Wheels[i] = wheel;
            }
            return "stiffness=" + CollisionText.Number(s_Wheels[0].forwardFriction.stiffness) + " asymptote=" +
                   CollisionText.Number(s_Wheels[0].forwardFriction.asymptoteValue);
        }

        // Every wheel locked, the car sent forward at 12.
        public static void Brake()
        {
            foreach (WheelCollider wheel in s_Wheels)
                wheel.brakeTorque = 100000;
            s_Body.velocity = new Vector3(0, 0, 12);
        }

        public static string Speed()
        {
            return "vz=" + s_Body.velocity.z.ToString("0.0000", System.Globalization.CultureInfo.InvariantCulture) +
                   " rpm=" + s_Wheels[0].rpm.ToString("0.00", System.Globalization.CultureInfo.InvariantCulture);
        }

        public static void Clear()
        {
            KavraEngine.Object.DestroyImmediate(s_Car);
        }
    }
}
