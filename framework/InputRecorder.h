// Writes a session's button bits (--record FILE) in the input-script format: a "FRAME BITS" line
// whenever the bits the game reads change, the first reading always. Replaying the file with
// --input and the same --seed repeats the session.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace Framework {

class InputRecorder {
public:
    // Creates (truncates) the file and writes a comment header. False with a one-line message
    // when the file cannot be created. A line that cannot be written (a full disk), the header's
    // or a later one, is reported through Application::ReportWriteFailure and ends the record.
    bool Open(const std::string& path, std::string& error);
    // The bits read in the pass whose frameCount is `frame`. Only the first reading of a frame
    // counts (the input refresh comes first in a pass; a script can replay one value per frame).
    // Writes a line when it differs from the last written one, or when nothing has been written
    // yet. Each line is flushed, so the record survives a crash.
    void Note(std::int32_t frame, std::int32_t bits);

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    // Flushes what was just written; on failure reports it and drops the file.
    void Flush(bool written);

    std::unique_ptr<std::FILE, FileCloser> file_;
    std::string path_;
    bool started_ = false;
    std::int32_t lastFrame_ = 0; // frame of the last reading
    std::int32_t lastBits_ = 0;  // bits of the last line written
};

} // namespace Framework
