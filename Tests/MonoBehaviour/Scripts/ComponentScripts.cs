using System;
using KavraEngine;

// Engine component classes the engine assembly leaves out (their layers come later), for required
// components, the class-ID tables and adds by managed type. The test program gives them producible
// stand-ins on their class IDs.
namespace KavraEngine
{
    public sealed class Light : Behaviour
    {
    }
}

// A class of the editor's: the player never attaches scripts of it.
namespace KavraEditor
{
    public class InspectorProbe
    {
    }
}

// Scripts outside the test namespace: descriptions name them with their namespace.
namespace Game.Actors
{
    public class Walker : MonoBehaviour
    {
    }

    public class Runner : Walker
    {
    }
}

public class Plain : MonoBehaviour
{
}

namespace KavraTests
{
    public class Mover : MonoBehaviour
    {
    }

    public class Carrier : MonoBehaviour
    {
    }

    public class Unrelated : MonoBehaviour
    {
    }

    // Neither a script behaviour nor an engine class.
    public class PlainManagedClass
    {
    }

    // --- Scripts that cannot be attached ---

    public interface IBrokenBehaviour
    {
    }

    public abstract class AbstractBehaviour : MonoBehaviour
    {
    }

    public class GenericBehaviour<T> : MonoBehaviour
    {
    }

    public class SettingsAsset : ScriptableObject
    {
    }

    // --- Required components ---

    [RequireComponent(typeof(PairB))]
    public class PairA : MonoBehaviour
    {
    }

    [RequireComponent(typeof(PairA))]
    public class PairB : MonoBehaviour
    {
    }

    // An engine class, an abstract engine class, a class that is neither a script nor an engine
    // class, and an empty entry.
    [RequireComponent(typeof(Rigidbody), typeof(Collider), typeof(PlainManagedClass))]
    [RequireComponent(null)]
    public class Walker : MonoBehaviour
    {
    }

    [RequireComponent(typeof(BoxCollider))]
    public class Needy : MonoBehaviour
    {
    }

    [RequireComponent(typeof(Needy))]
    public class User : MonoBehaviour
    {
    }

    // --- Script code that destroys its own behaviour ---

    public class DestroyedWhenMade : MonoBehaviour
    {
        public DestroyedWhenMade() { DestroyImmediate(this); }
    }

    public class DestroyedInAwake : MonoBehaviour
    {
        void Awake() { DestroyImmediate(this); }
    }

    public class DestroyedInOnEnable : MonoBehaviour
    {
        void OnEnable() { DestroyImmediate(this); }
    }

    // Destroys itself again from its OnDestroy.
    public class Twice : MonoBehaviour
    {
        public static int notices;

        void OnDestroy()
        {
            ++notices;
            DestroyImmediate(this);
        }
    }
}
