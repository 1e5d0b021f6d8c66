#include "scene/LoadResource.h"

#include "framework/Application.h"
#include "framework/automation/SessionReplay.h"
#include "platform/Kit.h"
#include "replay/ExitCode.h"
#include "resource/Catalogue.h"
#include "scene/GamePlay.h"
#include "scene/Logo.h"

#include <string>

namespace Scene {

namespace {

// The caption of the message box of a failed load: the game's own name.
constexpr const char* FailureCaption = "Wadamoku";

// A failed load ends the run after this frame. It is reported on stderr and by its exit code so
// that a missing or damaged Resource folder is not mistaken for a normal end; in a window (a game
// started from the desktop, whose stderr nobody reads) the same message is shown in a message box
// too, before the window closes.
void FailRow(const std::string& what) {
    Framework::Application& app = Framework::Application::Instance();
    app.running = false;
    app.exitCode = Framework::ExitValue(Framework::ExitCode::LoadFailed);
    const std::string message = "cannot load " + what;
    Platform::ReportError("%s", message.c_str());
    Platform::Kit& kit = Platform::GetKit();
    if (kit.HasWindow()) {
        kit.ShowMessageBox(message, FailureCaption);
    }
}

} // namespace

LoadResource::LoadResource() {
    Resource::ChangeBgm(nullptr);
}

Framework::SceneBase* LoadResource::Update() {
    if (!imagesDone) {
        if (Resource::LoadImageEntry(imageIndex, &imageCount) != 0) {
            const std::string name = imageIndex >= 0 && imageIndex < Resource::ImageCatalogueSize
                                         ? Resource::ImageCatalogue[imageIndex].name
                                         : "?";
            FailRow(Resource::ResourcePath("image", name + ".bmp") + " (nor " + name + ".img)");
        }
        if (++imageIndex >= imageCount) {
            imagesDone = true;
        }
    } else if (!soundsDone) {
        if (Resource::LoadSoundEntry(soundIndex, &soundCount) != 0) {
            const std::string name = soundIndex >= 0 && soundIndex < Resource::SoundCatalogueSize
                                         ? Resource::SoundCatalogue[soundIndex].name
                                         : "?";
            FailRow(Resource::ResourcePath("sound", name));
        }
        if (++soundIndex >= soundCount) {
            soundsDone = true;
        }
    } else {
        Framework::Application& app = Framework::Application::Instance();
        const bool button5Off = !app.input || app.input->buttons[Framework::Button5].state == Framework::ButtonOff;
        if (button5Off) {
            // Ends the program in order when the next scene cannot be made. A run's replay and
            // --level skip the logo and the menus.
            if (app.options.runStart) {
                Framework::StartReplayedRun(app);
                return Framework::MakeScene<GamePlay>(app.options.runStart->level, app.options.runStart->grade);
            }
            if (app.options.playGrade >= 0 && app.options.playLevel >= 0) {
                Framework::BeginRun(app, app.options.playGrade, app.options.playLevel);
                return Framework::MakeScene<GamePlay>(app.options.playLevel, app.options.playGrade);
            }
            return Framework::MakeScene<Logo>();
        }
    }
    if (EscapePressed()) {
        return nullptr;
    }
    return this;
}

std::int32_t LoadResource::Percent() const {
    const std::int32_t total = soundCount + imageCount;
    return total > 0 ? (soundIndex + imageIndex) * 100 / total : 100;
}

void LoadResource::Draw() {
    Platform::Kit& kit = Platform::GetKit();
    kit.SetDrawBlendMode(Platform::BlendNone, 0);
    Platform::DrawFormatText(0, 0, kit.GetColor(255, 255, 255), "Now Loading... %3d%%", Percent());
}

} // namespace Scene
