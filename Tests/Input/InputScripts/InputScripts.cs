using System;
using System.Collections.Generic;
using System.Globalization;
using KavraEngine;

namespace KavraTests
{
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

        public static string Number(float value) { return value.ToString("0.###", CultureInfo.InvariantCulture); }
    }

    // Logs the horizontal axis every frame, as a game's movement script reads it.
    public class AxisReader : MonoBehaviour
    {
        void Update()
        {
            EventLog.Add(EventLog.Number(Input.GetAxis("Horizontal")) + "/" + EventLog.Number(Input.GetAxisRaw("Horizontal")));
        }
    }

    // One call each; an exception is answered with its type and message.
    public static class InputProbe
    {
        static string Flag(bool value) { return value ? "1" : "0"; }

        static string Guard(Func<string> call)
        {
            try
            {
                return call();
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        public static string KeyCodes(int code)
        {
            return Guard(() => Flag(Input.GetKey((KeyCode)code)) + Flag(Input.GetKeyDown((KeyCode)code)) +
                               Flag(Input.GetKeyUp((KeyCode)code)));
        }

        public static string KeyNames(string name)
        {
            return Guard(() => Flag(Input.GetKey(name)) + Flag(Input.GetKeyDown(name)) + Flag(Input.GetKeyUp(name)));
        }

        public static string MouseButtons(int button)
        {
            return Guard(() => Flag(Input.GetMouseButton(button)) + Flag(Input.GetMouseButtonDown(button)) +
                               Flag(Input.GetMouseButtonUp(button)));
        }

        public static string Buttons(string name)
        {
            return Guard(() => Flag(Input.GetButton(name)) + Flag(Input.GetButtonDown(name)) + Flag(Input.GetButtonUp(name)));
        }

        public static string FirstTouch()
        {
            return Guard(() => Input.GetTouch(0).fingerId.ToString());
        }

        public static string AccelerationEvent()
        {
            return Guard(() => Input.GetAccelerationEvent(0).deltaTime.ToString());
        }

        public static string Touches()
        {
            return Guard(() => Input.touchCount + " " + Input.touches.Length + " " + Flag(Input.multiTouchEnabled));
        }

        public static string Mouse()
        {
            Vector3 p = Input.mousePosition;
            return EventLog.Number(p.x) + "," + EventLog.Number(p.y) + "," + EventLog.Number(p.z) + " " +
                   Flag(Input.mousePresent);
        }

        public static string Text()
        {
            return Input.inputString.Replace("\n", "\\n").Replace("\b", "\\b") + "|" + Flag(Input.anyKey) +
                   Flag(Input.anyKeyDown);
        }

        public static string Ime()
        {
            Input.imeCompositionMode = IMECompositionMode.On;
            Input.compositionCursorPos = new Vector2(12f, 34f);
            Input.eatKeyPressOnTextFieldFocus = false;
            Input.simulateMouseWithTouches = false;
            Vector2 cursor = Input.compositionCursorPos;
            return (int)Input.imeCompositionMode + " " + Input.compositionString + " " + Flag(Input.imeIsSelected) +
                   " " + EventLog.Number(cursor.x) + "," + EventLog.Number(cursor.y) + " " +
                   Flag(Input.eatKeyPressOnTextFieldFocus) + Flag(Input.simulateMouseWithTouches);
        }

        public static string Devices()
        {
            Vector3 rate = Input.gyro.rotationRate;
            Quaternion attitude = Input.gyro.attitude;
            LocationInfo last = Input.location.lastData;
            return Input.GetJoystickNames().Length + " " + Flag(Input.isGyroAvailable) + " " + Flag(Input.gyro.enabled) +
                   " " + EventLog.Number(rate.x + rate.y + rate.z) + " " + EventLog.Number(attitude.w) + " " +
                   Flag(Input.location.isEnabledByUser) + " " + (int)Input.location.status + " " +
                   EventLog.Number(last.latitude) + " " + Flag(Input.compass.enabled) + " " +
                   EventLog.Number(Input.compass.trueHeading) + " " + Input.accelerationEventCount + " " +
                   (int)Input.deviceOrientation;
        }

        public static void Reset() { Input.ResetInputAxes(); }
    }
}
