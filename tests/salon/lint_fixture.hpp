// The content linter on the small salon: a content folder whose object "Actor" carries one message.
//
//   LintContent content("nextani/1//ani1");
//   content.check();          // 0 clean, 1 with findings; content.output holds the linter's lines
#pragma once

#include <filesystem>
#include <sstream>
#include <string>

#include "app/content_check.hpp"
#include "salon_fixture.hpp"
#include "support/headless.hpp"

namespace salon_test {

// A content folder with the services, the sound table, the locales, an empty start scene, the small salon and
// the shipped art without the zoomed background. The
// object "Actor" plays a clip "bad" whose one event at 0.5 s carries `message`.
class LintContent {
 public:
  explicit LintContent(const std::string& message, const std::string& function = "setActionInfo") {
    namespace fs = std::filesystem;
    const fs::path assets = testing_support::assetsDir();
    fs::create_directory_symlink(assets / "sounds", dir.path() / "sounds");
    fs::create_directory_symlink(assets / "locale", dir.path() / "locale");
    // The shipped art but the zoomed background, which a "changeBG/1" record then finds missing.
    fs::copy(assets / "art", dir.path() / "art", fs::copy_options::recursive);
    fs::remove(dir.path() / "art" / "MainGame" / "bg_zoom.png");
    // The pointing finger's tap without pictures, as the rest of this content has none.
    dir.write("skeletons/GuideFinger.json",
              R"({"bones": [{"name": "root"}], "slots": [], "skins": {"default": {}},
                  "animations": {"effect": {"duration": 0.9}}})");
    fs::create_directories(dir.path() / "scenes");
    dir.write("scenes/StartScene.json", R"({"objects": []})");
    fs::copy_file(assets / "scenes" / "_services.json", dir.path() / "scenes" / "_services.json");
    fs::copy_file(assets / "stages.json", dir.path() / "stages.json");

    std::string controllers = salon_test::controllers();
    // The fixture's own failing record would be a finding of every case.
    controllers.replace(controllers.find("nextani/x//ani2"), 15, "nextani/2//ani2");
    const std::string actor = salon_test::controller({salon_test::clip("bad", 0.5, function, message)});
    controllers.replace(controllers.rfind('}'), 1, ",\n\"Actor\": " + actor + "\n}");
    dir.write("animations/Fx.json", controllers);

    std::string scene = salon_test::salonScene();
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
