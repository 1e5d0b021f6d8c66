// SdlKit: sounds (decoded into memory, each with its own mixer channels) and streamed music.
//
// A sound loaded with n buffers owns n mixer channels, so it can sound n times at once; a
// play takes a free channel of its own, or restarts its oldest one when all are busy.
// A long sound (see SoundFile.h) is streamed instead: it plays on the mixer's one music stream,
// once at a time, with its own volume; it and the music replace each other there.
// Volumes 0..255 map to the mixer's 0..128.
#include "platform/SdlKit.h"

#include "platform/SdlKitState.h"

#include <algorithm>

namespace Platform {

namespace {

constexpr int MaxBuffersPerSound = 16;

int MixerVolume(int volume) {
    return (std::clamp(volume, 0, 255) * MIX_MAX_VOLUME + 127) / 255;
}

} // namespace

int SdlKit::LoadSound(const std::string& path, int buffers) {
    State& s = *state_;
    if (!s.mixerOpen) {
        return -1;
    }
    SoundData data;
    std::string error;
    if (!data.Open(path, error)) {
        s.Log("sound %s: %s", path.c_str(), error.c_str());
        return -1;
    }
    const int handle = static_cast<int>(s.sounds.size());
    if (data.Stream() != nullptr) {
        s.sounds.push_back(SdlSound{std::move(data), s.channelsReserved, 0, -1, MIX_MAX_VOLUME});
        return handle;
    }
    const int count = std::clamp(buffers, 1, MaxBuffersPerSound);
    const int first = s.channelsReserved;
    if (Mix_AllocateChannels(first + count) != first + count) {
        return -1;
    }
    s.channelsReserved = first + count;
    Mix_GroupChannels(first, first + count - 1, handle);
    for (int c = first; c < first + count; ++c) {
        Mix_Volume(c, MIX_MAX_VOLUME);
    }
    s.sounds.push_back(SdlSound{std::move(data), first, count, -1, MIX_MAX_VOLUME});
    return handle;
}

int SdlKit::LoadMusic(const std::string& path) {
    State& s = *state_;
    if (!s.mixerOpen) {
        return -1;
    }
    SdlPtr<Mix_Music> music(Mix_LoadMUS(path.c_str()));
    if (!music) {
        s.Log("music %s: %s", path.c_str(), Mix_GetError());
        return -1;
    }
    s.music.push_back(std::move(music));
    return static_cast<int>(s.music.size()) - 1;
}

SdlSound* SdlKit::State::Sound(int handle) {
    if (!mixerOpen || handle < 0 || static_cast<std::size_t>(handle) >= sounds.size()) {
        return nullptr;
    }
    return &sounds[static_cast<std::size_t>(handle)];
}

void SdlKit::PlaySound(int handle, int mode, bool fromStart) {
    State& s = *state_;
    SdlSound* sound = s.Sound(handle);
    if (sound == nullptr) {
        return;
    }
    if (sound->data.Stream() != nullptr) {
        s.PlayStream(handle, mode, fromStart);
        return;
    }
    if (!fromStart && Mix_GroupNewer(handle) >= 0) {
        return; // already sounding: a play that does not restart leaves it as it is
    }
    int channel = Mix_GroupAvailable(handle);
    if (channel < 0) {
        channel = Mix_GroupOldest(handle);
        if (channel < 0) {
            channel = sound->firstChannel;
        }
        Mix_HaltChannel(channel);
    }
    Mix_Volume(channel, sound->nextPlayVolume >= 0 ? sound->nextPlayVolume : sound->volume);
    sound->nextPlayVolume = -1;
    // Every mode other than the loop plays once; nothing waits for the end.
    Mix_PlayChannel(channel, sound->data.Chunk(), mode == PlayLoop ? -1 : 0);
}

void SdlKit::State::PlayStream(int handle, int mode, bool fromStart) {
    SdlSound& sound = sounds[static_cast<std::size_t>(handle)];
    if (!fromStart && StreamSounding(handle)) {
        return;
    }
    Mix_VolumeMusic(sound.nextPlayVolume >= 0 ? sound.nextPlayVolume : sound.volume);
    sound.nextPlayVolume = -1;
    streamingSound = handle;
    Mix_PlayMusic(sound.data.Stream(), mode == PlayLoop ? -1 : 1);
}

bool SdlKit::State::StreamSounding(int handle) const {
    return streamingSound == handle && Mix_PlayingMusic() != 0;
}

void SdlKit::StopSound(int handle) {
    State& s = *state_;
    SdlSound* sound = s.Sound(handle);
    if (sound == nullptr) {
        return;
    }
    if (s.streamingSound == handle) {
        Mix_HaltMusic();
    }
    for (int c = sound->firstChannel; c < sound->firstChannel + sound->channelCount; ++c) {
        Mix_HaltChannel(c);
    }
}

int SdlKit::SoundPlayCount(int handle) {
    SdlSound* sound = state_->Sound(handle);
    if (sound == nullptr) {
        return 0;
    }
    int playing = state_->StreamSounding(handle) ? 1 : 0;
    for (int c = sound->firstChannel; c < sound->firstChannel + sound->channelCount; ++c) {
        playing += Mix_Playing(c) != 0 ? 1 : 0;
    }
    return playing;
}

void SdlKit::SetSoundVolume(int volume, int handle) {
    SdlSound* sound = state_->Sound(handle);
    if (sound == nullptr) {
        return;
    }
    // Applies to the plays now sounding as well as later ones.
    sound->volume = MixerVolume(volume);
    if (state_->streamingSound == handle) {
        Mix_VolumeMusic(sound->volume);
    }
    for (int c = sound->firstChannel; c < sound->firstChannel + sound->channelCount; ++c) {
        Mix_Volume(c, sound->volume);
    }
}

void SdlKit::SetNextPlayVolume(int volume, int handle) {
    SdlSound* sound = state_->Sound(handle);
    if (sound != nullptr) {
        sound->nextPlayVolume = MixerVolume(volume);
    }
}

void SdlKit::PlayMusic(int handle, int mode) {
    State& s = *state_;
    if (!s.mixerOpen || handle < 0 || static_cast<std::size_t>(handle) >= s.music.size()) {
        return;
    }
    s.streamingSound = -1;
    Mix_VolumeMusic(s.musicVolume);
    Mix_PlayMusic(s.music[static_cast<std::size_t>(handle)].get(), mode == PlayLoop ? -1 : 1);
}

void SdlKit::StopMusic() {
    // A streamed sound on the music stream is not the music: it goes on.
    if (state_->mixerOpen && state_->streamingSound < 0) {
        Mix_HaltMusic();
    }
}

void SdlKit::SetMusicVolume(int volume) {
    State& s = *state_;
    s.musicVolume = MixerVolume(volume);
    if (s.mixerOpen && s.streamingSound < 0) {
        Mix_VolumeMusic(s.musicVolume);
    }
}

void SdlKit::PauseSound(bool paused) {
    if (!state_->mixerOpen) {
        return;
    }
    if (paused) {
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}

void SdlKit::SetMidiMode(int /*mode*/) {
    // No MIDI playback: the music is sampled audio.
}

} // namespace Platform
