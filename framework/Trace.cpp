#include "framework/Trace.h"

#include "framework/Application.h"
#include "platform/Files.h"
#include "replay/TraceEvents.h"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace Framework {

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
std::unique_ptr<std::FILE, FileCloser> traceFile;
std::string tracePath;
std::function<void(const std::string&)> traceSink;

// Writes one line and flushes it; on failure the file is reported and dropped.
void WriteTraceLine(const std::string& line) {
    std::FILE* file = traceFile.get();
    // Cleared so that an older error is not reported as this one; EIO stands in when the failing
    // call sets nothing.
    errno = 0;
    if (std::fputs(line.c_str(), file) == EOF || std::fputc('\n', file) == EOF || std::fflush(file) != 0) {
        const int error = errno != 0 ? errno : EIO;
        // The error is copied first because closing may change errno. Dropping the file before the
        // report means an event raised meanwhile skips it.
        traceFile.reset();
        Application::Instance().ReportWriteFailure(tracePath, "the trace", error);
    }
}
} // namespace

bool OpenTrace(const std::string& path) {
    traceFile.reset(Platform::OpenFile(path, "w"));
    tracePath = path;
    return traceFile != nullptr;
}

void CloseTrace() {
    // Every line has been flushed already; a file system that reports a lost write only at close
    // (over a network) still counts it.
    if (!traceFile) {
        return;
    }
    errno = 0;
    // release() gives up ownership, so the pointer does not close the file a second time.
    if (std::fclose(traceFile.release()) != 0) {
        Application::Instance().ReportWriteFailure(tracePath, "the trace", errno != 0 ? errno : EIO);
    }
}

bool TraceEnabled() {
    return traceFile != nullptr || static_cast<bool>(traceSink);
}

void SetTraceSink(std::function<void(const std::string&)> sink) {
    traceSink = std::move(sink);
}

std::string JsonQuote(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the c < 0x20 test;
        // as unsigned they are copied unchanged, which keeps UTF-8 text whole.
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

TraceEvent::TraceEvent(std::string_view name) : active_(TraceEnabled()) {
    if (active_) {
        line_ = '{' + JsonQuote(Trace::FrameField) + ':' + std::to_string(Application::Instance().frameCount) + ',' +
                JsonQuote(Trace::EventField) + ':' + JsonQuote(name);
    }
}

TraceEvent::~TraceEvent() {
    if (!active_) {
        return;
    }
    line_ += '}';
    // The targets are tested again, as either may have gone since construction.
    if (traceFile) {
        WriteTraceLine(line_);
    }
    if (traceSink) {
        traceSink(line_);
    }
}

void TraceEvent::Key(std::string_view key) {
    // The leading comma needs no first-field case, because the constructor has already written two
    // fields.
    line_ += ',';
    line_ += JsonQuote(key);
    line_ += ':';
}

TraceEvent& TraceEvent::Int(std::string_view key, long long value) {
    if (active_) {
        Key(key);
        line_ += std::to_string(value);
    }
    return *this;
}

TraceEvent& TraceEvent::Str(std::string_view key, std::string_view value) {
    if (active_) {
        Key(key);
        line_ += JsonQuote(value);
    }
    return *this;
}

TraceEvent& TraceEvent::Bool(std::string_view key, bool value) {
    if (active_) {
        Key(key);
        line_ += value ? "true" : "false";
    }
    return *this;
}

TraceEvent& TraceEvent::Null(std::string_view key) {
    if (active_) {
        Key(key);
        line_ += "null";
    }
    return *this;
}

} // namespace Framework
