using System;

namespace KavraEngine
{
    // The engine's own exception, raised by bindings for engine-specific misuse. The engine creates
    // it with the parameterless constructor and sets the message afterwards.
    [Serializable]
    public class KavraException : SystemException
    {
        public KavraException() : base("A Kavra Runtime exception has occurred.")
        {
        }

        public KavraException(string message) : base(message)
        {
        }

        public KavraException(string message, Exception innerException) : base(message, innerException)
        {
        }
    }
}
