using System;
using System.Globalization;
using KavraEngine;

namespace KavraTests
{
    // One line per case of KavraEngine.ParticleEmitter's calls; the test reads them from the log.
    public static class ParticleEmitterCases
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
        }

        static Particle Make(float energy, float startEnergy, float rotation)
        {
            Particle p = new Particle();
            p.position = new Vector3(energy, 1, 2);
            p.velocity = new Vector3(0, energy, 0);
            p.size = 0.25f;
            p.rotation = rotation;
            p.angularVelocity = 2 * rotation;
            p.energy = energy;
            p.startEnergy = startEnergy;
            p.color = new Color(1.5f, 0.5f, -1f, 1f);
            return p;
        }

        public static void Run(ParticleEmitter e, ParticleEmitter dead)
        {
            // The setters that keep values at 0 or above, and those that store anything.
            e.minSize = -2f;
            e.maxSize = -2f;
            e.minEnergy = -2f;
            e.maxEnergy = -2f;
            e.minEmission = -2f;
            e.maxEmission = -2f;
            e.rndAngularVelocity = -2f;
            e.emitterVelocityScale = -2f;
            e.angularVelocity = -3f;
            EventLog.Add("clamped: " + F(e.minSize) + " " + F(e.maxSize) + " " + F(e.minEnergy) + " " + F(e.maxEnergy) +
                         " " + F(e.minEmission) + " " + F(e.maxEmission) + " " + F(e.rndAngularVelocity) + " " +
                         F(e.emitterVelocityScale) + " " + F(e.angularVelocity));
            e.minSize = 0.5f;
            e.maxSize = 0.75f;
            e.minEnergy = 1f;
            e.maxEnergy = 2f;
            e.minEmission = 3f;
            e.maxEmission = 4f;
            e.rndAngularVelocity = 5f;
            EventLog.Add("kept: " + F(e.minSize) + " " + F(e.maxSize) + " " + F(e.minEnergy) + " " + F(e.maxEnergy) +
                         " " + F(e.minEmission) + " " + F(e.maxEmission) + " " + F(e.rndAngularVelocity));

            e.worldVelocity = new Vector3(1, 2, 3);
            e.localVelocity = new Vector3(-1, 0, 1);
            e.rndVelocity = new Vector3(0.5f, 0.5f, 0.5f);
            EventLog.Add("vectors: " + V(e.worldVelocity) + " " + V(e.localVelocity) + " " + V(e.rndVelocity));
            e.useWorldSpace = false;
            e.rndRotation = true;
            e.emit = false;
            e.enabled = false;
            EventLog.Add("flags: " + e.useWorldSpace + " " + e.rndRotation + " " + e.emit + " " + e.enabled);
            e.useWorldSpace = true;
            e.emit = true;
            e.enabled = true;

            // Particles without energy are dropped; angles come back in degrees.
            e.particles = new Particle[] { Make(1f, 0.5f, 90f), Make(0f, 3f, 10f), Make(2f, 4f, -30f) };
            Particle[] read = e.particles;
            EventLog.Add("particles: " + e.particleCount + " " + read.Length + " " + F(read[0].energy) + " " +
                         F(read[1].energy) + " " + F(read[0].startEnergy) + " " + F(read[0].rotation) + " " +
                         F(read[0].angularVelocity) + " " + F(read[1].rotation) + " " + C(read[0].color) + " " +
                         V(read[1].position));

            e.particles = new Particle[3];
            EventLog.Add("none with energy: " + e.particleCount);
            Particle[] many = new Particle[17000];
            for (int i = 0; i < many.Length; ++i)
                many[i] = Make(1f, 1f, 0f);
            e.particles = many;
            int full = e.particleCount;
            e.Emit(new Vector3(0, 0, 0), new Vector3(0, 0, 0), 1f, 1f, new Color(1, 1, 1, 1));
            e.Emit(5);
            EventLog.Add("limit: " + full + " " + e.particleCount);

            e.particles = null;
            EventLog.Add("null: " + e.particleCount);

            // A negative count emits nothing; a positive one exactly that many.
            e.Emit(-5);
            int afterNegative = e.particleCount;
            e.Emit(0);
            int afterZero = e.particleCount;
            e.Emit(3);
            EventLog.Add("emit count: " + afterNegative + " " + afterZero + " " + e.particleCount);

            e.ClearParticles();
            e.Emit(new Vector3(1, 2, 3), new Vector3(0, 1, 0), 0.5f, 4f, new Color(2f, 0.5f, -1f, 0.25f), 45f, 90f);
            Particle one = e.particles[0];
            EventLog.Add("emit one: " + e.particleCount + " " + V(one.position) + " " + V(one.velocity) + " " +
                         F(one.size) + " " + F(one.energy) + " " + F(one.startEnergy) + " " + C(one.color) + " " +
                         F(one.rotation) + " " + F(one.angularVelocity));

            // One simulated second at 4 per second.
            e.ClearParticles();
            e.minEmission = 4f;
            e.Simulate(1f);
            EventLog.Add("simulate: " + e.particleCount);

            EventLog.Add("destroyed: " + Raises(() => { float x = dead.minSize; }) + " " +
                         Raises(() => dead.Emit(1)) + " " + Raises(() => dead.particles = new Particle[1]) + " " +
                         Raises(() => { int n = dead.particleCount; }) + " " + Raises(() => dead.ClearParticles()));
        }
    }
}
