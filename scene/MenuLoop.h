// An input stage for soaks (`--autoplay-loop`): once a run's ending roll shows its results, it
// goes back through the title (START) and the stage select to the grade that was played last and
// starts it again, so that one process can play for hours. Together with the autoplayer, which
// plays the levels themselves; here nothing is pressed while a level runs.
//
// Each press is a tap: the button goes down on a frame that is a multiple of 8 and up on the next,
// so every screen sees it as pressed once. It reads the scenes without changing them.
#pragma once

#include <cstdint>
#include <functional>

namespace Scene {

class MenuLoop {
public:
    // An input stage for Automation::AddInputSource: bits | Bits(), sharing one loop. `grade` is
    // the grade to choose until a level has been seen (0..3).
    static std::function<std::int32_t(std::int32_t)> MakeInputSource(std::int32_t grade);

    explicit MenuLoop(std::int32_t grade) : grade_(grade) {}
    // The bits to add in the application's current frame.
    std::int32_t Bits();

private:
    std::int32_t grade_;
};

} // namespace Scene
