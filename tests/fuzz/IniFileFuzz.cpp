// libFuzzer target for the INI module: arbitrary bytes are the settings file on a simulated disk.
// Checks, for every input:
//  - splitting into lines and joining them again gives the same bytes;
//  - after writing one key, reading the new file gives the written value for that key and the
//    old value for every other probed key;
//  - the save steps run in order and the new file replaces the old one whole.
// Build: tests/fuzz/CMakeLists.txt (the INI module with the platform's file interface).
#include "framework/settings/IniFile.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Framework::IniFile;

// A one-file disk in memory.
class MemoryOps : public Platform::FileOps {
public:
    explicit MemoryOps(std::string content) : disk(std::move(content)) {}

    int ReadAll(const std::string&, std::size_t, std::string* out) override {
        *out = disk;
        return 0;
    }
    int CreateTemp(const std::string&, std::string* tempPath) override {
        Expect(step == 0);
        step = 1;
        temp.clear();
        *tempPath = "temp";
        return 3;
    }
    bool WriteAll(int fd, std::string_view data) override {
        Expect(step == 1 && fd == 3);
        step = 2;
        temp.append(data);
        return true;
    }
    bool Sync(int) override {
        Expect(step == 2);
        step = 3;
        return true;
    }
    bool Close(int) override {
        Expect(step == 3);
        step = 4;
        return true;
    }
    bool Rename(const std::string& from, const std::string&) override {
        Expect(step == 4 && from == "temp");
        step = 5;
        disk = temp;
        return true;
    }
    bool SyncDirectory(const std::string&) override {
        Expect(step == 5);
        step = 6;
        return true;
    }
    void Remove(const std::string&) override { std::abort(); } // no step fails here
    // The simulated disk holds no stale temporary file; the real one must not be searched.
    void RemoveStaleTemps(const std::string&) override { Expect(step == 6); }

    static void Expect(bool condition) {
        if (!condition) {
            std::abort();
        }
    }

    std::string disk;
    std::string temp;
    int step = 0;
};

struct Probe {
    std::string section;
    std::string key;
};

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view Trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && blank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && blank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    a = Trim(a);
    b = Trim(b);
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    IniFile file = IniFile::Parse(bytes);
    MemoryOps::Expect(file.Serialize() == bytes);
    (void)IniFile::ParseInt(bytes, 7);

    std::vector<Probe> probes = {
        {"Game", "HighScore"}, {"Window", "WindowSize"}, {"Sound", "Bgm"}, {"Debug", "Info"}, {"a", "b"},
        {"GAME", "maniac"}};
    // One more name pair from the input itself: "section|key" on its first line.
    std::string_view firstLine = std::string_view(bytes).substr(0, bytes.find('\n'));
    if (std::size_t bar = firstLine.find('|'); bar != std::string_view::npos) {
        probes.push_back({std::string(firstLine.substr(0, bar)), std::string(firstLine.substr(bar + 1))});
    }

    std::vector<std::optional<std::string>> before;
    for (const Probe& p : probes) {
        before.push_back(file.GetString(p.section, p.key));
        (void)file.GetInt(p.section, p.key, -1);
    }

    const std::size_t target = size == 0 ? 0 : data[0] % probes.size();
    std::uint32_t mixed = 2166136261u;
    for (std::uint8_t b : bytes) {
        mixed = (mixed ^ b) * 16777619u;
    }
    const std::int32_t value = static_cast<std::int32_t>(mixed);

    MemoryOps ops(bytes);
    const Probe& t = probes[target];
    const bool written = IniFile::WriteString("Game.ini", t.section, t.key, std::to_string(value), ops);
    // The fixed probes always have writable names; only the input's own pair may be refused.
    MemoryOps::Expect(written || target == 6);
    if (!written) {
        MemoryOps::Expect(ops.step == 0 && ops.disk == bytes);
        return 0;
    }
    MemoryOps::Expect(ops.step == 6);

    const IniFile after = IniFile::Parse(ops.disk);
    MemoryOps::Expect(after.GetInt(t.section, t.key, value ^ 1) == value);
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const Probe& p = probes[i];
        if (SameName(p.section, t.section) && SameName(p.key, t.key)) {
            continue;
        }
        MemoryOps::Expect(after.GetString(p.section, p.key) == before[i]);
    }
    return 0;
}
