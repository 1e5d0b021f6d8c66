/*
 * Turns per-frame button readings into a sparse text log: Open starts a fresh file, and Note
 * appends a line when the bits change.
 */
#include "framework/InputRecorder.h"

#include "platform/System.h"

#include <cerrno>
#include <cstring>

namespace Framework {

bool InputRecorder::Open(const std::string& path, std::string& error) {
    file_.reset(Platform::OpenFile(path, "w"));
    if (!file_) {
        error = path + ": cannot write the input record: " + std::strerror(errno);
        return false;
    }
    started_ = false;
    std::fputs("# wadamoku input record: FRAME BITS\n", file_.get());
    std::fflush(file_.get());
    return true;
}

void InputRecorder::Note(std::int32_t frame, std::int32_t bits) {
    // Readings (0, 0), (1, 0), (2, 0x10), (2, 0) write "0 0x0" and "2 0x10"; the last is a repeat
    // of frame 2.
    if (!file_ || (started_ && (frame == lastFrame_ || bits == lastBits_))) {
        lastFrame_ = frame;
        return;
    }
    started_ = true;
    lastFrame_ = frame;
    lastBits_ = bits;
    std::fprintf(file_.get(), "%d 0x%X\n", frame, static_cast<unsigned>(bits));
    std::fflush(file_.get());
}

} // namespace Framework
