using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavraEngine
{
    // Where a particle system's particles live: in the emitter's space (they follow the transform)
    // or in the world (left behind where they were emitted).
    public enum ParticleSystemSimulationSpace
    {
        Local = 0,
        World = 1,
    }

    // A particle system component. Every property and call waits for the frame's particle update
    // of the system before it reads or changes anything. Angles are in radians, as the system keeps
    // them. The calls without a withChildren argument act on the system and the particle systems
    // of its active children as well.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class ParticleSystem : Component
    {
        // One particle as the engine exchanges it: 84 bytes, fields in this order.
        [StructLayout(LayoutKind.Sequential)]
        public struct Particle
        {
            Vector3 m_Position;
            Vector3 m_Velocity;
            Vector3 m_AnimatedVelocity;
            Vector3 m_AxisOfRotation;
            float m_Rotation;
            float m_AngularVelocity;
            float m_Size;
            Color32 m_Color;
            uint m_RandomSeed;
            float m_Lifetime;
            float m_StartLifetime;
            float m_EmitAccumulator0;
            float m_EmitAccumulator1;

            public Vector3 position { get { return m_Position; } set { m_Position = value; } }
            public Vector3 velocity { get { return m_Velocity; } set { m_Velocity = value; } }
            // Remaining lifetime in seconds; a particle at 0 or below is dead.
            public float lifetime { get { return m_Lifetime; } set { m_Lifetime = value; } }
            public float startLifetime { get { return m_StartLifetime; } set { m_StartLifetime = value; } }
            public float size { get { return m_Size; } set { m_Size = value; } }
            public Vector3 axisOfRotation { get { return m_AxisOfRotation; } set { m_AxisOfRotation = value; } }
            public float rotation { get { return m_Rotation; } set { m_Rotation = value; } }
            public float angularVelocity { get { return m_AngularVelocity; } set { m_AngularVelocity = value; } }
            public Color32 color { get { return m_Color; } set { m_Color = value; } }
            public uint randomSeed { get { return m_RandomSeed; } set { m_RandomSeed = value; } }
        }

        // One particle's collision with a collider, in world space: 40 bytes, fields in this order.
        [StructLayout(LayoutKind.Sequential)]
        public struct CollisionEvent
        {
            Vector3 m_Intersection;
            Vector3 m_Normal;
            Vector3 m_Velocity;
            int m_ColliderInstanceID;

            public Vector3 intersection { get { return m_Intersection; } }
            public Vector3 normal { get { return m_Normal; } }
            // The particle's velocity before the collision changed it.
            public Vector3 velocity { get { return m_Velocity; } }
            public int colliderInstanceID { get { return m_ColliderInstanceID; } }
            // Null when the collider is gone or the ID names something else.
            public Collider collider { get { return InstanceIDToCollider(m_ColliderInstanceID) as Collider; } }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object InstanceIDToCollider(int instanceID);

        public extern float startDelay
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool isPlaying { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isStopped { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isPaused { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool loop
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool playOnAwake
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        // Seconds into the current cycle.
        public extern float time
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        // The cycle length.
        public extern float duration { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float playbackSpeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int particleCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // The number of collision events of the last completed update.
        public extern int safeCollisionEventSize { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool enableEmission
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        // Particles per second (or per unit travelled, by the emission type).
        public extern float emissionRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float startSpeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float startSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        // Stored as bytes: each channel is clamped to 0..1 and rounded to 1/255.
        public Color startColor
        {
            get
            {
                Color color;
                INTERNAL_get_startColor(out color);
                return color;
            }
            set { INTERNAL_set_startColor(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_startColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_startColor(ref Color value);

        public extern float startRotation
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float startLifetime
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float gravityModifier
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        // The cap on live particles; a negative value is kept as 0.
        public extern int maxParticles
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern ParticleSystemSimulationSpace simulationSpace
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        // 0: a new seed every time the system restarts.
        public extern uint randomSeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // Replaces the system's particles by the first size particles of the array (all of them when
        // size is negative or larger than the array); particles whose lifetime is below 0 are dropped.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetParticles(Particle[] particles, int size);
        // Copies up to the array's length of the live particles; returns how many.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetParticles(Particle[] particles);
        // The events of the last completed update whose collider (or its rigidbody) belongs to the
        // game object, up to the array's length; returns how many were copied.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetCollisionEvents(GameObject go, CollisionEvent[] collisionEvents);

        // Advances the system by t seconds at once (from the start when restart is set) and leaves it
        // paused.
        public void Simulate(float t) { Simulate(t, true, true); }
        public void Simulate(float t, bool restart) { Simulate(t, true, restart); }
        public void Simulate(float t, bool withChildren, bool restart)
        {
            if (!withChildren)
            {
                Internal_Simulate(t, restart);
                return;
            }
            foreach (ParticleSystem system in SystemsWithChildren())
                system.Internal_Simulate(t, restart);
        }

        public void Play() { Play(true); }
        public void Play(bool withChildren)
        {
            if (!withChildren)
            {
                Internal_Play();
                return;
            }
            foreach (ParticleSystem system in SystemsWithChildren())
                system.Internal_Play();
        }

        // Stops emitting; the live particles play out.
        public void Stop() { Stop(true); }
        public void Stop(bool withChildren)
        {
            if (!withChildren)
            {
                Internal_Stop();
                return;
            }
            foreach (ParticleSystem system in SystemsWithChildren())
                system.Internal_Stop();
        }

        public void Pause() { Pause(true); }
        public void Pause(bool withChildren)
        {
            if (!withChildren)
            {
                Internal_Pause();
                return;
            }
            foreach (ParticleSystem system in SystemsWithChildren())
                system.Internal_Pause();
        }

        // Removes every particle.
        public void Clear() { Clear(true); }
        public void Clear(bool withChildren)
        {
            if (!withChildren)
            {
                Internal_Clear();
                return;
            }
            foreach (ParticleSystem system in SystemsWithChildren())
                system.Internal_Clear();
        }

        // Whether the system (or, with children, any of them) plays, is paused or has particles.
        public bool IsAlive() { return IsAlive(true); }
        public bool IsAlive(bool withChildren)
        {
            if (!withChildren)
                return Internal_IsAlive();
            foreach (ParticleSystem system in SystemsWithChildren())
                if (system.Internal_IsAlive())
                    return true;
            return false;
        }

        // Emits count particles at once, with the system's start values and shape.
        public void Emit(int count) { INTERNAL_CALL_Emit(this, count); }
        // Adds the particle as it is (its lifetime at most its start lifetime).
        public void Emit(Particle particle) { Internal_Emit(ref particle); }
        public void Emit(Vector3 position, Vector3 velocity, float size, float lifetime, Color32 color)
        {
            Particle particle = new Particle();
            particle.position = position;
            particle.velocity = velocity;
            particle.lifetime = lifetime;
            particle.startLifetime = lifetime;
            particle.size = size;
            particle.rotation = 0f;
            particle.angularVelocity = 0f;
            particle.axisOfRotation = new Vector3(0f, 0f, 1f);
            particle.color = color;
            particle.randomSeed = (uint)Random.Range(0, int.MaxValue);
            Internal_Emit(ref particle);
        }

        // This system first, then those of the active children; a system without a game object has
        // no children.
        ParticleSystem[] SystemsWithChildren()
        {
            GameObject owner = gameObject;
            if (owner == null)
                return new ParticleSystem[] { this };
            ParticleSystem[] found = owner.GetComponentsInChildren<ParticleSystem>();
            if (found.Length > 0 && found[0] == this)
                return found;
            ParticleSystem[] withSelf = new ParticleSystem[found.Length + 1];
            withSelf[0] = this;
            int n = 1;
            foreach (ParticleSystem system in found)
                if (system != this)
                    withSelf[n++] = system;
            System.Array.Resize(ref withSelf, n);
            return withSelf;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_Simulate(float t, bool restart);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_Play();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_Stop();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_Pause();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_Clear();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool Internal_IsAlive();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Emit(ParticleSystem self, int count);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Internal_Emit(ref Particle particle);
    }
}
