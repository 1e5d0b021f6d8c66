/*
 * Turns the launch options into a filter that the kit's button bits pass through. Prepare opens
 * what the options name, and Install seeds the kit's generator and hands over the filter.
 * MakeFilter copies the script, recorder and sources as they are at that moment, so Prepare and
 * AddInputSource have to run before Install to have an effect.
 */
#include "framework/Automation.h"

#include "framework/Trace.h"
#include "platform/Kit.h"

#include <chrono>
#include <utility>

namespace Framework {

bool Automation::Prepare(const LaunchOptions& options, std::string& error) {
    if (!options.inputFile.empty()) {
        auto script = std::make_shared<InputScript>();
        if (!script->Load(options.inputFile, error)) {
            return false;
        }
        script_ = std::move(script);
    }
    if (!options.recordFile.empty()) {
        auto recorder = std::make_shared<InputRecorder>();
        if (!recorder->Open(options.recordFile, error)) {
            return false;
        }
        recorder_ = std::move(recorder);
    }
    if (!options.traceFile.empty() && !OpenTrace(options.traceFile)) {
        error = options.traceFile + ": cannot write the trace";
        return false;
    }
    return true;
}

void Automation::AddInputSource(InputSource source) {
    sources_.push_back(std::move(source));
}

Automation::InputSource Automation::MakeFilter() const {
    return [script = script_, recorder = recorder_, sources = sources_](std::int32_t deviceBits) {
        // The pass the bits belong to: frameCount is raised only at the end of a pass.
        const std::int32_t frame = Application::Instance().frameCount;
        // A script replaces the device bits altogether. Each source then gets the result of the
        // one before, and the recorder comes last so that it notes the bits the game really
        // receives.
        std::int32_t bits = script ? script->BitsAt(frame) : deviceBits;
        for (const InputSource& source : sources) {
            bits = source(bits);
        }
        if (recorder) {
            recorder->Note(frame, bits);
        }
        return bits;
    };
}

void Automation::Install(Platform::Kit& kit, std::uint64_t seed) {
    kit.SeedRandom(seed);
    kit.SetInputFilter(MakeFilter());
}

std::uint64_t Automation::ClockSeed() {
    const auto wall = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    const auto mono = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // The unsigned product wraps modulo 2^64, which is well defined.
    return wall ^ (mono * 0x9E3779B97F4A7C15ULL);
}

} // namespace Framework
