using System;
using System.Collections.Generic;
using KavraEngine;

namespace KavraTests
{
    // What the behaviour test support reads between tests.
    public static class EventLog
    {
        static List<string> s_Entries = new List<string>();
        public static string pendingLabel = "";

        public static void Add(string entry) { s_Entries.Add(entry); }

        public static string Take()
        {
            string text = string.Join(" ", s_Entries.ToArray());
            s_Entries.Clear();
            return text;
        }
    }

    // The navigation classes driven from C#; each probe answers with text the test compares.
    public static class NavigationProbe
    {
        static string V(Vector3 v) { return v.x + "," + v.y + "," + v.z; }

        // "ok"; "NRE" for a null-reference exception without message, "NRE:(null)" for a null argument,
        // "NRE!" for one of managed code (a call on a null C# reference).
        static string Try(Action action)
        {
            try
            {
                action();
                return "ok";
            }
            catch (NullReferenceException e)
            {
                if (e.Message == "")
                    return "NRE";
                return e.Message == "(null)" ? "NRE:(null)" : "NRE!";
            }
        }

        public static string AgentProperties(NavMeshAgent agent)
        {
            agent.stoppingDistance = 1.5f;
            agent.baseOffset = 0.25f;
            agent.speed = 2.0f;
            agent.angularSpeed = 90.0f;
            agent.acceleration = 4.0f;
            agent.radius = 0.75f;
            agent.height = 1.5f;
            agent.avoidancePriority = 20;
            agent.obstacleAvoidanceType = ObstacleAvoidanceType.LowQualityObstacleAvoidance;
            agent.walkableMask = 5;
            agent.autoTraverseOffMeshLink = false;
            agent.autoBraking = false;
            agent.autoRepath = false;
            agent.updatePosition = false;
            string bits = agent.updatePosition + "/" + agent.updateRotation;
            agent.updatePosition = true;
            agent.updateRotation = false;
            bits += " " + agent.updatePosition + "/" + agent.updateRotation;
            agent.updateRotation = true;
            return agent.stoppingDistance + " " + agent.baseOffset + " " + agent.speed + " " + agent.angularSpeed + " " +
                agent.acceleration + " " + agent.radius + " " + agent.height + " " + agent.avoidancePriority + " " +
                (int)agent.obstacleAvoidanceType + " " + agent.walkableMask + " " + agent.autoTraverseOffMeshLink + " " +
                agent.autoBraking + " " + agent.autoRepath + " " + bits;
        }

        // Every call with a name in the error, on an agent outside the crowd, then the neutral getters.
        public static string AgentOutside(NavMeshAgent agent)
        {
            NavMeshHit hit;
            NavMeshPath path = new NavMeshPath();
            string r = agent.SetDestination(new Vector3(1, 0, 1)) + " ";
            agent.destination = new Vector3(1, 0, 1);
            r += agent.remainingDistance + " ";
            agent.Move(new Vector3(1, 0, 0));
            agent.Stop(true);
            agent.Resume();
            agent.ResetPath();
            agent.CompleteOffMeshLink();
            r += agent.SetPath(path) + " ";
            r += agent.FindClosestEdge(out hit) + " ";
            r += agent.Raycast(new Vector3(1, 0, 1), out hit) + " ";
            r += agent.CalculatePath(new Vector3(1, 0, 1), path) + " ";
            r += agent.SamplePathPosition(-1, 5, out hit) + " ";
            agent.SetLayerCost(3, 2);
            r += agent.GetLayerCost(3) + " | ";
            r += (int)agent.pathStatus + " " + agent.hasPath + " " + agent.pathPending + " " + agent.isPathStale + " " +
                agent.isOnOffMeshLink + " " + V(agent.velocity) + " " + V(agent.desiredVelocity) + " " + V(agent.steeringTarget) +
                " " + V(agent.pathEndPosition) + " " + V(agent.nextPosition);
            OffMeshLinkData data = agent.nextOffMeshLinkData;
            r += " " + data.valid + " " + V(data.startPos) + " " + V(data.endPos) + " " + (data.offMeshLink == null);
            NavMeshPath copy = agent.path;
            r += " " + (int)copy.status + " " + copy.corners.Length;
            return r;
        }

        // A walk on the floor: the destination, the agent's path, and its queries.
        public static string AgentWalk(NavMeshAgent agent)
        {
            string r = agent.SetDestination(new Vector3(5, 0, 15)) + " " + V(agent.destination) + " " + agent.pathPending;
            NavMeshPath path = new NavMeshPath();
            r += " " + agent.CalculatePath(new Vector3(5, 0, 15), path);
            GC.Collect();
            GC.WaitForPendingFinalizers();
            Vector3[] corners = path.corners;
            r += " " + (int)path.status + " " + corners.Length + " " + V(corners[corners.Length - 1]);
            NavMeshHit hit;
            r += " " + agent.FindClosestEdge(out hit) + " " + hit.distance;
            r += " " + agent.Raycast(new Vector3(1, 0, 30), out hit) + " " + hit.hit;
            agent.SetLayerCost(32, 1);
            r += " " + agent.GetLayerCost(40);
            agent.SetLayerCost(1, 4);
            r += " " + agent.GetLayerCost(1);
            return r;
        }

        public static string AgentAfterWalk(NavMeshAgent agent)
        {
            NavMeshPath copy = agent.path;
            return agent.hasPath + " " + (int)agent.pathStatus + " " + (int)copy.status + " " + (copy.corners.Length > 0) + " " +
                (agent.remainingDistance < 20) + " " + agent.Warp(new Vector3(1, 0, 1)) + " " + agent.hasPath;
        }

        // The path arguments are checked before the agent; a missing agent raises without message.
        public static string Faults(NavMeshAgent liveAgent, NavMeshAgent goneAgent, OffMeshLink goneLink, NavMeshObstacle goneObstacle)
        {
            NavMeshHit hit;
            NavMeshPath path = new NavMeshPath();
            string r = Try(() => liveAgent.SetPath(null));
            r += " " + Try(() => { NavMeshPath p = liveAgent.path; liveAgent.path = null; });
            r += " " + Try(() => liveAgent.CalculatePath(new Vector3(0, 0, 0), null));
            r += " " + Try(() => goneAgent.SetPath(null));
            r += " " + Try(() => goneAgent.SetPath(path));
            r += " " + Try(() => { float s = goneAgent.speed; });
            r += " " + Try(() => goneAgent.FindClosestEdge(out hit));
            r += " " + Try(() => NavMesh.CalculatePath(new Vector3(0, 0, 0), new Vector3(1, 1, 1), -1, null));
            r += " " + Try(() => { bool a = goneLink.activated; });
            r += " " + Try(() => { float h = goneObstacle.height; });
            NavMeshAgent none = null;
            r += " " + Try(() => none.ResetPath());
            return r;
        }

        public static string MeshQueries()
        {
            NavMeshHit hit;
            string r = NavMesh.SamplePosition(new Vector3(5, 0.5f, 5), out hit, 2, -1) + " " + V(hit.position) + " " + hit.hit;
            r += " | " + NavMesh.SamplePosition(new Vector3(5, 50, 5), out hit, 2, -1) + " " + V(hit.position) + " " + hit.distance;
            r += " | " + NavMesh.FindClosestEdge(new Vector3(5, 0, 1), out hit, -1) + " " + hit.distance;
            r += " | " + NavMesh.Raycast(new Vector3(5, 0, 5), new Vector3(5, 0, 30), out hit, -1) + " " + V(hit.position);
            NavMeshPath path = new NavMeshPath();
            r += " | " + (int)path.status + " " + path.corners.Length;
            r += " | " + NavMesh.CalculatePath(new Vector3(5, 0, 5), new Vector3(15, 0, 15), -1, path);
            GC.Collect();
            GC.WaitForPendingFinalizers();
            Vector3[] corners = path.corners;
            r += " " + (int)path.status + " " + corners.Length + " " + V(corners[0]) + " " + V(corners[corners.Length - 1]);
            path.ClearCorners();
            r += " " + (int)path.status + " " + path.corners.Length;
            r += " | " + NavMesh.CalculatePath(new Vector3(5, 0, 5), new Vector3(30, 0, 5), -1, path) + " " + (int)path.status;
            NavMeshTriangulation t = NavMesh.CalculateTriangulation();
            r += " | " + t.vertices.Length + " " + t.indices.Length + " " + t.layers.Length;
            NavMesh.AddOffMeshLinks();
            NavMesh.RestoreNavMesh();
            return r;
        }

        // Paths across the L-shaped corridor both ways: status, then each corner as x y z, round-trip
        // formatted; a collection between the path and its corners.
        public static string LCorners()
        {
            string r = "";
            Vector3[] ends = { new Vector3(1, 0, 1), new Vector3(9, 0, 9), new Vector3(9, 0, 9), new Vector3(1, 0, 1),
                new Vector3(1, 0, 1), new Vector3(7, 0, 1.5f) };
            for (int i = 0; i < ends.Length; i += 2)
            {
                NavMeshPath path = new NavMeshPath();
                bool found = NavMesh.CalculatePath(ends[i], ends[i + 1], -1, path);
                GC.Collect();
                GC.WaitForPendingFinalizers();
                r += (i > 0 ? "|" : "") + found + " " + (int)path.status;
                foreach (Vector3 c in path.corners)
                    r += " " + c.x.ToString("R") + " " + c.y.ToString("R") + " " + c.z.ToString("R");
            }
            return r;
        }

        // Without a scene mesh every query misses; Triangulate leaves its outputs as they were.
        public static string NoMesh()
        {
            NavMeshHit hit;
            string r = NavMesh.SamplePosition(new Vector3(5, 0, 5), out hit, 2, -1) + " " + hit.distance + " " + hit.position.x;
            r += " " + NavMesh.Raycast(new Vector3(0, 0, 0), new Vector3(1, 1, 1), out hit, -1) + " " + hit.distance;
            r += " " + NavMesh.FindClosestEdge(new Vector3(0, 0, 0), out hit, -1) + " " + hit.distance;
            NavMeshPath path = new NavMeshPath();
            r += " " + NavMesh.CalculatePath(new Vector3(0, 0, 0), new Vector3(1, 1, 1), -1, path) + " " + (int)path.status + " " + path.corners.Length;
            Vector3[] vertices = new Vector3[2];
            int[] indices = new int[5];
            NavMesh.Triangulate(out vertices, out indices);
            r += " " + (vertices == null ? -1 : vertices.Length) + " " + (indices == null ? -1 : indices.Length);
            NavMeshTriangulation t = NavMesh.CalculateTriangulation();
            r += " " + t.vertices.Length + " " + t.indices.Length + " " + t.layers.Length;
            return r;
        }

        // A path planned across the link, given to the agent: the link ahead and its component.
        public static string LinkAhead(NavMeshAgent agent, OffMeshLink link)
        {
            NavMeshPath path = new NavMeshPath();
            string r = NavMesh.CalculatePath(new Vector3(15, 0, 5), new Vector3(30, 0, 5), -1, path) + " " + agent.SetPath(path);
            OffMeshLinkData data = agent.nextOffMeshLinkData;
            r += " " + data.valid + " " + data.activated + " " + (int)data.linkType + " " + V(data.startPos) + " " + V(data.endPos) +
                " " + (data.offMeshLink == link) + " " + agent.currentOffMeshLinkData.valid;
            NavMeshPath copy = agent.path;
            return r + " " + (int)copy.status + " " + copy.corners.Length;
        }

        // A destination beyond the link, set from C#; after the crowd's search: the path, the link
        // ahead and its component.
        public static string DestinationAcrossLink(NavMeshAgent agent)
        {
            agent.destination = new Vector3(30, 0, 5);
            return agent.pathPending + " " + V(agent.destination);
        }

        public static string AfterDestinationAcrossLink(NavMeshAgent agent, OffMeshLink link)
        {
            OffMeshLinkData data = agent.nextOffMeshLinkData;
            NavMeshPath copy = agent.path;
            return agent.pathPending + " " + agent.hasPath + " " + (int)agent.pathStatus + " " + data.valid + " " +
                (data.offMeshLink == link) + " " + V(data.endPos) + " " + (int)copy.status + " " + V(agent.pathEndPosition);
        }

        public static string Arrived(NavMeshAgent agent)
        {
            return agent.isOnOffMeshLink + " " + (agent.remainingDistance < 0.1f) + " " + agent.pathPending;
        }

        public static string Layers()
        {
            string r = NavMesh.GetNavMeshLayerFromName("Not Walkable") + " " + NavMesh.GetNavMeshLayerFromName("Lava");
            NavMesh.SetLayerCost(3, 2.5f);
            r += " " + NavMesh.GetLayerCost(3);
            NavMesh.SetLayerCost(32, 1);
            return r + " " + NavMesh.GetLayerCost(40);
        }

        public static string LinkProperties(OffMeshLink link, Transform start)
        {
            link.costOverride = 2.5f;
            link.biDirectional = false;
            link.navMeshLayer = 3;
            link.autoUpdatePositions = true;
            link.startTransform = start;
            string r = link.costOverride + " " + link.biDirectional + " " + link.navMeshLayer + " " + link.autoUpdatePositions + " " +
                (link.startTransform == start) + " " + (link.endTransform == null) + " " + link.occupied;
            link.startTransform = null;
            r += " " + (link.startTransform == null);
            link.activated = false;
            r += " " + link.activated;
            link.activated = true;
            link.UpdatePositions();
            return r + " " + link.activated;
        }

        public static string ObstacleProperties(NavMeshObstacle obstacle)
        {
            obstacle.height = 3;
            obstacle.radius = 0.75f;
            obstacle.velocity = new Vector3(1, 0, 2);
            obstacle.carving = true;
            obstacle.carvingMoveThreshold = 0.25f;
            return obstacle.height + " " + obstacle.radius + " " + V(obstacle.velocity) + " " + obstacle.carving + " " +
                obstacle.carvingMoveThreshold;
        }
    }
}
