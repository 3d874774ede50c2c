// The content linter on the small salon: a content folder whose object "Actor" carries one message.
//
//   LintContent content("nextani/1//ani1");
//   content.check();          // 0 clean, 1 with findings; content.output holds the linter's lines
#pragma once

#include <filesystem>
#include <sstream>
#include <string>

#include "salon/content_check.hpp"
#include "salon_fixture.hpp"
#include "support/headless.hpp"

namespace salon_test {

// A content folder with the services, the sound table, the locales, an empty start scene and the small salon,
// but no art beyond the transition tiles the services name: so the background pictures are missing. The
// object "Actor" plays a clip "bad" whose one event at 0.5 s carries `message`.
class LintContent {
 public:
  explicit LintContent(const std::string& message, const std::string& function = "setActionInfo") {
    namespace fs = std::filesystem;
    const fs::path assets = testing_support::assetsDir();
    fs::create_directory_symlink(assets / "sounds", dir.path() / "sounds");
    fs::create_directory_symlink(assets / "locale", dir.path() / "locale");
    fs::create_directories(dir.path() / "art");
    for (const char* tile : {"Transition1.png", "Transition2.png"})
      fs::copy_file(assets / "art" / tile, dir.path() / "art" / tile);
    fs::create_directories(dir.path() / "scenes");
    dir.write("scenes/StartScene.json", R"({"objects": []})");
    fs::copy_file(assets / "scenes" / "_services.json", dir.path() / "scenes" / "_services.json");

    std::string controllers = salon_test::controllers();
    // The fixture's own failing record would be a finding of every case.
    controllers.replace(controllers.find("nextani/x//ani2"), 15, "nextani/2//ani2");
    const std::string actor = salon_test::controller({salon_test::clip("bad", 0.5, function, message)});
    controllers.replace(controllers.rfind('}'), 1, ",\n\"Actor\": " + actor + "\n}");
    dir.write("animations/Fx.json", controllers);

    std::string scene = salon_test::salonScene();
    // The background picture is left out, so that a "changeBG" record finds it missing.
    const std::string bg = R"({"type": "SpriteRenderer", "sprite": "MainGame/BG"})";
    scene.replace(scene.find(bg), bg.size(), R"({"type": "SpriteRenderer"})");
    const std::string loose = R"({"name": "Loose"},)";
    scene.replace(scene.find(loose), loose.size(),
                  loose + R"({"name": "Actor", "components": )" + salon_test::relayed("Actor") + "},");
    dir.write("scenes/Salon.json", scene);
  }

  // Runs the linter; returns its status and keeps its output.
  int check() {
    std::ostringstream out;
    const int status = nail::runContentCheck(testing_support::fullRegistry(), dir.path().string(), out);
    output = out.str();
    return status;
  }

  testing_support::TempDir dir;
  std::string output;
};

}  // namespace salon_test
