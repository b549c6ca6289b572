// The immediate-mode GUI on the OpenGL device (llvmpipe) with the built-in skin, font and GUI
// shaders the data writer makes:
// - one GUI frame of a C# OnGUI with 200 labels and 100 buttons (its layout and repaint passes,
//   through the GUI manager as the player loop runs them) against a plain C++ loop issuing the same
//   DrawGUITexture and text draws with the same styles: each alone, and the ratio of the two from
//   frames taken in turn (the goal is at most 2);
// - 1,000 queued mouse events through 10 C# listeners: time per event.
// The program starts the script runtime the way the player does (the engine assembly and one game
// assembly from a data folder's "Managed").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Benchmarks/EngineBenchmarkMain.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/GUIElements/DrawGUITexture.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/IMGUI/GUIClipStack.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIPassLinks.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Main/PlayerStartup.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"
#include "Tools/SampleGame/StoredGUISkin.h"

namespace
{
// Draws one grid of 200 labels and 100 buttons into an offscreen target by two routes, the
// script's OnGUI and the hand-written PlainDraws::Frame, and times them. StartEngine runs first:
// it brings up the runtime, the resources and the device, then fills s_Manager, s_Target and
// s_Plain, which the benchmarks share. Both routes go through BeginFrame and EndFrame, so the
// clear and the wait for OpenGL weigh the same on each side. The event benchmark uses the same
// engine, but measures the manager's queue and reads its check value out of the script objects.
constexpr int kWidth = 640, kHeight = 480;
// As in IMGUIBenchScripts.cs.
constexpr int kLabels = 200, kButtons = 100, kColumns = 10;
// Ten columns of 64 make 640, exactly kWidth. LabelRect and ButtonRect build every rectangle of
// the plain frame from these sizes, so a change here alone would make the two frames draw
// different grids.
constexpr float kCellWidth = 64.0f, kLabelHeight = 20.0f, kButtonHeight = 24.0f;
constexpr int kListeners = 10, kMouseEvents = 1000;

MonoManager* s_Manager = nullptr;
RenderTexture* s_Target = nullptr;

// Returns null both before the manager exists and when the loaded assemblies have no such class in
// the namespace. The benchmarks turn that null into a skip with a message.
MonoScript* BenchScript(const char* name)
{
    MonoClass* klass = s_Manager != nullptr ? s_Manager->FindClass("KavraIMGUIBench", name) : nullptr;
    return klass != nullptr ? MonoScript::CreateForClass(klass) : nullptr;
}

// Reads a counter straight from the managed object. The runtime copies the field's raw bytes into
// the local, so the C# field must be a 32-bit integer. A missing field or instance gives -1, which
// a real count does not reach.
int32_t IntField(MonoBehaviour& behaviour, const char* name)
{
    MonoClassField* field = mono_class_get_field_from_name(behaviour.GetClass(), name);
    int32_t value = -1;
    if (field != nullptr && behaviour.GetInstance() != nullptr)
        mono_field_get_value(behaviour.GetInstance(), field, &value);
    return value;
}

// Creates nothing when the script is missing. Otherwise the object enters the caller's list before
// the component is added, so DestroyAll can still remove it if adding the component fails.
MonoBehaviour* AddScripted(const char* name, std::vector<GameObject*>& objects)
{
    MonoScript* script = BenchScript(name);
    if (script == nullptr)
        return nullptr;
    GameObject* go = CreateGameObjectWithHideFlags(name, true, 0, "Transform", nullptr);
    objects.push_back(go);
    return static_cast<MonoBehaviour*>(AddComponent(*go, ClassID_MonoBehaviour, script));
}

// The list is emptied afterwards because its pointers no longer refer to live objects.
void DestroyAll(std::vector<GameObject*>& objects)
{
    for (GameObject* go : objects)
        DestroyObjectHighLevel(go, true);
    objects.clear();
}

// Fills row by row: label 37 is column 7 of row 3, so its corner is at (448, 60).
Rectf LabelRect(int i)
{
    return Rectf((float)(i % kColumns) * kCellWidth, (float)(i / kColumns) * kLabelHeight, kCellWidth, kLabelHeight);
}

// Buttons start below the 20 label rows, at y = 400. Button 23 is column 3 of row 2, so its corner
// is at (192, 448).
Rectf ButtonRect(int i)
{
    const float top = (float)(kLabels / kColumns) * kLabelHeight;
    return Rectf((float)(i % kColumns) * kCellWidth, top + (float)(i / kColumns) * kButtonHeight, kCellWidth,
                 kButtonHeight);
}

void BeginFrame()
{
    // The target is made active first, so that the viewport and the clear apply to it and not to
    // the default one.
    RenderTexture::SetActive(s_Target);
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(0, 0, kWidth, kHeight);
    const float black[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearAll, black, 1.0f, 0);
}

void EndFrame()
{
    // Blocks until OpenGL has carried out all the commands. Without it a frame's time would cover
    // little more than issuing them, and leftover work would be charged to whichever frame comes
    // next.
    gGL.glFinish();
    RenderTexture::SetActive(nullptr);
}

// Pixels of the target that are not the clear colour (the frame really drew).
int CountDrawnPixels()
{
    // EndFrame has already deactivated the target, so it is made active again for the read-back.
    RenderTexture::SetActive(s_Target);
    std::vector<uint8_t> pixels((size_t)kWidth * kHeight * 4);
    GetGfxDevice().CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data());
    RenderTexture::SetActive(nullptr);
    int drawn = 0;
    // Steps over four bytes a pixel and ignores alpha, which the clear sets to 1. The channels are
    // combined with OR, so near-black counts as clear: (0, 4, 0) gives 4 and is skipped, while (3,
    // 4, 0) gives 7 and counts.
    for (size_t i = 0; i < pixels.size(); i += 4)
        drawn += (pixels[i] | pixels[i + 1] | pixels[i + 2]) > 4 ? 1 : 0;
    return drawn;
}

// --- The C# frame ---

void CSharpFrame()
{
    BeginFrame();
    GetGUIManager().Repaint();
    EndFrame();
}

// --- The plain C++ frame: the skin's label and button styles as the data writer stores them ---

int32_t BuiltinTextureID(void*, const char* rowName)
{
    // Lets MakeGameSkin turn a texture's name into an instance ID. An unknown name becomes 0, and
    // Make then notices if it was the button's background.
    Object* texture = GetBuiltinResourceManager().GetResource(ClassID_Texture2D, rowName);
    return texture != nullptr ? texture->GetInstanceID() : 0;
}

// Holds all that the plain frame needs, prepared once by Make, so that Frame spends no time on
// building strings or looking up styles. Make appends to the content lists and is meant to run
// once, before the first Frame.
struct PlainDraws
{
    GUIStyle label, button;
    std::vector<GUIContent> labels, buttons;
    // Neither pointer is owned; both objects belong to the resource and font code.
    Texture2D* buttonBackground = nullptr;
    Object* fontTexture = nullptr;
    GUIState state;

    bool Make()
    {
        StoredGUISkin skin = MakeGameSkin(&BuiltinTextureID, nullptr);
        // The styles are copied out, because the skin is a local that is gone when Make returns.
        label = skin.styles[StoredGUISkin::kLabel];
        button = skin.styles[StoredGUISkin::kButton];
        buttonBackground = button.normal().background.Get();
        // Only the label style's font is asked for its texture, yet Text binds that texture for
        // buttons too. Both styles therefore have to use the same font.
        Font* font = label.GetCurrentFont();
        fontTexture = font != nullptr ? font->GetTexture().Get() : nullptr;
        for (int i = 0; i < kLabels; ++i)
        {
            GUIContent content;
            content.text = UTF16String(("Label " + std::to_string(i)).c_str());
            labels.push_back(content);
        }
        for (int i = 0; i < kButtons; ++i)
        {
            GUIContent content;
            content.text = UTF16String(("Button " + std::to_string(i)).c_str());
            buttons.push_back(content);
        }
        // Frame and Text use these four without further tests, so a missing one has to stop the
        // start-up here.
        return buttonBackground != nullptr && fontTexture != nullptr && GetGUIBlendMaterial() != nullptr && GetGUITextMaterial() != nullptr;
    }

    // The text of one control where its style places it.
    void Text(const GUIStyle& style, const Rectf& rect, const GUIContent& content)
    {
        // A null mesh means there is nothing to draw for this control, and the device state has
        // not been touched yet.
        GeneratedTextMesh* mesh = style.GetGeneratedText(rect, content, style.states[GUIStyle::kNormal].textColor);
        if (mesh == nullptr)
            return;
        const Vector2f size(mesh->textRect.width, mesh->textRect.height);
        const Rectf textRect = style.LayoutContent(rect, Vector2f(0, 0), size).textRect;
        // The font's texture on the text material, the mesh moved to its place, every pass.
        Material* material = GetGUITextMaterial();
        // Static, so the two names are resolved on the first call only and not for each of the 300
        // texts in a frame.
        static const FastPropertyName kColor("_Color"), kMainTex("_MainTex");
        material->SetColor(kColor, ColorRGBAf(1, 1, 1, 1));
        material->SetTexture(kMainTex, fontTexture);
        GfxDevice& device = GetGfxDevice();
        // The mesh is placed by a translation in the view matrix instead of by changing its
        // vertices. The translation replaces the current view, which is why that one is saved.
        const Matrix4x4f savedView = device.GetViewMatrix();
        const Vector2f offset = mesh->GetTextOffset(textRect);
        Matrix4x4f view;
        view.SetTranslate(Vector3f(offset.x, offset.y, 0.0f));
        device.SetViewMatrix(view);
        // A pass for which SetPass gives no bindings is skipped.
        for (int32_t pass = 0; pass < material->GetPassCount(); ++pass)
            if (const VertexChannelBindings* bindings = material->SetPass((uint32_t)pass, 0))
                mesh->Render(*bindings);
        // Put back at once, or the next button's background would be drawn shifted by this text's
        // offset.
        device.SetViewMatrix(savedView);
    }

    void Frame()
    {
        BeginFrame();
        // This is a reference to the state's own event, so the assignments below change what the
        // state reports as current. The mouse sits at (-100, -100), outside every control.
        InputEvent& event = state.GetCurrentEvent();
        event.type = kRepaint;
        event.mousePosition = Vector2f(-100, -100);
        // The clip stack has to be opened before its visible rectangle is read, and EndOnGUI
        // closes it with the same event at the end of the frame.
        state.clipStack.BeginOnGUI(event);
        SetGUIClipRect(state.clipStack.GetVisibleRect());
        for (int i = 0; i < kLabels; ++i)
            Text(label, LabelRect(i), labels[(size_t)i]);
        const RectOffset& border = button.offsets[GUIStyle::kBorder];
        const ColorRGBA32 white(255, 255, 255, 255);
        for (int i = 0; i < kButtons; ++i)
        {
            const Rectf rect = ButtonRect(i);
            // The background goes first and the text second, so that the text lands on top.
            DrawGUITexture(rect, buttonBackground, border.left, border.right, border.top, border.bottom, white,
                           GetGUIBlendMaterial());
            Text(button, rect, buttons[(size_t)i]);
        }
        state.clipStack.EndOnGUI(event);
        EndFrame();
    }
};

PlainDraws* s_Plain = nullptr;

// --- Benchmarks ---

void BM_GUIFrame_200Labels100Buttons_CSharpOnGUI(benchmark::State& state)
{
    std::vector<GameObject*> objects;
    MonoBehaviour* gui = AddScripted("LabelsAndButtons", objects);
    if (gui == nullptr)
    {
        state.SkipWithError("the LabelsAndButtons script did not load");
        return;
    }
    // One frame is drawn before timing starts. It takes the first-use costs out of the loop and
    // leaves an image for CountDrawnPixels, whose read-back also stays untimed.
    CSharpFrame();
    const int drawn = CountDrawnPixels();
    for (auto _ : state)
        CSharpFrame();
    state.counters["drawn_pixels"] = drawn;
    DestroyAll(objects);
}
BENCHMARK(BM_GUIFrame_200Labels100Buttons_CSharpOnGUI)->Unit(benchmark::kMillisecond);

void BM_GUIFrame_200Labels100Buttons_PlainCpp(benchmark::State& state)
{
    s_Plain->Frame();
    // Comparing this counter with the C# benchmark's shows whether both routes cover a similar
    // part of the target.
    const int drawn = CountDrawnPixels();
    for (auto _ : state)
        s_Plain->Frame();
    state.counters["drawn_pixels"] = drawn;
}
BENCHMARK(BM_GUIFrame_200Labels100Buttons_PlainCpp)->Unit(benchmark::kMillisecond);

// The ratio from C# and plain frames taken in turn so both see the same load on a shared machine:
// the median of the pairs' ratios (goal: at most 2).
void BM_GUIFrame_CSharpOverPlain_InTurns(benchmark::State& state)
{
    std::vector<GameObject*> objects;
    if (AddScripted("LabelsAndButtons", objects) == nullptr)
    {
        state.SkipWithError("the LabelsAndButtons script did not load");
        return;
    }
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    for (auto _ : state)
    {
        // The middle stamp ends one frame and starts the other. Each frame ends with glFinish, so
        // no drawing from the C# half runs on into the plain half.
        const Clock::time_point start = Clock::now();
        CSharpFrame();
        const Clock::time_point middle = Clock::now();
        s_Plain->Frame();
        const Clock::time_point end = Clock::now();
        ratios.push_back(std::chrono::duration<double>(middle - start).count() /
                         std::chrono::duration<double>(end - middle).count());
    }
    // Sorting puts the median in the middle and keeps a few disturbed pairs from moving it. With
    // 60 pairs, index 30 is taken, the upper of the two middle values.
    std::sort(ratios.begin(), ratios.end());
    state.counters["csharp_over_plain"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    DestroyAll(objects);
}
// The fixed count sets how many pairs the median rests on. The time reported for an iteration is
// that of both frames together.
BENCHMARK(BM_GUIFrame_CSharpOverPlain_InTurns)->Unit(benchmark::kMillisecond)->Iterations(60);

// Mouse downs, drags and ups away from every control, so no listener uses them and each goes
// through all ten (a layout and an event pass each). Moves are left out: the queue keeps only the
// newest as the last event.
void BM_QueuedMouseEvents_10Listeners(benchmark::State& state)
{
    std::vector<GameObject*> objects;
    std::vector<MonoBehaviour*> listeners;
    for (int i = 0; i < kListeners; ++i)
        listeners.push_back(AddScripted("MouseListener", objects));
    // One missing listener is enough to skip: the lambda below dereferences every entry, and the
    // counter divides by the full ten.
    if (std::find(listeners.begin(), listeners.end(), nullptr) != listeners.end())
    {
        DestroyAll(objects);
        state.SkipWithError("the MouseListener script did not load");
        return;
    }
    // A cycle of four events makes one whole press. As 1,000 divides by 4, a batch is 250 presses
    // and ends with the button released.
    static const uint32_t kTypes[] = {kMouseDown, kMouseDrag, kMouseDrag, kMouseUp};
    GUIManager& manager = GetGUIManager();
    auto passes = [&listeners] {
        double sum = 0.0;
        for (MonoBehaviour* listener : listeners)
            sum += IntField(*listener, "events");
        return sum;
    };
    // Taken before the loop so that only passes caused by the timed events are counted.
    const double before = passes();
    for (auto _ : state)
    {
        for (int i = 0; i < kMouseEvents; ++i)
        {
            InputEvent event;
            event.type = kTypes[i % 4];
            event.mousePosition = Vector2f((float)(i % 500), (float)(i % 400));
            event.button = 0;
            manager.QueueEvent(event);
        }
        // The whole batch is queued first and handled here in one go, so the time per event
        // includes both queueing and dispatch.
        manager.ProcessInputEvents();
    }
    const double events = (double)state.iterations() * kMouseEvents;
    state.SetItemsProcessed(state.iterations() * kMouseEvents);
    // The library divides the count by the measured time and then inverts the result: 1,000 events
    // in 0.02 s become 0.00002 s, or 20 microseconds each.
    state.counters["us_per_event"] = benchmark::Counter(events, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // OnGUI calls per event and listener: 2 when every listener has its layout and event pass.
    state.counters["passes_per_listener"] = (passes() - before) / (events * kListeners);
    DestroyAll(objects);
}
BENCHMARK(BM_QueuedMouseEvents_10Listeners)->Unit(benchmark::kMillisecond);

// Gives up at the first step that fails and undoes nothing. The order matters: files are written
// before they are registered, assemblies load before BenchScript looks for classes, and the device
// exists before the target is created.
bool StartEngine(int argc, char** argv, const std::string& folder)
{
    const std::string contents = AppendPathName(folder, "Contents");
    const std::string data = AppendPathName(contents, "Data");
    const std::string managed = AppendPathName(data, "Managed");
    SetCurrentDirectory(data);
    if (!InitializeScriptRuntime({managed}, AppendPathName(managed, "etc"), argc, argv))
        return false;
    if (GetAssetFileManagerPtr() == nullptr)
        CreateAssetFileManager();
    if (!InitializeEngine())
        return false;
    if (!WriteBuiltinResourceFiles(contents, data))
        return false;
    RegisterBuiltinResourceFiles(contents);
    s_Manager = static_cast<MonoManager*>(Object::Produce(ClassID_MonoManager, 0, kMemBaseObject, kCreateObjectDefault));
    s_Manager->SetAssemblyNames({"KavraEngine.dll", "", "IMGUIBenchScripts.dll"});
    if (s_Manager->ReloadAssembly(s_Manager->GetAvailableAssemblyMask()) != MonoManager::kReloadSucceeded)
        return false;
    // The mode has to be chosen before InitializeEngineGraphics makes the device. EndFrame calls
    // OpenGL directly from this thread, which relies on the direct mode.
    SetGfxThreadingMode(kGfxThreadingModeDirect);
    if (!InitializeEngineGraphics(true))
        return false;
    GetScreenManager().SetSizeFromFloat((float)kWidth, (float)kHeight);
    SetIsWorldPlaying(true);
    // Size and depth format are set before Create, which makes the surface from them.
    s_Target = static_cast<RenderTexture*>(Object::Produce(ClassID_RenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
    s_Target->Reset();
    s_Target->SetWidth(kWidth);
    s_Target->SetHeight(kHeight);
    s_Target->SetDepthFormat(2);
    s_Target->PostLoad(kPostLoadCreated);
    if (!s_Target->Create())
        return false;
    // Static because s_Plain keeps pointing at it after this function returns. Make comes last,
    // since it needs the registered resources and the GUI materials.
    static PlainDraws plain;
    s_Plain = &plain;
    return plain.Make();
}
} // namespace

int main(int argc, char** argv)
{
    // The subfolder named here must match the path that StartEngine puts together from the folder
    // it receives.
    return RunEngineBenchmarks(argc, argv,
        MakeBenchmarkDataFolder("imgui", "Contents/Data/Managed", {KAVRA_BENCH_ENGINE_ASSEMBLY, KAVRA_BENCH_GAME_ASSEMBLY}), &StartEngine,
        "The engine, the script runtime or the GUI resources did not start");
}
