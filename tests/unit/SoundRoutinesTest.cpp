// ChangeBgm, PlaySe and LoadSoundFile against the recording fake.
#include "ResourceFixture.h"

#include "resource/Catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Loads the whole sound catalogue before each test, so that entries such as barado_mp3 carry the
// handles that expectations are built from.
class SoundRoutines : public ResourceTest::ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        kit.anyFileExists = true;
        std::int32_t count = 0;
        for (int row = 0; row < Resource::SoundCatalogueSize; ++row) {
            // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a
            // partly loaded catalogue. The same count goes through every row.
            ASSERT_EQ(Resource::LoadSoundEntry(row, &count), 0);
        }
        // Drops whatever set-up recorded, since the tests compare complete lists of calls and
        // trace lines.
        kit.ClearCalls();
        trace.clear();
    }

    // The kit's sound calls as "op handle [mode]" strings, in order.
    std::vector<std::string> SoundCalls() const {
        // Other operations are filtered out, and so is the third argument of PlaySound. A test
        // that cares about starting from the beginning has to read ints[2] itself.
        std::vector<std::string> out;
        for (const Platform::FakeCall& c : kit.calls) {
            if (c.op == "PlaySound" || c.op == "PlayMusic") {
                out.push_back(c.op + " " + std::to_string(c.ints[0]) + " " + std::to_string(c.ints[1]));
            } else if (c.op == "StopSound") {
                out.push_back(c.op + " " + std::to_string(c.ints[0]));
            } else if (c.op == "StopMusic") {
                out.push_back(c.op);
            }
        }
        return out;
    }

    // The 3 is the loop mode, written as a number to match the text SoundCalls builds;
    // FirstPieceStartsLoopedFromTheStart checks the same argument as Platform::PlayLoop.
    static std::string Play(const Resource::SoundEntry& e) { return "PlaySound " + std::to_string(e.handle) + " 3"; }
    static std::string Stop(const Resource::SoundEntry& e) { return "StopSound " + std::to_string(e.handle); }
};

TEST_F(SoundRoutines, FirstPieceStartsLoopedFromTheStart) {
    Resource::ChangeBgm(&Resource::barado_mp3);
    const auto plays = kit.CallsOf("PlaySound");
    ASSERT_EQ(plays.size(), 1u);
    // The arguments are the handle, the mode and a flag for playing from the start.
    EXPECT_EQ(plays[0].ints, (std::vector<long long>{Resource::barado_mp3.handle, Platform::PlayLoop, 1}));
    EXPECT_EQ(Resource::CurrentBgm().handle, Resource::barado_mp3.handle);
    EXPECT_EQ(trace, (std::vector<std::string>{R"({"frame":0,"event":"bgm","name":"barado.mp3"})"}));
}

// A request for the piece that is already current is dropped before it reaches the kit or the
// trace. Without that, each repeated request would start the tune over.
TEST_F(SoundRoutines, SamePieceAgainDoesNotRestart) {
    Resource::ChangeBgm(&Resource::barado_mp3);
    kit.ClearCalls();
    trace.clear();
    Resource::ChangeBgm(&Resource::barado_mp3);
    EXPECT_TRUE(SoundCalls().empty());
    EXPECT_TRUE(trace.empty());
}

TEST_F(SoundRoutines, AnotherPieceStopsTheOldOneFirst) {
    Resource::ChangeBgm(&Resource::barado_mp3);
    kit.ClearCalls();
    trace.clear();
    Resource::ChangeBgm(&Resource::moon_mp3);
    // Comparing the whole list also checks the order: the old piece must stop before the new one
    // starts.
    EXPECT_EQ(SoundCalls(), (std::vector<std::string>{Stop(Resource::barado_mp3), Play(Resource::moon_mp3)}));
    // A change of piece gives a single trace line with the new name; stopping the old piece is not
    // traced separately.
    EXPECT_EQ(trace, (std::vector<std::string>{R"({"frame":0,"event":"bgm","name":"moon.mp3"})"}));
}

TEST_F(SoundRoutines, NoneStopsTheMusic) {
    Resource::ChangeBgm(&Resource::furusato1_mp3);
    kit.ClearCalls();
    trace.clear();
    Resource::ChangeBgm(nullptr);
    EXPECT_EQ(SoundCalls(), (std::vector<std::string>{Stop(Resource::furusato1_mp3)}));
    // "No music" is kept as handle -1 together with SoundKindNone, and both must be reset.
    EXPECT_EQ(Resource::CurrentBgm().handle, -1);
    EXPECT_EQ(Resource::CurrentBgm().kind, Resource::SoundKindNone);
    EXPECT_EQ(trace, (std::vector<std::string>{R"({"frame":0,"event":"bgm","name":null})"}));
    // Nothing current and none asked for: nothing to change, nothing traced.
    kit.ClearCalls();
    trace.clear();
    Resource::ChangeBgm(nullptr);
    EXPECT_TRUE(SoundCalls().empty());
    EXPECT_TRUE(trace.empty());
}

// With music off, a request for a different piece still stops the old one but records none as
// current. That is what lets the same request start the piece once music is on again.
TEST_F(SoundRoutines, MusicOffStopsAndLeavesNoneThenMusicOnStartsTheNextAsked) {
    Resource::ChangeBgm(&Resource::moon_mp3);
    Framework::Application::Instance().bgmOn = false;
    kit.ClearCalls();
    Resource::ChangeBgm(&Resource::barado_mp3);
    EXPECT_EQ(SoundCalls(), (std::vector<std::string>{Stop(Resource::moon_mp3)}));
    EXPECT_EQ(Resource::CurrentBgm().handle, -1);

    // Still off: asking again plays nothing (the current pair is none, so it is not "the same").
    kit.ClearCalls();
    Resource::ChangeBgm(&Resource::barado_mp3);
    EXPECT_TRUE(SoundCalls().empty());

    // Setting the flag plays nothing by itself; the music starts at the next ChangeBgm. Nothing is
    // current by then, so no stop comes before the play.
    Framework::Application::Instance().bgmOn = true;
    kit.ClearCalls();
    Resource::ChangeBgm(&Resource::barado_mp3);
    EXPECT_EQ(SoundCalls(), (std::vector<std::string>{Play(Resource::barado_mp3)}));
    EXPECT_EQ(Resource::CurrentBgm().handle, Resource::barado_mp3.handle);
}

// The test for "same piece" wins over the music switch, so repeating the current piece neither
// stops nor forgets it. Compare the test above, where a different piece is asked for.
TEST_F(SoundRoutines, CurrentPieceKeepsPlayingWhenMusicIsTurnedOff) {
    Resource::ChangeBgm(&Resource::barado_mp3);
    Framework::Application::Instance().bgmOn = false;
    kit.ClearCalls();
    Resource::ChangeBgm(&Resource::barado_mp3);
    EXPECT_TRUE(SoundCalls().empty());
    EXPECT_EQ(Resource::CurrentBgm().handle, Resource::barado_mp3.handle);
}

TEST_F(SoundRoutines, MusicKindUsesTheMusicPlayer) {
    // A hand-made entry with an arbitrary handle, used to reach the music branch.
    const Resource::SoundEntry music{40, Resource::SoundKindMusic};
    Resource::ChangeBgm(&music);
    Resource::ChangeBgm(&Resource::barado_mp3);
    // The entry's kind picks the player: the old piece's kind decides how it is stopped, the new
    // one's how it is started. StopMusic takes no handle.
    EXPECT_EQ(SoundCalls(), (std::vector<std::string>{"PlayMusic 40 3", "StopMusic", Play(Resource::barado_mp3)}));
}

TEST_F(SoundRoutines, PlaySeFollowsTheEffectsSwitch) {
    struct Case {
        bool seOn;
        bool plays;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.seOn);
        Framework::Application::Instance().seOn = c.seOn;
        kit.ClearCalls();
        trace.clear();
        // The result is 0 whether or not the effect is played, so callers cannot tell from it that
        // effects are off.
        EXPECT_EQ(Resource::PlaySe(Resource::on03_wav), 0);
        if (c.plays) {
            EXPECT_EQ(SoundCalls(), (std::vector<std::string>{"PlaySound " + std::to_string(Resource::on03_wav.handle) +
                                                              " " + std::to_string(Platform::PlayBack)}));
            EXPECT_EQ(kit.CallsOf("PlaySound").at(0).ints[2], 1); // from the start
            EXPECT_EQ(trace, (std::vector<std::string>{R"({"frame":0,"event":"se","name":"on03.wav"})"}));
        } else {
            EXPECT_TRUE(SoundCalls().empty());
            EXPECT_TRUE(trace.empty());
        }
    }
}

TEST_F(SoundRoutines, LoadSoundFileByKind) {
    struct Case {
        std::int32_t kind;
        const char* op; // the kit load expected, or nullptr for none
    };
    // The kind alone selects the loader, as the file name is the same in every case. Kind 7 is
    // treated like none: no kit call and handle 0.
    const Case cases[] = {{Resource::SoundKindSound, "LoadSound"},
                          {Resource::SoundKindMusic, "LoadMusic"},
                          {Resource::SoundKindNone, nullptr},
                          {7, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        kit.ClearCalls();
        const std::int32_t handle = Resource::LoadSoundFile("moon.mp3", c.kind);
        if (c.op == nullptr) {
            EXPECT_EQ(handle, 0);
            EXPECT_TRUE(kit.calls.empty());
            continue;
        }
        EXPECT_GT(handle, 0);
        // Fatal, because the next check indexes the first call. It also rules out loading the file
        // twice.
        ASSERT_EQ(kit.CountOf(c.op), 1);
        // The caller passes a bare file name and LoadSoundFile puts the sound folder in front.
        EXPECT_EQ(kit.CallsOf(c.op)[0].text, "Res/sound/moon.mp3");
        // Only sounds take the effect volume.
        EXPECT_EQ(kit.CountOf("SetSoundVolume"), c.kind == Resource::SoundKindSound ? 1 : 0);
    }
}

} // namespace
