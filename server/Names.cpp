#include "server/Names.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace Server {

namespace {

[[noreturn]] void Fail(const char* what, UErrorCode status) {
    throw std::runtime_error(std::string("ICU: ") + what + ": " + u_errorName(status));
}

struct SpoofCheckerClose {
    void operator()(USpoofChecker* checker) const { uspoof_close(checker); }
};

// The checks of one string, at the moderately restrictive level: one script, or Latin with one
// more that is not Cyrillic, Greek or Cherokee (whose letters pass for Latin ones). One checker
// serves every thread: ICU's checks of a string are safe to run at once on a shared one.
const USpoofChecker* Checker() {
    static const std::unique_ptr<USpoofChecker, SpoofCheckerClose> checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<USpoofChecker, SpoofCheckerClose> made(uspoof_open(&status));
        if (U_FAILURE(status)) {
            Fail("uspoof_open", status);
        }
        uspoof_setChecks(made.get(),
                         USPOOF_RESTRICTION_LEVEL | USPOOF_INVISIBLE | USPOOF_MIXED_NUMBERS | USPOOF_HIDDEN_OVERLAY,
                         &status);
        uspoof_setRestrictionLevel(made.get(), USPOOF_MODERATELY_RESTRICTIVE);
        if (U_FAILURE(status)) {
            Fail("uspoof_setChecks", status);
        }
        return made;
    }();
    return checker.get();
}

const icu::Normalizer2& Nfc() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        Fail("Normalizer2::getNFCInstance", status);
    }
    return *nfc;
}

// `text` as UTF-16, or nullopt when it is not UTF-8 (ICU's decoder refuses overlong forms,
// surrogates, code points past U+10FFFF and cut sequences).
std::optional<icu::UnicodeString> FromUtf8(std::string_view text) {
    if (text.size() > INT32_MAX / 2) {
        return std::nullopt;
    }
    icu::UnicodeString out;
    // No more UTF-16 units than UTF-8 bytes.
    UChar* buffer = out.getBuffer(static_cast<int32_t>(text.size()) + 1);
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(buffer, out.getCapacity(), &length, text.data(), static_cast<int32_t>(text.size()), &status);
    out.releaseBuffer(U_SUCCESS(status) ? length : 0);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return out;
}

icu::UnicodeString NfcOf(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString nfc = Nfc().normalize(text, status);
    if (U_FAILURE(status)) {
        Fail("NFC", status);
    }
    return nfc;
}

std::string ToUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// C0 and C1 controls, DEL, the line and paragraph separators, the byte order mark, and the
// bidirectional embeddings, overrides and isolates, which would reorder the rest of a table row.
// (The left-to-right, right-to-left and Arabic letter marks only steer the name's own
// punctuation: they pass.)
bool IsControl(UChar32 c) {
    const std::int8_t type = u_charType(c);
    return type == U_CONTROL_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR || c == 0xFEFF ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::uint32_t CategoryMask(UChar32 c) {
    return static_cast<std::uint32_t>(U_GET_GC_MASK(c));
}

// Shown as nothing or as a gap: default-ignorable characters (U+200B, the Hangul fillers, the
// soft hyphen, tags...), white space of any width, and the blank Braille pattern.
bool IsBlank(UChar32 c) {
    return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) || u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) ||
           c == 0x2800;
}

std::string CodePointName(UChar32 c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

// The spoof checker's refusal, in words, for the first check that failed.
std::string SpoofProblem(std::int32_t failed) {
    if (failed & USPOOF_RESTRICTION_LEVEL) {
        return "the name mixes scripts that are not written together, so it could pass for another name (Latin may go "
               "with one other script, but not Cyrillic, Greek or Cherokee, whose letters look like Latin ones)";
    }
    if (failed & USPOOF_INVISIBLE) {
        return "the name repeats a combining mark on one letter, which shows as one mark";
    }
    if (failed & USPOOF_MIXED_NUMBERS) {
        return "the name mixes digits of different scripts";
    }
    if (failed & USPOOF_HIDDEN_OVERLAY) {
        return "the name puts a dot above a letter that already has one, which hides it";
    }
    return "the name could pass for another name";
}

} // namespace

std::optional<std::string> NameProblem(std::string_view name) {
    if (name.empty()) {
        return "the name is empty";
    }
    const auto text = FromUtf8(name);
    if (!text) {
        return "the name is not UTF-8";
    }
    const icu::UnicodeString nfc = NfcOf(*text);
    bool visible = false;
    int marks = 0;
    int mostMarks = 0;
    for (std::int32_t i = 0; i < nfc.length(); i = nfc.moveIndex32(i, 1)) {
        const UChar32 c = nfc.char32At(i);
        if (IsControl(c)) {
            return "the name holds a control character (" + CodePointName(c) + ")";
        }
        marks = CategoryMask(c) & U_GC_M_MASK ? marks + 1 : 0;
        mostMarks = std::max(mostMarks, marks);
        visible = visible || (!IsBlank(c) && (CategoryMask(c) & (U_GC_L_MASK | U_GC_N_MASK | U_GC_S_MASK)));
    }
    if (static_cast<std::size_t>(nfc.countChar32()) > MaxNameCodePoints) {
        return "the name is longer than " + std::to_string(MaxNameCodePoints) + " characters";
    }
    if (!visible) {
        return "the name shows no letter, number or symbol (spaces, punctuation and invisible characters alone are not "
               "a name)";
    }
    if (mostMarks > MaxCombiningMarks) {
        return "the name has more than " + std::to_string(MaxCombiningMarks) + " combining marks on one letter";
    }
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t failed = uspoof_check2UnicodeString(Checker(), nfc, nullptr, &status);
    if (U_FAILURE(status)) {
        Fail("uspoof_check2", status);
    }
    if (failed != 0) {
        return SpoofProblem(failed);
    }
    return std::nullopt;
}

std::string NormalName(std::string_view name) {
    return ToUtf8(NfcOf(icu::UnicodeString::fromUTF8(name)));
}

std::string NameSkeleton(std::string_view name) {
    // Blanks first: invisible characters dropped, white space one space between words.
    const icu::UnicodeString nfc = NfcOf(icu::UnicodeString::fromUTF8(name));
    icu::UnicodeString words;
    bool space = false;
    for (std::int32_t i = 0; i < nfc.length(); i = nfc.moveIndex32(i, 1)) {
        const UChar32 c = nfc.char32At(i);
        if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
            continue;
        }
        if (IsBlank(c)) {
            space = !words.isEmpty();
            continue;
        }
        if (space) {
            words.append(UChar32(' '));
            space = false;
        }
        words.append(c);
    }
    // The skeleton of the case-folded skeleton: a capital that passes for a small letter ("I" for
    // "l") meets it, and so does one whose small letter passes for others ("M", "m", "rn").
    const auto skeleton = [](const icu::UnicodeString& text) {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString out;
        uspoof_getSkeletonUnicodeString(Checker(), 0, text, out, &status);
        if (U_FAILURE(status)) {
            Fail("uspoof_getSkeleton", status);
        }
        return out;
    };
    return ToUtf8(skeleton(skeleton(words).foldCase()));
}

std::string NameSkeletonVersion() {
    UVersionInfo version;
    u_getVersion(version);
    char text[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(version, text);
    return text;
}

std::optional<std::string> TextProblem(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, text.size(), c);
        if (c < 0) {
            return "the replay is not UTF-8 text (byte " + std::to_string(at) + ")";
        }
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') {
            return "the replay holds a control character (byte " + std::to_string(at) + ")";
        }
    }
    return std::nullopt;
}

} // namespace Server
