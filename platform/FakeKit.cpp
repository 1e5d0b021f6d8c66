/*
 * Stands in for a real kit by turning operations into entries of one call log. Most methods pass
 * their arguments to Record, which appends a FakeCall to `calls`; CallsOf, CountOf and
 * RandomMaxima search that log, and the FakeCall readers find a colour or handle in it through the
 * DrawArguments table. A few methods also keep state, such as image sizes, playing sounds and the
 * clock, or answer from the public scripting fields, which a test sets before the code under test
 * asks.
 */
#include "platform/FakeKit.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string_view>

namespace Platform {

namespace {

// Where each recorded draw keeps its colour and its image handle among `ints` (-1: none).
struct ArgumentPlaces {
    std::string_view op;
    int colour;
    int handle;
};

// The numbers are positions in the list each Draw method passes to Record, so the two must change
// together. DrawRotatedImage records x, y, handle, trans, flip, which puts its handle at 2; its
// scale and angle go to `reals` and do not count.
constexpr ArgumentPlaces DrawArguments[] = {
    {"DrawText", 2, -1},
    {"DrawBox", 4, -1},
    {"DrawQuadrangle", 8, -1},
    {"DrawCircle", 3, -1},
    {"DrawOval", 4, -1},
    {"DrawLine", 4, -1},
    {"DrawImage", -1, 2},
    {"DrawExtendImage", -1, 4},
    {"DrawRectExtendImage", -1, 8},
    {"DrawRotatedImage", -1, 2},
    {"DrawRotatedImageAt", -1, 4},
    {"DrawModiImage", -1, 8},
};

// The reference points into the constant table, so it stays valid. An operation missing from the
// table throws, which makes a new draw method unreadable until it has a row.
const ArgumentPlaces& PlacesOf(const std::string& op) {
    for (const ArgumentPlaces& places : DrawArguments) {
        if (places.op == op) {
            return places;
        }
    }
    throw std::out_of_range(op + " is not a draw operation");
}

// Both a -1 from the table and a list too short for the index end in the exception. The sign is
// tested first because a negative index would turn into a huge one in the cast.
long long IntAt(const FakeCall& call, int index, const char* what) {
    if (index < 0 || static_cast<std::size_t>(index) >= call.ints.size()) {
        throw std::out_of_range(call.op + " has no " + what);
    }
    return call.ints[static_cast<std::size_t>(index)];
}

} // namespace

long long FakeCall::X() const {
    // Called only for its exception: the operations in the table all record x and y first, but
    // others, such as SetScreenMode, have numbers there that are no position.
    PlacesOf(op);
    return IntAt(*this, 0, "x");
}

long long FakeCall::Y() const {
    PlacesOf(op);
    return IntAt(*this, 1, "y");
}

long long FakeCall::Colour() const {
    return IntAt(*this, PlacesOf(op).colour, "colour");
}

long long FakeCall::Handle() const {
    return IntAt(*this, PlacesOf(op).handle, "image handle");
}

// The length test covers a FakeCall that was filled in by hand with too few reals.
double FakeCall::Scale() const {
    if ((op != "DrawRotatedImage" && op != "DrawRotatedImageAt") || reals.size() < 2) {
        throw std::out_of_range(op + " has no scale");
    }
    return reals[0];
}

double FakeCall::Angle() const {
    if ((op != "DrawRotatedImage" && op != "DrawRotatedImageAt") || reals.size() < 2) {
        throw std::out_of_range(op + " has no angle");
    }
    return reals[1];
}

// The fixed seed gives the same unscripted draws on every run until SeedRandom or SetRandomState
// is called.
FakeKit::FakeKit() : random_(12345) {}

void FakeKit::Record(const char* op, std::vector<long long> ints, std::vector<double> reals, std::string text) {
    calls.push_back(FakeCall{op, std::move(ints), std::move(reals), std::move(text)});
}

std::vector<FakeCall> FakeKit::CallsOf(const std::string& op) const {
    std::vector<FakeCall> out;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(out), [&](const FakeCall& c) { return c.op == op; });
    return out;
}

int FakeKit::CountOf(const std::string& op) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const FakeCall& c) { return c.op == op; }));
}

std::vector<long long> FakeKit::RandomMaxima() const {
    std::vector<long long> out;
    for (const FakeCall& c : calls) {
        if (c.op == "GetRandom") {
            // GetRandom records the maximum first and the drawn value second.
            out.push_back(c.ints[0]);
        }
    }
    return out;
}

// Handles count up from 1 and are not reused. The loaders below register their images here too, so
// their handles and a test's own never clash.
int FakeKit::AddImage(int width, int height) {
    int handle = nextImage_++;
    imageSizes_[handle] = {width, height};
    return handle;
}

bool FakeKit::FileExists(const std::string& path) const {
    return anyFileExists || existingFiles.count(path) > 0;
}

void FakeKit::SetWindowCaption(const std::string& caption) {
    Record("SetWindowCaption", {}, {}, caption);
}
void FakeKit::SetWindowed(bool windowed) {
    Record("SetWindowed", {windowed});
}
void FakeKit::SetHardwareAcceleration(bool on) {
    Record("SetHardwareAcceleration", {on});
}
void FakeKit::SetWaitVSync(bool on) {
    Record("SetWaitVSync", {on});
}
void FakeKit::SetScreenMode(int width, int height, int colorBits, int refreshRate) {
    Record("SetScreenMode", {width, height, colorBits, refreshRate});
}
void FakeKit::SetLogOutput(bool on) {
    Record("SetLogOutput", {on});
}
void FakeKit::SetWindowPosition(int x, int y) {
    Record("SetWindowPosition", {x, y});
}
void FakeKit::SetDisplayAdapter(int index) {
    Record("SetDisplayAdapter", {index});
}
int FakeKit::Init() {
    Record("Init", {});
    return initResult;
}
int FakeKit::Shutdown() {
    Record("Shutdown", {});
    return 0;
}
void FakeKit::SetDrawTargetBackBuffer() {
    Record("SetDrawTargetBackBuffer", {});
}
void FakeKit::ClearScreen() {
    Record("ClearScreen", {});
}
void FakeKit::Present() {
    // Counted apart from the log, so the number survives ClearCalls.
    ++presents;
    Record("Present", {});
}
// Counts before comparing: with quitAfterPumps at 3 the first two calls return 0, the third and
// later ones -1. Both 0 and 1 end at the first call. Nothing is recorded.
int FakeKit::ProcessMessages() {
    ++pumps;
    return (quitAfterPumps >= 0 && pumps >= quitAfterPumps) ? -1 : 0;
}
std::int32_t FakeKit::GetMilliseconds() {
    // Dropping the top bit keeps the time from being negative, even if a test sets a negative
    // clock.
    return milliseconds & 0x7FFFFFFF;
}
void FakeKit::Sleep(int ms) {
    if (sleepAdvancesClock) {
        // Adds unsigned, since signed overflow is undefined; the mask then wraps the clock to 0
        // one millisecond after 0x7FFFFFFF.
        milliseconds = static_cast<std::int32_t>((static_cast<std::uint32_t>(milliseconds) + ms) & 0x7FFFFFFFu);
    }
}
std::int32_t FakeKit::ReadDeviceButtonBits() {
    return buttonBits;
}
void FakeKit::SetTransparentColor(int r, int g, int b) {
    Record("SetTransparentColor", {r, g, b});
}
void FakeKit::SetDrawBright(int r, int g, int b) {
    Record("SetDrawBright", {r, g, b});
}
void FakeKit::SetDrawBlendMode(int mode, int parameter) {
    Record("SetDrawBlendMode", {mode, parameter});
}
// Packs the colour as 0xRRGGBB after limiting each part to a byte: (300, -5, 16) gives 0xFF0010.
// Without the clamp a part could spill into its neighbour.
Color FakeKit::GetColor(int r, int g, int b) {
    auto c = [](int v) { return static_cast<Color>(std::clamp(v, 0, 255)); };
    return (c(r) << 16) | (c(g) << 8) | c(b);
}
void FakeKit::DrawText(int x, int y, Color color, const std::string& text) {
    Record("DrawText", {x, y, color}, {}, text);
}
void FakeKit::DrawBox(int x1, int y1, int x2, int y2, Color color, bool fill) {
    Record("DrawBox", {x1, y1, x2, y2, color, fill});
}
void FakeKit::DrawQuadrangle(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, Color color, bool fill) {
    Record("DrawQuadrangle", {x1, y1, x2, y2, x3, y3, x4, y4, color, fill});
}
void FakeKit::DrawCircle(int x, int y, int radius, Color color, bool fill) {
    Record("DrawCircle", {x, y, radius, color, fill});
}
void FakeKit::DrawOval(int x, int y, int radiusX, int radiusY, Color color, bool fill) {
    Record("DrawOval", {x, y, radiusX, radiusY, color, fill});
}
void FakeKit::DrawLine(int x1, int y1, int x2, int y2, Color color, int thickness) {
    Record("DrawLine", {x1, y1, x2, y2, color, thickness});
}
void FakeKit::DrawImage(int x, int y, int handle, bool trans) {
    Record("DrawImage", {x, y, handle, trans});
}
void FakeKit::DrawExtendImage(int x1, int y1, int x2, int y2, int handle, bool trans) {
    Record("DrawExtendImage", {x1, y1, x2, y2, handle, trans});
}
void FakeKit::DrawRectExtendImage(int x1, int y1, int x2, int y2, int srcX, int srcY, int srcW, int srcH, int handle,
                                  bool trans) {
    Record("DrawRectExtendImage", {x1, y1, x2, y2, srcX, srcY, srcW, srcH, handle, trans});
}
void FakeKit::DrawRotatedImage(int x, int y, double scale, double angle, int handle, bool trans, bool flip) {
    // Integers and reals go to separate lists, so the handle is third here although it is the
    // fifth parameter.
    Record("DrawRotatedImage", {x, y, handle, trans, flip}, {scale, angle});
}
void FakeKit::DrawRotatedImageAt(int x, int y, int cx, int cy, double scale, double angle, int handle, bool trans,
                                 bool flip) {
    Record("DrawRotatedImageAt", {x, y, cx, cy, handle, trans, flip}, {scale, angle});
}
void FakeKit::DrawModiImage(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int handle, bool trans) {
    Record("DrawModiImage", {x1, y1, x2, y2, x3, y3, x4, y4, handle, trans});
}
// For an unknown handle the two outputs are left untouched.
int FakeKit::GetImageSize(int handle, int* width, int* height) {
    auto it = imageSizes_.find(handle);
    if (it == imageSizes_.end()) {
        return -1;
    }
    *width = it->second.first;
    *height = it->second.second;
    return 0;
}
int FakeKit::LoadDividedImage(const std::string& path, int total, int columns, int rows, int width, int height,
                              int* handles) {
    // Recorded before the path is tested, so a failed load shows in the log as well. On failure
    // `handles` is not written.
    Record("LoadDividedImage", {total, columns, rows, width, height}, {}, path);
    if (!FileExists(path)) {
        return -1;
    }
    // Makes `total` images of one cell's size each; columns and rows are only recorded, not
    // checked against the total.
    for (int i = 0; i < total; ++i) {
        handles[i] = AddImage(width, height);
    }
    return 0;
}
int FakeKit::CreateDividedImageFromMemory(const void* data, std::size_t size, int total, int columns, int rows,
                                          int width, int height, bool trans, int* handles) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    Record("CreateDividedImageFromMemory", {static_cast<long long>(size), total, columns, rows, width, height, trans});
    // Accepts anything that starts like a bitmap file; the real decoder is tested with SdlKit.
    if (size < 2 || bytes[0] != 'B' || bytes[1] != 'M') {
        return -1;
    }
    for (int i = 0; i < total; ++i) {
        handles[i] = AddImage(width, height);
    }
    return 0;
}
int FakeKit::LoadSound(const std::string& path, int buffers) {
    Record("LoadSound", {buffers}, {}, path);
    // Sounds and music draw from one counter, so a handle names one or the other. A failed load
    // uses up no number.
    return FileExists(path) ? nextSound_++ : -1;
}
int FakeKit::LoadMusic(const std::string& path) {
    Record("LoadMusic", {}, {}, path);
    return FileExists(path) ? nextSound_++ : -1;
}
void FakeKit::PlaySound(int handle, int mode, bool fromStart) {
    Record("PlaySound", {handle, mode, fromStart});
    // Any handle is accepted, loaded or not; the map gains an entry for it.
    soundPlaying[handle] = true;
}
void FakeKit::StopSound(int handle) {
    Record("StopSound", {handle});
    soundPlaying[handle] = false;
}
void FakeKit::SetSoundVolume(int volume, int handle) {
    Record("SetSoundVolume", {volume, handle});
    soundVolume[handle] = volume;
}
void FakeKit::SetNextPlayVolume(int volume, int handle) {
    // Only logged: soundVolume keeps what SetSoundVolume last stored.
    Record("SetNextPlayVolume", {volume, handle});
}
void FakeKit::PlayMusic(int handle, int mode) {
    Record("PlayMusic", {handle, mode});
    // A single value, so starting another piece replaces the one before.
    musicPlaying = handle;
}
void FakeKit::StopMusic() {
    Record("StopMusic", {});
    musicPlaying = -1;
}
void FakeKit::SetMusicVolume(int volume) {
    Record("SetMusicVolume", {volume});
}
void FakeKit::SetMidiMode(int mode) {
    Record("SetMidiMode", {mode});
}
// A scripted value goes out unchanged and does not advance the generator: with 5 at the front,
// GetRandom(3) returns 5 and records 3, 5.
int FakeKit::GetRandom(int max) {
    int value = 0;
    if (randomScript.empty()) {
        value = random_.Uniform(max);
    } else {
        value = randomScript.front();
        randomScript.pop_front();
    }
    Record("GetRandom", {max, value});
    return value;
}
void FakeKit::SeedRandom(std::uint64_t seed) {
    // Leaves randomScript alone, so values still queued there are served before the new sequence
    // starts.
    random_.Seed(seed);
}
std::uint64_t FakeKit::RandomState() const {
    return random_.State();
}
void FakeKit::SetRandomState(std::uint64_t state) {
    random_.SetState(state);
}
void FakeKit::ShowMessageBox(const std::string& text, const std::string& caption) {
    // The caption comes first in the recorded text, the reverse of the parameter order.
    Record("ShowMessageBox", {}, {}, caption + "|" + text);
}
int FakeKit::SaveScreenshot(const std::string& path) {
    Record("SaveScreenshot", {}, {}, path);
    if (screenshotError != 0) {
        // Set after Record, whose allocations could otherwise change errno before the caller reads
        // it.
        errno = screenshotError;
        return -1;
    }
    return 0;
}
bool FakeKit::HasWindow() const {
    return hasWindow;
}
void FakeKit::SetWindowIcon(const std::string& path) {
    Record("SetWindowIcon", {}, {}, path);
}
// The two queries are asked every pass and are not recorded, like the clock.
bool FakeKit::IsWindowActive() {
    return windowActive;
}
// Each true uses up one press: a count of 2 gives true, true, then false.
bool FakeKit::TakeFullScreenToggle() {
    if (fullScreenToggles <= 0) {
        return false;
    }
    --fullScreenToggles;
    return true;
}
void FakeKit::SetFullScreen(bool on) {
    Record("SetFullScreen", {on});
}
void FakeKit::PauseSound(bool paused) {
    // Leaves soundPlaying and musicPlaying as they are; a paused sound still counts as playing.
    Record("PauseSound", {paused});
}

} // namespace Platform
