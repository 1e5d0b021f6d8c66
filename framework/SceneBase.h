// Base of every screen. The main loop runs one RunFrame per paced frame; a scene hands over by
// returning its successor from Update (ownership passes with the returned pointer).
#pragma once

#include <cstdint>
#include <new>
#include <utility>

namespace Framework {

class SceneBase {
public:
    // Notes how many Escape presses the application's input state has counted so far, so that
    // a press still held from the screen before does not count here.
    SceneBase();
    SceneBase(const SceneBase&) = delete;
    SceneBase& operator=(const SceneBase&) = delete;
    virtual ~SceneBase() = default;

    // One frame: refresh the input, Update, Draw (skipped on odd frameCount under halfDraw),
    // raise `frame`. Returns what Update returned: this (stay), a new scene (switch; the caller
    // takes ownership) or nullptr (end the program).
    virtual SceneBase* RunFrame();
    // Unused hook kept for slot order.
    virtual void Reserved() {}
    virtual void Draw() {}
    virtual SceneBase* Update() { return this; }
    // The class name without namespace ("Title"), for the trace.
    virtual const char* SceneName() const { return "Scene"; }

    std::int32_t frame = 0; // frames run by this scene; 0 during the first Update and Draw
    std::int32_t fade = 0;  // fade level or phase timer, as each scene uses it
    bool closing = false;   // the scene has decided to leave and is fading out

protected:
    // The one Escape rule of every screen: true while Escape is down in this frame with a press
    // that began after this scene was created. A press that made the screen before leave (held
    // through the update that created this one) is not seen again, however long it is held, so
    // one press leaves exactly one screen; the next press leaves the next. False without an
    // input state.
    bool EscapePressed() const;

private:
    std::uint32_t escapePressesAtStart_ = 0;
};

// A new scene `T(args...)` for a hand-over, or nullptr when memory runs out while making it,
// also inside the scene's own members: the caller then returns nullptr from Update and the
// program ends in order instead of aborting on an escaped std::bad_alloc.
template <class T, class... Args> T* MakeScene(Args&&... args) noexcept {
    try {
        return new T(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace Framework
