#include "app/content_check.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/locale_dropdown.hpp"
#include "core/stage_catalogue.hpp"
#include "core/transition_script.hpp"
#include "flow/splash.hpp"
#include "flow/title_manager_script.hpp"
#include "platform/animation_clip.hpp"
#include "platform/audio.hpp"
#include "platform/backends/worker_threads.hpp"
#include "platform/content_files.hpp"
#include "platform/errors.hpp"
#include "platform/localization.hpp"
#include "platform/localized_image.hpp"
#include "platform/registry.hpp"
#include "platform/resources.hpp"
#include "platform/runtime.hpp"
#include "platform/scene_file.hpp"
#include "platform/skeleton_view.hpp"
#include "platform/utf8.hpp"
#include "salon/guest_satisfaction_script.hpp"
#include "salon/main_game_script.hpp"

namespace nail {

namespace {

// Loads controllers as animators name them, once each, keeping the error of one that cannot be loaded.
class ControllerLoader {
 public:
  explicit ControllerLoader(const std::string& assetsDir) : store_(assetsDir) {}

  // The controller, or nullptr with `error` set.
  const engine::CheckedController* load(const std::string& value, std::string& error) {
    auto it = cache_.find(value);
    if (it == cache_.end()) it = cache_.emplace(value, read(value)).first;
    if (const auto* text = std::get_if<std::string>(&it->second)) {
      error = *text;
      return nullptr;
    }
    return &std::get<engine::CheckedController>(it->second);
  }

 private:
  std::variant<engine::CheckedController, std::string> read(const std::string& value) {
    try {
      engine::CheckedController c{store_.controller(value), {}};
      // Clips name the file they came from in findings; inline clips name the controller.
      for (const std::string& name : c.resolved->data.animations)
        for (const auto& clip : store_.library().file(name))
          c.fileOf[clip.get()] = "animations/" + name + ".json";
      const std::size_t hash = value.find('#');
      std::string where = value.substr(0, hash);
      if (hash != std::string::npos) where += ": controller '" + value.substr(hash + 1) + "'";
      for (const auto& clip : c.resolved->clips)
        if (!c.fileOf.count(clip.get())) c.fileOf[clip.get()] = where;
      return c;
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
  }

  engine::ControllerStore store_;
  std::map<std::string, std::variant<engine::CheckedController, std::string>> cache_;
};

void walkAll(const std::vector<std::shared_ptr<engine::SceneObject>>& roots,
             const std::function<void(engine::SceneObject&)>& visit) {
  for (const auto& root : roots)
    root->walk(visit);
}

// What the game's code asks of skeleton views: the guest of every stage (her skin in the stage catalogue)
// and her animation in the two scenes that show her, and the hint's tap.
std::vector<engine::SkeletonNeeds> skeletonNeeds(const StageCatalogue* stages) {
  std::vector<std::string> guests;
  if (stages)
    for (const Stage& stage : stages->stages())
      guests.push_back(stage.guestSkin);
  return {{"scenes/MainMenu2Scene.json", "", "", guests, {"idle"}, "the stage selection"},
          {"scenes/GuestsatisfactionScene.json", "", "", guests, {"ending"}, "the guest's visit"},
          {"", "", "TouchEffect", {}, {"effect"}, "TouchEffect"}};
}

class Checker {
 public:
  Checker(const std::string& assetsDir, const engine::ComponentRegistry& registry, std::ostream& out)
      : dir_(assetsDir), registry_(registry), out_(out), controllers_(assetsDir), pictures_(assetsDir) {}

  // How deep a scene is read. AsBuilt: as a run builds it, with the pictures' headers, and every sound its
  // sound tables name opened (a missing or broken picture and a sound file that cannot be read are findings;
  // a run opens each sound only when it first plays it). Structure: the same without opening sounds, cheap
  // enough for every scene before a run (sound files must still be there). Full: as built, and every picture
  // it names decoded too (--check).
  enum class Depth { Structure, AsBuilt, Full };

  void scene(const std::string& name, Depth depth = Depth::Full) {
    scene_ = "scenes/" + name + ".json";
    try {
      engine::SceneBuilder builder(registry_, dir_, &pictures_);
      built_ = builder.build(name);
    } catch (const std::exception& e) {
      finding(e.what());
      if (depth == Depth::Full) decodePictures();
      return;
    }
    saidInScene_.clear();
    indexed_ = false;
    byName_.clear();
    byType_.clear();
    bool salon = false;
    walkAll(built_.roots, [&salon](engine::SceneObject& o) {
      salon = salon || (o.name() == "MainGameManager" && o.activeSelf() && o.getComponent<MainGameScript>());
    });
    typeChecks(depth != Depth::Structure);
    engine::checkSkeletonViews(
        built_, scene_, skeletons_, [this](const std::string& line) { finding(line); },
        skeletonNeeds(stageCatalogue()), &registry_);
    // The locale list is read only for scenes that show texts.
    bool texts = false;
    walkAll(built_.roots,
            [&texts](engine::SceneObject& o) { texts = texts || o.getComponent<engine::LocalizedImage>(); });
    for (const auto& entry : built_.templates)
      if (entry.second)
        entry.second->walk(
            [&texts](engine::SceneObject& o) { texts = texts || o.getComponent<engine::LocalizedImage>(); });
    if (texts)
      engine::checkLocalizedImages(built_, scene_, locales(), pictures_,
                                   [this](const std::string& line) { finding(line); });
    salonSeen_ = salonSeen_ || salon;
    if (depth == Depth::Full) {
      decodePictures();
      if (texts) decodeTextPictures();
    }
  }

  // The locale list and the texts load. Their codes are kept for the scenes' texts, so the files are read
  // once; a list that cannot be read leaves none (locales() would only find the same error again).
  void localeFiles() {
    localesRead_ = true;
    try {
      engine::Localization::LocaleList list = engine::Localization::checkFiles(dir_);
      locales_ = std::move(list.codes);
      pictureCodes_ = std::move(list.pictureCodes);
      leaveOutFetchedLater();
    } catch (const std::exception& e) {
      finding(e.what());
    }
  }

  // The stage catalogue, read once; a broken one is a finding (reported once) and leaves none.
  const StageCatalogue* stageCatalogue() {
    if (!stagesRead_) {
      stagesRead_ = true;
      try {
        stages_ = StageCatalogue::load(dir_ + "/" + StageCatalogue::kFile);
      } catch (const std::exception& e) {
        finding(e.what());
      }
    }
    return stages_ ? &*stages_ : nullptr;
  }

  // Every skeleton file loads and finds its pictures, and their headers are sound; with `decode`, they
  // decode too.
  void skeletonFiles(bool decode) {
    engine::checkSkeletonFiles(
        dir_, [this](const std::string& line) { finding(line); }, &pictures_, decode);
  }

  // The pictures the game's code chooses by name, which no scene names: decoded, each list named as the code
  // that loads it, under the names that code makes (the trays' and the guests' only with a salon scene),
  // after the scenes, so a picture a scene names is that scene's finding. A picture the code can do without
  // is not a finding when it is absent, except the trays'.
  // With `decode` each is decoded, else only its header is read (before a run).
  void codePictures(bool decode) {
    auto read = [this, decode](const std::string& list, const std::string& path) {
      decoded(list, decode ? pictures_.decodePicture(path) : header(path));
    };
    auto decodeList = [&read](const std::string& list, const std::vector<std::string>& paths) {
      for (const std::string& path : paths)
        read(list, path);
    };
    std::vector<std::string> paths;
    for (int i = 0; i < Splash::kFrameCount; ++i)
      paths.push_back(Splash::framePath(i));
    decodeList("the splash's frames", paths);
    paths.clear();
    for (int digit = 1; digit <= TransitionScript::kTileDigits; ++digit)
      paths.push_back(TransitionScript::tilePath(digit));
    decodeList("the transition's tiles", paths);
    paths.clear();
    for (const std::string& code : locales())
      paths.push_back(engine::LocalizedImage::picturePath(code, LocaleDropdown::kNameText));
    decodeList("the language list's names", paths);
    // The title shows its own picture in every locale (one per picture code, and one before any locale is
    // chosen): a missing one leaves the title without its name, so it is a finding.
    locales();  // reads the list (and its picture codes) if no scene has needed it yet
    std::set<std::string> titles = {TitleManagerScript::kOtherTitle};
    for (const std::string& code : pictureCodes_)
      titles.insert(TitleManagerScript::titlePicture(code));
    for (const std::string& path : titles) {
      if (!pictures_.hasPicture(path))
        finding("the title's pictures: picture '" + path + "': no file '" + dir_ + "/art/" + path + ".png'");
      else
        read("the title's pictures", path);
    }
    const StageCatalogue* stages = stageCatalogue();
    if (!stages) return;
    paths.clear();
    for (const Stage& stage : stages->stages())
      paths.push_back(stage.theme);
    decodeList("the stage selection's themes", paths);
    if (!salonSeen_) return;
    for (int stage = 0; stage < stages->count(); ++stage) {
      const std::string trays = "the salon's tray pictures of stage " + std::to_string(stage + 1);
      std::vector<std::string> trayPictures = stages->stages()[static_cast<std::size_t>(stage)].beads;
      for (const StagePolish& polish : stages->stages()[static_cast<std::size_t>(stage)].polishes) {
        trayPictures.push_back(polish.bottle);
        trayPictures.push_back(polish.brush);
      }
      for (const std::string& path : trayPictures) {
        if (!pictures_.hasPicture(path))
          finding(trays + ": picture '" + path + "': no file '" + dir_ + "/art/" + path + ".png'");
        else
          read(trays, path);
      }
      paths.clear();
      for (const std::string& code : locales())
        paths.push_back(engine::LocalizedImage::picturePath(
            code, stages->stages()[static_cast<std::size_t>(stage)].reaction));
      decodeList("the guest's words of stage " + std::to_string(stage + 1), paths);
    }
  }

  int count() const { return static_cast<int>(seen_.size()); }
  void report(const std::string& line) { finding(line); }
  // The locale list as `other` read it (what it found is its own finding).
  void takeLocales(const Checker& other) {
    localesRead_ = true;
    locales_ = other.locales_;
    pictureCodes_ = other.pictureCodes_;
  }
  // Whether a scene read so far was a salon (the trays' code pictures are checked only then).
  bool sawSalon() const { return salonSeen_; }
  void sawSalon(bool seen) { salonSeen_ = salonSeen_ || seen; }
  int messages() const { return messages_; }

 private:
  // What each component type checks of its own (TypeBuilder::check), on every component of the scene and
  // its templates.
  class TypeCheckContext : public engine::ComponentCheckContext {
   public:
    TypeCheckContext(Checker& checker, bool opensFiles) : checker_(checker), opensFiles_(opensFiles) {}
    void report(const std::string& line) override { checker_.finding(line); }
    const std::string& sceneFile() const override { return checker_.scene_; }
    const engine::BuiltScene& scene() const override { return checker_.built_; }
    std::string place(const engine::Component& component) const override {
      return checker_.scene_ + ": object '" + (component.hasObject() ? component.object().name() : "") + "'";
    }
    bool opensFiles() const override { return opensFiles_; }
    engine::AudioSystem& audio() override { return checker_.audio_; }
    engine::Resources& pictures() override { return checker_.pictures_; }
    const std::string& contentDir() const override { return checker_.dir_; }
    const engine::ComponentRegistry& registry() const override { return checker_.registry_; }
    const engine::CheckedController* controller(const std::string& value, std::string& error) override {
      return checker_.controllers_.load(value, error);
    }
    engine::SkeletonStore& skeletons() override { return checker_.skeletons_; }
    bool firstInScene(const std::string& key) override { return checker_.saidInScene_.insert(key).second; }
    void countMessage() override { ++checker_.messages_; }
    const std::vector<engine::SceneObject*>& objectsNamed(const std::string& name) override {
      checker_.indexScene();
      static const std::vector<engine::SceneObject*> none;
      auto it = checker_.byName_.find(name);
      return it == checker_.byName_.end() ? none : it->second;
    }
    const std::vector<engine::Component*>& componentsOf(std::type_index type) override {
      checker_.indexScene();
      static const std::vector<engine::Component*> none;
      auto it = checker_.byType_.find(type);
      return it == checker_.byType_.end() ? none : it->second;
    }

   private:
    Checker& checker_;
    bool opensFiles_;
  };

  void typeChecks(bool opensFiles) {
    TypeCheckContext context(*this, opensFiles);
    auto visit = [&](engine::SceneObject& o) {
      for (const auto& component : o.components()) {
        const engine::ComponentType* type = registry_.find(std::type_index(typeid(*component)));
        if (type && type->check) type->check(*component, context);
      }
    };
    walkAll(built_.roots, visit);
    for (const auto& entry : built_.templates)
      if (entry.second) entry.second->walk(visit);
  }

  // The scene's objects by name and components by type, made on first use.
  void indexScene() {
    if (indexed_) return;
    indexed_ = true;
    walkAll(built_.roots, [this](engine::SceneObject& o) {
      byName_[o.name()].push_back(&o);
      for (const auto& component : o.components())
        byType_[std::type_index(typeid(*component))].push_back(component.get());
    });
  }

  void finding(const std::string& line) {
    // A line may quote a broken file's bytes: written escaped, as the log writes them.
    if (seen_.insert(line).second) out_ << engine::printableText(line) << "\n";
  }

  // A run decodes a picture when it first draws it; here every picture the scene named is decoded, the first
  // scene that names one reporting it.
  void decodePictures() {
    for (const std::string& problem : pictures_.decodeNewPictures())
      decoded(scene_, problem);
  }

  // What is wrong with the header of the picture at `path`, "" when nothing is (or it is not there).
  std::string header(const std::string& path) {
    try {
      pictures_.pictureOrError(path);
    } catch (const engine::ContentError& e) {
      return e.what();
    }
    return "";
  }

  // A picture that does not decode is one finding, under the first scene or list that names it.
  void decoded(const std::string& where, const std::string& problem) {
    if (!problem.empty() && brokenPictures_.insert(problem).second) finding(where + ": " + problem);
  }

  // The text pictures of the scene's LocalizedImages in every locale: a run loads the selected locale's when
  // it shows the text, so each locale's is decoded here (a missing one is checkLocalizedImages's finding).
  void decodeTextPictures() {
    auto visit = [this](engine::SceneObject& o) {
      const auto* text = o.getComponent<engine::LocalizedImage>();
      if (!text || text->textId.empty()) return;
      for (const std::string& code : locales())
        decoded(scene_, pictures_.decodePicture(
                            engine::LocalizedImage::picturePath(code, text->textId, text->number)));
    };
    walkAll(built_.roots, visit);
    for (const auto& entry : built_.templates)
      if (entry.second) entry.second->walk(visit);
  }

  // The locale codes of the content's list, read once the way the game reads them (by localeFiles() when it
  // ran); a list that cannot be read is a finding and leaves none to check texts against.
  const std::vector<std::string>& locales() {
    if (!localesRead_) {
      localesRead_ = true;
      try {
        engine::Runtime runtime(registry_, {.contentDir = dir_});
        engine::Localization list(runtime, dir_);
        list.initializeNow();
        locales_ = list.availableLocales();
        pictureCodes_ = list.availablePictureCodes();
        leaveOutFetchedLater();
      } catch (const std::exception& e) {
        finding(e.what());
      }
    }
    return locales_;
  }

  // The browser's first package holds the texts of the fallback language only: locale/texts-fetched.json
  // ({"codes": ["ko", ...]}, written by scripts/web_package.py) names the languages whose text pictures the
  // page fetches while the game runs. The build drew and checked those; a run's check leaves them out.
  void leaveOutFetchedLater() {
    const std::string file = dir_ + "/locale/texts-fetched.json";
    if (engine::contentPathKind(file) == engine::PathKind::None) return;
    const engine::Json table = engine::readJsonFile(file);
    if (!table.is_object() || !table.contains("codes") || !table["codes"].is_array())
      throw engine::ContentError(file + ": expected {\"codes\": [locale codes]}");
    for (const engine::Json& code : table["codes"]) {
      if (!code.is_string()) throw engine::ContentError(file + ": codes: expected locale codes");
      for (std::size_t i = 0; i < locales_.size(); ++i) {
        if (locales_[i] != code.get<std::string>()) continue;
        locales_.erase(locales_.begin() + static_cast<std::ptrdiff_t>(i));
        pictureCodes_.erase(pictureCodes_.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
  }

  std::string dir_;
  const engine::ComponentRegistry& registry_;
  std::ostream& out_;
  ControllerLoader controllers_;
  // The content's pictures: the scenes' authored pictures are read through it too, so an unreadable one is a
  // finding.
  engine::Resources pictures_;
  // Opens the sound files the sound tables name and reads their headers (no device: nothing plays).
  engine::AudioSystem audio_;
  std::vector<std::string> locales_;
  std::vector<std::string> pictureCodes_;  // each locale's, in the order of locales_
  bool localesRead_ = false;
  std::set<std::string> seen_;
  // The decoding problems already reported, so a picture two scenes name is one finding.
  std::set<std::string> brokenPictures_;
  bool salonSeen_ = false;
  bool stagesRead_ = false;
  std::optional<StageCatalogue> stages_;
  int messages_ = 0;

  std::string scene_;
  engine::BuiltScene built_;
  engine::SkeletonStore skeletons_{dir_};
  // The problems said once a scene (ComponentCheckContext::firstInScene).
  std::set<std::string> saidInScene_;
  bool indexed_ = false;
  std::unordered_map<std::string, std::vector<engine::SceneObject*>> byName_;
  std::unordered_map<std::type_index, std::vector<engine::Component*>> byType_;
};

}  // namespace

std::string firstScene(const std::string& assetsDir) {
  for (const char* name : kFirstScenes) {
    // One that cannot even be looked at is the first scene all the same: loading it says why.
    try {
      if (!engine::isContentFile(assetsDir + "/scenes/" + name + ".json")) continue;
    } catch (const engine::ContentError&) {
    }
    return name;
  }
  return "";
}

namespace {

// The scenes of the content folder, sorted; fragments ("_" first) are only read as parts of others.
std::vector<std::string> contentScenes(const std::string& folder) {
  std::vector<std::string> scenes = engine::contentFileNames(folder, ".json");
  std::erase_if(scenes, [](const std::string& name) { return name.rfind('_', 0) == 0; });
  return scenes;
}

}  // namespace

int checkBeforeRun(const engine::ComponentRegistry& registry, const std::string& assetsDir,
                   const std::string& scene, std::ostream& out) {
  // Any scene may come next (the menus, the salon, the guest's room lead to one another): each is read
  // for its structure, so one that cannot load stops the game here and not half way through a stage.
  std::vector<std::string> others;
  std::string unlisted;  // why the scenes could not be listed
  try {
    for (const std::string& name : contentScenes(assetsDir + "/scenes"))
      if (name != scene) others.push_back(name);
  } catch (const engine::ContentError& e) {
    unlisted = e.what();
  }
  // The skeleton files, the start scene as built and each other scene are read by checkers of their own,
  // side by side where there are worker threads; their findings are then told in that order, each once, as
  // one checker reading them one after the other tells them.
  struct Part {
    std::ostringstream said;
    bool salon = false;
  };
  // The locale list and texts first, once: every scene's texts are checked against them.
  Part locales;
  Checker localeChecker(assetsDir, registry, locales.said);
  localeChecker.localeFiles();
  // Part 0: the skeleton files; 1: the start scene as built; then each other scene.
  std::vector<Part> parts(2 + others.size());
  engine::runWorkerShares(
      engine::haveWorkerThreads() ? engine::workerShareCount(static_cast<int>(parts.size())) : 1,
      [&](int share, int shares) {
        for (std::size_t i = static_cast<std::size_t>(share); i < parts.size();
             i += static_cast<std::size_t>(shares)) {
          Checker checker(assetsDir, registry, parts[i].said);
          if (i == 0) {
            checker.skeletonFiles(false);
          } else {
            checker.takeLocales(localeChecker);
            checker.stageCatalogue();
            if (i == 1)
              checker.scene(scene, Checker::Depth::AsBuilt);
            else
              checker.scene(others[i - 2], Checker::Depth::Structure);
          }
          parts[i].salon = checker.sawSalon();
        }
      });
  std::set<std::string> told;
  int findings = 0;
  auto tell = [&](const std::string& said) {
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);)
      if (told.insert(line).second) {
        out << line << "\n";
        ++findings;
      }
  };
  // In the order one checker reads them: the skeleton files, the locale files, the scenes.
  tell(parts[0].said.str());
  tell(locales.said.str());
  for (std::size_t i = 1; i < parts.size(); ++i)
    tell(parts[i].said.str());
  // The pictures the game's code names: a run would find a missing one only when it shows it.
  std::ostringstream last;
  Checker checker(assetsDir, registry, last);
  if (!unlisted.empty()) checker.report(unlisted);
  checker.takeLocales(localeChecker);
  for (const Part& part : parts)
    checker.sawSalon(part.salon);
  checker.codePictures(false);
  tell(last.str());
  return findings == 0 ? 0 : 1;
}

int runContentCheck(const engine::ComponentRegistry& registry, const std::string& assetsDir,
                    std::ostream& out) {
  const std::string folder = assetsDir + "/scenes";
  std::vector<std::string> scenes;
  try {
    scenes = contentScenes(folder);
  } catch (const engine::ContentError& e) {
    out << e.what() << "\n";
    return 1;
  }
  if (scenes.empty()) {
    out << "content check: no scenes in '" << folder << "'\n";
    return 1;
  }

  Checker checker(assetsDir, registry, out);
  checker.skeletonFiles(true);
  checker.localeFiles();
  checker.stageCatalogue();
  if (firstScene(assetsDir).empty()) {
    std::string names;
    for (const char* name : kFirstScenes)
      names += (names.empty() ? "" : " or ") + std::string("scenes/") + name + ".json";
    checker.report(assetsDir + ": no first scene: the game opens on " + names);
  }
  for (const std::string& name : scenes)
    checker.scene(name);
  checker.codePictures(true);

  out << "content check: " << scenes.size() << " scene" << (scenes.size() == 1 ? "" : "s") << ", "
      << checker.messages() << " action message" << (checker.messages() == 1 ? "" : "s") << ", "
      << checker.count() << " finding" << (checker.count() == 1 ? "" : "s") << "\n";
  return checker.count() == 0 ? 0 : 1;
}

}  // namespace nail
