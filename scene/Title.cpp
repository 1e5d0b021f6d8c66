#include "scene/Title.h"

#include "framework/Application.h"
#include "platform/Kit.h"
#include "resource/Catalogue.h"
#include "resource/DrawRoutines.h"
#include "scene/Config.h"
#include "scene/Logo.h"
#include "scene/MenuParts.h"
#include "scene/StageSelect.h"

#include <algorithm>
#include <cstdlib>

namespace Scene {

namespace {

// Input is accepted only after this many frames (the logo has faded in far enough).
constexpr std::int32_t IntroFrames = 60;
// A move throws the strip this far; it eases back by SlideStep pixels per update.
constexpr std::int32_t SlideDistance = 256;
constexpr std::int32_t SlideStep = 16;
// The fade-out's fall per update from FadeOutStart (17 updates to the switch).
constexpr std::int32_t FadeStep = 16;
// Vertical distance of the menu strip's centre below the screen centre, in pixels.
constexpr std::int32_t MenuBelowCentre = 128;

// Frames of `titlemenu1`: row k is item k, column 0 the still frame, column 1 the moving one.
int StillFrame(std::int32_t item) {
    return Resource::titlemenu1[2 * item].handle;
}
int MovingFrame(std::int32_t item) {
    return Resource::titlemenu1[2 * item + 1].handle;
}

} // namespace

Title::Title() {
    Resource::ChangeBgm(&Resource::barado_mp3);
}

Framework::SceneBase* Title::Update() {
    Framework::SceneBase* next = this;

    if (frame > IntroFrames && slide == 0 && !closing) {
        if (Framework::Pressed(Framework::ButtonLeft) && cursor > ItemStart) {
            Resource::PlaySe(Resource::on10_wav);
            cursor -= 1;
            slide = -SlideDistance;
            idle = 0;
        } else if (Framework::Pressed(Framework::ButtonRight) && cursor < ItemQuit) {
            Resource::PlaySe(Resource::on10_wav);
            cursor += 1;
            slide = SlideDistance;
            idle = 0;
        }
        if (Framework::Pressed(Framework::Button1)) {
            Resource::PlaySe(Resource::on03_wav);
            if (cursor == ItemQuit) {
                next = nullptr; // no fade: the program ends after this frame
            } else {
                closing = true;
                fade = FadeOutStart;
            }
            idle = 0;
        }
    }

    if (slide > SlideStep) {
        slide -= SlideStep;
    } else if (slide < -SlideStep) {
        slide += SlideStep;
    } else {
        slide = 0;
    }

    idle += 1;

    if (closing) {
        if (fade <= 0) {
            if (cursor == ItemStart) {
                next = Framework::MakeScene<StageSelect>();
            } else {
                next = Framework::MakeScene<Config>();
            }
        }
        fade -= FadeStep;
    } else if (idle == IdleLimit && next == this) {
        next = Framework::MakeScene<Logo>();
    }

    if (next == this && EscapePressed()) {
        next = nullptr;
    }
    return next;
}

std::int32_t Title::TapTowards(std::int32_t) const {
    if (frame <= IntroFrames || slide != 0 || closing) {
        return 0;
    }
    return cursor > ItemStart ? Platform::BitLeft : Platform::BitButton1;
}

void Title::Draw() {
    Platform::Kit& kit = Platform::GetKit();
    const Framework::Application& app = Framework::Application::Instance();
    const std::int32_t W = app.screenWidth;
    const std::int32_t H = app.screenHeight;
    DrawBackdrop(W, H);
    if (frame > IntroFrames) {
        DrawMenu(W, H);
    }
    if (closing) {
        kit.SetDrawBlendMode(Platform::BlendAlpha, 256 - fade);
        kit.DrawBox(0, 0, W, H, kit.GetColor(0, 0, 0), true);
    }
}

void Title::DrawBackdrop(std::int32_t W, std::int32_t H) const {
    Platform::Kit& kit = Platform::GetKit();
    const std::int32_t f = frame;

    // Backdrop brightness: a triangle wave 16..144..16 with a period of 1024 frames.
    const int b = std::abs(((f / 4 + 128) % 256) - 128) + 16;
    kit.SetDrawBright(b, b, b);

    // Intro offset (0 from frame 1200 on) and the strip's scroll offset.
    const std::int32_t d = std::max(0, 300 - f / 4);
    const std::int32_t w3 = Resource::title3[0].width;
    const std::int32_t h3 = Resource::title3[0].height;
    // Formed in 64 bits: 16 * f would overflow an int32 after about 26 days on this screen.
    const std::int32_t n = w3 > 0 ? static_cast<std::int32_t>((16LL * f) % (4LL * w3)) : 0;

    kit.SetDrawBlendMode(Platform::BlendNone, 255);
    kit.DrawBox(0, 0, W, H, kit.GetColor(0, 0, 95), true);

    kit.SetDrawBlendMode(Platform::BlendAdd, 255);
    kit.DrawImage(W - Resource::title2[0].width, -(d / 2), Resource::title2[0].handle, false);

    kit.SetDrawBlendMode(Platform::BlendNone, 255);
    kit.DrawExtendImage(-n, 256 - d, 4 * w3 - n, 4 * h3 + 256 - d, Resource::title3[0].handle, true);
    kit.DrawExtendImage(4 * w3 - n, 256 - d, 8 * w3 - n, 4 * h3 + 256 - d, Resource::title3[0].handle, true);

    // The logo fades in over the first 255 frames (the kit clamps the parameter).
    kit.SetDrawBright(255, 255, 255);
    kit.SetDrawBlendMode(Platform::BlendAdd, f);
    kit.DrawRotatedImage(W / 2, H / 2, 1.0, 0.0, Resource::title1[0].handle, false, false);
}

void Title::DrawMenu(std::int32_t W, std::int32_t H) const {
    Platform::Kit& kit = Platform::GetKit();
    const Framework::Application& app = Framework::Application::Instance();
    const std::int32_t f = frame;
    const std::int32_t menuY = H / 2 + MenuBelowCentre;

    if (app.highScore != 0) {
        kit.SetDrawBright(255, 255, 255);
        kit.SetDrawBlendMode(Platform::BlendNone, 0);
        DrawHighScoreLine(W - 124, H - 16, app.highScore);
    }

    kit.SetDrawBright(255, 255, 255);
    if (slide == 0) {
        kit.SetDrawBlendMode(Platform::BlendAdd, (56 - f % 32) * 4);
        kit.DrawRotatedImage(W / 2 + slide, menuY, 1.0, 0.0, StillFrame(cursor), false, false);
    } else {
        kit.SetDrawBlendMode(Platform::BlendAdd, 64);
        kit.DrawRotatedImage(W / 2 + slide, menuY, 1.0, 0.0, MovingFrame(cursor), false, false);
    }

    // The neighbours sit half off the screen edges; their places do not scale with W.
    kit.SetDrawBlendMode(Platform::BlendAdd, 64);
    if (cursor > ItemStart) {
        kit.DrawRotatedImage(slide, menuY, 1.0, 0.0, MovingFrame(cursor - 1), false, false);
    }
    if (cursor < ItemQuit) {
        kit.DrawRotatedImage(W + slide, menuY, 1.0, 0.0, MovingFrame(cursor + 1), false, false);
    }

    // Three copies of each arrow pulse 16 frames apart, so the arrows seem to run outwards.
    if (slide == 0) {
        const int arrow = Resource::titlemenu2[0].handle;
        for (int m = 0; m < 3; ++m) {
            const std::int32_t offset = 80 + 16 * m;
            const std::int32_t phase = (f + 128 - 16 * m) % 64;
            kit.SetDrawBlendMode(Platform::BlendAdd, (64 - phase) * 4);
            if (cursor > ItemStart) {
                kit.DrawRotatedImage(W / 2 - offset, menuY, 1.0, 0.0, arrow, false, true);
            }
            if (cursor < ItemQuit) {
                kit.DrawRotatedImage(W / 2 + offset, menuY, 1.0, 0.0, arrow, false, false);
            }
        }
    }
}

} // namespace Scene
