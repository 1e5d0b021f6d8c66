#include "framework/InputRecorder.h"

#include "framework/Application.h"

#include <cerrno>
#include <cstring>

namespace Framework {

bool InputRecorder::Open(const std::string& path, std::string& error) {
    file_.reset(std::fopen(path.c_str(), "w"));
    if (!file_) {
        error = path + ": cannot write the input record: " + std::strerror(errno);
        return false;
    }
    path_ = path;
    started_ = false;
    errno = 0;
    Flush(std::fputs("# wadamoku input record: FRAME BITS\n", file_.get()) != EOF);
    return true;
}

void InputRecorder::Flush(bool written) {
    if (written && std::fflush(file_.get()) == 0) {
        return;
    }
    const int error = errno != 0 ? errno : EIO;
    file_.reset();
    Application::Instance().ReportWriteFailure(path_, "the input record", error);
}

void InputRecorder::Note(std::int32_t frame, std::int32_t bits) {
    if (!file_ || (started_ && (frame == lastFrame_ || bits == lastBits_))) {
        lastFrame_ = frame;
        return;
    }
    started_ = true;
    lastFrame_ = frame;
    lastBits_ = bits;
    errno = 0;
    Flush(std::fprintf(file_.get(), "%d 0x%X\n", frame, static_cast<unsigned>(bits)) >= 0);
}

} // namespace Framework
