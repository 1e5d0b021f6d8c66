/*
 * Holds the image and sound records together with the tables that tie each one to its file name,
 * and works out the folder those files are in. The tables point at the records, so code walking a
 * table reads and resets the same objects that other code names directly. Paths are built on
 * demand: ResourcePath asks ResourceRoot, which takes the override if one is set and otherwise
 * searches the disk through FindResourceRoot.
 */
#include "resource/Catalogue.h"

#include "framework/settings/InstallLayout.h"
#include "platform/Files.h"

#include <algorithm>
#include <string>

namespace Resource {

// A new array or sound record also needs a row in its table below, or ResetCatalogue and SoundName
// will not reach it.
ImageFrame logo[48];
ImageFrame title1[1];
ImageFrame title2[1];
ImageFrame title3[1];
ImageFrame titlemenu1[8];
ImageFrame titlemenu2[2];
ImageFrame back1[1];
ImageFrame back2[4];
ImageFrame backcfg[1];
ImageFrame fish[64];
ImageFrame pond[1];
ImageFrame player[16];
ImageFrame marker[8];
ImageFrame fishhook[1];
ImageFrame bridge[8];
ImageFrame sysmes[4];
ImageFrame ascii8[128];
ImageFrame help[16];
ImageFrame splash01[8];
ImageFrame splash02[8];
ImageFrame splash03[8];
ImageFrame star[1];

SoundEntry furusato1_mp3;
SoundEntry furusato2_mp3;
SoundEntry barado_mp3;
SoundEntry moon_mp3;
SoundEntry water01_a_wav;
SoundEntry mizu07_wav;
SoundEntry on03_wav;
SoundEntry on10_wav;
SoundEntry buble03_wav;
SoundEntry swing32_wav;
SoundEntry voice016_a_wav;
SoundEntry coin03_wav;
SoundEntry coin06_wav;
SoundEntry fall00_wav;
SoundEntry alarm01_wav;

// Columns times rows must not exceed the length of the row's array, because ResetCatalogue writes
// that many frames: logo has 6 by 8, which is 48.
const ImageCatalogueRow ImageCatalogue[ImageCatalogueSize] = {
    {logo, "logo", 6, 8, 32, 32},
    {title1, "title1", 1, 1, 512, 256},
    {title2, "title2", 1, 1, 512, 512},
    {title3, "title3", 1, 1, 512, 128},
    {titlemenu1, "titlemenu1", 2, 4, 128, 64},
    {titlemenu2, "titlemenu2", 2, 1, 64, 64},
    {back1, "back1", 1, 1, 640, 256},
    {back2, "back2", 1, 4, 256, 128},
    {backcfg, "backcfg", 1, 1, 512, 256},
    {fish, "fish", 8, 8, 32, 32},
    {pond, "pond", 1, 1, 512, 512},
    {player, "player", 8, 2, 64, 64},
    {marker, "marker", 4, 2, 64, 64},
    {fishhook, "fishhook", 1, 1, 64, 64},
    {bridge, "bridge", 1, 8, 128, 64},
    {sysmes, "sysmes", 1, 4, 512, 128},
    {ascii8, "ascii8", 16, 8, 8, 8},
    {help, "help", 4, 4, 32, 32},
    {splash01, "splash01", 1, 8, 64, 64},
    {splash02, "splash02", 1, 8, 64, 64},
    {splash03, "splash03", 1, 8, 64, 64},
    {star, "star", 1, 1, 64, 64},
};

// Every catalogue sound is kind 1, the four pieces of music included: they play through the
// sound path at the effect volume.
const SoundCatalogueRow SoundCatalogue[SoundCatalogueSize] = {
    {&furusato1_mp3, "furusato1.mp3", SoundKindSound},
    {&furusato2_mp3, "furusato2.mp3", SoundKindSound},
    {&barado_mp3, "barado.mp3", SoundKindSound},
    {&moon_mp3, "moon.mp3", SoundKindSound},
    {&water01_a_wav, "water01_a.wav", SoundKindSound},
    {&mizu07_wav, "mizu07.wav", SoundKindSound},
    {&on03_wav, "on03.wav", SoundKindSound},
    {&on10_wav, "on10.wav", SoundKindSound},
    {&buble03_wav, "buble03.wav", SoundKindSound},
    {&swing32_wav, "swing32.wav", SoundKindSound},
    {&voice016_a_wav, "voice016_a.wav", SoundKindSound},
    {&coin03_wav, "coin03.wav", SoundKindSound},
    {&coin06_wav, "coin06.wav", SoundKindSound},
    {&fall00_wav, "fall00.wav", SoundKindSound},
    {&alarm01_wav, "alarm01.wav", SoundKindSound},
};

namespace {

// Empty means no override, so SetResourceRoot with an empty string brings the search back.
std::string resourceRootOverride;

} // namespace

const char* SoundName(const SoundEntry* entry) {
    if (entry == nullptr) {
        return nullptr;
    }
    for (const SoundCatalogueRow& row : SoundCatalogue) {
        if (row.entry == entry) {
            return row.name;
        }
    }
    // No row has this address, so the entry may be a copy of a record: match it by handle and
    // kind, the first row in table order winning. Negative handles are kept out, as two of them
    // being equal would not identify a sound.
    for (const SoundCatalogueRow& row : SoundCatalogue) {
        if (entry->handle >= 0 && row.entry->handle == entry->handle && row.entry->kind == entry->kind) {
            return row.name;
        }
    }
    return nullptr;
}

// The tables are const but hold pointers, so the records behind them can still be overwritten with
// default values.
void ResetCatalogue() {
    for (const ImageCatalogueRow& row : ImageCatalogue) {
        std::fill_n(row.frames, row.columns * row.rows, ImageFrame{});
    }
    for (const SoundCatalogueRow& row : SoundCatalogue) {
        *row.entry = SoundEntry{};
    }
}

// Tries the working directory first, then the program's own folder, then the installed data
// directory; the first existing folder wins.
std::string FindResourceRoot(const std::string& programDir) {
    static const std::string local = "Resource";
    if (Platform::IsFolder(local)) {
        return local;
    }
    // An empty program folder would turn the next candidate into "/Resource", at the root of the
    // file system.
    if (programDir.empty()) {
        return local;
    }
    const std::string beside = programDir + "/Resource";
    if (Platform::IsFolder(beside)) {
        return beside;
    }
    const std::string installed = Framework::InstalledDataDirectory(programDir) + "/Resource";
    if (Platform::IsFolder(installed)) {
        return installed;
    }
    // Nothing was found, but callers still get a usable relative name rather than an empty string.
    return local;
}

// The result is not cached: without an override each call checks the disk again, so a change of
// working directory can change the answer. An override is returned without checking that it
// exists.
std::string ResourceRoot() {
    if (!resourceRootOverride.empty()) {
        return resourceRootOverride;
    }
    return FindResourceRoot(Platform::ProgramFolder());
}

void SetResourceRoot(const std::string& root) {
    resourceRootOverride = root;
}

// With the root "Resource", folder "a" and file "b.wav" this gives "Resource/a/b.wav". The folder
// must not be null, as it is appended as a C string.
std::string ResourcePath(const char* folder, const std::string& file) {
    return ResourceRoot() + "/" + folder + "/" + file;
}

} // namespace Resource
