#include "framework/Trace.h"

#include "framework/Application.h"
#include "platform/System.h"

#include <cstdio>
#include <memory>

namespace Framework {

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
std::unique_ptr<std::FILE, FileCloser> traceFile;
std::function<void(const std::string&)> traceSink;
} // namespace

bool OpenTrace(const std::string& path) {
    traceFile.reset(Platform::OpenFile(path, "w"));
    return traceFile != nullptr;
}

void CloseTrace() {
    traceFile.reset();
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
        line_ = "{\"frame\":" + std::to_string(Application::Instance().frameCount) + ",\"event\":" + JsonQuote(name);
    }
}

TraceEvent::~TraceEvent() {
    if (!active_) {
        return;
    }
    line_ += '}';
    if (traceFile) {
        std::fputs(line_.c_str(), traceFile.get());
        std::fputc('\n', traceFile.get());
        std::fflush(traceFile.get());
    }
    if (traceSink) {
        traceSink(line_);
    }
}

void TraceEvent::Key(std::string_view key) {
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
