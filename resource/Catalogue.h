// Every picture and sound of the game, loaded once at start-up by the loading screen and kept
// for the whole run in global tables named after their files. Handles belong to the kit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Resource {

// One frame of an image set.
struct ImageFrame {
    std::int32_t handle = -1; // the kit's image handle of this frame
    std::int32_t width = 0;   // frame width in pixels
    std::int32_t height = 0;  // frame height in pixels
};

enum SoundKind : std::int32_t { SoundKindNone = 0, SoundKindSound = 1, SoundKindMusic = 2 };

struct SoundEntry {
    std::int32_t handle = -1; // -1 when not loaded
    std::int32_t kind = SoundKindNone;
};

// Image sets: frame k is the cell in column k % columns, row k / columns.
extern ImageFrame logo[48];      // 6x8 of 32x32
extern ImageFrame title1[1];     // 512x256
extern ImageFrame title2[1];     // 512x512
extern ImageFrame title3[1];     // 512x128
extern ImageFrame titlemenu1[8]; // 2x4 of 128x64
extern ImageFrame titlemenu2[2]; // 2x1 of 64x64
extern ImageFrame back1[1];      // 640x256
extern ImageFrame back2[4];      // 1x4 of 256x128
extern ImageFrame backcfg[1];    // 512x256
extern ImageFrame fish[64];      // 8x8 of 32x32
extern ImageFrame pond[1];       // 512x512
extern ImageFrame player[16];    // 8x2 of 64x64
extern ImageFrame marker[8];     // 4x2 of 64x64
extern ImageFrame fishhook[1];   // 64x64
extern ImageFrame bridge[8];     // 1x8 of 128x64
extern ImageFrame sysmes[4];     // 1x4 of 512x128
extern ImageFrame ascii8[128];   // 16x8 of 8x8, glyph k = character 32 + k
extern ImageFrame help[16];      // 4x4 of 32x32
extern ImageFrame splash01[8];   // 1x8 of 64x64
extern ImageFrame splash02[8];   // 1x8 of 64x64
extern ImageFrame splash03[8];   // 1x8 of 64x64
extern ImageFrame star[1];       // 64x64

// Sounds, named after their files ('.' becomes '_').
extern SoundEntry furusato1_mp3;
extern SoundEntry furusato2_mp3;
extern SoundEntry barado_mp3;
extern SoundEntry moon_mp3;
extern SoundEntry water01_a_wav;
extern SoundEntry mizu07_wav;
extern SoundEntry on03_wav;
extern SoundEntry on10_wav;
extern SoundEntry buble03_wav;
extern SoundEntry swing32_wav;
extern SoundEntry voice016_a_wav;
extern SoundEntry coin03_wav;
extern SoundEntry coin06_wav;
extern SoundEntry fall00_wav;
extern SoundEntry alarm01_wav;

// Most frames one image set may have (the loaders refuse larger grids).
constexpr int MaxFrames = 4096;

struct ImageCatalogueRow {
    ImageFrame* frames; // the image set to fill
    const char* name;   // file name without extension
    std::int32_t columns;
    std::int32_t rows;
    std::int32_t frameWidth;
    std::int32_t frameHeight;
};

struct SoundCatalogueRow {
    SoundEntry* entry;
    const char* name; // file name with extension
    std::int32_t kind;
};

constexpr int ImageCatalogueSize = 22;
constexpr int SoundCatalogueSize = 15;
extern const ImageCatalogueRow ImageCatalogue[ImageCatalogueSize]; // in load order
extern const SoundCatalogueRow SoundCatalogue[SoundCatalogueSize]; // in load order

// Loads "<ResourceRoot()>/image/<name>.bmp", else "<name>.img" through the kit, else the .img
// file read as bytes and decoded by CreateImageSetFromImg. Fills the handles of
// frames[0 .. columns*rows-1] (sizes are the caller's business). True when loaded; on failure
// the frames are left as they were.
bool LoadImageSet(ImageFrame* frames, const char* name, int columns, int rows, int frameWidth, int frameHeight);
// The image set from the bytes of an .img file: a bitmap file with every byte complemented,
// whose first two bytes are replaced by the bitmap signature (so they may hold anything).
// Fills frames[0 .. columns*rows-1] through the kit's in-memory loader with transparency on.
// True when decoded; on failure (fewer than two bytes, an empty grid, the kit refusing the
// picture) the frames are left as they were.
bool CreateImageSetFromImg(ImageFrame* frames, std::vector<unsigned char> bytes, int columns, int rows, int frameWidth,
                           int frameHeight);
// Loads "<ResourceRoot()>/sound/<file>"; kind 1 as a sound with three buffers at the settings'
// effect volume, kind 2 as music. The handle, -1 on failure, 0 for another kind (nothing loaded).
std::int32_t LoadSoundFile(const char* file, std::int32_t kind);
// Loads catalogue row `row`; *count is set to the catalogue's size. 0 or -1 (row outside the
// table or not loadable). A loaded image row gets the catalogue's frame size in every frame; a
// sound row's entry gets its handle (-1 on failure) and kind. Each loaded row is traced as
// {"event":"load","name":<set or file name>}.
std::int32_t LoadImageEntry(std::int32_t row, std::int32_t* count);
std::int32_t LoadSoundEntry(std::int32_t row, std::int32_t* count);
// Makes `entry` the looping background music (nullptr stops it). Asking for the pair already
// current changes nothing, even with music turned off; otherwise the current piece stops and,
// when music is on, `entry` starts looped from its start. With music off the current pair
// becomes none. Traced as {"event":"bgm","name":...} when the current pair changes (null for
// none). 0.
std::int32_t ChangeBgm(const SoundEntry* entry);
// Plays the effect once from its start when effects are on (traced as {"event":"se"}). 0.
std::int32_t PlaySe(const SoundEntry& entry);
// Forgets the current music without stopping it (tests and start-up).
void ResetBgm();
// The current background music pair: {-1, 0} when none.
SoundEntry CurrentBgm();

// File name of a catalogue sound ("on03.wav"): the row whose entry is `entry`, else the row
// whose entry holds the same loaded handle and kind. nullptr when no row matches.
const char* SoundName(const SoundEntry* entry);
// Puts every image set and sound entry back to "not loaded" (tests and tools).
void ResetCatalogue();

// The folder that holds image/ and sound/: the one given to SetResourceRoot, else
// FindResourceRoot for the running program.
std::string ResourceRoot();
// The first that exists of: "Resource" in the working directory; "<programDir>/Resource" (a
// desktop launcher starts a portable game elsewhere); "<prefix>/share/games/wadamoku/Resource"
// for a program installed as "<prefix>/games/wadamoku". "Resource" when none does (loading then
// fails and says which file). programDir "" (unknown) skips the last two.
std::string FindResourceRoot(const std::string& programDir);
// Overrides the resource folder (tests, tools); an empty string restores the automatic choice.
void SetResourceRoot(const std::string& root);
// "<ResourceRoot()>/<folder>/<file>", e.g. ResourcePath("sound", "on03.wav").
std::string ResourcePath(const char* folder, const std::string& file);

} // namespace Resource
