/*
 * Plays skeleton animations on scene objects and turns each pose into an ordered list of pictures
 * to draw. onCreate() loads the shared skeleton data, builds the pose and joins the runtime's
 * system, whose pass in the Skeletons phase calls update() on active views. An update advances the
 * entry's time, poses the bones, rebuilds the draw list and then tells the completion listeners.
 * Changes made between updates only mark the state dirty, and drawList() poses again on demand.
 * The rest checks built scenes against their skeleton files and registers the component with its
 * fields and operations.
 */
#include "platform/skeleton_view.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <typeindex>

#include "platform/errors.hpp"
#include "platform/registry.hpp"
#include "platform/runtime.hpp"
#include "platform/scene_file.hpp"

namespace engine {

// The animation phase of a runtime's views and the skeleton files they share: a service of the runtime, so
// it lives exactly as long as the runtime and reads the runtime's own content folder.
class SkeletonSystem {
 public:
  explicit SkeletonSystem(Runtime& rt) : runtime(rt), store(rt.contentDir()) {}

  // The factory builds the system and hooks run() into the Skeletons phase together. The phase
  // callback holds a bare pointer, so it relies on the service staying alive for as long as the
  // phase can run.
  static std::shared_ptr<SkeletonSystem> of(Runtime& rt) {
    return rt.service<SkeletonSystem>([&rt] {
      auto system = std::make_shared<SkeletonSystem>(rt);
      rt.addSystem(Phase::Skeletons, "skeletons", [raw = system.get()] { raw->run(); });
      return system;
    });
  }

  void run() {
    const float dt = runtime.clock().deltaTime();
    // Views created by this pass's listeners join from the next pass.
    const std::size_t count = views.size();
    // Indexes rather than iterators, because a listener may create a view, and the push_back in
    // onCreate() can then move the vector's storage.
    for (std::size_t i = 0; i < count; ++i) {
      // The locked pointer keeps the view and its State alive through update(), even when a
      // listener destroys the object.
      std::shared_ptr<SkeletonView> view = views[i].lock();
      if (!view || !view->isActiveAndEnabled()) continue;
      runtime.guardNamed([&] { return view->where(); }, [&] { view->update(dt); });
    }
    // Dead handles go only after the loop, so the indices above stay valid during the pass.
    std::erase_if(views, [](const Handle<SkeletonView>& h) { return !h; });
  }

  Runtime& runtime;
  SkeletonStore store;
  std::vector<Handle<SkeletonView>> views;
};

// What a view has at run time, apart from its public settings. The pose, `skin`, `animation` and
// the resolved attachments all point into *data, so `data` must stay in place while they are used;
// declared first, it is also destroyed last.
struct SkeletonView::State {
  std::shared_ptr<const SkeletonData> data;
  std::unique_ptr<SkeletonPose> pose;
  const SkinData* skin = nullptr;
  const SkeletonClip* animation = nullptr;
  // The time in it runs on past the duration and is never wrapped; animationTime() maps it into
  // the clip.
  SkeletonTrackEntry entry;
  bool completed = false;    // a non-looping entry has told its listeners
  std::uint64_t serial = 0;  // counts animation changes, so a listener changing it stops the rest
  // The pose or draw list is out of date. pose(float) clears it, and drawList() poses again when
  // it finds it set.
  bool dirty = true;
  struct Listener {
    int id;
    CompleteListener fn;
  };
  // Shared, so that telling them holds each without copying its function (a copy would call the heap).
  std::vector<std::shared_ptr<const Listener>> listeners;
  std::vector<std::shared_ptr<const Listener>> telling;  // kept for its capacity
  int nextListener = 1;
  // The picture resolved for each slot's attachment, by slot: kept while the attachment stays.
  struct Resolved {
    // Compared by address: another skin's attachment of the same name is a different object, so a
    // skin change leads to a new picture lookup.
    const AttachmentData* attachment = nullptr;
    PictureRef picture;
  };
  std::vector<Resolved> resolved;
  std::vector<Drawn> drawn;
};

SkeletonView::SkeletonView() : state_(std::make_unique<State>()) {}

// Copies only the settings and starts with a fresh State: the copy has no skeleton, playing entry
// or listeners of the original, and calls that need a skeleton throw until its own onCreate() has
// run.
SkeletonView::SkeletonView(const SkeletonView& other)
    : Component(other),
      skeleton(other.skeleton),
      skin(other.skin),
      animation(other.animation),
      loop(other.loop),
      timeScale(other.timeScale),
      color(other.color),
      sortingOrder(other.sortingOrder),
      state_(std::make_unique<State>()) {}

// Defined here because destroying the unique_ptr needs the complete State type.
SkeletonView::~SkeletonView() = default;

std::string SkeletonView::where() const {
  return hasObject() ? "SkeletonView on '" + object().name() + "'" : std::string("SkeletonView");
}

void SkeletonView::requireLoaded() const {
  if (!state_->data)
    throw AccessError(where() +
                      ": no skeleton is loaded (the view was not created in a scene, or its "
                      "skeleton failed to load)");
}

// Loads the skeleton and sets up everything that depends on it before applying the `skin` and
// `animation` settings, since setSkin() and setAnimation() throw without data. An empty setting is
// skipped: the view then keeps the default skin, or stays in the set-up pose with nothing playing.
void SkeletonView::onCreate() {
  std::shared_ptr<SkeletonSystem> system = SkeletonSystem::of(runtime());
  State& s = *state_;
  try {
    s.data = system->store.skeleton(skeleton);
  } catch (const ContentError& e) {
    throw ContentError(where() + ": skeleton \"" + skeleton + "\": " + e.what());
  }
  s.pose = std::make_unique<SkeletonPose>(*s.data);
  s.skin = &s.data->skins.front();
  // One entry per slot, as rebuildDrawList() indexes this by slot without checking.
  s.resolved.assign(s.data->slots.size(), {});
  s.dirty = true;
  system->views.push_back(handleOf(this));
  if (!skin.empty()) setSkin(skin);
  if (!animation.empty()) setAnimation(0, animation, loop);
}

// Switches the skin by name, leaving the bones, the slots' attachment names and the playing
// animation alone. The lookup comes before any change, so an unknown name throws and the old skin
// stays. The `skin` setting is not updated; currentSkin() tells what is shown.
void SkeletonView::setSkin(const std::string& name) {
  requireLoaded();
  State& s = *state_;
  const SkinData* found = s.data->findSkin(name);
  if (!found)
    throw ContentError(where() + ": skeleton \"" + s.data->name + "\" has no skin '" + name +
                       "' (it has: " + s.data->skinNames() + ")");
  s.skin = found;
  s.dirty = true;
  traceState();
}

// Notes ahead the pictures that the named skin can show, without switching to it. With no resource
// store it returns at once, before the name is checked.
void SkeletonView::notePictures(const std::string& name) {
  Resources* store = runtime().services().resources;
  if (!store) return;
  // Any component's creation may ask, this view's own included: the store loads a skeleton once.
  std::shared_ptr<const SkeletonData> data = state_->data;
  if (!data) {
    try {
      data = SkeletonSystem::of(runtime())->store.skeleton(skeleton);
    } catch (const ContentError& e) {
      throw ContentError(where() + ": skeleton \"" + skeleton + "\": " + e.what());
    }
  }
  const SkinData* skin = data->findSkin(name);
  if (!skin)
    throw ContentError(where() + ": skeleton \"" + data->name + "\" has no skin '" + name +
                       "' (it has: " + data->skinNames() + ")");
  // The default skin's pictures are needed too, because a slot falls back on them when the named
  // skin has no attachment of that name.
  for (const SkinData* shown : {skin, &data->skins.front()})
    for (const auto& slot : shown->slots)
      for (const auto& [attachment, a] : slot)
        if (!a.picture.empty()) store->noteAhead(a.picture);
}

// Resets the pose but does not stop the animation: the next pose applies it again, so only what it
// does not key stays at the set-up state. World transforms remain the old ones until then.
void SkeletonView::setToSetupPose() {
  requireLoaded();
  state_->pose->setBonesToSetupPose();
  state_->pose->setSlotsToSetupPose();
  state_->dirty = true;
}

// Useful between animations: applying a clip resets the bones but not the slots, so a colour or
// attachment keyed by the previous clip would otherwise remain.
void SkeletonView::setSlotsToSetupPose() {
  requireLoaded();
  state_->pose->setSlotsToSetupPose();
  state_->dirty = true;
}

// Starts the named animation from time 0, also when it is already playing. An unknown name or a
// track other than 0 throws before anything changes. The returned reference is to the view's live
// entry, which later updates and animation changes overwrite.
const SkeletonTrackEntry& SkeletonView::setAnimation(int track, const std::string& name, bool looping) {
  requireLoaded();
  State& s = *state_;
  if (track != 0)
    throw AccessError(where() + ": track " + std::to_string(track) + " does not exist (only track 0 plays)");
  const SkeletonClip* found = s.data->findAnimation(name);
  if (!found)
    throw ContentError(where() + ": skeleton \"" + s.data->name + "\" has no animation '" + name +
                       "' (it has: " + s.data->animationNames() + ")");
  s.animation = found;
  s.entry = {0, name, looping, 0, found->duration, 0};
  s.completed = false;
  // Tells an update() that is in the middle of its listeners that the entry they were called for
  // is gone.
  ++s.serial;
  s.dirty = true;
  traceState();
  return s.entry;
}

// Stops playing without resetting the pose: bones and slots stay as last applied until something
// else changes them.
void SkeletonView::clearAnimation() {
  State& s = *state_;
  s.animation = nullptr;
  s.entry = {};
  ++s.serial;
}

// Ids count up from 1 within this view and are not reused after a removal. A listener added while
// others are being told is first called at a later update's completion.
int SkeletonView::addCompleteListener(CompleteListener listener) {
  const int id = state_->nextListener++;
  state_->listeners.push_back(
      std::make_shared<const State::Listener>(State::Listener{id, std::move(listener)}));
  return id;
}

// An unknown id does nothing. A listener may remove itself while it runs, because update() holds a
// shared pointer to it.
void SkeletonView::removeCompleteListener(int id) {
  std::erase_if(state_->listeners, [id](const auto& l) { return l->id == id; });
}

const std::string& SkeletonView::currentSkin() const {
  // Static because the function returns a reference, which must outlive the call even when no skin
  // is set yet.
  static const std::string kDefault = "default";
  return state_->skin ? state_->skin->name : kDefault;
}

const SkeletonTrackEntry& SkeletonView::current() const {
  return state_->entry;
}

// The time within the clip. With a duration of 2 s and an entry time of 5 s, a looping entry gives
// 1 and any other gives 2, its end. A zero duration takes the first branch and gives 0, as fmod by
// zero would be NaN.
float SkeletonView::animationTime() const {
  const State& s = *state_;
  if (!s.animation) return 0;
  const double duration = s.animation->duration;
  if (!s.entry.loop || duration <= 0) return static_cast<float>(std::min(s.entry.time, duration));
  return static_cast<float>(std::fmod(s.entry.time, duration));
}

const SkeletonData& SkeletonView::data() const {
  requireLoaded();
  return *state_->data;
}

const SkeletonPose& SkeletonView::pose() const {
  requireLoaded();
  return *state_->pose;
}

// Uses only the object's x and y, its rotation about z and its x and y scale; the z position is
// left to the caller.
Affine2 SkeletonView::skeletonToWorld() const {
  const SceneObject& o = object();
  const Vec3 p = o.position();
  const Vec3 s = o.lossyScale();
  return Affine2::fromParts({p.x, p.y}, o.rotation().eulerZ(), {s.x, s.y});
}

// Where the bone's origin lies in the world. It uses the transforms of the last pose and does not
// pose again itself, so a change that only marked the state dirty does not show yet. The z is the
// object's own.
Vec3 SkeletonView::boneWorldPosition(const std::string& name) const {
  requireLoaded();
  const int bone = state_->data->boneIndex(name);
  if (bone < 0)
    throw ContentError(where() + ": skeleton \"" + state_->data->name + "\" has no bone '" + name + "'");
  // The bone's transform maps its origin (0, 0) to (tx, ty), so the translation alone is the
  // bone's position in skeleton space.
  const Affine2& b = state_->pose->boneWorld(static_cast<std::size_t>(bone));
  const Vec2 at = skeletonToWorld().apply({b.tx, b.ty});
  return {at.x, at.y, object().position().z};
}

// The order matters: apply() writes local transforms, updateWorld() derives the world ones, and
// the draw list reads those. Without an animation the local transforms stay as they are. The flag
// is cleared last, so an exception on the way leaves the work due.
void SkeletonView::pose(float time) {
  State& s = *state_;
  if (s.animation) s.pose->apply(*s.animation, time);
  s.pose->updateWorld();
  rebuildDrawList();
  s.dirty = false;
}

void SkeletonView::update(float dt) {
  requireLoaded();
  State& s = *state_;
  // A zero or negative delta or time scale counts as a pause; animations do not run backwards.
  const float step = dt > 0 && timeScale > 0 ? dt * timeScale : 0;
  if (!s.animation || step <= 0) {
    // Paused views still pose, so a new skin, slot reset or view colour shows, but no completion
    // is counted.
    pose(animationTime());
    return;
  }
  const double before = s.entry.time;
  s.entry.time += step;
  pose(animationTime());

  // How many completions this step passed: the end once without looping, every loop end with it.
  const double duration = s.animation->duration;
  int completions = 0;
  // `completed` makes this fire once: with a duration of 1 s, a step from 0.9 to 1.1 completes,
  // and the next step to 1.3 does not.
  if (!s.entry.loop) {
    if (!s.completed && s.entry.time >= duration) completions = 1;
    if (completions) s.completed = true;
  } else if (duration <= 0) {
    // A looping clip without length completes once per advancing update; the division below would
    // be by zero.
    completions = 1;
  } else {
    // Counts the loop ends between the two times. With a duration of 2 s, a step from 1.5 to 4.5
    // gives floor(2.25) - floor(0.75) = 2.
    completions = static_cast<int>(std::floor(s.entry.time / duration) - std::floor(before / duration));
  }
  if (completions <= 0 || s.listeners.empty()) {
    s.entry.completions += std::max(completions, 0);
    return;
  }
  const std::uint64_t serial = s.serial;
  // A copy: listeners may add or remove listeners while they are told. Moved out of the state while in use,
  // in case a listener's call comes back here.
  std::vector<std::shared_ptr<const State::Listener>> listeners = std::move(s.telling);
  listeners.assign(s.listeners.begin(), s.listeners.end());
  struct GiveBack {
    State& state;
    std::vector<std::shared_ptr<const State::Listener>>& list;
    // Runs on each way out, including the early return. A nested update found `telling` empty and
    // may have given back its own list, so the one with the larger capacity is kept.
    ~GiveBack() {
      list.clear();
      if (state.telling.capacity() < list.capacity()) state.telling = std::move(list);
    }
  } giveBack{s, listeners};
  for (int n = 0; n < completions; ++n) {
    // Raised one round at a time, so with two loop ends in a step the listeners are told twice,
    // with counts one apart.
    ++s.entry.completions;
    // A copy, so every listener of the round gets the same values even if one of them changes the
    // live entry.
    const SkeletonTrackEntry entry = s.entry;
    for (const auto& l : listeners) {
      // One removed by an earlier listener of this round is not told any more.
      if (std::none_of(s.listeners.begin(), s.listeners.end(), [&](const auto& k) { return k->id == l->id; }))
        continue;
      runtime().guardNamed([&] { return where() + ".complete"; }, [&] { l->fn(entry); });
      // Checked after each call, since the listener may have changed or cleared the animation or
      // destroyed the object. The remaining rounds are dropped and never added to the new entry's
      // count.
      if (s.serial != serial || !hasObject() || object().isDestroyed()) return;
    }
  }
}

// Builds the pictures to draw in slot order, back to front, from the current pose. It needs
// up-to-date world transforms, so it runs after updateWorld().
void SkeletonView::rebuildDrawList() {
  State& s = *state_;
  s.drawn.clear();
  const SkinData& fallback = s.data->skins.front();
  for (std::size_t i = 0; i < s.data->slots.size(); ++i) {
    const std::string& name = s.pose->slotAttachment(i);
    State::Resolved& r = s.resolved[i];
    if (name.empty()) {
      r = {};
      continue;
    }
    const AttachmentData* a = s.skin->find(i, name);
    // The default skin fills the gaps: if the current skin has no 'hair' for this slot, the
    // default's 'hair' is shown.
    if (!a) a = fallback.find(i, name);
    if (a != r.attachment) {
      // Pictures are looked up only when a slot's attachment changes; a missing one draws nothing.
      r.attachment = a;
      r.picture = a ? runtime().resources().picture(a->picture) : nullptr;
    }
    // Also covers a slot with no attachment in either skin: its picture is null, so `a` is not
    // null below.
    if (!r.picture) continue;
    const SlotData& slot = s.data->slots[i];
    const Affine2 at = Affine2::fromParts(a->transform.position, a->transform.rotation, a->transform.scale);
    const Color& c = s.pose->slotColor(i);
    // The attachment is placed within the bone first and the bone's transform applied after, so
    // the factors cannot be swapped. Colours multiply channel by channel: a slot alpha of 0.5
    // under a view alpha of 0.5 gives 0.25.
    s.drawn.push_back({r.picture,
                       s.pose->boneWorld(static_cast<std::size_t>(slot.bone)) * at,
                       {c.r * color.r, c.g * color.g, c.b * color.b, c.a * color.a}});
  }
}

// Poses first if something changed since the last pose, which also covers a view drawn before its
// first update. Without a skeleton the list is empty. The vector is reused, so the next pose
// replaces its contents.
const std::vector<SkeletonView::Drawn>& SkeletonView::drawList() {
  if (state_->data && state_->dirty) pose(animationTime());
  return state_->drawn;
}

void SkeletonView::traceState() const {
  if (!hasObject()) return;
  const State& s = *state_;
  runtime().trace().skeleton(object().name(), currentSkin(), s.entry.animation, s.entry.loop);
}

namespace {

// Whether the object has a component registered under that name. An empty name is no condition and
// matches; without a registry no other name can match. The exact run-time type is looked up, so a
// derived class does not count as its base.
bool carries(const SceneObject& o, const std::string& component, const ComponentRegistry* registry) {
  if (component.empty()) return true;
  if (!registry) return false;
  for (const auto& c : o.components()) {
    const ComponentType* type = registry->find(std::type_index(typeid(*c)));
    if (type && type->name == component) return true;
  }
  return false;
}

}  // namespace

// Checks the scene's views against their skeleton files, and the needs of code in two ways. A need
// naming an object or component is checked on each matching object during the walk; one naming
// neither is checked afterwards against all views together. Returns the number of lines reported.
int checkSkeletonViews(const BuiltScene& scene, const std::string& sceneFile, SkeletonStore& store,
                       const std::function<void(const std::string&)>& report,
                       const std::vector<SkeletonNeeds>& needs, const ComponentRegistry* registry) {
  int findings = 0;
  std::vector<const SkeletonView*> sceneViews;
  const auto find = [&](const std::string& line) {
    report(line);
    ++findings;
  };
  auto visit = [&](SceneObject& o) {
    std::vector<SkeletonView*> views;
    o.getComponents(views);
    for (const SkeletonView* v : views)
      sceneViews.push_back(v);
    for (const SkeletonNeeds& need : needs) {
      if (need.object.empty() && need.component.empty()) continue;
      // An empty scene file here means the need holds in any scene. The scene-wide check below
      // differs: it requires the scene file to match.
      if (!need.sceneFile.empty() && need.sceneFile != sceneFile) continue;
      if (!need.object.empty() && need.object != o.name()) continue;
      if (!carries(o, need.component, registry)) continue;
      const std::string at = sceneFile + ": object '" + o.name() + "': ";
      if (views.empty()) {
        find(at + "has no SkeletonView, which " + need.usedBy + " plays");
        continue;
      }
      std::shared_ptr<const SkeletonData> data;
      try {
        // An object with several views is measured by its first one.
        data = store.skeleton(views.front()->skeleton);
      } catch (const std::exception&) {
        continue;  // reported below with the view
      }
      // The skeleton file lacks what the code needs; the scene's object is where it is asked for.
      const std::string file = "skeletons/" + data->name + ".json: no ";
      const std::string on = " on " + sceneFile + ": object '" + o.name() + "'";
      for (const std::string& skin : need.skins)
        if (!data->findSkin(skin)) find(file + "skin '" + skin + "', which " + need.usedBy + " sets" + on);
      for (const std::string& animation : need.animations)
        if (!data->findAnimation(animation))
          find(file + "animation '" + animation + "', which " + need.usedBy + " plays" + on);
    }
    for (const SkeletonView* v : views) {
      const std::string at = sceneFile + ": object '" + o.name() + "': SkeletonView: ";
      std::shared_ptr<const SkeletonData> data;
      try {
        data = store.skeleton(v->skeleton);
      } catch (const std::exception& e) {
        find(at + "skeleton \"" + v->skeleton + "\": " + e.what());
        continue;
      }
      if (!v->skin.empty() && !data->findSkin(v->skin))
        find(at + "skeleton \"" + v->skeleton + "\" has no skin '" + v->skin +
             "' (it has: " + data->skinNames() + ")");
      if (!v->animation.empty() && !data->findAnimation(v->animation))
        find(at + "skeleton \"" + v->skeleton + "\" has no animation '" + v->animation +
             "' (it has: " + data->animationNames() + ")");
    }
  };
  for (const auto& root : scene.roots)
    root->walk(visit);
  // Templates are walked too, so their views also count for the scene-wide needs below; an entry
  // may be null.
  for (const auto& entry : scene.templates)
    if (entry.second) entry.second->walk(visit);

  for (const SkeletonNeeds& need : needs) {
    if (!need.object.empty() || !need.component.empty() || need.sceneFile != sceneFile) continue;
    // One view must have everything: a skin in one skeleton and an animation in another do not
    // meet the need together. With empty lists, any view whose skeleton loads is enough.
    const bool met = std::any_of(sceneViews.begin(), sceneViews.end(), [&](const SkeletonView* v) {
      std::shared_ptr<const SkeletonData> data;
      try {
        data = store.skeleton(v->skeleton);
      } catch (const std::exception&) {
        return false;
      }
      return std::all_of(need.skins.begin(), need.skins.end(),
                         [&](const std::string& n) { return data->findSkin(n) != nullptr; }) &&
             std::all_of(need.animations.begin(), need.animations.end(),
                         [&](const std::string& n) { return data->findAnimation(n) != nullptr; });
    });
    if (met) continue;
    // What each skeleton the scene's views show lacks, named in its own file, once a skeleton.
    std::set<std::string> named;
    bool told = false;
    for (const SkeletonView* v : sceneViews) {
      std::shared_ptr<const SkeletonData> data;
      try {
        data = store.skeleton(v->skeleton);
      } catch (const std::exception&) {
        continue;  // reported with the view
      }
      // Views sharing a skeleton lack the same things, so only the first is reported and named as
      // the example.
      if (!named.insert(data->name).second) continue;
      std::string missing;
      for (const std::string& skin : need.skins)
        if (!data->findSkin(skin))
          missing += (missing.empty() ? "" : ", ") + std::string("skin '") + skin + "'";
      for (const std::string& animation : need.animations)
        if (!data->findAnimation(animation))
          missing += (missing.empty() ? "" : ", ") + std::string("animation '") + animation + "'";
      if (missing.empty()) continue;
      find("skeletons/" + data->name + ".json: no " + missing + ", which " + need.usedBy + " uses (" +
           sceneFile + ": object '" + v->object().name() + "' shows it)");
      told = true;
    }
    // The general line below is left for scenes where no skeleton could be named: there are no
    // views, or none of their skeletons load.
    if (told) continue;
    const auto list = [](const std::vector<std::string>& names) {
      std::string text;
      for (const std::string& n : names)
        text += (text.empty() ? "" : ", ") + n;
      return text;
    };
    find(sceneFile + ": no SkeletonView has the skins (" + list(need.skins) + ") and animations (" +
         list(need.animations) + ") that " + need.usedBy + " uses");
  }
  return findings;
}

namespace {

// An event that plays an animation of its skeleton view names one the skeleton has: in a looping clip it
// would fail on every pass. A skeleton that does not load is the view's own finding.
void checkPlayedAnimation(const SkeletonView& view, const std::string& animation, const EventPlace& place,
                          ComponentCheckContext& ctx) {
  if (view.skeleton.empty()) return;
  try {
    if (!ctx.skeletons().skeleton(view.skeleton)->findAnimation(animation))
      ctx.report(place.text() + ": calls setAnimation('" + animation + "'), but the skeleton '" +
                 view.skeleton + "' of '" + view.object().name() + "' has no animation '" + animation + "'");
  } catch (const std::exception&) {
  }
}

}  // namespace

// The setAnimation operation is bound to playAnimation, as the method of that name takes a track
// first. The event check is tied to the operation by the same string, so the two must be renamed
// together.
void registerSkeletonView(ComponentRegistry& registry) {
  registry.define<SkeletonView>("SkeletonView")
      .field("skeleton", &SkeletonView::skeleton)
      .field("skin", &SkeletonView::skin)
      .field("animation", &SkeletonView::animation)
      .field("loop", &SkeletonView::loop)
      .field("timeScale", &SkeletonView::timeScale)
      .field("color", &SkeletonView::color)
      .field("sortingOrder", &SkeletonView::sortingOrder)
      .op("setSkin", &SkeletonView::setSkin)
      .op("setAnimation", &SkeletonView::playAnimation)
      .eventCheck("setAnimation", checkPlayedAnimation)
      .op("setToSetupPose", &SkeletonView::setToSetupPose)
      .op("setSlotsToSetupPose", &SkeletonView::setSlotsToSetupPose)
      .op("refresh", &SkeletonView::refresh)
      .op("clearAnimation", &SkeletonView::clearAnimation);
}

}  // namespace engine
