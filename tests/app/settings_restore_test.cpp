// What the player sets stays: a run on the shipped menu sets a volume, a language or full screen, and a
// second host on the same preference folder starts with it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "core/game_manager.hpp"
#include "core/locale_dropdown.hpp"
#include "core/singleton.hpp"
#include "core/sound_manager.hpp"
#include "platform/dropdown.hpp"
#include "platform/host.hpp"
#include "platform/localization.hpp"
#include "platform/preferences.hpp"
#include "platform/script_input.hpp"
#include "platform/slider.hpp"
#include "support/headless.hpp"

namespace {

using testing_support::Headless;
using testing_support::TempDir;

struct SettingCase {
  const char* name;
  // prefs.json before the first run ("" for none).
  std::string storedBefore{};
  // Input of the first run on the main menu, whose settings popup opens at frame 10. The effect track runs
  // from x 790 to 1250 at y 600, the music track at y 420.
  std::string script{};
  // The language picked in the popup's list (-1: none).
  int pickLanguage = -1;
  // What the next run starts with.
  float effect = 1.0f;
  float music = 0.8f;  // the authored volumes
  const char* locale = "en";
  bool fullscreen = false;
};

void PrintTo(const SettingCase& c, std::ostream* out) {
  *out << c.name;
}

const SettingCase kCases[] = {
    {.name = "EffectsAtAQuarter", .script = "20 down 905 600\n21 up 905 600\n", .effect = 0.25f},
    {.name = "MusicOff", .script = "30 down 800 420\n31 move 700 420\n32 up 700 420\n", .music = 0.0f},
    {.name = "Japanese", .pickLanguage = 9, .locale = "ja"},
    {.name = "FullScreen", .script = "40 fullscreen\n", .fullscreen = true},
    {.name = "FullScreenAndBack", .script = "40 fullscreen\n45 fullscreen\n"},
    {.name = "AllAtOnce",
     .script = "20 down 1135 600\n21 up 1135 600\n30 down 1020 420\n31 up 1020 420\n40 fullscreen\n",
     .pickLanguage = 0,
     .effect = 0.75f,
     .music = 0.5f,
     .locale = "ko",
     .fullscreen = true},
    // A store written before the levels were kept: the muted flag silences, the other source stays as
    // authored.
    {.name = "OnlyTheOldMutedFlags", .storedBefore = R"({"BGMMuted": 0, "EffectMuted": 1})", .effect = 0.0f},
    {.name = "LevelsOutOfRangeAreClamped",
     .storedBefore = R"({"BGMVolume": -3, "EffectVolume": 5000})",
     .effect = 1.0f,
     .music = 0.0f},
    {.name = "ALanguageNoLongerInTheList", .storedBefore = R"({"LanguageIdx": 99})"},
};

class SettingsRestore : public ::testing::TestWithParam<SettingCase> {
 protected:
  static std::unique_ptr<Headless> open(const TempDir& prefs) {
    return std::make_unique<Headless>(testing_support::assetsDir(), testing_support::fullRegistry(), 1,
                                      testing_support::HeadlessOptions{.prefsDir = prefs.path().string()});
  }
  static nail::SoundManager& sound(Headless& run) {
    return nail::Singleton<nail::SoundManager>::Instance(run.runtime);
  }
};

TEST_P(SettingsRestore, SetRestartReadBack) {
  const SettingCase& c = GetParam();
  TempDir prefs;
  if (!c.storedBefore.empty()) prefs.write("prefs.json", c.storedBefore);
  {
    std::unique_ptr<Headless> first = open(prefs);
    engine::ScriptInput input = engine::ScriptInput::parse("10 tap-object BtnSettings\n" + c.script, "set");
    first->host->setInputSource(&input);
    first->runtime.loadSceneNow("MainMenuScene");
    first->frames(50);
    if (c.pickLanguage >= 0) {
      engine::SceneObject* list = first->runtime.find("LanguageList");
      ASSERT_NE(list, nullptr);
      list->requireComponent<engine::Dropdown>().setValue(c.pickLanguage);
      first->frames(1);
    }
    first->host->setInputSource(nullptr);
    EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 0);
  }

  std::unique_ptr<Headless> next = open(prefs);
  next->runtime.loadSceneNow("MainMenuScene");
  // The locale list is read at the end of the first frame, the stored language selected in the next.
  next->frames(3);
  EXPECT_FLOAT_EQ(sound(*next).effectSource->channel().volume(), c.effect);
  EXPECT_FLOAT_EQ(sound(*next).bgmSource->channel().volume(), c.music);
  EXPECT_EQ(next->runtime.localization().selectedCode(), c.locale);
  EXPECT_EQ(next->host->fullscreen(), c.fullscreen);

  // The popup's sliders show the restored levels.
  engine::ScriptInput open = engine::ScriptInput::parse("5 tap-object BtnSettings\n", "open");
  next->host->setInputSource(&open);
  next->frames(8);
  next->host->setInputSource(nullptr);
  engine::SceneObject* effect = next->runtime.find("EffectVolume");
  ASSERT_NE(effect, nullptr);
  EXPECT_FLOAT_EQ(effect->findPath("Slider")->requireComponent<engine::Slider>().value(), c.effect);
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsRestore, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SettingCase>& info) { return info.param.name; });

TEST(SettingsRestore, TheOldKeysAreStillWrittenBesideTheLevels) {
  TempDir prefs;
  {
    std::unique_ptr<Headless> run =
        std::make_unique<Headless>(testing_support::assetsDir(), testing_support::fullRegistry(), 1,
                                   testing_support::HeadlessOptions{.prefsDir = prefs.path().string()});
    run->runtime.loadSceneNow("MainMenuScene");
    run->frames(1);
    auto& sound = nail::Singleton<nail::SoundManager>::Instance(run->runtime);
    sound.SetEffectVolume(0.0f);
    sound.SetBGMVolume(0.3f);
  }
  engine::Preferences store(prefs.path().string());
  EXPECT_EQ(store.getInt("EffectMuted", -1), 1);
  EXPECT_EQ(store.getInt("EffectVolume", -1), 0);
  EXPECT_EQ(store.getInt("BGMMuted", -1), 0);
  EXPECT_EQ(store.getInt("BGMVolume", -1), 300);
}

}  // namespace
