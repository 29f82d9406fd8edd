#include "InkwardenApp/Model/Navigation/AppearanceSettings.h"

#include "InkwardenApp/Platform/FilePreferences.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace inkwarden {
namespace {

class RecordingAppearance final : public Appearance {
public:
    void setColorScheme(ColorScheme scheme) override { applied.push_back(scheme); }
    std::vector<ColorScheme> applied;
};

TEST(AppearanceMode, RawValuesAndLabelsInMenuOrder) {
    std::vector<std::string> raw, labels;
    for (AppearanceMode mode : allAppearanceModes) {
        raw.emplace_back(rawValue(mode));
        labels.emplace_back(menuLabel(mode));
        EXPECT_EQ(appearanceModeFromRawValue(rawValue(mode)), mode);
    }
    EXPECT_EQ(raw, (std::vector<std::string>{"auto", "light", "dark"}));
    EXPECT_EQ(labels, (std::vector<std::string>{"Auto", "Light", "Dark"}));
    for (const char* unknown : {"Dark", "LIGHT", " dark", "dark\n", "", "system"}) {
        EXPECT_EQ(appearanceModeFromRawValue(unknown), std::nullopt) << unknown;
    }
}

TEST(AppearanceSettings, CreationAppliesTheStoredModeWithoutWritingIt) {
    struct Case {
        std::optional<std::string> stored;
        AppearanceMode mode;
        ColorScheme scheme;
    };
    const std::vector<Case> cases = {
        {std::nullopt, AppearanceMode::automatic, ColorScheme::followSystem},
        {"auto", AppearanceMode::automatic, ColorScheme::followSystem},
        {"light", AppearanceMode::light, ColorScheme::light},
        {"dark", AppearanceMode::dark, ColorScheme::dark},
        {"Dark", AppearanceMode::automatic, ColorScheme::followSystem},
        {"", AppearanceMode::automatic, ColorScheme::followSystem},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)"));
        MemoryPreferences preferences;
        if (c.stored) preferences.setString("appearance", *c.stored);
        RecordingAppearance appearance;
        AppearanceSettings settings(preferences, appearance);
        EXPECT_EQ(settings.mode(), c.mode);
        EXPECT_EQ(appearance.applied, std::vector<ColorScheme>{c.scheme});
        EXPECT_EQ(preferences.writes(), c.stored ? 1 : 0) << "creation never writes";
        EXPECT_EQ(preferences.string("appearance"), c.stored) << "an unrecognised value stays until a choice";
    }
}

TEST(AppearanceSettings, AnUnparsablePreferencesFileGivesAutomatic) {
    test::TemporaryDirectory home;
    test::writeFile(home / "preferences.json", "{\"appearance\": \"dark\",");
    FilePreferences preferences(home / "preferences.json");
    RecordingAppearance appearance;
    AppearanceSettings settings(preferences, appearance);
    EXPECT_EQ(settings.mode(), AppearanceMode::automatic);
    EXPECT_EQ(appearance.applied, std::vector<ColorScheme>{ColorScheme::followSystem});

    settings.setMode(AppearanceMode::dark);
    EXPECT_EQ(test::readFile(home / "preferences.json.corrupt"), "{\"appearance\": \"dark\",");
    EXPECT_EQ(FilePreferences(home / "preferences.json").string("appearance"), "dark");
}

TEST(AppearanceSettings, EveryAssignmentSavesAndAppliesButOnlyAChangeNotifies) {
    MemoryPreferences preferences;
    RecordingAppearance appearance;
    AppearanceSettings settings(preferences, appearance);
    std::vector<AppearanceMode> notified;
    settings.signalModeChanged().connect([&](AppearanceMode mode) {
        // Observers see the new mode already in place.
        EXPECT_EQ(settings.mode(), mode);
        notified.push_back(mode);
    });

    settings.setMode(AppearanceMode::dark);
    settings.setMode(AppearanceMode::dark);
    settings.setMode(AppearanceMode::automatic);

    EXPECT_EQ(notified, (std::vector<AppearanceMode>{AppearanceMode::dark, AppearanceMode::automatic}));
    EXPECT_EQ(preferences.writes(), 3);
    EXPECT_EQ(preferences.string("appearance"), "auto");
    EXPECT_EQ(appearance.applied, (std::vector<ColorScheme>{ColorScheme::followSystem, ColorScheme::dark,
                                                            ColorScheme::dark, ColorScheme::followSystem}));
}

}  // namespace
}  // namespace inkwarden
