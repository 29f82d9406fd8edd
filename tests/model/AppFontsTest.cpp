#include "InkwardenApp/Model/Page/AppFonts.h"

#include "support/TemporaryDirectory.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <string>

namespace inkwarden {
namespace {

// The file fontconfig picks for family, as GTK would ask for it.
std::filesystem::path matchedFile(const char* family) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::filesystem::path file;
    FcChar8* path = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        file = reinterpret_cast<const char*>(path);
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return file;
}

TEST(AppFonts, TheBundledFontsAnswerToTheirFamilyNames) {
    const auto fonts = std::filesystem::path(INKWARDEN_BIN_DIR) / "Inkwarden_InkwardenApp.bundle/fonts";
    EXPECT_NE(matchedFile("Newsreader").parent_path(), fonts);

    const auto registered = registerFonts(fonts);

    EXPECT_EQ(registered,
              (std::vector<std::filesystem::path>{fonts / "Newsreader-Variable.ttf", fonts / "Geist-Variable.ttf",
                                                  fonts / "GeistMono-Variable.ttf"}));
    EXPECT_EQ(matchedFile("Newsreader"), fonts / "Newsreader-Variable.ttf");
    EXPECT_EQ(matchedFile("Geist"), fonts / "Geist-Variable.ttf");
    EXPECT_EQ(matchedFile("GeistMono"), fonts / "GeistMono-Variable.ttf");
}

TEST(AppFonts, MissingFilesAreSkipped) {
    test::TemporaryDirectory fonts;
    std::filesystem::copy_file(
        std::filesystem::path(INKWARDEN_BIN_DIR) / "Inkwarden_InkwardenApp.bundle/fonts/Geist-Variable.ttf",
        fonts / "Geist-Variable.ttf");
    EXPECT_EQ(registerFonts(fonts.path()), std::vector<std::filesystem::path>{fonts / "Geist-Variable.ttf"});
}

}  // namespace
}  // namespace inkwarden
