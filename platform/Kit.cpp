/*
 * Keeps the one pointer to the installed kit and sends formatted text either to that kit or to the
 * error line. GetKit reports and aborts when the pointer is null, so SetKit must come before any
 * formatted drawing.
 */
#include "platform/Kit.h"

#include "platform/System.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace Platform {

namespace {
Kit* currentKit = nullptr;
}

Kit& GetKit() {
    if (currentKit == nullptr) {
        ReportError("no platform kit installed");
        std::abort();
    }
    return *currentKit;
}

void SetKit(Kit* kit) {
    currentKit = kit;
}

bool HasKit() {
    return currentKit != nullptr;
}

void DrawFormatText(int x, int y, Color color, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 bytes plus the terminator.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    GetKit().DrawText(x, y, color, buffer);
}

void ReportError(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    WriteErrorLine(buffer);
}

} // namespace Platform
