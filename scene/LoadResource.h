// The first scene: loads the whole resource catalogue, one row per frame (the image sets, then
// the sounds), showing the progress as a percentage in the top-left corner, then hands over to
// the opening logo once button 5 is not in use.
#pragma once

#include "framework/SceneBase.h"
#include "resource/Catalogue.h"

#include <cstdint>

namespace Scene {

class LoadResource : public Framework::SceneBase {
public:
    // Stops any music.
    LoadResource();

    // Loads the next row. A row that fails clears the application's `running` (the program
    // ends after this frame), names the file on stderr and sets the exit code to 1. When every
    // row has been attempted, returns a new Logo while button 5 is off (a GamePlay at the grade
    // and level of the --level option, when given); an Escape press (SceneBase::EscapePressed)
    // ends the program.
    Framework::SceneBase* Update() override;
    // "Now Loading... %3d%%" in white at (0, 0).
    void Draw() override;
    const char* SceneName() const override { return "LoadResource"; }

    // Progress in percent, 0..100, of the rows attempted so far.
    std::int32_t Percent() const;

    bool imagesDone = false;                                // every image row has been attempted
    bool soundsDone = false;                                // every sound row has been attempted
    std::int32_t imageIndex = 0;                            // next image row to load
    std::int32_t soundIndex = 0;                            // next sound row to load
    std::int32_t imageCount = Resource::ImageCatalogueSize; // rows, as the loader reports them
    std::int32_t soundCount = Resource::SoundCatalogueSize;
};

} // namespace Scene
