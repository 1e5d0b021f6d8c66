// Writes a session as a replay (--record FILE, the format of Replay.h): the header before the
// first reading, then a "FRAME BITS" line whenever the bits the game reads change, the first
// reading always, and the end line when the session is over. --replay FILE plays it back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace Framework {

class InputRecorder {
public:
    // Creates (truncates) the file. False with a one-line message when the file cannot be
    // created. A line that cannot be written (a full disk), the header's or a later one, is
    // reported through Application::ReportWriteFailure and ends the record.
    bool Open(const std::string& path, std::string& error);
    // Writes the replay's header (FormatReplayHeader); once, before the first Note.
    void Begin(const std::string& header);
    bool Begun() const { return begun_; }
    // The bits read in the pass whose frameCount is `frame`. Only the first reading of a frame
    // counts (the input refresh comes first in a pass; a script can replay one value per frame).
    // Writes a line when it differs from the last written one, or when nothing has been written
    // yet. Each line is flushed, so the record survives a crash.
    void Note(std::int32_t frame, std::int32_t bits);
    // Writes the end line (the frames run: the last frame noted and those before it) once the
    // session is over; nothing when no frame was noted.
    void Finish();

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    // Flushes what was just written; on failure reports it and drops the file.
    void Flush(bool written);

    std::unique_ptr<std::FILE, FileCloser> file_;
    bool begun_ = false;
    std::string path_;
    bool started_ = false;
    std::int32_t lastFrame_ = 0; // frame of the last reading
    std::int32_t lastBits_ = 0;  // bits of the last line written
};

} // namespace Framework
