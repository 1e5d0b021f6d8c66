// The autoplayer behind --autoplay: an input stage that plays the angler as a person would. It
// picks a fish near the surface, walks the rod tip so that the hook swings over it (walking
// with the swing also calms it), lets the line out or hauls it in until the hook reaches the
// fish's part above the water, keeps button 1 held to charge, and lets go to strike when the
// hook is about to touch the fish; then it waits for the landing. On the result screens it
// presses button 1 to go on once the tally has been shown. It leaves the title card alone
// (holding button 1 there would hold the card).
//
// It acts only while the play scene runs, produces only button bits (OR-ed into the bits of
// the keyboard, pad or input script), and reads the game's state without changing it. The
// decision is made once per frame, on the first call of that frame, so the input refresh and
// the Escape checks of one frame see the same bits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Scene {

class GamePlay;

class Autoplay {
public:
    // An input stage for Automation::AddInputSource: bits | Bits(), sharing one autoplayer.
    static std::function<std::int32_t(std::int32_t)> MakeInputSource();

    // The bits to add in the application's current frame: 0 unless the current scene is the
    // play scene. Decided on the first call of each frame; later calls repeat it.
    std::int32_t Bits();
    // The decision for one frame of `play` (called once per frame; keeps its own memory of the
    // fish's motion between calls on the same scene).
    std::int32_t Decide(const GamePlay& play);

private:
    // What the autoplayer remembers of one fish.
    struct FishMemory {
        double heading = 0.0;
        double turn = 0.012; // estimated radians per update
        bool seen = false;
    };

    // Starts afresh for a new level.
    void Forget(const GamePlay* play);
    std::int32_t DecideRunning(const GamePlay& play);
    std::int32_t DecideResults(const GamePlay& play);
    // Notes the fish's headings and refines their turning rates.
    void Observe(const GamePlay& play);
    // The fish to go for, or -1.
    std::int32_t ChooseTarget(const GamePlay& play) const;
    // Frames until the fish's hookable part can be under the hook, or a large number.
    double InterceptCost(const GamePlay& play, std::int32_t index) const;
    // Will the hook box overlap a fish after this frame's step (with a small margin)?
    bool StrikeNow(const GamePlay& play) const;
    // Walking bits for a wanted tip speed in pixels per update (whole steps spread over frames).
    std::int32_t Walk(double speed);

    std::int32_t lastFrame_ = -1;
    std::int32_t lastBits_ = 0;
    const GamePlay* scene_ = nullptr;
    std::int32_t sceneFrame_ = -1;
    std::vector<FishMemory> fish_;
    std::int32_t target_ = -1;
    double walkCredit_ = 0.0;
    bool buttonWasDown_ = false;
};

} // namespace Scene
