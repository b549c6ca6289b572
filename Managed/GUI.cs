using System;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // The immediate-mode GUI: controls at explicit rectangles, drawn on repaint events and fed by the
    // other events of the same OnGUI. The window API lives in the other part of this class.
    public partial class GUI
    {
        static GUISkin s_Skin;
        static readonly int s_BoxHash = "Box".GetHashCode();
        static readonly int s_ToggleHash = "Toggle".GetHashCode();
        static readonly int s_TextFieldHash = "TextField".GetHashCode();
        static readonly int s_GroupHash = "BeginGroup".GetHashCode();

        // Tints everything the GUI draws (background and text).
        public static Color color
        {
            get { Color value; INTERNAL_get_color(out value); return value; }
            set { INTERNAL_set_color(ref value); }
        }

        // Tints the backgrounds only.
        public static Color backgroundColor
        {
            get { Color value; INTERNAL_get_backgroundColor(out value); return value; }
            set { INTERNAL_set_backgroundColor(ref value); }
        }

        // Tints the text and images only.
        public static Color contentColor
        {
            get { Color value; INTERNAL_get_contentColor(out value); return value; }
            set { INTERNAL_set_contentColor(ref value); }
        }

        // Set by a control whose value the user changed.
        public static extern bool changed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // Controls drawn while false look disabled and ignore input.
        public static extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // The tooltip of the control under the mouse or with keyboard focus; "" for none.
        public static string tooltip
        {
            get
            {
                string text = Internal_GetTooltip();
                return text != null ? text : "";
            }
            set { Internal_SetTooltip(value); }
        }

        internal static string mouseTooltip { get { return Internal_GetMouseTooltip(); } }

        // The GUI depth of the running script: smaller is in front. Each pass starts at 1.
        public static extern int depth
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // The skin the controls take their styles from; null means the built-in skin.
        public static GUISkin skin
        {
            get
            {
                if (s_Skin == null)
                    s_Skin = GUIUtility.GetDefaultSkin();
                return s_Skin;
            }
            set { s_Skin = value != null ? value : GUIUtility.GetDefaultSkin(); }
        }

        // The transform from GUI coordinates to the screen.
        public static Matrix4x4 matrix
        {
            get { return GUIClip.GetMatrix(); }
            set { GUIClip.SetMatrix(value); }
        }

        // Whether a click in a scroll bar's track pages (else it jumps to the spot).
        internal static extern bool usePageScrollbars
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        internal static extern Material blendMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        internal static extern Material blitMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // --- Label ---

        public static void Label(Rect position, string text) { Label(position, GUIContent.Temp(text), skin.label); }
        public static void Label(Rect position, Texture image) { Label(position, GUIContent.Temp(image), skin.label); }
        public static void Label(Rect position, GUIContent content) { Label(position, content, skin.label); }
        public static void Label(Rect position, string text, GUIStyle style) { Label(position, GUIContent.Temp(text), style); }
        public static void Label(Rect position, Texture image, GUIStyle style) { Label(position, GUIContent.Temp(image), style); }

        public static void Label(Rect position, GUIContent content, GUIStyle style)
        {
            INTERNAL_CALL_DoLabel(ref position, content, style);
        }

        // --- Box: a label with the box look and a passive control ID ---

        public static void Box(Rect position, string text) { Box(position, GUIContent.Temp(text), skin.box); }
        public static void Box(Rect position, Texture image) { Box(position, GUIContent.Temp(image), skin.box); }
        public static void Box(Rect position, GUIContent content) { Box(position, content, skin.box); }
        public static void Box(Rect position, string text, GUIStyle style) { Box(position, GUIContent.Temp(text), style); }
        public static void Box(Rect position, Texture image, GUIStyle style) { Box(position, GUIContent.Temp(image), style); }

        public static void Box(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.GetControlID(s_BoxHash, FocusType.Passive, position);
            INTERNAL_CALL_DoLabel(ref position, content, style);
        }

        // --- Button ---

        public static bool Button(Rect position, string text) { return Button(position, GUIContent.Temp(text), skin.button); }
        public static bool Button(Rect position, Texture image) { return Button(position, GUIContent.Temp(image), skin.button); }
        public static bool Button(Rect position, GUIContent content) { return Button(position, content, skin.button); }
        public static bool Button(Rect position, string text, GUIStyle style) { return Button(position, GUIContent.Temp(text), style); }
        public static bool Button(Rect position, Texture image, GUIStyle style) { return Button(position, GUIContent.Temp(image), style); }

        // True in the event that completes a click on the button.
        public static bool Button(Rect position, GUIContent content, GUIStyle style)
        {
            return INTERNAL_CALL_DoButton(ref position, content, style);
        }

        // --- Toggle ---

        public static bool Toggle(Rect position, bool value, string text) { return Toggle(position, value, GUIContent.Temp(text), skin.toggle); }
        public static bool Toggle(Rect position, bool value, Texture image) { return Toggle(position, value, GUIContent.Temp(image), skin.toggle); }
        public static bool Toggle(Rect position, bool value, GUIContent content) { return Toggle(position, value, content, skin.toggle); }
        public static bool Toggle(Rect position, bool value, string text, GUIStyle style) { return Toggle(position, value, GUIContent.Temp(text), style); }
        public static bool Toggle(Rect position, bool value, Texture image, GUIStyle style) { return Toggle(position, value, GUIContent.Temp(image), style); }

        public static bool Toggle(Rect position, bool value, GUIContent content, GUIStyle style)
        {
            int id = GUIUtility.GetControlID(s_ToggleHash, FocusType.Native, position);
            return INTERNAL_CALL_DoToggle(ref position, id, value, content, style);
        }

        // --- TextField ---

        public static string TextField(Rect position, string text) { return TextField(position, text, -1, skin.textField); }
        public static string TextField(Rect position, string text, int maxLength) { return TextField(position, text, maxLength, skin.textField); }
        public static string TextField(Rect position, string text, GUIStyle style) { return TextField(position, text, -1, style); }

        // The caret and selection of the text field with keyboard focus (one at a time): the cursor is
        // where the caret is, the selection runs from selectIndex to it.
        sealed class TextEditState
        {
            internal int controlID;
            internal int cursor;
            internal int selectIndex;
        }
        static readonly TextEditState s_TextEdit = new TextEditState();

        // One line of editable text. A click or Tab gives it keyboard focus. With focus: typed
        // characters replace the selection (up to maxLength when that is not negative); the arrows,
        // Home and End move the caret (Up and Down go to the start and end), with Shift extending the
        // selection; a click places the caret, a drag or shift-click selects; Control (or Command) with
        // A selects all, with C copies, X cuts and V pastes through the system copy buffer;
        // Backspace and Delete remove the selection or the character before or after the caret.
        public static string TextField(Rect position, string text, int maxLength, GUIStyle style)
        {
            if (text == null)
                text = "";
            int id = GUIUtility.GetControlID(s_TextFieldHash, FocusType.Keyboard, position);
            Event e = Event.current;
            TextEditState edit = s_TextEdit;
            bool focused = GUIUtility.keyboardControl == id;
            if (!focused && edit.controlID == id)
                edit.controlID = 0;
            if (focused && edit.controlID != id)
            {
                // Focus just arrived (by Tab or from the script): the caret goes to the end.
                edit.controlID = id;
                edit.cursor = edit.selectIndex = text.Length;
            }
            if (edit.controlID == id)
            {
                edit.cursor = Clamp(edit.cursor, 0, text.Length);
                edit.selectIndex = Clamp(edit.selectIndex, 0, text.Length);
            }
            switch (e.GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(e.mousePosition))
                    {
                        int index = Clamp(style.GetCursorStringIndex(position, GUIContent.Temp(text), e.mousePosition), 0, text.Length);
                        bool extend = e.shift && focused && edit.controlID == id;
                        GUIUtility.keyboardControl = id;
                        GUIUtility.hotControl = id;
                        edit.controlID = id;
                        edit.cursor = index;
                        if (!extend)
                            edit.selectIndex = index;
                        e.Use();
                    }
                    break;
                case EventType.MouseDrag:
                    if (GUIUtility.hotControl == id)
                    {
                        edit.cursor = Clamp(style.GetCursorStringIndex(position, GUIContent.Temp(text), e.mousePosition), 0, text.Length);
                        e.Use();
                    }
                    break;
                case EventType.MouseUp:
                    if (GUIUtility.hotControl == id)
                    {
                        GUIUtility.hotControl = 0;
                        e.Use();
                    }
                    break;
                case EventType.KeyDown:
                    if (!focused)
                        break;
                    string edited = text;
                    if (HandleTextFieldKey(e, edit, ref edited, maxLength))
                    {
                        if (edited != text)
                        {
                            text = edited;
                            changed = true;
                        }
                        e.Use();
                    }
                    break;
                case EventType.Repaint:
                    // The control ID gives the hover, active and focused looks; with focus the caret or
                    // the selection is drawn too.
                    if (focused)
                        style.DrawWithTextSelection(position, GUIContent.Temp(text), id, edit.cursor, edit.selectIndex);
                    else
                        style.Draw(position, GUIContent.Temp(text), id);
                    break;
            }
            GUIUtility.textFieldInput = GUIUtility.keyboardControl == id;
            return text;
        }

        static int Clamp(int value, int min, int max)
        {
            return value < min ? min : (value > max ? max : value);
        }

        // Replaces the selection by the insert, keeping within maxLength; the caret ends after it.
        static void ReplaceSelection(TextEditState edit, ref string text, string insert, int maxLength)
        {
            int from = Math.Min(edit.cursor, edit.selectIndex), to = Math.Max(edit.cursor, edit.selectIndex);
            string rest = text.Substring(0, from) + text.Substring(to);
            if (maxLength >= 0 && rest.Length + insert.Length > maxLength)
                insert = insert.Substring(0, Math.Max(0, maxLength - rest.Length));
            text = rest.Substring(0, from) + insert + rest.Substring(from);
            edit.cursor = edit.selectIndex = from + insert.Length;
        }

        // One line: line breaks, tabs and other control characters are left out.
        static string SingleLine(string value)
        {
            if (value == null)
                return "";
            System.Text.StringBuilder kept = new System.Text.StringBuilder(value.Length);
            foreach (char c in value)
                if (c >= ' ' && c != (char)127)
                    kept.Append(c);
            return kept.ToString();
        }

        static void MoveCaret(TextEditState edit, int to, bool extend)
        {
            edit.cursor = to;
            if (!extend)
                edit.selectIndex = to;
        }

        // True when the key belongs to the field (the event is then used).
        static bool HandleTextFieldKey(Event e, TextEditState edit, ref string text, int maxLength)
        {
            bool hasSelection = edit.cursor != edit.selectIndex;
            int from = Math.Min(edit.cursor, edit.selectIndex), to = Math.Max(edit.cursor, edit.selectIndex);
            bool shortcut = e.control || e.command;
            switch (e.keyCode)
            {
                case KeyCode.LeftArrow:
                    if (!e.shift && hasSelection)
                        MoveCaret(edit, from, false);
                    else
                        MoveCaret(edit, Math.Max(0, edit.cursor - 1), e.shift);
                    return true;
                case KeyCode.RightArrow:
                    if (!e.shift && hasSelection)
                        MoveCaret(edit, to, false);
                    else
                        MoveCaret(edit, Math.Min(text.Length, edit.cursor + 1), e.shift);
                    return true;
                case KeyCode.Home:
                case KeyCode.UpArrow:
                    MoveCaret(edit, 0, e.shift);
                    return true;
                case KeyCode.End:
                case KeyCode.DownArrow:
                    MoveCaret(edit, text.Length, e.shift);
                    return true;
                case KeyCode.Backspace:
                    if (!hasSelection && edit.cursor > 0)
                        edit.selectIndex = edit.cursor - 1;
                    ReplaceSelection(edit, ref text, "", -1);
                    return true;
                case KeyCode.Delete:
                    if (!hasSelection && edit.cursor < text.Length)
                        edit.selectIndex = edit.cursor + 1;
                    ReplaceSelection(edit, ref text, "", -1);
                    return true;
            }
            if (shortcut)
            {
                switch (e.keyCode)
                {
                    case KeyCode.A:
                        edit.selectIndex = 0;
                        edit.cursor = text.Length;
                        return true;
                    case KeyCode.C:
                        if (hasSelection)
                            GUIUtility.systemCopyBuffer = text.Substring(from, to - from);
                        return true;
                    case KeyCode.X:
                        if (hasSelection)
                        {
                            GUIUtility.systemCopyBuffer = text.Substring(from, to - from);
                            ReplaceSelection(edit, ref text, "", -1);
                        }
                        return true;
                    case KeyCode.V:
                        ReplaceSelection(edit, ref text, SingleLine(GUIUtility.systemCopyBuffer), maxLength);
                        return true;
                }
                // Other shortcuts are the game's; their characters are not typed.
                return false;
            }
            char c = e.character;
            // Tab and Return belong to focus and the game; control characters edit nothing.
            if (c == '\t' || c == '\n' || c < ' ' || c == (char)127)
                return false;
            ReplaceSelection(edit, ref text, c.ToString(), maxLength);
            return true;
        }

        // --- Groups: a clip whose top left is the origin of the controls inside ---

        public static void BeginGroup(Rect position) { BeginGroup(position, GUIContent.none, null); }
        public static void BeginGroup(Rect position, string text) { BeginGroup(position, GUIContent.Temp(text), skin.label); }
        public static void BeginGroup(Rect position, GUIContent content) { BeginGroup(position, content, skin.label); }
        public static void BeginGroup(Rect position, GUIStyle style) { BeginGroup(position, GUIContent.none, style); }
        public static void BeginGroup(Rect position, string text, GUIStyle style) { BeginGroup(position, GUIContent.Temp(text), style); }

        public static void BeginGroup(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.GetControlID(s_GroupHash, FocusType.Passive);
            // Without a style the group draws nothing.
            if (style != null && Event.current.type == EventType.Repaint)
                INTERNAL_CALL_DoLabel(ref position, content, style);
            GUIClip.Push(position, new Vector2(0, 0), new Vector2(0, 0), false);
        }

        public static void EndGroup()
        {
            GUIClip.Pop();
        }

        // --- Named controls and focus ---

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetNextControlName(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GetNameOfFocusedControl();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void FocusControl(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InitializeGUIClipTexture();

        // --- Internal calls ---

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_color(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_set_color(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_backgroundColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_set_backgroundColor(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_contentColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_set_contentColor(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string Internal_GetTooltip();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_SetTooltip(string value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string Internal_GetMouseTooltip();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_DoLabel(ref Rect position, GUIContent content, GUIStyle style);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_DoButton(ref Rect position, GUIContent content, GUIStyle style);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_DoToggle(ref Rect position, int id, bool value, GUIContent content, GUIStyle style);
    }
}
