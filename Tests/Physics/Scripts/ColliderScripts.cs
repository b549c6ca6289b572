using System;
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
