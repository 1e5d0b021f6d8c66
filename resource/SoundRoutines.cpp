// Background music and sound effects.
#include "framework/Application.h"
#include "framework/Trace.h"
#include "platform/Kit.h"
#include "resource/Catalogue.h"

namespace Resource {

namespace {

// The piece now looping ({-1, 0}: none) and the entry it came from, for its name in the trace.
SoundEntry currentBgm;
// Points at the caller's entry, which must therefore outlive its time as current music. It serves
// only to find the name; comparing and stopping use the copied pair.
const SoundEntry* currentBgmEntry = nullptr;

// Reads the current pair, so it must run after ChangeBgm has stored the new one.
void TraceBgm() {
    Framework::TraceEvent event("bgm");
    if (currentBgm.handle < 0) {
        event.Null("name");
        return;
    }
    const char* name = SoundName(currentBgmEntry);
    event.Str("name", name != nullptr ? name : "unnamed");
}

} // namespace

std::int32_t ChangeBgm(const SoundEntry* entry) {
    // Asking for the piece already current keeps it playing, even with music turned off.
    if (entry != nullptr && entry->handle == currentBgm.handle && entry->kind == currentBgm.kind) {
        return 0;
    }
    Platform::Kit& kit = Platform::GetKit();
    // Kept for the comparison at the end, since the current pair is overwritten before then.
    const SoundEntry previous = currentBgm;
    if (currentBgm.handle >= 0) {
        if (currentBgm.kind == SoundKindSound) {
            kit.StopSound(currentBgm.handle);
        } else if (currentBgm.kind == SoundKindMusic) {
            kit.StopMusic();
        }
    }
    // With {5, 2} current and music off, asking for {7, 2} stops 5 and leaves no current piece;
    // the same request after music is turned on then starts 7.
    if (entry != nullptr && Framework::Application::Instance().bgmOn) {
        if (entry->kind == SoundKindSound) {
            kit.PlaySound(entry->handle, Platform::PlayLoop, true);
        } else if (entry->kind == SoundKindMusic) {
            kit.PlayMusic(entry->handle, Platform::PlayLoop);
        }
        currentBgm = *entry;
        currentBgmEntry = entry;
    } else {
        currentBgm = SoundEntry{};
        currentBgmEntry = nullptr;
    }
    if (currentBgm.handle != previous.handle || currentBgm.kind != previous.kind) {
        TraceBgm();
    }
    return 0;
}

std::int32_t PlaySe(const SoundEntry& entry) {
    if (!Framework::Application::Instance().seOn) {
        return 0;
    }
    // The entry's kind is not looked at: its handle is always played as a sound, never as music.
    Platform::GetKit().PlaySound(entry.handle, Platform::PlayBack, true);
    const char* name = SoundName(&entry);
    Framework::TraceEvent("se").Str("name", name != nullptr ? name : "unnamed");
    return 0;
}

// After this, ChangeBgm no longer knows of a piece still playing and will not stop it before
// starting another.
void ResetBgm() {
    currentBgm = SoundEntry{};
    currentBgmEntry = nullptr;
}

SoundEntry CurrentBgm() {
    return currentBgm;
}

} // namespace Resource
