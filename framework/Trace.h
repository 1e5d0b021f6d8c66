// The trace: one JSON object per line describing what happened in the game, for automated
// checks (--trace FILE). Every event carries "frame" (the frameCount of the pass in which it
// happened) and "event" first. The names other programs read are in replay/TraceEvents.h.
//
//     Framework::TraceEvent("bgm").Str("name", "barado.mp3");   // written when the object dies
//
// When no trace is open and no sink is set, building an event costs almost nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Framework {

// Opens the trace file (truncating it). False when it cannot be opened.
bool OpenTrace(const std::string& path);
// Closes the trace file. Every event is flushed as it is written: the first line that cannot be
// written (a full disk) is reported through Application::ReportWriteFailure and ends the file
// there; later events go only to the sink.
void CloseTrace();
// True when events are written somewhere.
bool TraceEnabled();
// Tests: receive each finished line (without newline) instead of / besides the file. Empty to clear.
void SetTraceSink(std::function<void(const std::string&)> sink);

class TraceEvent {
public:
    explicit TraceEvent(std::string_view name);
    TraceEvent(const TraceEvent&) = delete;
    TraceEvent& operator=(const TraceEvent&) = delete;
    ~TraceEvent();

    TraceEvent& Int(std::string_view key, long long value);
    TraceEvent& Str(std::string_view key, std::string_view value);
    TraceEvent& Bool(std::string_view key, bool value);
    TraceEvent& Null(std::string_view key);

private:
    void Key(std::string_view key);
    bool active_;
    std::string line_;
};

// JSON string literal for `text` (quotes included), escaping as needed.
std::string JsonQuote(std::string_view text);

} // namespace Framework
