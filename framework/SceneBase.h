// Base of every screen. The main loop runs one RunFrame per paced frame; a scene hands over by
// returning its successor from Update (ownership passes with the returned pointer).
#pragma once

#include <cstdint>
#include <new>
#include <utility>

namespace Framework {

class SceneBase {
public:
    SceneBase() = default;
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
