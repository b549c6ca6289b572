using System;
using System.Globalization;
using System.Reflection;
using KavraEngine;

namespace KavraTests
{
    // KavraEngine.ParticleSystem driven the way game scripts drive it; the test calls these one by
    // one and checks the results in the script's answers and in the component.
    public static class ParticleSystemCases
    {
        static string F(float v) { return Math.Round(v, 4).ToString(CultureInfo.InvariantCulture); }
        static string V(Vector3 v) { return "(" + F(v.x) + "," + F(v.y) + "," + F(v.z) + ")"; }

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
        }

        // Ten particles at x = 0..9 turning about z, alive for 1 s of 2; then SetParticles with the size given.
        public static int SetTen(ParticleSystem ps, int size)
        {
            ParticleSystem.Particle[] particles = new ParticleSystem.Particle[10];
            for (int i = 0; i < particles.Length; ++i)
            {
                particles[i].position = new Vector3(i, 0, 0);
                particles[i].axisOfRotation = new Vector3(0, 0, 1);
                particles[i].lifetime = 1f;
                particles[i].startLifetime = 2f;
                particles[i].size = 1f;
            }
            ps.SetParticles(particles, size);
            return ps.particleCount;
        }

        // What GetParticles hands out: the count copied into an array of the given length (-1: null)
        // and the copied particles' x and axes.
        public static string Read(ParticleSystem ps, int length)
        {
            ParticleSystem.Particle[] particles = length < 0 ? null : new ParticleSystem.Particle[length];
            int n = ps.GetParticles(particles);
            string text = n.ToString();
            for (int i = 0; i < n; ++i)
                text += " " + F(particles[i].position.x) + V(particles[i].axisOfRotation);
            return text;
        }

        // The angular velocity of the first record after GetParticles into an array preset to it.
        public static float AngularVelocityAfterRead(ParticleSystem ps, float preset)
        {
            ParticleSystem.Particle[] particles = new ParticleSystem.Particle[1];
            particles[0].angularVelocity = preset;
            ps.GetParticles(particles);
            return particles[0].angularVelocity;
        }

        public static string StartColor(ParticleSystem ps, float r, float g, float b, float a)
        {
            ps.startColor = new Color(r, g, b, a);
            Color c = ps.startColor;
            return F(c.r) + " " + F(c.g) + " " + F(c.b) + " " + F(c.a);
        }

        // Setters and getters by name, as the property table of the test lists them.
        public static void Set(ParticleSystem ps, string name, float v)
        {
            switch (name)
            {
                case "startDelay": ps.startDelay = v; break;
                case "loop": ps.loop = v != 0; break;
                case "playOnAwake": ps.playOnAwake = v != 0; break;
                case "time": ps.time = v; break;
                case "playbackSpeed": ps.playbackSpeed = v; break;
                case "enableEmission": ps.enableEmission = v != 0; break;
                case "emissionRate": ps.emissionRate = v; break;
                case "startSpeed": ps.startSpeed = v; break;
                case "startSize": ps.startSize = v; break;
                case "startRotation": ps.startRotation = v; break;
                case "startLifetime": ps.startLifetime = v; break;
                case "gravityModifier": ps.gravityModifier = v; break;
                case "maxParticles": ps.maxParticles = (int)v; break;
                case "simulationSpace": ps.simulationSpace = (ParticleSystemSimulationSpace)(int)v; break;
                case "randomSeed": ps.randomSeed = (uint)v; break;
                default: throw new ArgumentException(name);
            }
        }

        public static float Get(ParticleSystem ps, string name)
        {
            switch (name)
            {
                case "startDelay": return ps.startDelay;
                case "loop": return ps.loop ? 1 : 0;
                case "playOnAwake": return ps.playOnAwake ? 1 : 0;
                case "time": return ps.time;
                case "duration": return ps.duration;
                case "playbackSpeed": return ps.playbackSpeed;
                case "particleCount": return ps.particleCount;
                case "safeCollisionEventSize": return ps.safeCollisionEventSize;
                case "enableEmission": return ps.enableEmission ? 1 : 0;
                case "emissionRate": return ps.emissionRate;
                case "startSpeed": return ps.startSpeed;
                case "startSize": return ps.startSize;
                case "startRotation": return ps.startRotation;
                case "startLifetime": return ps.startLifetime;
                case "gravityModifier": return ps.gravityModifier;
                case "maxParticles": return ps.maxParticles;
                case "simulationSpace": return (int)ps.simulationSpace;
                case "randomSeed": return ps.randomSeed;
                default: throw new ArgumentException(name);
            }
        }

        static string State(ParticleSystem ps)
        {
            return (ps.isPlaying ? "P" : "-") + (ps.isStopped ? "S" : "-") + (ps.isPaused ? "H" : "-") +
                   (ps.IsAlive(false) ? "A" : "-");
        }

        // The playback flags after each operation.
        public static string Playback(ParticleSystem ps)
        {
            string text = "new:" + State(ps);
            ps.Play(false);
            text += " play:" + State(ps);
            ps.Pause(false);
            text += " pause:" + State(ps);
            ps.Play(false);
            text += " resume:" + State(ps);
            ps.Stop(false);
            text += " stop:" + State(ps);
            ps.Clear(false);
            text += " clear:" + State(ps);
            return text;
        }

        public static int Emit(ParticleSystem ps, int count)
        {
            ps.Emit(count);
            return ps.particleCount;
        }

        public static int EmitOne(ParticleSystem ps, float lifetime)
        {
            ps.Emit(new Vector3(1, 2, 3), new Vector3(0, 1, 0), 0.5f, lifetime, new Color32(10, 20, 30, 40));
            return ps.particleCount;
        }

        // A setting by name, then one step of t seconds; the particle count afterwards.
        public static int SetAndSimulate(ParticleSystem ps, string name, float v, float t, bool restart)
        {
            if (name.Length > 0)
                Set(ps, name, v);
            ps.Simulate(t, false, restart);
            return ps.particleCount;
        }

        // A script's restart: the seed given, then a restart to time 0 and Play.
        public static void RestartWithSeed(ParticleSystem ps, uint seed)
        {
            ps.randomSeed = seed;
            ps.Simulate(0f, false, true);
            ps.Play(false);
        }

        // Every particle's position and velocity, six floats a particle.
        public static float[] Motion(ParticleSystem ps)
        {
            ParticleSystem.Particle[] particles = new ParticleSystem.Particle[ps.particleCount];
            int n = ps.GetParticles(particles);
            float[] result = new float[n * 6];
            for (int i = 0; i < n; ++i)
            {
                Vector3 p = particles[i].position, v = particles[i].velocity;
                result[i * 6] = p.x;
                result[i * 6 + 1] = p.y;
                result[i * 6 + 2] = p.z;
                result[i * 6 + 3] = v.x;
                result[i * 6 + 4] = v.y;
                result[i * 6 + 5] = v.z;
            }
            return result;
        }

        public static float ReadTime(ParticleSystem ps) { return ps.time; }
        public static void Play(ParticleSystem ps) { ps.Play(); }

        // One particle emitted, then steps of dt without restart: y and z of its position and its y
        // velocity after each step, three floats per step.
        public static float[] Fall(ParticleSystem ps, int steps, float dt)
        {
            ps.Emit(1);
            float[] result = new float[steps * 3];
            ParticleSystem.Particle[] one = new ParticleSystem.Particle[1];
            for (int i = 0; i < steps; ++i)
            {
                ps.Simulate(dt, false, false);
                ps.GetParticles(one);
                result[i * 3] = one[0].position.y;
                result[i * 3 + 1] = one[0].position.z;
                result[i * 3 + 2] = one[0].velocity.y;
            }
            return result;
        }

        // Particles gained by each of the steps of dt, simulated without restart.
        public static string Counts(ParticleSystem ps, int steps, float dt)
        {
            string text = "";
            int before = ps.particleCount;
            for (int i = 0; i < steps; ++i)
            {
                ps.Simulate(dt, false, false);
                int now = ps.particleCount;
                text += (i == 0 ? "" : ",") + (now - before);
                before = now;
            }
            return text;
        }

        // Every call refused on a destroyed system, and GetCollisionEvents without a game object.
        public static string Refusals(ParticleSystem dead, ParticleSystem live)
        {
            ParticleSystem.Particle[] particles = new ParticleSystem.Particle[1];
            ParticleSystem.CollisionEvent[] events = new ParticleSystem.CollisionEvent[1];
            string text = Raises(() => { float t = dead.time; });
            text += " " + Raises(() => dead.startSpeed = 1);
            text += " " + Raises(() => dead.Play(false));
            text += " " + Raises(() => dead.GetParticles(particles));
            text += " " + Raises(() => dead.SetParticles(particles, 1));
            text += " " + Raises(() => dead.Emit(1));
            text += " " + Raises(() => { int n = dead.safeCollisionEventSize; });
            text += " " + Raises(() => dead.GetCollisionEvents(live.gameObject, events));
            text += " " + Raises(() => live.GetCollisionEvents(null, events));
            return text;
        }

        // The events of the game object's bodies, copied into an array of the given length.
        public static string Events(ParticleSystem ps, GameObject go, int length)
        {
            ParticleSystem.CollisionEvent[] events = new ParticleSystem.CollisionEvent[length];
            int n = ps.GetCollisionEvents(go, events);
            string text = n.ToString();
            for (int i = 0; i < n; ++i)
                text += " " + V(events[i].intersection) + V(events[i].normal) + V(events[i].velocity) + "#" +
                        events[i].colliderInstanceID;
            return text;
        }

        // The lookup behind CollisionEvent.collider, by instance ID: the object's managed type name.
        public static string LookUp(int instanceID)
        {
            MethodInfo lookUp =
                typeof(ParticleSystem).GetMethod("InstanceIDToCollider", BindingFlags.NonPublic | BindingFlags.Static);
            object found = lookUp.Invoke(null, new object[] { instanceID });
            return found == null ? "null" : found.GetType().Name;
        }

        public static bool NoCollider()
        {
            return new ParticleSystem.CollisionEvent().collider == null;
        }

        // The children variants: the system and its children's systems.
        public static string WithChildren(ParticleSystem parent, ParticleSystem child)
        {
            parent.Play();
            string text = (parent.isPlaying ? "P" : "-") + (child.isPlaying ? "P" : "-");
            child.Pause(false);
            text += " " + (parent.isPlaying ? "P" : "-") + (child.isPlaying ? "P" : "-");
            parent.Stop();
            parent.Clear();
            text += " " + (parent.IsAlive() ? "A" : "-") + (child.IsAlive(false) ? "A" : "-");
            return text;
        }
    }
}
