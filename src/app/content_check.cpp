#include "app/content_check.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <typeindex>
#include <variant>
#include <vector>

#include "core/action_message.hpp"
#include "core/locale_dropdown.hpp"
#include "core/sound_manager.hpp"
#include "core/transition_script.hpp"
#include "flow/ani_script.hpp"
#include "flow/main_menu_script2.hpp"
#include "flow/splash.hpp"
#include "flow/title_manager_script.hpp"
#include "platform/animation_clip.hpp"
#include "platform/animator.hpp"
#include "platform/audio.hpp"
#include "platform/errors.hpp"
#include "platform/localization.hpp"
#include "platform/localized_image.hpp"
#include "platform/physics2d.hpp"
#include "platform/registry.hpp"
#include "platform/resources.hpp"
#include "platform/runtime.hpp"
#include "platform/scene_file.hpp"
#include "platform/skeleton_view.hpp"
#include "platform/ui.hpp"
#include "salon/base_object_script.hpp"
#include "salon/guest_satisfaction_script.hpp"
#include "salon/main_game_script.hpp"

namespace nail {

namespace {

namespace fs = std::filesystem;

// An animator controller as the linter reads it: its data, the clip of each state and the file of each clip.
struct Controller {
  std::shared_ptr<const engine::ResolvedController> resolved;
  std::map<const engine::AnimationClip*, std::string> fileOf;
  const engine::AnimatorControllerData& data() const { return resolved->data; }
  const std::vector<std::shared_ptr<const engine::AnimationClip>>& clips() const { return resolved->clips; }
};

// Loads controllers as animators name them, once each, keeping the error of one that cannot be loaded.
class ControllerLoader {
 public:
  explicit ControllerLoader(const std::string& assetsDir) : store_(assetsDir) {}

  // The controller, or nullptr with `error` set.
  const Controller* load(const std::string& value, std::string& error) {
    auto it = cache_.find(value);
    if (it == cache_.end()) it = cache_.emplace(value, read(value)).first;
    if (const auto* text = std::get_if<std::string>(&it->second)) {
      error = *text;
      return nullptr;
    }
    return &std::get<Controller>(it->second);
  }

 private:
  std::variant<Controller, std::string> read(const std::string& value) {
    try {
      Controller c{store_.controller(value), {}};
      // Clips name the file they came from in findings; inline clips name the controller.
      for (const std::string& name : c.data().animations)
        for (const auto& clip : store_.library().file(name))
          c.fileOf[clip.get()] = "animations/" + name + ".json";
      const std::size_t hash = value.find('#');
      std::string where = value.substr(0, hash);
      if (hash != std::string::npos) where += ": controller '" + value.substr(hash + 1) + "'";
      for (const auto& clip : c.clips())
        if (!c.fileOf.count(clip.get())) c.fileOf[clip.get()] = where;
      return c;
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
  }

  engine::ControllerStore store_;
  std::map<std::string, std::variant<Controller, std::string>> cache_;
};

// Where a message comes from, for the finding's line.
struct Place {
  std::string file;
  std::string clip;
  float time = 0;
  std::string object;
  std::string scene;

  std::string text() const {
    std::ostringstream s;
    s << file << ": clip '" << clip << "' at " << time << " s (object '" << object << "', " << scene << ")";
    return s.str();
  }
};

void walkAll(const std::vector<std::shared_ptr<engine::SceneObject>>& roots,
             const std::function<void(engine::SceneObject&)>& visit) {
  for (const auto& root : roots)
    root->walk(visit);
}

// What the game's code asks of skeleton views: the guest of a stage ("guest" + stage number) and her
// animation in the two scenes that show her, and the hint's tap.
std::vector<engine::SkeletonNeeds> skeletonNeeds() {
  const std::vector<std::string> guests{"guest1", "guest2", "guest3", "guest4", "guest5"};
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
    mg_ = nullptr;
    menu_ = nullptr;
    sound_ = nullptr;
    missingControllerReported_ = false;
    missingMenuReported_ = false;
    walkAll(built_.roots, [this](engine::SceneObject& o) {
      if (!mg_ && o.name() == "MainGameManager" && o.activeSelf()) mg_ = o.getComponent<MainGameScript>();
      if (!menu_ && o.name() == kStageSelectManager && o.activeSelf())
        menu_ = o.getComponent<MainMenuScript2>();
      if (!sound_) sound_ = o.getComponent<SoundManager>();
    });
    auto visit = [this](engine::SceneObject& o) {
      std::vector<engine::Animator*> animators;
      o.getComponents(animators);
      for (engine::Animator* a : animators)
        animator(o, *a);
    };
    walkAll(built_.roots, visit);
    for (const auto& entry : built_.templates)
      if (entry.second) entry.second->walk(visit);
    if (depth != Depth::Structure) openSounds();
    if (mg_) walkAll(built_.roots, [this](engine::SceneObject& o) { trayControls(o); });
    engine::checkSkeletonViews(
        built_, scene_, skeletons_, [this](const std::string& line) { finding(line); }, skeletonNeeds(),
        &registry_);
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
    if (depth == Depth::Full) {
      decodePictures();
      if (texts) decodeTextPictures();
      salonSeen_ = salonSeen_ || mg_;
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
    } catch (const std::exception& e) {
      finding(e.what());
    }
  }

  // Every skeleton file loads and finds its pictures, and they decode.
  void skeletonFiles() {
    engine::checkSkeletonFiles(
        dir_, [this](const std::string& line) { finding(line); }, &pictures_);
  }

  // The pictures the game's code chooses by name, which no scene names: decoded, each list named as the code
  // that loads it, under the names that code makes (the trays' and the guests' only with a salon scene),
  // after the scenes, so a picture a scene names is that scene's finding. A picture the code can do without
  // is not a finding when it is absent, except the trays'.
  void codePictures() {
    auto decodeList = [this](const std::string& list, const std::vector<std::string>& paths) {
      for (const std::string& path : paths)
        decoded(list, pictures_.decodePicture(path));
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
        decoded("the title's pictures", pictures_.decodePicture(path));
    }
    if (!salonSeen_) return;
    for (int stage = 0; stage <= GuestSatisfactionScript::kLastStage; ++stage) {
      const std::string trays = "the salon's tray pictures of stage " + std::to_string(stage + 1);
      for (const std::string& path : MainGameScript::trayPictures(stage)) {
        if (!pictures_.hasPicture(path))
          finding(trays + ": picture '" + path + "': no file '" + dir_ + "/art/" + path + ".png'");
        else
          decoded(trays, pictures_.decodePicture(path));
      }
      paths.clear();
      for (const std::string& code : locales())
        paths.push_back(
            engine::LocalizedImage::picturePath(code, GuestSatisfactionScript::reactionText(stage)));
      decodeList("the guest's words of stage " + std::to_string(stage + 1), paths);
    }
  }

  int count() const { return static_cast<int>(seen_.size()); }
  void report(const std::string& line) { finding(line); }
  int messages() const { return messages_; }

 private:
  void finding(const std::string& line) {
    if (seen_.insert(line).second) out_ << line << "\n";
  }

  // Opens every sound file of every sound table in the scene, as its first play would: one that cannot be
  // read is a finding naming the table, the entry and the reason. Each file is opened once a check (audio_
  // keeps it); the same broken file is one finding.
  void openSounds() {
    auto visit = [this](engine::SceneObject& o) {
      std::vector<SoundManager*> managers;
      o.getComponents(managers);
      for (SoundManager* manager : managers) {
        AudioClipSCDictionary& table = manager->soundContainer.audios;
        for (const SoundEntry* entry : table.entries()) {
          try {
            table.open(*entry, audio_);
          } catch (const std::exception& e) {
            finding(e.what());
          }
        }
      }
    };
    walkAll(built_.roots, visit);
    for (const auto& entry : built_.templates)
      if (entry.second) entry.second->walk(visit);
  }

  // A run decodes a picture when it first draws it; here every picture the scene named is decoded, the first
  // scene that names one reporting it.
  void decodePictures() {
    for (const std::string& problem : pictures_.decodeNewPictures())
      decoded(scene_, problem);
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
      } catch (const std::exception& e) {
        finding(e.what());
      }
    }
    return locales_;
  }

  void animator(engine::SceneObject& obj, const engine::Animator& anim) {
    std::string error;
    const Controller* c = controllers_.load(anim.controller, error);
    if (!c) {
      finding(scene_ + ": object '" + obj.name() + "': controller \"" + anim.controller + "\": " + error);
      return;
    }
    std::set<const engine::AnimationClip*> done;
    for (const auto& clip : c->clips()) {
      if (!done.insert(clip.get()).second) continue;
      for (const engine::AnimationEvent& event : clip->events) {
        Place place{c->fileOf.at(clip.get()), clip->name, event.time, obj.name(), scene_};
        if (!received(obj, event.function))
          finding(place.text() + ": calls '" + event.function + "', which no component of '" + obj.name() +
                  "' has");
        playedState(obj, event, place);
        if (event.function == "setActionInfo") message(event.argument, place);
        // The salon's relay takes setAniEnd too, for its hint's end; on a stage-selection relay it carries a
        // message of that scene's commands.
        if (event.function == "setAniEnd" && obj.getComponent<AniScript>())
          menuMessage(event.argument, place);
      }
    }
  }

  // An event that plays a state of its own object's animator (the relay's setPlayAni) or an animation of its
  // skeleton view (setAnimation) needs that state or animation: in a looping clip it would fail on every
  // pass.
  void playedState(engine::SceneObject& obj, const engine::AnimationEvent& event, const Place& place) {
    if (event.function == "setPlayAni" && obj.getComponent<BaseObjectScript>()) {
      const auto* own = obj.getComponent<engine::Animator>();
      std::string error;
      const Controller* c = own ? controllers_.load(own->controller, error) : nullptr;
      if (c && !c->data().findState(event.argument))
        finding(place.text() + ": calls setPlayAni('" + event.argument + "'), but the animator of '" +
                obj.name() + "' has no state '" + event.argument + "'");
    } else if (event.function == "setAnimation") {
      const auto* view = obj.getComponent<engine::SkeletonView>();
      if (!view || view->skeleton.empty()) return;
      try {
        if (!skeletons_.skeleton(view->skeleton)->findAnimation(event.argument))
          finding(place.text() + ": calls setAnimation('" + event.argument + "'), but the skeleton '" +
                  view->skeleton + "' of '" + obj.name() + "' has no animation '" + event.argument + "'");
      } catch (const std::exception&) {
        // A skeleton that does not load is reported by the skeleton view check.
      }
    }
  }

  // The tray's buttons that choose a polish, a bead shape or a bead colour name an index the controller's
  // tables hold (in every stage, for the polishes).
  void trayControls(engine::SceneObject& obj) {
    const auto* button = obj.getComponent<engine::Button>();
    if (!button) return;
    for (const engine::Button::Binding& b : button->onClick) {
      if (b.target.get() != &mg_->object()) continue;
      const int* arg = std::get_if<int>(&b.arg);
      if (!arg) continue;
      const std::string call = scene_ + ": object '" + obj.name() + "': its button calls " + b.op + "(" +
                               std::to_string(*arg) + ")";
      // "outside the 10 polishes of stage 1" (`one` and `many` name the entries).
      auto outside = [&](std::size_t count, const std::string& one, const std::string& many) {
        return *arg < 0 || static_cast<std::size_t>(*arg) >= count
                   ? call + ", outside the " + std::to_string(count) + " " + (count == 1 ? one : many)
                   : std::string();
      };
      std::string problem;
      if (b.op == "selectManicure") {
        for (std::size_t stage = 0; stage < mg_->Colors.size() && problem.empty(); ++stage) {
          const std::string of = " of stage " + std::to_string(stage + 1);
          problem = outside(mg_->Colors[stage].colors.size(), "polish" + of, "polishes" + of);
        }
      } else if (b.op == "selectBeads") {
        problem = outside(kBeadShapes, "bead shape", "bead shapes");
      } else if (b.op == "selectBeadsColor") {
        problem = outside(mg_->BeadsColors.size(), "colour of BeadsColors", "colours of BeadsColors");
      }
      if (!problem.empty()) finding(problem);
    }
  }

  bool received(const engine::SceneObject& obj, const std::string& function) const {
    for (const auto& component : obj.components()) {
      const engine::ComponentType* type = registry_.find(std::type_index(typeid(*component)));
      if (type && type->findOp(function)) return true;
    }
    return false;
  }

  // --- Messages ---

  // One record under check: its text and where its findings go.
  struct Record {
    std::string text;
    const Place& place;
  };

  void problem(const Record& r, const std::string& what) {
    finding(r.place.text() + ": record '" + r.text + "': " + what);
  }

  // A message for the relays of one controller: counted, then split into records, each read by that
  // controller's own parser (what it rejects is a finding) and what it accepts checked against the scene by
  // `check`. Without the controller every message is dropped, said once a scene (`dropped`).
  template <class Parse, class Check>
  void walkMessage(const std::string& msg, const Place& place, bool listened, bool& droppedReported,
                   const char* dropped, Parse parse, Check check) {
    ++messages_;
    if (!listened) {
      if (!droppedReported) finding(place.text() + ": " + dropped);
      droppedReported = true;
      return;
    }
    for (const std::string& text : splitMessage(msg, "|")) {
      if (text.empty()) continue;
      Record r{text, place};
      const auto parsed = parse(text);
      if (!parsed.error.empty()) {
        problem(r, parsed.error);
        continue;
      }
      std::visit([&](const auto& record) { check(r, record); }, parsed.record);
    }
  }

  // A "delay" record's deferred action as `parsed` read it; nullptr, with the finding, when it cannot run.
  template <class Deferred>
  const Deferred* deferred(const Record& r, const DelayRecord& d,
                           const ParsedRecord<std::optional<Deferred>>& parsed) {
    if (!parsed.error.empty()) {
      problem(r, parsed.error);
      return nullptr;
    }
    if (!parsed.record) {
      problem(r, "the deferred action '" + d.fields[2] + "' does nothing (only \"nextani\" is deferred)");
      return nullptr;
    }
    return &*parsed.record;
  }

  void message(const std::string& msg, const Place& place) {
    walkMessage(
        msg, place, mg_ != nullptr, missingControllerReported_,
        "the scene has no active 'MainGameManager' with a MainGameScript; its relays drop every message",
        [](const std::string& text) { return parseSalonRecord(text); },
        [this](const Record& r, const auto& record) { check(r, record); });
  }

  void check(const Record& r, const UnknownRecord& unknown) {
    problem(r, "unknown keyword '" + unknown.keyword + "'");
  }
  void check(const Record&, const AniEndRecord&) {}
  void check(const Record&, const PaintRecord&) {}
  void check(const Record&, const ResultRecord&) {}

  void check(const Record& r, const PlayRecord& play) {
    // At run time a node without an animator plays nothing; here that is worth a line too.
    engine::SceneObject* node = resolve(r, play.object, play.child);
    if (!node) return;
    if (!play.state) {
      problem(r, play.stateMissing);
      return;
    }
    state(r, node, *play.state, false);
  }

  void check(const Record& r, const VisibilityRecord& v) { resolve(r, v.object, v.child); }

  void check(const Record& r, const BringInRecord& b) {
    if (engine::SceneObject* node = table(r, b.object)) state(r, node, b.state, false);
  }

  void check(const Record& r, const FuncRecord& f) {
    if (f.op == FuncOp::unknown) problem(r, "unknown func operation '" + f.name + "'");
  }

  void check(const Record& r, const ChangeBGRecord& bg) {
    const std::string path = MainGameScript::backgroundPath(bg.background);
    if (path.empty()) return;
    if (!pictures_.hasPicture(path))
      problem(r, "background picture '" + path + "' has no asset");
    else if (const std::string broken = pictures_.decodePicture(path); !broken.empty())
      problem(r, "background " + broken);
  }

  void check(const Record& r, const SoundRecord& snd) {
    if (sound_ && !sound_->soundContainer.audios.contains(snd.clip))
      problem(r, "sound '" + snd.clip + "' is not in the sound table");
  }

  void check(const Record& r, const DelayRecord& d) {
    // The deferred action is parsed when its wait ends; here it is parsed at once.
    const auto parsed = parseDeferredPlay(d.fields);
    const DeferredPlay* play = deferred(r, d, parsed);
    if (!play) return;
    if (play->child.empty()) {
      problem(r, "a deferred action always looks its child name up: an empty one finds nothing");
      return;
    }
    if (engine::SceneObject* node = lookUp(r, deferredNodeScope(play->object), play->object, play->child))
      state(r, node, play->state, false);
  }

  void check(const Record& r, const GuideRecord& g) {
    const int kind = *g.kind;
    const std::string& target = *g.target;
    const std::string& hint = *g.hint;
    engine::SceneObject* hints = table(r, *g.step);
    if ((kind == kGuideHintState || kind == kGuidePointAtChild) && !anywhere(target, true))
      problem(r, "no node named '" + target + "' with a 2D collider: the guide can never be completed");
    if (hints) {
      if (kind == kGuideHintState) {
        state(r, hints, hint, true);
      } else if (kind == kGuidePointAtChild) {
        if (!mg_->findChildObject(hints, hint))
          problem(r, "the hint anchor '" + hint + "' is not under object " + std::to_string(*g.step));
      } else if (kind == kGuidePointAtFingers) {
        std::optional<int> fingers = parseActionInt(hint);
        if (!fingers)
          problem(r, "field 4 '" + hint + "' is not a whole number");
        else if (*fingers < 0 || *fingers > 5)
          problem(r, "finger count " + hint + " is outside 0 to 5");
        else
          for (int i = 1; i <= *fingers; ++i)
            if (!mg_->findChildObject(hints, target + "_" + std::to_string(i)))
              problem(r, "the finger anchor '" + target + "_" + std::to_string(i) + "' is not under object " +
                             std::to_string(*g.step));
      } else {
        problem(r, "guide kind " + std::to_string(kind) + " shows no hint and matches no touch");
      }
    }
    if (g.nextObject)
      if (engine::SceneObject* node = table(r, *g.nextObject)) state(r, node, *g.nextState, true);
  }

  // --- The stage selection's messages, read with its own command table ---

  void menuMessage(const std::string& msg, const Place& place) {
    walkMessage(
        msg, place, menu_ != nullptr, missingMenuReported_,
        "the scene has no active 'MainMenu2Manager' with a MainMenuScript2; its AniScript relays drop "
        "every message",
        [](const std::string& text) { return parseMenuRecord(text); },
        [this](const Record& r, const auto& record) { checkMenu(r, record); });
  }

  void checkMenu(const Record& r, const UnknownRecord& unknown) {
    problem(r,
            "unknown keyword '" + unknown.keyword + "' (the stage selection knows delay, aniend, nextani)");
  }
  void checkMenu(const Record&, const AniEndRecord&) {}
  void checkMenu(const Record& r, const ScenePlayRecord& play) { named(r, play.name, play.state); }
  void checkMenu(const Record& r, const DelayRecord& d) {
    const auto parsed = parseDeferredScenePlay(d.fields);
    if (const DeferredScenePlay* play = deferred(r, d, parsed)) named(r, play->name, play->state);
  }

  // A node the stage selection finds by name in the scene, and the state it plays there.
  void named(const Record& r, const std::string& name, const std::string& stateName) {
    engine::SceneObject* node = anywhere(name);
    if (!node) {
      problem(r, "no node named '" + name + "' in the scene");
      return;
    }
    state(r, node, stateName, false);
  }

  // --- Lookups, as the interpreter makes them, on the scene as built ---

  engine::SceneObject* table(const Record& r, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= mg_->mainObjects.size()) {
      problem(r, "object index " + std::to_string(index) + " is outside mainObjects (" +
                     std::to_string(mg_->mainObjects.size()) + " entries)");
      return nullptr;
    }
    engine::SceneObject* o = mg_->mainObjects[static_cast<std::size_t>(index)].get();
    if (!o) problem(r, "object index " + std::to_string(index) + " is an empty entry of mainObjects");
    return o;
  }

  engine::SceneObject* resolve(const Record& r, int index, const std::string& child) {
    return lookUp(r, nodeScope(index, child), index, child);
  }

  // The interpreter's lookup in `scope`, with a finding when it finds nothing.
  engine::SceneObject* lookUp(const Record& r, NodeScope scope, int index, const std::string& child) {
    engine::SceneObject* node = nullptr;
    std::string under;
    switch (scope) {
      case NodeScope::Entry:
        return table(r, index);
      case NodeScope::UnderCanvas: {
        engine::Canvas* canvas = mg_->mainCanvas.get();
        node = mg_->findChildObject(canvas ? &canvas->object() : nullptr, child);
        under = "under the main canvas";
        break;
      }
      case NodeScope::Scene:
        node = anywhere(child);
        under = "in the scene";
        break;
      case NodeScope::UnderEntry: {
        engine::SceneObject* base = table(r, index);
        if (!base) return nullptr;
        node = mg_->findChildObject(base, child);
        under = "under object " + std::to_string(index) + " ('" + base->name() + "')";
        break;
      }
    }
    if (!node) problem(r, "no node named '" + child + "' " + under);
    return node;
  }

  // A node of that name anywhere in the built scene (it may be shown before the record runs).
  engine::SceneObject* anywhere(const std::string& name, bool withCollider = false) {
    engine::SceneObject* found = nullptr;
    walkAll(built_.roots, [&](engine::SceneObject& o) {
      if (!found && o.name() == name && (!withCollider || o.getComponent<engine::Collider2D>())) found = &o;
    });
    return found;
  }

  void state(const Record& r, engine::SceneObject* node, const std::string& name, bool throughRelay) {
    if (throughRelay && !node->getComponent<BaseObjectScript>()) {
      problem(r, "'" + node->name() + "' has no BaseObjectScript, so '" + name + "' never plays on it");
      return;
    }
    auto* anim = node->getComponent<engine::Animator>();
    if (!anim) {
      problem(r, "'" + node->name() + "' has no animator to play '" + name + "'");
      return;
    }
    std::string error;
    const Controller* c = controllers_.load(anim->controller, error);
    if (c && !c->data().findState(name))
      problem(r, "the animator of '" + node->name() + "' has no state '" + name + "'");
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
  int messages_ = 0;

  std::string scene_;
  engine::BuiltScene built_;
  engine::SkeletonStore skeletons_{dir_};
  MainGameScript* mg_ = nullptr;
  MainMenuScript2* menu_ = nullptr;
  SoundManager* sound_ = nullptr;
  bool missingControllerReported_ = false;
  bool missingMenuReported_ = false;
};

}  // namespace

std::string firstScene(const std::string& assetsDir) {
  for (const char* name : kFirstScenes)
    if (fs::is_regular_file(fs::path(assetsDir) / "scenes" / (std::string(name) + ".json"))) return name;
  return "";
}

namespace {

// The scenes of the content folder, sorted; fragments ("_" first) are only read as parts of others.
std::vector<std::string> contentScenes(const fs::path& folder, std::error_code& ec) {
  std::vector<std::string> scenes;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const fs::path& p = entry.path();
    if (entry.is_regular_file() && p.extension() == ".json" && p.stem().string().rfind('_', 0) != 0)
      scenes.push_back(p.stem().string());
  }
  std::sort(scenes.begin(), scenes.end());
  return scenes;
}

}  // namespace

int checkBeforeRun(const engine::ComponentRegistry& registry, const std::string& assetsDir,
                   const std::string& scene, std::ostream& out) {
  Checker checker(assetsDir, registry, out);
  checker.localeFiles();
  checker.scene(scene, Checker::Depth::AsBuilt);
  // Any scene may come next (the menus, the salon, the guest's room lead to one another): each is read
  // for its structure, so one that cannot load stops the game here and not half way through a stage.
  std::error_code ec;
  for (const std::string& name : contentScenes(fs::path(assetsDir) / "scenes", ec))
    if (name != scene) checker.scene(name, Checker::Depth::Structure);
  return checker.count() == 0 ? 0 : 1;
}

int runContentCheck(const engine::ComponentRegistry& registry, const std::string& assetsDir,
                    std::ostream& out) {
  const fs::path folder = fs::path(assetsDir) / "scenes";
  std::error_code ec;
  const std::vector<std::string> scenes = contentScenes(folder, ec);
  if (ec || scenes.empty()) {
    out << "content check: no scenes in '" << folder.string() << "'\n";
    return 1;
  }

  Checker checker(assetsDir, registry, out);
  checker.skeletonFiles();
  checker.localeFiles();
  if (firstScene(assetsDir).empty()) {
    std::string names;
    for (const char* name : kFirstScenes)
      names += (names.empty() ? "" : " or ") + std::string("scenes/") + name + ".json";
    checker.report(assetsDir + ": no first scene: the game opens on " + names);
  }
  for (const std::string& name : scenes)
    checker.scene(name);
  checker.codePictures();

  out << "content check: " << scenes.size() << " scene" << (scenes.size() == 1 ? "" : "s") << ", "
      << checker.messages() << " action message" << (checker.messages() == 1 ? "" : "s") << ", "
      << checker.count() << " finding" << (checker.count() == 1 ? "" : "s") << "\n";
  return checker.count() == 0 ? 0 : 1;
}

}  // namespace nail
