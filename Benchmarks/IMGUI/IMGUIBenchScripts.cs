namespace KavraIMGUIBench
{
    // The frame's GUI: 200 labels and 100 buttons in a grid, drawn each layout and repaint pass. The
    // texts are made once so the frames measure the GUI, not string building.
    public class LabelsAndButtons : KavraEngine.MonoBehaviour
    {
        public const int kLabels = 200;
        public const int kButtons = 100;
        public const int kColumns = 10;
        public const float kCellWidth = 64.0f;
        public const float kLabelHeight = 20.0f;
        public const float kButtonHeight = 24.0f;

        public int clicks;
        string[] labels;
        string[] buttons;

        void Awake()
        {
            labels = new string[kLabels];
            for (int i = 0; i < kLabels; ++i)
                labels[i] = "Label " + i;
            buttons = new string[kButtons];
            for (int i = 0; i < kButtons; ++i)
                buttons[i] = "Button " + i;
        }

        void OnGUI()
        {
            for (int i = 0; i < kLabels; ++i)
                KavraEngine.GUI.Label(new KavraEngine.Rect((i % kColumns) * kCellWidth, (i / kColumns) * kLabelHeight,
                                                           kCellWidth, kLabelHeight), labels[i]);
            float top = (kLabels / kColumns) * kLabelHeight;
            for (int i = 0; i < kButtons; ++i)
            {
                if (KavraEngine.GUI.Button(new KavraEngine.Rect((i % kColumns) * kCellWidth, top + (i / kColumns) * kButtonHeight,
                                                                kCellWidth, kButtonHeight), buttons[i]))
                    ++clicks;
            }
        }
    }

    // One of the listeners the queued mouse events go through: a button of its own, away from the
    // events' positions, so every listener sees every event.
    public class MouseListener : KavraEngine.MonoBehaviour
    {
        public int events;
        public int clicks;

        void OnGUI()
        {
            ++events;
            if (KavraEngine.GUI.Button(new KavraEngine.Rect(600.0f, 440.0f, 30.0f, 30.0f), "B"))
                ++clicks;
        }
    }
}
