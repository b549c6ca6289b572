using KavraEngine;

namespace KavraTests
{
    // The script of the user authorization dialog's game object.
    public class UserAuthorizationDialog : MonoBehaviour
    {
    }
}
