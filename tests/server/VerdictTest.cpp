// What the server concludes from a replay before and after its re-play: the replays it never
// re-plays, and the run and score it reads from the re-play's trace.
#include "server/verify/ReplayFacts.h"
#include "server/verify/Verifier.h"

#include <gtest/gtest.h>

namespace {

using namespace Server;

// Feeds hand-written texts through the steps that lead to a verdict: ReadReplayFacts parses a
// replay or gives an error, RefusalBeforeReplay decides from those facts alone whether the run can
// count, and JudgeTrace turns a re-play's trace into a status and score. A damaged replay fails in
// the first step, while a readable one that cannot count fails in the second. This helper builds a
// valid session replay; `header` changes one line of it, and `tail` replaces everything after
// "input".
std::string Replay(const std::string& header, const std::string& tail = "0 0x0\n60 0x10\nend 6000\n") {
    // A session's replay (format 2) of this server's play version.
    std::string text = "wadamoku-replay 2\ngame 1.0.0\nplay " + ServerPlayVersion() +
                       "\nseed 0x1\nlevel none\nrun none\nWindowSize 2\nFullScreen 0\nHalfDraw 0\nBgm 1\nSe 1\n"
                       "Cheat 0\nManiac 0\nSaint 0\nHighScore 0\ninput\n" +
                       tail;
    // Runs at most once, because the body ends in a break; an empty `header` has no '=' and leaves
    // the text as it is.
    for (std::size_t at = 0; (at = header.find('=', at)) != std::string::npos; ++at) {
        // "Cheat=1": change one header line.
        const std::string name = header.substr(0, at);
        const std::string value = header.substr(at + 1);
        // The newline and the space pin the match to a whole name at the start of a line, so
        // "play" does not match inside "wadamoku-replay". The name must be in the text: npos + 1
        // wraps to 0, and the first line would be replaced.
        const auto line = text.find("\n" + name + " ");
        // Replaces from the name up to the line's newline, which stays: "Cheat=1" turns "Cheat 0"
        // into "Cheat 1".
        text.replace(line + 1, text.find('\n', line + 1) - line - 1, name + " " + value);
        break;
    }
    return text;
}

TEST(ReplayFacts, TheGameReaderRefusesDamagedReplaysWithItsOneLineReason) {
    ReplayFacts facts;
    std::string error;
    EXPECT_FALSE(ReadReplayFacts("hello", facts, error));
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_TRUE(error.starts_with("replay:1: not a wadamoku replay")) << error;
    // A value of 7 is an error to the reader, whereas "Cheat=1" reads well and is refused only by
    // the next step.
    EXPECT_FALSE(ReadReplayFacts(Replay("Cheat=7"), facts, error));
    EXPECT_NE(error.find("Cheat"), std::string::npos) << error;
    ASSERT_TRUE(ReadReplayFacts(Replay(""), facts, error)) << error;
    EXPECT_EQ(facts.endFrame, 6000);
    EXPECT_EQ(facts.windowSize, 2);
    // "run none" reads as grade -1, which marks a whole session rather than one run.
    EXPECT_EQ(facts.runGrade, -1);
    EXPECT_FALSE(facts.claimedTotal.has_value());

    // A run's replay: its grade and the total its game claims.
    std::string run = Replay("", "344 0x0\n600 0x10\nend 6000\ntotal 4025\n");
    // The 8 characters of "run none" become three lines. The clock, 344, is also the frame of the
    // first input in the tail.
    run.replace(run.find("run none"), 8, "run 1:0\nclock 344\nrandom 0x5D2C");
    ASSERT_TRUE(ReadReplayFacts(run, facts, error)) << error;
    EXPECT_EQ(facts.runGrade, 1);
    EXPECT_EQ(facts.claimedTotal, 4025);
    EXPECT_FALSE(RefusalBeforeReplay(facts).has_value());

    // A run kept three hours into a session: its frames keep the session's numbers, and what
    // counts against the cap is what it plays.
    std::string late = Replay("", "648000 0x0\n648200 0x10\nend 654000\ntotal 4025\n");
    late.replace(late.find("run none"), 8, "run 0:0\nclock 648000\nrandom 0x5D2C");
    ASSERT_TRUE(ReadReplayFacts(late, facts, error)) << error;
    EXPECT_EQ(facts.startFrame, 648000);
    // It plays 654000 - 648000 = 6000 frames. The message after << is evaluated only on failure,
    // so the empty optional is not dereferenced when the check passes.
    EXPECT_FALSE(RefusalBeforeReplay(facts).has_value()) << *RefusalBeforeReplay(facts);
    // Now 708001 - 648000 = 60001 frames, and the reason must give that length, not the session's
    // frame number.
    late.replace(late.find("end 654000"), 10, "end 708001");
    ASSERT_TRUE(ReadReplayFacts(late, facts, error)) << error;
    EXPECT_NE(RefusalBeforeReplay(facts).value_or("").find("60001 frames"), std::string::npos);
}

TEST(ReplayFacts, RunsThatCannotCountAreRefusedBeforeAnyReplay) {
    struct Case {
        std::string replay;
        std::string reason;
    };
    // Each replay must be readable, so that the refusal comes from the facts and not from the
    // parser. The format 1 text is written out in full because the helper always adds a play line.
    // The replay with input at frame 60001 has no end line either, but its late input is the
    // reason reported.
    const Case cases[] = {
        {Replay("Cheat=1"), "Cheat"},
        {Replay("level=0:0"), "--level"},
        {Replay("play=99"), "play version 99"},
        {"wadamoku-replay 1\ngame 1.0.0\nseed 0x1\nlevel none\nWindowSize 2\nFullScreen 0\nHalfDraw 0\nBgm 1\n"
         "Se 1\nCheat 0\nManiac 0\nSaint 0\nHighScore 0\ninput\n0 0x0\nend 600\n",
         "names no play version"},
        {Replay("", "0 0x0\nend 60001\n"), "60001 frames"},
        {Replay("", "0 0x0\n60001 0x10\n"), "input at frame 60001"},
        {Replay("", "0 0x0\n600 0x10\n"), "no end line"},
    };
    for (const Case& c : cases) {
        ReplayFacts facts;
        std::string error;
        ASSERT_TRUE(ReadReplayFacts(c.replay, facts, error)) << error;
        const auto refusal = RefusalBeforeReplay(facts);
        // Stops the test here when there is no refusal, since the next line dereferences it.
        ASSERT_TRUE(refusal.has_value()) << c.reason;
        EXPECT_NE(refusal->find(c.reason), std::string::npos) << *refusal;
    }
}

// Levels count from 0, so level 2 is a run's third. The fixed levelScore and timeBonus do not add
// up to the totals passed in, so a score summed from them would not match.
std::string Level(int frame, int grade, int level, int total) {
    return "{\"frame\":" + std::to_string(frame) + ",\"event\":\"level\",\"grade\":" + std::to_string(grade) +
           ",\"level\":" + std::to_string(level) +
           ",\"result\":\"cleared\",\"levelScore\":100,\"timeBonus\":5,"
           "\"total\":" +
           std::to_string(total) + "}\n";
}

TEST(JudgeTrace, TheRunIsTheOneWhoseThirdLevelEndsAndItsScoreIsThatTotal) {
    const std::string exit = "{\"frame\":9000,\"event\":\"exit\",\"code\":0}\n";
    // Only the last total, 3400, is the run's score; 900 and 1800 are the totals on the way.
    const std::string run0 = Level(100, 0, 0, 900) + Level(200, 0, 1, 1800) + Level(300, 0, 2, 3400);
    const std::string run1 = Level(400, 1, 0, 500) + Level(500, 1, 1, 1000) + Level(600, 1, 2, 2100);
    struct Case {
        const char* what;
        std::string trace;
        int runGrade;
        std::optional<int> claimed;
        RunStatus status;
        int grade;
        int score;
        std::string reason;
    };
    // With runGrade -1 the last finished run counts, so run0 followed by run1 gives grade 1 and
    // 2100; with runGrade 0 the same trace gives 3400. A claimed total can only confirm the score
    // or cause a rejection: 9999 against 3400 is rejected, not corrected.
    const Case cases[] = {
        {"one run", "{\"event\":\"settings\"}\n" + run0 + exit, -1, std::nullopt, RunStatus::Verified, 0, 3400, ""},
        {"claimed right", run0 + exit, -1, 3400, RunStatus::Verified, 0, 3400, ""},
        {"claimed wrong", run0 + exit, -1, 9999, RunStatus::Rejected, 0, 0,
         "claimed score 9999, but the re-play scored 3400"},
        {"a session: its last run", run0 + run1 + exit, -1, std::nullopt, RunStatus::Verified, 1, 2100, ""},
        {"a run of grade 0", run0 + run1 + exit, 0, std::nullopt, RunStatus::Verified, 0, 3400, ""},
        {"cut before the third level", Level(100, 0, 0, 900) + Level(200, 0, 1, 1800) + exit, -1, std::nullopt,
         RunStatus::Rejected, 0, 0, "no run ended"},
        {"no exit event", run0, -1, std::nullopt, RunStatus::Rejected, 0, 0, "did not end cleanly"},
        {"exit code 3", run0 + "{\"event\":\"exit\",\"code\":3}\n", -1, std::nullopt, RunStatus::Rejected, 0, 0,
         "exit code 3"},
        {"junk lines are skipped", "not json\n" + run0 + "{\n" + exit, -1, std::nullopt, RunStatus::Verified, 0, 3400,
         ""},
    };
    // Shared by all cases, so the loop sets runGrade anew each time; the claimed total goes to
    // JudgeTrace as its own argument.
    ReplayFacts facts;
    facts.endFrame = 9000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        facts.runGrade = c.runGrade;
        const Verdict verdict = JudgeTrace(facts, c.trace, c.claimed);
        EXPECT_EQ(verdict.status, c.status) << verdict.reason;
        // Grade and score are compared only for verified runs; the zeros in the rejected rows are
        // fillers.
        if (c.status == RunStatus::Verified) {
            EXPECT_EQ(verdict.grade, c.grade);
            EXPECT_EQ(verdict.score, c.score);
            EXPECT_EQ(verdict.levels, 3);
            EXPECT_EQ(verdict.frames, 9000);
        } else {
            // Looks for a part of the reason, so a case need not spell out the whole message.
            EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << verdict.reason;
        }
    }
}

// A run's replay (clock 1000, random state 0x5D2C) and a trace of its re-play, with the events at
// `shift` frames past what they would be.
std::string RunReplay(const std::string& header = "", int clock = 1000) {
    std::string text = Replay(header, std::to_string(clock) + " 0x0\n" + std::to_string(clock + 60) + " 0x10\nend " +
                                          std::to_string(clock + 5000) + "\n");
    text.replace(text.find("run none"), 8, "run 0:0\nclock " + std::to_string(clock) + "\nrandom 0x5D2C");
    return text;
}

std::string Catch(int frame, int points) {
    return "{\"frame\":" + std::to_string(frame) +
           ",\"event\":\"catch\",\"type\":2,\"combo\":1,\"points\":" + std::to_string(points) + "}\n";
}

std::string RunTrace(int shift = 0, int lateCatch = 0, int points = 300) {
    return "{\"frame\":" + std::to_string(1001 + shift) + ",\"event\":\"scene\",\"name\":\"play\"}\n" +
           Catch(1500 + shift + lateCatch, points) + Level(2000 + shift, 0, 0, 900) + Catch(2500 + shift, 200) +
           Level(3000 + shift, 0, 1, 1800) + Level(4000 + shift, 0, 2, 3400) +
           "{\"frame\":9000,\"event\":\"exit\",\"code\":0}\n";
}

// The identity is what the re-play did: the text of the replay beyond its random start, window,
// play version and clock does not count, and every scoring event's frame from the start does.
TEST(JudgeTrace, TheIdentityIsWhatTheReplayDid) {
    struct Case {
        const char* what;
        std::string replay;
        std::string trace;
        bool sameRun;  // the same identity as the original
        bool samePond; // the same pond
    };
    const std::string exitLine = "{\"frame\":9000,\"event\":\"exit\",\"code\":0}\n";
    const std::string original = RunTrace();
    const Case cases[] = {
        {"another seed line", RunReplay("seed=0x77"), original, true, true},
        {"another HighScore", RunReplay("HighScore=9"), original, true, true},
        {"a shifted clock, the play shifted with it", RunReplay("", 1500), RunTrace(500), true, true},
        {"events after the run's end", RunReplay(),
         original.substr(0, original.size() - exitLine.size()) + Catch(4500, 100) + exitLine, true, true},
        {"a catch a frame later", RunReplay(), RunTrace(0, 1), false, true},
        {"a catch of other points", RunReplay(), RunTrace(0, 0, 301), false, true},
        {"a shifted clock, the play not", RunReplay("", 1500), original, false, true},
        {"another random state",
         [] {
             std::string text = RunReplay();
             return text.replace(text.find("0x5D2C"), 6, "0x5D2D");
         }(),
         original, false, false},
        {"another window size", RunReplay("WindowSize=1"), original, false, false},
        {"another play version", RunReplay("play=99"), original, false, false},
    };
    const auto judge = [](const std::string& replay, const std::string& trace) {
        ReplayFacts facts;
        std::string error;
        EXPECT_TRUE(ReadReplayFacts(replay, facts, error)) << error;
        return JudgeTrace(facts, trace, std::nullopt);
    };
    const Verdict first = judge(RunReplay(), original);
    ASSERT_EQ(first.status, RunStatus::Verified) << first.reason;
    EXPECT_EQ(first.identity.size(), 64u);
    EXPECT_NE(first.identity, first.pond);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Verdict verdict = judge(c.replay, c.trace);
        ASSERT_EQ(verdict.status, RunStatus::Verified) << verdict.reason;
        EXPECT_EQ(verdict.identity == first.identity, c.sameRun);
        EXPECT_EQ(verdict.pond == first.pond, c.samePond);
    }
    // A session's runs start from its seed: the same run in two sessions of other seeds differs.
    const std::string session = Catch(1500, 300) + Level(4000, 0, 2, 3400) + exitLine;
    EXPECT_NE(judge(Replay(""), session).pond, judge(Replay("seed=0x2"), session).pond);
}

} // namespace
