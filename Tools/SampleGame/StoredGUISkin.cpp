/*
 * Builds the built-in controls' skin as plain data, ready for StoredGUISkin's transfer code to
 * write out. Each texture name goes through the caller's callback, and the instance ID that comes
 * back is wrapped in a reference, so no image is opened here. The six styles are filled in place
 * inside one local skin, which is returned by value. The font, behaviour part and custom styles
 * keep their defaults.
 */
#include "Tools/SampleGame/StoredGUISkin.h"

StoredGUISkin MakeGameSkin(int32_t (*textureInstanceID)(void* context, const char* rowName), void* context)
{
    // Captures by reference, which is fine because the lambda never outlives this call. The
    // callback runs once per use, not once per distinct name.
    auto texture = [&](const char* name) { return PPtr<Texture2D>(textureInstanceID(context, name)); };
    const ColorRGBAf light(0.9f, 0.9f, 0.9f, 1.0f), white(1, 1, 1, 1), dim(0.8f, 0.8f, 0.8f, 1.0f);
    StoredGUISkin skin;
    // The enum index also selects the serialized field name in Fields(), so slot and style must
    // stay paired.
    GUIStyle& box = skin.styles[StoredGUISkin::kBox];
    box.name = "box";
    box.states[GUIStyle::kNormal] = {texture("GameSkin/box.png"), dim};
    box.offsets[GUIStyle::kBorder] = RectOffset(6, 6, 6, 6);
    box.offsets[GUIStyle::kMargin] = RectOffset(4, 4, 4, 4);
    box.offsets[GUIStyle::kPadding] = RectOffset(4, 4, 4, 4);
    box.alignment = 1;

    GUIStyle& button = skin.styles[StoredGUISkin::kButton];
    button.name = "button";
    button.states[GUIStyle::kNormal] = {texture("GameSkin/button.png"), light};
    button.states[GUIStyle::kHover] = {texture("GameSkin/button hover.png"), white};
    button.states[GUIStyle::kActive] = {texture("GameSkin/button active.png"), light};
    button.states[GUIStyle::kOnNormal] = {texture("GameSkin/button on.png"), light};
    button.states[GUIStyle::kOnHover] = {texture("GameSkin/button on hover.png"), white};
    // Shares the image of kActive, so the callback is asked for this name twice and should return
    // the same ID both times.
    button.states[GUIStyle::kOnActive] = {texture("GameSkin/button active.png"), light};
    button.offsets[GUIStyle::kBorder] = RectOffset(6, 6, 6, 4);
    button.offsets[GUIStyle::kMargin] = RectOffset(4, 4, 4, 4);
    button.offsets[GUIStyle::kPadding] = RectOffset(6, 6, 3, 3);
    button.alignment = 4;

    GUIStyle& toggle = skin.styles[StoredGUISkin::kToggle];
    toggle.name = "toggle";
    toggle.states[GUIStyle::kNormal] = {texture("GameSkin/toggle.png"), light};
    toggle.states[GUIStyle::kHover] = {texture("GameSkin/toggle hover.png"), white};
    toggle.states[GUIStyle::kActive] = {texture("GameSkin/toggle active.png"), light};
    toggle.states[GUIStyle::kOnNormal] = {texture("GameSkin/toggle on.png"), light};
    toggle.states[GUIStyle::kOnHover] = {texture("GameSkin/toggle on hover.png"), white};
    toggle.states[GUIStyle::kOnActive] = {texture("GameSkin/toggle on active.png"), light};
    toggle.offsets[GUIStyle::kBorder] = RectOffset(14, 0, 14, 0);
    toggle.offsets[GUIStyle::kMargin] = RectOffset(4, 4, 4, 4);
    // The left padding of 15 starts the text one pixel past the 14 pixel left border that holds
    // the tick box.
    toggle.offsets[GUIStyle::kPadding] = RectOffset(15, 0, 3, 0);
    // Negative overflow shrinks the drawn background: 1 pixel at the left, 4 at the top.
    toggle.offsets[GUIStyle::kOverflow] = RectOffset(-1, 0, -4, 0);

    GUIStyle& label = skin.styles[StoredGUISkin::kLabel];
    label.name = "label";
    // Sets the colour alone, leaving the label without a background texture.
    label.states[GUIStyle::kNormal].textColor = light;
    label.offsets[GUIStyle::kPadding] = RectOffset(3, 3, 3, 3);
    label.wordWrap = true;

    GUIStyle& field = skin.styles[StoredGUISkin::kTextField];
    field.name = "textfield";
    field.states[GUIStyle::kNormal] = {texture("GameSkin/textfield.png"), dim};
    field.states[GUIStyle::kHover] = {texture("GameSkin/textfield hover.png"), light};
    // The "on" image marks keyboard focus here, not an on state.
    field.states[GUIStyle::kFocused] = {texture("GameSkin/textfield on.png"), white};
    field.offsets[GUIStyle::kBorder] = RectOffset(3, 3, 3, 3);
    field.offsets[GUIStyle::kMargin] = RectOffset(4, 4, 4, 4);
    field.offsets[GUIStyle::kPadding] = RectOffset(3, 3, 3, 3);
    field.clipping = 1;
    field.stretchWidth = true;

    GUIStyle& window = skin.styles[StoredGUISkin::kWindow];
    window.name = "window";
    window.states[GUIStyle::kNormal] = {texture("GameSkin/window.png"), white};
    window.states[GUIStyle::kOnNormal] = {texture("GameSkin/window on.png"), white};
    window.offsets[GUIStyle::kBorder] = RectOffset(8, 8, 18, 8);
    window.offsets[GUIStyle::kPadding] = RectOffset(8, 8, 20, 8);
    window.alignment = 1;
    // Lifts the title out of the content area: top padding 20 minus 18 puts it 2 pixels below the
    // window's top edge, within the 18 pixel top border. Change these three values together.
    window.contentOffset = Vector2f(0.0f, -18.0f);
    return skin;
}
