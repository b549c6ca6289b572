using System;
using KavraEngine;

namespace KavraTests
{
    // Every controller hit with what it carries, read after the collector has run.
    public class ControllerHitLogger : MonoBehaviour
    {
        void OnControllerColliderHit(ControllerColliderHit hit)
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
            EventLog.Add("Hit controller=" + CollisionText.Name(hit.controller) + " other=" + CollisionText.Name(hit.collider) +
                         " p=" + CollisionText.Vector(hit.point) + " n=" + CollisionText.Vector(hit.normal) +
                         " dir=" + CollisionText.Vector(hit.moveDirection) + " len=" + CollisionText.Number(hit.moveLength) +
                         " type=" + (hit.controller is CharacterController));
        }
    }

    // Deactivates its game object on the first hit: the move ends there.
    public class ControllerHitDeactivator : MonoBehaviour
    {
        void OnControllerColliderHit(ControllerColliderHit hit)
        {
            EventLog.Add("Hit " + CollisionText.Name(hit.collider));
            gameObject.SetActive(false);
        }
    }
}
