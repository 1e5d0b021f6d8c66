#include "framework/automation/InputRecorder.h"

#include "framework/Application.h"
#include "platform/Files.h"
#include "replay/Replay.h"

#include <cerrno>
#include <cstring>

namespace Framework {

bool InputRecorder::Open(const std::string& path, std::string& error) {
    file_.reset(Platform::OpenFile(path, "w"));
    if (!file_) {
        error = path + ": cannot write the input record: " + std::strerror(errno);
        return false;
    }
    path_ = path;
    begun_ = false;
    started_ = false;
    return true;
}

void InputRecorder::Begin(const std::string& header) {
    if (!file_ || begun_) {
        return;
    }
    begun_ = true;
    errno = 0;
    Flush(std::fputs(header.c_str(), file_.get()) != EOF);
}

void InputRecorder::Flush(bool written) {
    if (written && std::fflush(file_.get()) == 0) {
        return;
    }
    // errno was cleared before the write, so a failure that sets none is reported as EIO, not as
    // an older code.
    const int error = errno != 0 ? errno : EIO;
    file_.reset();
    Application::Instance().ReportWriteFailure(path_, "the input record", error);
}

void InputRecorder::Note(std::int32_t frame, std::int32_t bits) {
    if (!file_ || (started_ && (frame == lastFrame_ || bits == lastBits_))) {
        // The frame counts even without a new line: after Note(5, 0x10) and Note(6, 0x10), Finish
        // writes "end 7".
        lastFrame_ = frame;
        return;
    }
    started_ = true;
    lastFrame_ = frame;
    lastBits_ = bits;
    errno = 0;
    Flush(std::fputs(FormatReplayEntry(frame, bits).c_str(), file_.get()) != EOF);
}

void InputRecorder::Finish() {
    if (!file_ || !started_) {
        return;
    }
    errno = 0;
    Flush(std::fputs(FormatReplayEnd(lastFrame_ + 1).c_str(), file_.get()) != EOF);
    file_.reset();
}

} // namespace Framework
