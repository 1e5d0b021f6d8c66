// The automation options put to work: the input script or the replay, the input record and the
// trace file are opened before the kit starts, then the kit's generator is seeded and the input
// filter installed.
#pragma once

#include "framework/Application.h"
#include "framework/automation/InputRecorder.h"
#include "replay/InputScript.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Platform {
class Kit;
}

namespace Framework {

class Automation {
public:
    using InputSource = std::function<std::int32_t(std::int32_t)>;

    // Reads the --input script or the --replay file and opens the --record and --trace files.
    // A replay puts its seed, level, end and settings into `options` (an explicit --frames
    // stays). False with a one-line message at the first failure; the caller ends with exit
    // code 2 before the kit starts.
    bool Prepare(LaunchOptions& options, std::string& error);
    // Adds a stage to the input chain: it receives the bits so far and returns the new bits (an
    // autoplayer ORs its own in). Stages run in the order added, after the script.
    void AddInputSource(InputSource source);
    // Seeds the kit's generator with `seed` and installs the input filter: the device bits, or
    // the script's when one is loaded, through the added stages, noted by the recorder and in the
    // application's session record (made at the first reading, with the header of `seed`).
    void Install(Platform::Kit& kit, std::uint64_t seed);
    // The chain as Install gives it to the kit (tests). Keeps the script and recorder alive.
    InputSource MakeFilter() const;
    // Ends the record once the session is over (its end line).
    void Finish();

    // A seed from the system clock, for runs without --seed.
    static std::uint64_t ClockSeed();

private:
    std::shared_ptr<InputScript> script_;
    std::shared_ptr<InputRecorder> recorder_;
    std::vector<InputSource> sources_;
    std::uint64_t seed_ = 0;
};

} // namespace Framework
