// Base of every screen. The main loop runs one RunFrame per paced frame; a scene hands over by
// returning its successor from Update (ownership passes with the returned pointer).
#pragma once

#include <cstdint>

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

} // namespace Framework
