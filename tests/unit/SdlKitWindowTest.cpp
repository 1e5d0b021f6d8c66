// The SDL kit's desktop window and game pads, on SDL's dummy video driver: window events (focus,
// minimising, Alt+Enter) pushed through SDL's own queue, full screen, the window icon, and pads
// plugged in and pulled out while the kit runs, played by SDL's virtual joysticks.
#include "platform/SdlKit.h"

#include "TestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Platform::SdlKit;

class WindowedKit : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0); // never open a real window from the tests
        kit = std::make_unique<SdlKit>();
        kit->SetWindowCaption("Wadamoku");
        kit->SetScreenMode(40, 30, 32, 60);
        kit->SetWaitVSync(false);
    }
    void TearDown() override { kit->Shutdown(); }

    void Start() {
        ASSERT_EQ(kit->Init(), 0);
        ASSERT_FALSE(kit->IsHeadless());
        kit->ProcessMessages(); // the events of the window's creation
    }

    // The kit's window: the only one open.
    static SDL_Window* KitWindow() {
        for (Uint32 id = 1; id < 10000; ++id) {
            if (SDL_Window* window = SDL_GetWindowFromID(id)) {
                return window;
            }
        }
        return nullptr;
    }

    static void PushWindowEvent(SDL_WindowEventID which) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(KitWindow());
        event.window.event = static_cast<Uint8>(which);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    static void PushKey(SDL_Scancode key, Uint16 mod, bool repeat) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = SDL_GetWindowID(KitWindow());
        event.key.state = SDL_PRESSED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.scancode = key;
        event.key.keysym.sym = SDL_GetKeyFromScancode(key);
        event.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    std::unique_ptr<SdlKit> kit;
};

// ---- Focus and minimising -----------------------------------------------------------------------

struct ActivityStep {
    const char* name;
    SDL_WindowEventID event;
    bool activeAfter;
};

TEST_F(WindowedKit, WindowIsActiveOnlyWhileFocusedAndNotMinimised) {
    Start();
    EXPECT_TRUE(kit->IsWindowActive()) << "active until told otherwise";
    const ActivityStep steps[] = {
        {"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, false},
        {"focus back", SDL_WINDOWEVENT_FOCUS_GAINED, true},
        {"minimised", SDL_WINDOWEVENT_MINIMIZED, false},
        {"focus while still minimised", SDL_WINDOWEVENT_FOCUS_GAINED, false},
        {"restored", SDL_WINDOWEVENT_RESTORED, true},
        {"hidden", SDL_WINDOWEVENT_HIDDEN, false},
        {"shown", SDL_WINDOWEVENT_SHOWN, true},
        {"exposed changes nothing", SDL_WINDOWEVENT_EXPOSED, true},
        {"focus lost again", SDL_WINDOWEVENT_FOCUS_LOST, false},
        {"exposed while inactive shows the last picture, changes nothing", SDL_WINDOWEVENT_EXPOSED, false},
        {"maximised keeps it unfocused", SDL_WINDOWEVENT_MAXIMIZED, false},
    };
    for (const ActivityStep& step : steps) {
        SCOPED_TRACE(step.name);
        PushWindowEvent(step.event);
        EXPECT_EQ(kit->ProcessMessages(), 0);
        EXPECT_EQ(kit->IsWindowActive(), step.activeAfter);
    }
    kit->Shutdown();
    EXPECT_TRUE(kit->IsWindowActive()) << "no window, nothing to wait for";
}

TEST(HeadlessWindow, HeadlessKitIsAlwaysActiveAndNeverAsksForFullScreen) {
    Platform::SdlKitOptions options;
    options.headless = true;
    SdlKit kit(options);
    ASSERT_EQ(kit.Init(), 0);
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&event);
    event = SDL_Event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = SDL_SCANCODE_RETURN;
    event.key.keysym.mod = KMOD_LALT;
    SDL_PushEvent(&event);
    EXPECT_EQ(kit.ProcessMessages(), 0);
    EXPECT_TRUE(kit.IsWindowActive());
    EXPECT_FALSE(kit.TakeFullScreenToggle());
    EXPECT_FALSE(kit.HasWindowIcon());
    kit.Shutdown();
}

// ---- Alt+Enter and full screen ------------------------------------------------------------------

struct KeyCase {
    const char* name;
    SDL_Scancode key;
    Uint16 mod;
    bool repeat;
    bool toggles;
};

TEST_F(WindowedKit, AltEnterAsksOncePerPressAndSetFullScreenSwitchesTheWindow) {
    Start();
    const KeyCase keys[] = {
        {"Alt+Enter", SDL_SCANCODE_RETURN, KMOD_LALT, false, true},
        {"right Alt + keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_RALT, false, true},
        {"held down (key repeat)", SDL_SCANCODE_RETURN, KMOD_LALT, true, false},
        {"Enter alone", SDL_SCANCODE_RETURN, KMOD_NONE, false, false},
        {"Ctrl+Enter", SDL_SCANCODE_RETURN, KMOD_LCTRL, false, false},
        {"Alt+Z", SDL_SCANCODE_Z, KMOD_LALT, false, false},
    };
    for (const KeyCase& c : keys) {
        SCOPED_TRACE(c.name);
        PushKey(c.key, c.mod, c.repeat);
        EXPECT_EQ(kit->ProcessMessages(), 0);
        EXPECT_EQ(kit->TakeFullScreenToggle(), c.toggles);
        EXPECT_FALSE(kit->TakeFullScreenToggle()) << "taken once";
    }
    PushKey(SDL_SCANCODE_RETURN, KMOD_LALT, false);
    PushKey(SDL_SCANCODE_RETURN, KMOD_LALT, false);
    kit->ProcessMessages();
    EXPECT_TRUE(kit->TakeFullScreenToggle());
    EXPECT_TRUE(kit->TakeFullScreenToggle()) << "two presses in one pump, two switches";
    EXPECT_FALSE(kit->TakeFullScreenToggle());

    EXPECT_FALSE(kit->IsFullScreen());
    kit->SetFullScreen(true);
    EXPECT_TRUE(kit->IsFullScreen());
    kit->DrawBox(0, 0, 40, 30, kit->GetColor(0, 0, 255), true);
    EXPECT_EQ(kit->ReadPixel(39, 29), 0x0000FFu) << "the surface keeps its size in full screen";
    kit->SetFullScreen(false);
    EXPECT_FALSE(kit->IsFullScreen());
}

TEST_F(WindowedKit, FullScreenChosenBeforeStartOpensFullScreen) {
    kit->SetFullScreen(true);
    Start();
    EXPECT_TRUE(kit->IsFullScreen());
}

// ---- Where the window opens --------------------------------------------------------------------

// A stored window position is kept when the whole window fits on a display (the dummy driver's
// one display); otherwise the window is placed on the display the settings name, or the first
// when there is no such display, as the system places it. Never where it cannot be seen.
TEST_F(WindowedKit, AStoredPositionIsKeptOnlyWhereTheWholeWindowCanBeSeen) {
    struct Case {
        const char* name;
        int x, y;
        int display; // GraphicDevice
        bool kept;
    };
    constexpr int Big = 2147483647;
    const Case cases[] = {
        {"inside", 100, 100, 0, true},
        {"the top left corner", 0, 0, 0, true},
        {"touching the bottom right corner", 1024 - 40, 768 - 30, 0, true},
        {"one pixel past the right edge", 1024 - 39, 100, 0, false},
        {"one pixel above the top", 100, -1, 0, false},
        {"far off, as a hand-edited file has it", 99999, -99999, 0, false},
        {"at the largest coordinates (no wrap)", Big, Big, 0, false},
        {"on a display that is not there", 99999, 99999, 3, false},
    };
    SDL_Rect bounds{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit->SetWindowPosition(c.x, c.y);
        kit->SetDisplayAdapter(c.display);
        Start();
        ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
        ASSERT_EQ(bounds.w, 1024) << "the dummy driver's display";
        ASSERT_EQ(bounds.h, 768);
        int x = 0;
        int y = 0;
        SDL_GetWindowPosition(KitWindow(), &x, &y);
        if (c.kept) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
        } else {
            EXPECT_TRUE(x >= bounds.x && y >= bounds.y && x + 40 <= bounds.x + bounds.w &&
                        y + 30 <= bounds.y + bounds.h)
                << "placed on the display at (" << x << ", " << y << ")";
        }
        kit->Shutdown();
    }
}

// ---- The picture in the window ------------------------------------------------------------------

struct ShownCase {
    const char* name;
    int windowW, windowH; // the window's size in pixels
    SDL_Rect area;        // where the 40 x 30 picture must appear
};

TEST_F(WindowedKit, WindowShowsThePictureScaledWithItsAspectKept) {
    // The window surface (no accelerated renderer) shows the picture; the window is resized as a
    // player or full screen would.
    kit->SetHardwareAcceleration(false);
    Start();
    const ShownCase cases[] = {
        {"as large as the picture", 40, 30, {0, 0, 40, 30}},
        {"twice as large", 80, 60, {0, 0, 80, 60}},
        {"wider: bars left and right", 100, 30, {30, 0, 40, 30}},
        {"taller: bars above and below", 40, 60, {0, 15, 40, 30}},
        {"not a whole multiple", 61, 47, {0, 1, 61, 45}},
    };
    // Four quadrants: red, green / blue, white.
    kit->DrawBox(0, 0, 20, 15, kit->GetColor(255, 0, 0), true);
    kit->DrawBox(20, 0, 40, 15, kit->GetColor(0, 255, 0), true);
    kit->DrawBox(0, 15, 20, 30, kit->GetColor(0, 0, 255), true);
    kit->DrawBox(20, 15, 40, 30, kit->GetColor(255, 255, 255), true);
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_SetWindowSize(KitWindow(), c.windowW, c.windowH);
        kit->ProcessMessages();
        kit->Present();
        SDL_Surface* shown = SDL_GetWindowSurface(KitWindow());
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(shown->w, c.windowW);
        ASSERT_EQ(shown->h, c.windowH);
        auto at = [&](int x, int y) {
            Uint32 pixel = 0;
            std::memcpy(&pixel, static_cast<const std::uint8_t*>(shown->pixels) + y * shown->pitch + x * 4, 4);
            Uint8 r = 0, g = 0, b = 0;
            SDL_GetRGB(pixel, shown->format, &r, &g, &b);
            return (Uint32{r} << 16) | (Uint32{g} << 8) | b;
        };
        const SDL_Rect& a = c.area;
        EXPECT_EQ(at(a.x, a.y), 0xFF0000u);
        EXPECT_EQ(at(a.x + a.w - 1, a.y), 0x00FF00u);
        EXPECT_EQ(at(a.x, a.y + a.h - 1), 0x0000FFu);
        EXPECT_EQ(at(a.x + a.w - 1, a.y + a.h - 1), 0xFFFFFFu);
        EXPECT_EQ(at(a.x + a.w / 4, a.y + a.h / 4), 0xFF0000u);
        EXPECT_EQ(at(a.x + a.w * 3 / 4, a.y + a.h * 3 / 4), 0xFFFFFFu);
        if (a.x > 0) {
            EXPECT_EQ(at(a.x - 1, a.y), 0u) << "bar left";
            EXPECT_EQ(at(a.x + a.w, a.y + a.h - 1), 0u) << "bar right";
        }
        if (a.y > 0) {
            EXPECT_EQ(at(a.x, a.y - 1), 0u) << "bar above";
            EXPECT_EQ(at(a.x + a.w - 1, a.y + a.h), 0u) << "bar below";
        }
        if (a.w < c.windowW || a.h < c.windowH) {
            EXPECT_EQ(at(c.windowW - 1, c.windowH - 1), 0u) << "the far corner is a bar";
        }
    }
    EXPECT_EQ(kit->ReadPixel(39, 29), 0xFFFFFFu) << "the game's surface keeps its size";
}

// ---- Window icon --------------------------------------------------------------------------------

TEST_F(WindowedKit, WindowShowsTheIconPicture) {
    // A PNG made by a headless kit's screenshot.
    const TestSupport::ScratchDir scratch("sdlkit-window");
    const std::string icon = (scratch.Path() / "icon.png").string();
    {
        Platform::SdlKitOptions options;
        options.headless = true;
        SdlKit painter(options);
        painter.SetScreenMode(32, 32, 32, 60);
        ASSERT_EQ(painter.Init(), 0);
        painter.DrawCircle(16, 16, 12, painter.GetColor(255, 64, 32), true);
        ASSERT_EQ(painter.SaveScreenshot(icon), 0);
    }
    kit->SetWindowIcon(icon);
    Start();
    EXPECT_TRUE(kit->HasWindowIcon());

    kit->SetWindowIcon((scratch.Path() / "missing.png").string());
    EXPECT_FALSE(kit->HasWindowIcon()) << "an unreadable file leaves the system's icon";
    kit->SetWindowIcon(icon);
    EXPECT_TRUE(kit->HasWindowIcon()) << "set while the window is open";
}

// ---- Game pads plugged in and pulled out --------------------------------------------------------

// One virtual device: a game controller (SDL knows its layout) or a plain joystick (buttons
// numbered 1.., first two axes the stick, a hat for the pad).
struct PadCase {
    const char* name;
    SDL_JoystickType type;
    int buttons;
    int hats;
    // Presses: the device's button index and the kit's bit for it.
    std::vector<std::pair<int, std::int32_t>> presses;
    // A layout given to SDL for this device (its GUID goes in front), as the community's
    // controller database gives one for a pad whose raw numbers are its own; nullptr for none.
    const char* mapping = nullptr;
};

// Buttons of a virtual game controller follow SDL's controller button order: A, B, X, Y, Back,
// Guide, Start, the sticks, the shoulders, then the D-pad up, down, left, right. Back is
// Escape, whatever the numbers: on the remapped pad A is raw button 5 and Back raw button 2,
// which a pad SDL does not know reads as buttons 6 and 3.
const PadCase Pads[] = {
    {"game controller",
     SDL_JOYSTICK_TYPE_GAMECONTROLLER,
     15,
     0,
     {{0, Platform::ButtonBitFor(1)},
      {1, Platform::ButtonBitFor(2)},
      {2, Platform::ButtonBitFor(3)},
      {3, Platform::ButtonBitFor(4)},
      {9, Platform::ButtonBitFor(5)},
      {10, Platform::ButtonBitFor(6)},
      {7, Platform::ButtonBitFor(7)},
      {6, Platform::ButtonBitFor(8)},
      {4, Platform::BitEscape},
      {11, Platform::BitUp},
      {12, Platform::BitDown},
      {13, Platform::BitLeft},
      {14, Platform::BitRight}}},
    {"plain joystick",
     SDL_JOYSTICK_TYPE_UNKNOWN,
     8,
     1,
     {{0, Platform::ButtonBitFor(1)},
      {2, Platform::ButtonBitFor(3)},
      {3, Platform::ButtonBitFor(4)},
      {5, Platform::ButtonBitFor(6)},
      {7, Platform::ButtonBitFor(8)}}},
    {"remapped pad",
     SDL_JOYSTICK_TYPE_UNKNOWN,
     8,
     0,
     {{5, Platform::ButtonBitFor(1)},
      {2, Platform::BitEscape},
      {4, Platform::ButtonBitFor(2)},
      {1, Platform::ButtonBitFor(3)},
      {3, Platform::ButtonBitFor(4)},
      {6, Platform::ButtonBitFor(5)},
      {7, Platform::ButtonBitFor(6)},
      {0, Platform::ButtonBitFor(8)}},
     "Remapped Pad,a:b5,b:b4,x:b1,y:b3,back:b2,start:b0,leftshoulder:b6,rightshoulder:b7,leftx:a0,lefty:a1"},
};
const char* const PadTestNames[] = {"GameController", "Joystick", "RemappedController"};

class PadHotPlug : public WindowedKit, public ::testing::WithParamInterface<PadCase> {
protected:
    void SetUp() override {
        // The dummy driver never gives its window the keyboard focus, and SDL drops pad presses
        // meant for an unfocused program; a player's focused window gets them either way.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        WindowedKit::SetUp();
    }
    void TearDown() override {
        if (device_ >= 0) {
            Detach();
        }
        WindowedKit::TearDown();
        SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
    }

    // Plugs the device in; the test keeps its own handle to move its controls.
    void Attach() {
        const PadCase& pad = GetParam();
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = static_cast<Uint16>(pad.type);
        desc.naxes = 2;
        desc.nbuttons = static_cast<Uint16>(pad.buttons);
        desc.nhats = static_cast<Uint16>(pad.hats);
        desc.name = pad.name;
        device_ = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(device_, 0) << SDL_GetError();
        if (pad.mapping != nullptr) {
            // Given before the kit hears of the device (it does when it pumps the events).
            // A mapping names the device's GUID without the checksum of its name (bytes 2 and 3).
            char guid[64];
            SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device_), guid, sizeof guid);
            std::string key = guid;
            key.replace(4, 4, "0000");
            ASSERT_GE(SDL_GameControllerAddMapping((key + "," + pad.mapping).c_str()), 0) << SDL_GetError();
            ASSERT_TRUE(SDL_IsGameController(device_));
        }
        handle_ = SDL_JoystickOpen(device_);
        ASSERT_NE(handle_, nullptr) << SDL_GetError();
    }
    void Detach() {
        SDL_JoystickClose(handle_);
        handle_ = nullptr;
        // The index of a virtual device among all devices; ours is the only one.
        EXPECT_EQ(SDL_JoystickDetachVirtual(device_), 0) << SDL_GetError();
        device_ = -1;
    }
    // What the kit reads after pumping the devices' news.
    std::int32_t Bits() {
        EXPECT_EQ(kit->ProcessMessages(), 0);
        return kit->GetButtonBits();
    }

    int device_ = -1;
    SDL_Joystick* handle_ = nullptr;
};

TEST_P(PadHotPlug, PadPluggedInMidRunWorksAtOnceAndLeavesNoButtonHeldWhenPulledOut) {
    const PadCase& pad = GetParam();
    Start();
    EXPECT_EQ(Bits(), 0) << "no pad yet";

    Attach();
    EXPECT_EQ(Bits(), 0) << "plugged in, nothing pressed";
    for (const auto& [button, bit] : pad.presses) {
        SCOPED_TRACE(button);
        SDL_JoystickSetVirtualButton(handle_, button, SDL_PRESSED);
        EXPECT_EQ(Bits(), bit);
        SDL_JoystickSetVirtualButton(handle_, button, SDL_RELEASED);
        EXPECT_EQ(Bits(), 0);
    }
    const struct {
        Sint16 x, y;
        std::int32_t bits;
    } sticks[] = {{-32768, 0, Platform::BitLeft},
                  {32767, 0, Platform::BitRight},
                  {0, -32768, Platform::BitUp},
                  {0, 32767, Platform::BitDown},
                  {-32768, 32767, Platform::BitLeft | Platform::BitDown},
                  {8000, -8000, 0}}; // inside the dead zone
    for (const auto& stick : sticks) {
        SDL_JoystickSetVirtualAxis(handle_, 0, stick.x);
        SDL_JoystickSetVirtualAxis(handle_, 1, stick.y);
        EXPECT_EQ(Bits(), stick.bits) << stick.x << ", " << stick.y;
    }
    if (pad.hats > 0) {
        const struct {
            Uint8 hat;
            std::int32_t bits;
        } hats[] = {{SDL_HAT_UP, Platform::BitUp},
                    {SDL_HAT_RIGHTDOWN, Platform::BitRight | Platform::BitDown},
                    {SDL_HAT_LEFT, Platform::BitLeft},
                    {SDL_HAT_CENTERED, 0}};
        for (const auto& h : hats) {
            SDL_JoystickSetVirtualHat(handle_, 0, h.hat);
            EXPECT_EQ(Bits(), h.bits) << int{h.hat};
        }
    }

    // Pulled out with a button, the stick and the hat held: nothing stays held.
    SDL_JoystickSetVirtualButton(handle_, pad.presses.front().first, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(handle_, 0, 32767);
    if (pad.hats > 0) {
        SDL_JoystickSetVirtualHat(handle_, 0, SDL_HAT_UP);
    }
    ASSERT_NE(Bits(), 0);
    Detach();
    EXPECT_EQ(Bits(), 0);

    Attach(); // and plugged in again
    SDL_JoystickSetVirtualButton(handle_, pad.presses.front().first, SDL_PRESSED);
    EXPECT_EQ(Bits(), pad.presses.front().second);
}

INSTANTIATE_TEST_SUITE_P(Devices, PadHotPlug, ::testing::ValuesIn(Pads),
                         [](const ::testing::TestParamInfo<PadCase>& info) {
                             return std::string(PadTestNames[info.index]);
                         });

} // namespace
