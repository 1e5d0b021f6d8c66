// The game program: reads the automation options, starts the kit and runs the application. The
// one file that assembles every layer: the kit, the autoplayer and the first scene. Its exit
// codes are those of replay/ExitCode.h.
#include "framework/Application.h"
#include "framework/Trace.h"
#include "framework/automation/Automation.h"
#include "framework/automation/CommandLine.h"
#include "platform/Kit.h"
#include "platform/NullKit.h"
#include "platform/SdlKit.h"
#include "platform/System.h"
#include "replay/ExitCode.h"
#include "replay/TraceEvents.h"
#include "resource/Catalogue.h"
#include "scene/Autoplay.h"
#include "scene/LoadResource.h"
#include "scene/MenuLoop.h"

#ifdef __EMSCRIPTEN__
#include "web/WebPage.h"
#endif

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The exit code of a program that ends before its run begins; the web page is told of it too (a
// replay it gave that cannot be read ends here).
int EndBeforeStart(Framework::ExitCode code) {
#ifdef __EMSCRIPTEN__
    Web::EndBeforeStart(Framework::ExitValue(code));
#endif
    return Framework::ExitValue(code);
}

} // namespace

int main(int argc, char** argv) {
    using Framework::CommandLine;
    using Framework::ExitCode;
    using Framework::ExitValue;
    const std::vector<std::string> args = Platform::ProgramArguments(argc, argv);
    Framework::LaunchOptions options;
    std::string error;
    switch (CommandLine::Parse(args, options, error)) {
    case CommandLine::Outcome::Help:
        std::fputs(CommandLine::Usage(), stdout);
        return ExitValue(ExitCode::Normal);
    case CommandLine::Outcome::Version:
        std::printf("wadamoku %s\n", WADAMOKU_VERSION);
        return ExitValue(ExitCode::Normal);
    case CommandLine::Outcome::Error:
        Platform::ReportError("%s (see --help)", error.c_str());
        return EndBeforeStart(ExitCode::BadLaunch);
    case CommandLine::Outcome::Run:
        break;
    }

    Framework::Automation automation;
    if (!automation.Prepare(options, error)) {
        Platform::ReportError("%s", error.c_str());
        return EndBeforeStart(ExitCode::BadLaunch);
    }
    if (options.autoplay) {
        automation.AddInputSource(Scene::Autoplay::MakeInputSource());
    }
    if (options.autoplayLoop) {
        automation.AddInputSource(Scene::MenuLoop::MakeInputSource(options.playGrade > 0 ? options.playGrade : 0));
    }

    // A function-local static made before the application object, so that it is destroyed after
    // it: scenes deleted with the application at exit may still reach the (shut down) kit.
    // The simulated counter starts as a real one would on a machine that has been up for a while,
    // so the first frame is due at once, as in a windowed run.
    constexpr std::uint32_t clockStart = 10'000'000;
    static std::unique_ptr<Platform::Kit> kit;
    if (options.nullRenderer) {
        kit = std::make_unique<Platform::NullKit>(Platform::NullKitOptions{clockStart});
    } else {
        Platform::SdlKitOptions kitOptions;
        kitOptions.headless = options.headless;
        kitOptions.clockStart = clockStart;
        kit = std::make_unique<Platform::SdlKit>(kitOptions);
    }
    Platform::SetKit(kit.get());
    automation.Install(*kit, options.hasSeed ? options.seed : Framework::Automation::ClockSeed());
    kit->SetWindowIcon(Resource::ResourceRoot() + "/icon.png");

    Framework::Application& app = Framework::Application::Instance();
    app.options = options;
    app.firstSceneFactory = [] { return Framework::MakeScene<Scene::LoadResource>(); };
    const auto end = [](int code) {
        Framework::TraceEvent(Framework::Trace::ExitEvent).Int(Framework::Trace::Exit::Code, code);
        Framework::CloseTrace(); // a write it finds lost makes the code ExitCode::WriteFailed
    };
#ifdef __EMSCRIPTEN__
    // The page runs the loop after this returns (and after `automation` is gone: a page records
    // no replay file, and the input filter holds what it needs).
    Web::RunInPage(app, end);
    return 0;
#else
    const int code = app.Run();
    automation.Finish();
    end(code);
    return code == ExitValue(ExitCode::Normal) ? app.exitCode : code;
#endif
}
