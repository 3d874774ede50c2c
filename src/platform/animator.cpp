/*
 * Plays a controller's states on a scene object: moves playback time forward, writes the clip's
 * pose onto the object and its descendants, then calls component operations for the events passed.
 * onCreate loads the controller and joins the runtime's animation system; onStart or play picks a
 * state through enter; the system's run then calls advance, which samples first and fires second.
 * Handlers may call play or stopPlayback in the middle of this, so State carries a serial and a
 * pass number by which a running step notices the change. The last part checks the same events
 * without playing them.
 */
#include "platform/animator.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/errors.hpp"
#include "platform/log.hpp"
#include "platform/registry.hpp"
#include "platform/resources.hpp"
#include "platform/runtime.hpp"
#include "platform/scene_file.hpp"
#include "platform/sprite.hpp"
#include "platform/ui.hpp"

namespace engine {

namespace {

std::string formatTime(float seconds) {
  std::ostringstream text;
  text << seconds;
  return text.str();
}

// The sprite wins when an object has both renderers, and pictureOf asks in the same order, so
// color and picture tracks act on the same component. Null means neither is there. The pointer
// leads into the component, so use it at once and don't store it.
Color* colorOf(SceneObject& target) {
  if (auto* sprite = target.getComponent<SpriteRenderer>()) return &sprite->color;
  if (auto* image = target.getComponent<UIImage>()) return &image->color;
  return nullptr;
}

PictureRef* pictureOf(SceneObject& target) {
  if (auto* sprite = target.getComponent<SpriteRenderer>()) return &sprite->sprite;
  if (auto* image = target.getComponent<UIImage>()) return &image->sprite;
  return nullptr;
}

}  // namespace

// Playback state of one animator, kept behind a shared pointer so that advance can hold it while
// handlers destroy the animator.
struct Animator::State {
  std::weak_ptr<AnimatorSystem> system;
  std::shared_ptr<const ResolvedController> controller;
  int current = -1;                // index of the current state; -1 before the first play
  double time = 0;                 // playback seconds since the state was entered, speeds applied
  bool playing = false;            // still advancing
  bool firstAdvance = false;       // entered and not yet advanced: the advance includes the start
  std::uint64_t serial = 0;        // counts plays and stops, so an advance sees a handler changing the state
  std::uint64_t deferredPass = 0;  // played during this animation pass: first advance in the next one
  // True while advance runs. A nested advance would refill `fired` during the loop that reads it.
  bool advancing = false;
  // Indices into the current clip's events, replaced by each advance that gets as far as
  // collecting events.
  std::vector<std::size_t> fired;
  // Reused by fire() (never re-entered for one animator): the receivers held while handlers run.
  std::vector<std::shared_ptr<Component>> receivers;
  std::unordered_set<std::string> reported;  // problems already logged
};

// The animation phase of one runtime: advances its animators in creation order. A service of the runtime, so
// it lives exactly as long as the runtime.
class AnimatorSystem {
 public:
  // Each runtime reads its own controllers: runs side by side share no cache, and a new run starts clean.
  explicit AnimatorSystem(Runtime& rt)
      : runtime(rt), cache(std::make_shared<ControllerStore>(rt.contentDir())) {}

  // The system of `rt`, added to it on first use.
  static std::shared_ptr<AnimatorSystem> of(Runtime& rt) {
    return rt.service<AnimatorSystem>([&rt] {
      auto system = std::make_shared<AnimatorSystem>(rt);
      // The callback can hold a plain pointer because the runtime keeps the service for its whole
      // life.
      rt.addSystem(Phase::Animators, "animation", [raw = system.get()] { raw->run(); });
      return system;
    });
  }

  // Runs one animation pass. The pass number is raised before the loop, so the first pass is 1 and
  // a deferredPass of 0 matches none. A state entered by a handler in pass 7 gets deferredPass 7,
  // is skipped for the rest of that pass and first advances in pass 8.
  void run() {
    const float dt = runtime.clock().deltaTime();
    ++pass;
    inPass = true;
    // Animators created by this pass's events (clones, activations) join from the next pass.
    const std::size_t count = animators.size();
    // Goes by index, not iterator: a handler may create an animator, whose onCreate appends to
    // this vector and may reallocate it.
    for (std::size_t i = 0; i < count; ++i) {
      // The locked pointer keeps the animator alive through advance even if one of its handlers
      // destroys it.
      std::shared_ptr<Animator> animator = animators[i].lock();
      if (!animator || !animator->isActiveAndEnabled() || animator->state_->deferredPass == pass) continue;
      try {
        animator->advance(dt);
      } catch (const std::exception& e) {
        // A failing animator is reported and the loop goes on with the next one.
        runtime.reportError(animator->where(), e.what());
      }
    }
    inPass = false;
    // Dead handles go after the loop, since erasing earlier would shift the indices. The remaining
    // ones keep their creation order.
    std::erase_if(animators, [](const Handle<Animator>& h) { return !h; });
  }

  Runtime& runtime;
  std::shared_ptr<ControllerStore> cache;
  std::vector<Handle<Animator>> animators;
  std::uint64_t pass = 0;
  bool inPass = false;
};

Animator::Animator() : state_(std::make_shared<State>()) {}

// Copies the settings but starts with a new State, so a clone shares neither playback position nor
// logged problems with its source. It has no controller until its own onCreate runs.
Animator::Animator(const Animator& other)
    : Component(other),
      controller(other.controller),
      speed(other.speed),
      playOnStart(other.playOnStart),
      state_(std::make_shared<State>()) {}

Animator::~Animator() = default;

std::string Animator::where() const {
  return hasObject() ? "Animator on '" + object().name() + "'" : std::string("Animator");
}

// Logs a problem the first time its key is seen on this animator; insert returns false in `second`
// for a repeat. warnOnce uses the same set, so a key logged by one silences the other, and keys
// carry a prefix such as "path:" or "event:" to stay apart. Without a runtime the message goes to
// the global log.
void Animator::reportOnce(const std::string& key, const std::string& message) const {
  if (!state_->reported.insert(key).second) return;
  if (Runtime* rt = runtimeOrNull())
    rt->reportError(where(), message);
  else
    logError(where(), message);
}

void Animator::warnOnce(const std::string& key, const std::string& message) const {
  if (!state_->reported.insert(key).second) return;
  if (Runtime* rt = runtimeOrNull())
    rt->log().warning(where(), message);
  else
    logWarning(where(), message);
}

// Loads the controller before joining the system, so an animator whose controller fails is not in
// the list and its State has no controller, which play checks for. The playOnStart check comes
// last: when it throws, the controller is already set and the animator already joined.
void Animator::onCreate() {
  State& s = *state_;
  std::shared_ptr<AnimatorSystem> system = AnimatorSystem::of(runtime());
  try {
    s.controller = system->cache->controller(controller);
  } catch (const ContentError& e) {
    throw ContentError(where() + ": controller \"" + controller + "\": " + e.what());
  }
  s.system = system;
  system->animators.push_back(handleOf(this));
  // The buffers advance() and fire() fill, sized now so that the first events of a state call no heap.
  std::size_t events = 0;
  for (const auto& clip : s.controller->clips)
    events = std::max(events, clip->events.size());
  // Room for the clip with the most events: clips with 2 and 5 events reserve 5. A step that
  // passes several loops can need more, and the vector then grows.
  s.fired.reserve(events);
  s.receivers.reserve(object().components().size() + 4);
  if (!playOnStart.empty() && !s.controller->data.findState(playOnStart))
    throw ContentError(where() + ": playOnStart '" + playOnStart + "' is no state of controller \"" +
                       controller + "\"");
}

void Animator::onStart() {
  const State& s = *state_;
  // A state played before onStart is kept, even one stopped since, because stopPlayback leaves
  // `current` set.
  if (!s.controller || s.current >= 0) return;
  const std::string& start = playOnStart.empty() ? s.controller->data.defaultState : playOnStart;
  // A bad playOnStart was reported when the animator was created.
  if (!start.empty() && hasState(start)) play(start);
}

// Enters the state from time 0, even when it is already the current one; use playIfNotPlaying to
// leave a running state alone. An unknown name is reported once and changes nothing.
void Animator::play(const std::string& state) {
  const State& s = *state_;
  const AnimatorStateData* found = s.controller ? s.controller->data.findState(state) : nullptr;
  if (!found) {
    if (!s.controller)
      reportOnce("play:" + state, "cannot play '" + state +
                                      "': no controller is loaded (the animator was not created, or its "
                                      "controller failed to load)");
    else
      reportOnce("play:" + state, "no state '" + state + "' in controller \"" + controller + "\"");
    return;
  }
  // `found` points into the states vector, so its distance from the start is the index: the third
  // state gives 2. The resolved clips are in the same order, so this index serves both.
  enter(static_cast<int>(found - s.controller->data.states.data()));
}

void Animator::playIfNotPlaying(const std::string& state) {
  const State& s = *state_;
  // A non-looping clip that reached its end is no longer playing, so asking for its state again
  // restarts it.
  if (s.playing && currentState() == state) return;
  play(state);
}

// Makes `index` the current state; it must be a valid index into the loaded controller's states.
// Nothing is sampled here: the pose changes at the next advance, whose event range includes time
// 0.
void Animator::enter(int index) {
  State& s = *state_;
  s.current = index;
  s.time = 0;
  s.playing = true;
  s.firstAdvance = true;
  // Tells an advance that is still firing events to drop the rest of the old clip's.
  ++s.serial;
  // Waiting for the next pass makes the outcome independent of list order. Otherwise an animator
  // later in the list would advance in this same pass, while an earlier one, already visited,
  // would wait.
  if (auto system = s.system.lock(); system && system->inPass) s.deferredPass = system->pass;
  if (Runtime* rt = runtimeOrNull())
    rt->trace().anim(hasObject() ? std::string_view(object().name()) : std::string_view(),
                     s.controller->data.states[index].name, speed);
}

// Freezes playback where it is: state, time and pose stay, and currentState still names the state.
// Raising the serial also ends the events of an advance in progress.
void Animator::stopPlayback() {
  state_->playing = false;
  ++state_->serial;
}

bool Animator::hasState(const std::string& state) const {
  return state_->controller && state_->controller->data.findState(state);
}

// Returns a reference, so the case before the first play needs a static string to refer to. A
// finished or stopped state is still named here.
const std::string& Animator::currentState() const {
  static const std::string none;
  const State& s = *state_;
  return s.current < 0 ? none : s.controller->data.states[s.current].name;
}

bool Animator::isPlaying() const {
  return state_->playing;
}

// Gives clip time, not the growing playback time: 2.5 seconds into a looping clip of length 1
// returns 0.5.
double Animator::stateTime() const {
  const State& s = *state_;
  return s.current < 0 ? 0.0 : s.controller->clips[s.current]->localTime(s.time);
}

const AnimatorControllerData* Animator::controllerData() const {
  return state_->controller ? &state_->controller->data : nullptr;
}

std::span<const std::shared_ptr<const AnimationClip>> Animator::clips() const {
  if (!state_->controller) return {};
  return state_->controller->clips;
}

// Moves the current state on by `dt` seconds of game time, poses the object and fires the events
// passed. With speed 2, a state speed of 0.5 and dt 0.1, the rate is 1 and playback moves 0.1. A
// non-looping clip of length 1 at 0.95 stops at exactly 1, so its events at the end still fall in
// the range.
void Animator::advance(float dt) {
  std::shared_ptr<State> keep = state_;  // handlers run inside; the state must outlive them
  State& s = *keep;
  if (!s.controller || s.current < 0 || !s.playing) return;
  if (s.advancing) throw AccessError(where() + ": advance called from one of its own animation events");
  s.advancing = true;
  // Clears the flag on every way out, exceptions included; left set, it would make all later
  // advances throw.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{s.advancing};

  // Held as a copy, since a handler's play changes `current` while the loop below still reads this
  // clip.
  const std::shared_ptr<const AnimationClip> clip = s.controller->clips[s.current];
  const double rate =
      (std::isfinite(speed) && speed > 0 ? speed : 0.0) * s.controller->data.states[s.current].speed;
  const double from = s.time;
  // A negative, infinite or NaN dt counts as 0, as does such an animator speed above. Time then
  // stands still, but the pose is still written, and a first advance still fires the events at its
  // start.
  double to = from + (std::isfinite(dt) && dt > 0 ? dt : 0.0) * rate;
  if (!clip->loop) to = std::min(to, static_cast<double>(clip->length));
  const bool first = s.firstAdvance;
  // Stored before any handler runs. Written afterwards, these fields would overwrite the fresh
  // values that enter sets when a handler plays another state.
  s.time = to;
  s.firstAdvance = false;
  if (!clip->loop && to >= clip->length) s.playing = false;  // the last pose stays

  // Posing comes first, so handlers see the object as it is at `to`. An active track that hides
  // the object itself also stops this step's events, by the check in the loop below.
  sample(*clip, clip->localTime(to));

  if (first)
    clip->eventsOnFirstAdvance(from, to, s.fired);
  else
    clip->eventsInRange(from, to, s.fired);
  const std::uint64_t serial = s.serial;
  for (std::size_t index : s.fired) {
    // A handler may have played another state, hidden or destroyed the object: this clip's step ends there.
    if (s.serial != serial || !isActiveAndEnabled() || object().isDestroyPending()) break;
    fire(*clip, index);
  }
}

// Writes the tracks in clip order, so of two tracks on the same value the later one stays: an
// alpha track after a color track replaces just its alpha.
void Animator::sample(const AnimationClip& clip, float time) {
  SceneObject& root = object();
  for (const AnimationTrack& track : clip.tracks) {
    // Looked up at each sample, so a descendant that is added later starts to move. Until then the
    // track is skipped with a single warning and the others still apply.
    SceneObject* target = track.pathNames.empty() ? &root : root.findPath(track.path);
    if (!target || target->isDestroyed()) {
      warnOnce("path:" + track.path,
               "clip '" + clip.name + "' animates '" + track.path + "', which does not exist; skipped");
      continue;
    }
    const AnimationSample value = track.sample(time);
    switch (track.property) {
      case AnimatedProperty::Position:
        target->setLocalPosition(value.asVec3());
        break;
      case AnimatedProperty::PositionX:
      case AnimatedProperty::PositionY: {
        // Reads the whole position and changes one axis, so position.x on an object at (1, 2, 3)
        // with value 5 gives (5, 2, 3).
        Vec3 p = target->localPosition();
        (track.property == AnimatedProperty::PositionX ? p.x : p.y) = value.asFloat();
        target->setLocalPosition(p);
        break;
      }
      case AnimatedProperty::Rotation:
        target->setLocalRotation(Quat::fromEulerZ(value.asFloat()));
        break;
      case AnimatedProperty::Scale:
      case AnimatedProperty::ScaleX:
      case AnimatedProperty::ScaleY: {
        // Starts from the present scale because z has no track and must survive, as must the other
        // axis for a single-axis track.
        Vec3 scale = target->localScale();
        if (track.property == AnimatedProperty::Scale) {
          scale.x = value.values[0];
          scale.y = value.values[1];
        } else {
          (track.property == AnimatedProperty::ScaleX ? scale.x : scale.y) = value.asFloat();
        }
        target->setLocalScale(scale);
        break;
      }
      case AnimatedProperty::Active:
        target->setActiveUntraced(value.asBool());
        break;
      case AnimatedProperty::Color:
      case AnimatedProperty::Alpha:
        if (Color* color = colorOf(*target)) {
          if (track.property == AnimatedProperty::Color)
            *color = value.asColor();
          else
            color->a = value.asFloat();
        } else {
          warnOnce("renderer:" + track.path, "clip '" + clip.name + "' tints '" + track.path +
                                                 "', which has no SpriteRenderer or UIImage; skipped");
        }
        break;
      case AnimatedProperty::Picture:
        // An empty path clears the picture. A path equal to the present picture's is left alone,
        // so a held key asks the store for nothing. After a failed load the old picture stays and
        // the load is tried again at the next sample, but each bad path is logged once.
        if (PictureRef* picture = pictureOf(*target)) {
          if (value.picture.empty()) {
            picture->reset();
          } else if (!*picture || (*picture)->path() != value.picture) {
            Runtime* rt = runtimeOrNull();
            Resources* store = rt ? rt->services().resources : nullptr;
            if (!store) {
              reportOnce("resources",
                         "clip '" + clip.name + "' sets pictures, but no resource store is open");
            } else {
              try {
                *picture = store->picture(std::string(value.picture));
              } catch (const ContentError& e) {
                reportOnce("picture:" + std::string(value.picture), e.what());
              }
            }
          }
        } else {
          warnOnce("renderer:" + track.path, "clip '" + clip.name + "' sets the picture of '" + track.path +
                                                 "', which has no SpriteRenderer or UIImage; skipped");
        }
        break;
    }
  }
}

// Calls the event's operation on each component of the object that has it, so two components with
// the same operation both receive it.
void Animator::fire(const AnimationClip& clip, std::size_t index) {
  State& s = *state_;
  const AnimationEvent& event = clip.events[index];
  Runtime& rt = runtime();
  SceneObject& obj = object();
  // The names below are built only for a message; an event that goes right costs no heap call.
  auto label = [&] { return clip.name + "@" + formatTime(event.time); };
  // The clip reader made the argument; an event made by hand gets it here.
  std::optional<OpArg> made;
  if (!std::holds_alternative<std::string>(event.call)) made.emplace(event.argument);
  const OpArg& argument = made ? static_cast<const OpArg&>(*made) : event.call;
  // Held, since a handler may add components to the object.
  s.receivers.assign(obj.components().begin(), obj.components().end());
  int received = 0;
  for (const auto& component : s.receivers) {
    // Looks the component up by its dynamic type, since the pointer's static type is the Component
    // base.
    const ComponentType* type = rt.registry().find(std::type_index(typeid(*component)));
    if (!type || !type->findOp(event.function)) continue;
    // Counted before the call, so a handler that fails is not also reported as missing.
    ++received;
    rt.guardNamed(
        [&] {
          return type->name + "." + event.function + " (animation event " + label() + " on '" + obj.name() +
                 "')";
        },
        [&] { rt.registry().invoke(*component, event.function, argument); });
  }
  // Drops the references so that removed components aren't kept alive until the next event; the
  // buffer's capacity stays.
  s.receivers.clear();
  if (received == 0)
    reportOnce("event:" + clip.name + "#" + std::to_string(index),
               "animation event " + label() + " calls '" + event.function + "', which no component of '" +
                   obj.name() + "' has");
}

std::string EventPlace::text() const {
  std::ostringstream s;
  s << file << ": clip '" << clip << "' at " << time << " s (object '" << object << "', " << scene << ")";
  return s.str();
}

// Returns the problem as text, or "" when there is none. A controller that doesn't load also gives
// "", since checkAnimatorEvents reports that for the animator itself.
std::string missingState(ComponentCheckContext& ctx, const SceneObject& node, const std::string& state) {
  const auto* anim = node.getComponent<Animator>();
  if (!anim) return "'" + node.name() + "' has no animator to play '" + state + "'";
  std::string error;
  const CheckedController* c = ctx.controller(anim->controller, error);
  if (c && !c->resolved->data.findState(state))
    return "the animator of '" + node.name() + "' has no state '" + state + "'";
  return "";
}

namespace {

// The controller loads, and every event of its clips calls an operation a component of the object has, with
// an argument that operation's own event check accepts (an action message, a state, an animation).
void checkAnimatorEvents(const Animator& anim, ComponentCheckContext& ctx) {
  // Follows the same lookup as fire, so an event passes here when a component would receive it.
  // When the controller doesn't load there are no clips to go through, and that one report is all.
  const SceneObject& obj = anim.object();
  std::string error;
  const CheckedController* c = ctx.controller(anim.controller, error);
  if (!c) {
    ctx.report(ctx.sceneFile() + ": object '" + obj.name() + "': controller \"" + anim.controller +
               "\": " + error);
    return;
  }
  // Several states may play one shared clip; its events are checked once, so a problem isn't
  // repeated for each state.
  std::unordered_set<const AnimationClip*> done;
  for (const auto& clip : c->resolved->clips) {
    if (!done.insert(clip.get()).second) continue;
    for (const AnimationEvent& event : clip->events) {
      // `at` throws for a clip that has no entry, so fileOf must cover all the resolved clips.
      const EventPlace place{c->fileOf.at(clip.get()), clip->name, event.time, obj.name(), ctx.sceneFile()};
      std::vector<std::pair<const OpInfo*, const Component*>> receivers;
      for (const auto& component : obj.components()) {
        const ComponentType* type = ctx.registry().find(std::type_index(typeid(*component)));
        if (const OpInfo* op = type ? type->findOp(event.function) : nullptr)
          receivers.emplace_back(op, component.get());
      }
      if (receivers.empty())
        ctx.report(place.text() + ": calls '" + event.function + "', which no component of '" + obj.name() +
                   "' has");
      // Each receiver judges the argument by its own rule, so one event can bring several reports.
      // Operations without an eventCheck accept it here unexamined.
      for (const auto& [op, component] : receivers)
        if (op->eventCheck) op->eventCheck(*component, event.argument, place, ctx);
    }
  }
}

}  // namespace

// Registers the same three settings that the copy constructor carries over, and attaches the event
// check to the type.
void registerAnimator(ComponentRegistry& registry) {
  registry.define<Animator>("Animator")
      .field("controller", &Animator::controller)
      .field("speed", &Animator::speed)
      .field("playOnStart", &Animator::playOnStart)
      .check(checkAnimatorEvents);
}

}  // namespace engine
