using KavraEngine;

namespace KavraSample
{
    // Counts the runs of the game in the player preferences: read, increment, log, save, and shows
    // the count in the text mesh of "Run Count" and in the GUI, with a button and a text field.
    public class RunCounter : MonoBehaviour
    {
        const string kKey = "Sample Run Count";

        // Set by the first click on the button; the level script waits for it when asked to.
        public static bool buttonClicked;

        int m_Count;
        string m_Name = "";

        void Awake()
        {
            m_Count = PlayerPrefs.GetInt(kKey, 0) + 1;
            PlayerPrefs.SetInt(kKey, m_Count);
            Debug.Log("Run count: " + m_Count);
            PlayerPrefs.Save();
            GameObject shown = GameObject.Find("Run Count");
            TextMesh text = shown != null ? shown.GetComponent<TextMesh>() : null;
            if (text != null)
            {
                text.characterSize = 0.3f;
                text.anchor = TextAnchor.UpperLeft;
                text.color = new Color(1.0f, 0.95f, 0.6f, 1.0f);
                text.text = "Run count: " + m_Count;
            }
        }

        void OnGUI()
        {
            GUI.Label(new Rect(420, 10, 200, 24), "Run count: " + m_Count);
            if (GUI.Button(new Rect(420, 40, 120, 28), "Click me"))
            {
                Debug.Log("Button clicked");
                Debug.Log("Text field: [" + m_Name + "]");
                buttonClicked = true;
            }
            m_Name = GUI.TextField(new Rect(420, 76, 200, 24), m_Name, 32);
        }
    }
}
