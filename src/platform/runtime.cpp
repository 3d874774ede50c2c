#include "platform/runtime.hpp"

#include <algorithm>

#include "platform/app.hpp"
#include "platform/audio_source.hpp"
#include "platform/errors.hpp"
#include "platform/localization.hpp"
#include "platform/localized_image.hpp"
#include "platform/log.hpp"
#include "platform/preferences.hpp"
#include "platform/renderer.hpp"
#include "platform/resources.hpp"
#include "platform/scene_file.hpp"

namespace engine {

namespace {

// Routine slots made room for when a runtime is made.
constexpr std::size_t kRoutinesReserved = 64;

template <class T>
T& requireService(T* service, const char* what) {
  if (!service) throw AccessError(std::string("this run has no ") + what);
  return *service;
}

}  // namespace

Resources& Runtime::resources() {
  return requireService(services_.resources, "resource store");
}
AudioSystem& Runtime::audio() {
  return requireService(services_.audio, "audio system");
}
Preferences& Runtime::preferences() {
  return requireService(services_.preferences, "preference store");
}
AppServices& Runtime::app() {
  return requireService(services_.app, "application services");
}
Localization& Runtime::localization() {
  return requireService(services_.localization, "localization system");
}

Runtime::Runtime(const ComponentRegistry& registry, RuntimeOptions options)
    : registry_(registry), options_(std::move(options)), random_(options_.seed) {
  // Room for the routines a scene runs at once, so that starting one in the middle of play calls no heap.
  routines_.reserve(kRoutinesReserved);
  freeRoutineSlots_.reserve(kRoutinesReserved);
}

Runtime::~Runtime() {
  // Tear the scene down with its hooks so components release what they hold while the runtime still exists.
  inFrame_ = true;
  const std::vector<std::shared_ptr<SceneObject>> tearingDown = roots_;
  for (std::size_t i = tearingDown.size(); i-- > 0;)
    if (tearingDown[i] && !tearingDown[i]->destroyed_) destroyNow(*tearingDown[i]);
  roots_.clear();
  for (std::size_t i = 0; i < routines_.size(); ++i)
    if (routines_[i].live && !routines_[i].running) endSlot(i);
  systems_.clear();
  for (std::size_t i = facilityServices_.size(); i-- > 0;)
    facilityServices_[i].second.reset();
}

// ---------------------------------------------------------------------------------------------------------------
// The frame. The order below is the contract documented in docs/architecture.md.

void Runtime::step() {
  ++frame_;
  trace_.setFrame(frame_);
  inFrame_ = true;

  // 1. Input first, so every handler of the frame sees the same pointer and key state. A resolution asked for
  // in the last frame takes effect before it, and a window resized since then after it: the player's newer.
  screen_.applyPendingResolution();
  input_.beginFrame();
  events_.clear();
  if (inputSource_) inputSource_->poll(*this, events_);
  for (const auto& e : events_) {
    if (e.kind == RawInputEvent::Kind::Resize)
      guard("screen resize", [&] { screen_.setSize({static_cast<int>(e.x), static_cast<int>(e.y)}); });
    input_.apply(e);
  }
  if (input_.quitRequested() && !quitRequested_) requestQuit();
  // Whatever fitted itself to the screen fits again before this frame's pointer is mapped or drawn.
  if (screen_.resizes() != resizesSeen_) {
    resizesSeen_ = screen_.resizes();
    snapshotComponents();
    for (Component* c : snapshot_)
      if (c->started_ && c->isActiveAndEnabled())
        callHook(*c, "onScreenResized", [c] { c->onScreenResized(); });
  }

  // 2. Clock.
  float real = options_.frameTime;
  auto now = std::chrono::steady_clock::now();
  if (real <= 0) {
    real = haveLastFrame_ ? std::chrono::duration<float>(now - lastFrameStart_).count() : 1.0f / 60.0f;
    real = std::clamp(real, 0.0f, options_.maxFrameTime);
  }
  lastFrameStart_ = now;
  haveLastFrame_ = true;
  int physicsSteps = clock_.beginFrame(frame_, real);
  runSystems(Phase::FrameStart);
  runSystems(Phase::Collisions);

  // 3. Physics steps, accumulated from game time (none while the clock is stopped).
  if (physicsSteps > 0) snapshotComponents();
  for (int s = 0; s < physicsSteps; ++s) {
    runSystems(Phase::PhysicsStep);
    for (Component* c : snapshot_)
      if (c->started_ && c->isActiveAndEnabled()) callHook(*c, "onFixedUpdate", [c] { c->onFixedUpdate(); });
    resumeRoutines(RoutinePass::PhysicsStep);
  }

  // 4-5. Start, then the pointer and the frame steps. Components created during this phase start next frame.
  snapshotComponents();
  for (Component* c : snapshot_)
    if (!c->started_ && c->isActiveAndEnabled()) {
      c->started_ = true;
      callHook(*c, "onStart", [c] { c->onStart(); });
    }
  // 5a. The pointer goes to its listeners after the starts, so a control shown in the last frame hears this
  // frame's press, and before the frame steps, so a controller's step sees this frame's clicks already made.
  pointers_.dispatch(input_);
  for (Component* c : snapshot_)
    if (c->started_ && c->isActiveAndEnabled()) callHook(*c, "onUpdate", [c] { c->onUpdate(); });

  // 6. Routines resume after the frame steps, so a wait started in onUpdate counts from this frame.
  resumeRoutines(RoutinePass::Frame);

  // 7. Animation after game code, so a state played this frame is sampled this frame; skeletons after the
  // animators, so a skeleton animation set by a clip event is sampled this frame too.
  runSystems(Phase::Animators);
  runSystems(Phase::Skeletons);

  // 8. Rendering, then after-render hooks and screenshot hooks.
  runSystems(Phase::Render);
  snapshotComponents();
  for (Component* c : snapshot_)
    if (c->started_ && c->isActiveAndEnabled()) callHook(*c, "onAfterRender", [c] { c->onAfterRender(); });
  runSystems(Phase::AfterRender);

  // 9. End-of-frame waits run after drawing, so they see the finished frame.
  resumeRoutines(RoutinePass::EndOfFrame);

  // 10. Destroys come last: every handler of this frame could still use what it was given.
  flushDestroys();

  // 11. A due scene load replaces the scene once nothing of this frame can touch it any more.
  completeLoad();
  flushDestroys();

  // 12. The frame is shown and its sound mixed once nothing can change it any more.
  runSystems(Phase::Present);
  runSystems(Phase::AudioMix);
  runSystems(Phase::FrameEnd);
  inFrame_ = false;
}

void Runtime::runSystems(Phase phase) {
  ++runningSystems_;
  for (std::size_t i = 0; i < systems_.size(); ++i) {
    if (systems_[i]->phase != phase || systems_[i]->removed) continue;
    // Hold the system: it may add or remove systems while it runs.
    std::shared_ptr<System> system = systems_[i];
    guard(system->name, system->run);
  }
  // Removals during the pass only marked their systems, so no index above shifted under the loop.
  if (--runningSystems_ == 0) std::erase_if(systems_, [](const auto& s) { return s->removed; });
}

int Runtime::addSystem(Phase phase, std::string name, std::function<void()> run) {
  int id = nextSystemId_++;
  systems_.push_back(std::make_shared<System>(System{id, phase, std::move(name), std::move(run)}));
  return id;
}

void Runtime::removeSystem(int id) {
  for (auto& s : systems_)
    if (s->id == id) s->removed = true;
  if (runningSystems_ == 0) std::erase_if(systems_, [](const auto& s) { return s->removed; });
}

void Runtime::snapshotComponents() {
  snapshot_.clear();
  // Iterative depth-first walk over active objects; the vector keeps its capacity between frames.
  for (std::size_t r = 0; r < roots_.size(); ++r) {
    if (!roots_[r]) continue;
    SceneObject& root = *roots_[r];
    if (!root.activeSelf_ || root.destroyed_) continue;
    // Recursion depth equals hierarchy depth, which content keeps small.
    struct Walker {
      std::vector<Component*>& out;
      void operator()(SceneObject& o) const {
        for (const auto& c : o.components_)
          if (c->enabled_) out.push_back(c.get());
        for (const auto& ch : o.children_)
          if (ch->activeSelf_ && !ch->destroyed_) (*this)(*ch);
      }
    };
    Walker{snapshot_}(root);
  }
}

void Runtime::requestQuit() {
  if (quitRequested_) return;
  quitRequested_ = true;
  trace_.quit();
}

void Runtime::reportError(std::string_view handler, std::string_view message) {
  log_.error(handler, message);
  trace_.error(message, handler);
}

std::string Runtime::handlerName(const Component& c, const char* hook) const {
  return c.typeName() + "." + hook + (c.owner_ ? " on '" + c.owner_->name() + "'" : std::string());
}

// ---------------------------------------------------------------------------------------------------------------
// Objects and lifecycle.

SceneObject& Runtime::createObject(std::string name, SceneObject* parent) {
  if (parent && !parent->inScene()) throw AccessError("cannot create an object under a template");
  auto obj = std::make_shared<SceneObject>(std::move(name));
  obj->runtime_ = this;
  obj->parent_ = parent;
  if (parent)
    parent->children_.push_back(obj);
  else
    addRoot(obj);
  return *obj;
}

SceneObject& Runtime::instantiate(const SceneObject& source, Vec3 worldPosition, SceneObject* parent) {
  if (source.isDestroyed()) throw AccessError("cannot clone destroyed object '" + source.name() + "'");
  if (parent && !parent->inScene()) throw AccessError("cannot clone under a template");
  CloneMap map;
  std::vector<Component*> copies;
  std::shared_ptr<SceneObject> clone = cloneTree(source, map, copies);
  for (Component* c : copies)
    if (c->type_)
      for (const auto& f : c->type_->fields)
        f.remap(*c, map);
  clone->parent_ = parent;
  if (parent)
    parent->children_.push_back(clone);
  else
    addRoot(clone);
  attachTree(*clone);
  clone->setRotation(Quat{});
  clone->setPosition(worldPosition);
  activateTree(*clone);
  return *clone;
}

std::shared_ptr<SceneObject> Runtime::cloneTree(const SceneObject& src, CloneMap& map,
                                                std::vector<Component*>& copies) {
  auto o = std::make_shared<SceneObject>(src.name_);
  o->tag_ = src.tag_;
  o->layer_ = src.layer_;
  o->activeSelf_ = src.activeSelf_;
  o->localPosition_ = src.localPosition_;
  o->localRotation_ = src.localRotation_;
  o->localScale_ = src.localScale_;
  map.add(&src, o);
  for (const auto& c : src.components_) {
    const ComponentType* type = registry_.find(typeid(*c));
    if (!type || !type->copy)
      throw AccessError("cannot clone '" + src.name_ + "': its " + c->typeName() + " cannot be copied");
    std::shared_ptr<Component> copy = type->copy(*c);
    copy->type_ = type;
    map.add(c.get(), copy);
    copies.push_back(copy.get());
    o->attachComponent(copy);  // not in the scene yet: no hooks run here
  }
  for (const auto& child : src.children_) {
    auto copy = cloneTree(*child, map, copies);
    copy->parent_ = o.get();
    o->children_.push_back(copy);
  }
  return o;
}

void Runtime::attachTree(SceneObject& root) {
  root.runtime_ = this;
  for (auto& c : root.components_)
    if (!c->type_) c->type_ = registry_.find(typeid(*c));
  for (auto& ch : root.children_) {
    ch->parent_ = &root;
    attachTree(*ch);
  }
}

void Runtime::activateTree(SceneObject& object) {
  if (!object.activeInHierarchy()) return;
  for (std::size_t i = 0; i < object.components_.size(); ++i)
    activateComponent(*object.components_[i]);
  for (std::size_t i = 0; i < object.children_.size(); ++i)
    activateTree(*object.children_[i]);
}

void Runtime::activateComponent(Component& c) {
  if (c.isDestroyed()) return;
  if (!c.created_) {
    c.created_ = true;
    callHook(c, "onCreate", [&c] { c.onCreate(); });
  }
  if (c.enabled_ && !c.enableCalled_ && c.owner_->activeInHierarchy()) {
    c.enableCalled_ = true;
    callHook(c, "onEnable", [&c] { c.onEnable(); });
  }
}

void Runtime::deactivateComponent(Component& c) {
  if (c.enableCalled_) {
    c.enableCalled_ = false;
    callHook(c, "onDisable", [&c] { c.onDisable(); });
  }
}

void Runtime::componentAttached(Component& c) {
  if (c.owner_->activeInHierarchy()) activateComponent(c);
}

void Runtime::componentEnabledChanged(Component& c) {
  if (c.enabled_) {
    if (c.owner_->activeInHierarchy()) activateComponent(c);
  } else {
    deactivateComponent(c);
  }
}

void Runtime::objectActiveChanged(SceneObject& object) {
  if (object.activeInHierarchy()) {
    activateTree(object);
    return;
  }
  // Going inactive: components are disabled and their routines end, as they would on a destroyed object.
  std::function<void(SceneObject&)> down = [&](SceneObject& o) {
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
      Component& c = *o.components_[i];
      deactivateComponent(c);
      stopRoutinesOf(c);
    }
    for (std::size_t i = 0; i < o.children_.size(); ++i)
      if (o.children_[i]->activeSelf_) down(*o.children_[i]);
  };
  down(object);
}

void Runtime::destroy(SceneObject& object) {
  if (object.destroyed_ || object.destroyPending_) return;
  object.destroyPending_ = true;
  if (!object.inScene()) {
    // A template or unattached object has no hooks to run; it goes when its owners let go.
    object.destroyed_ = true;
    return;
  }
  pendingDestroy_.push_back(object.weak_from_this());
}

void Runtime::flushDestroys() {
  // Destroys requested by onDestroy hooks are carried out in the same flush.
  while (!pendingDestroy_.empty()) {
    auto batch = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (auto& weak : batch)
      if (auto obj = weak.lock())
        if (!obj->destroyed_) destroyNow(*obj);
  }
  compactRoots();
}

void Runtime::destroyNow(SceneObject& object) {
  std::shared_ptr<SceneObject> keep = object.shared_from_this();
  // Hooks first, top-down, while the whole subtree still exists.
  std::function<void(SceneObject&)> hooks = [&](SceneObject& o) {
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
      Component& c = *o.components_[i];
      deactivateComponent(c);
      stopRoutinesOf(c);
      if (c.created_) callHook(c, "onDestroy", [&c] { c.onDestroy(); });
      stopRoutinesOf(c);
    }
    for (std::size_t i = 0; i < o.children_.size(); ++i)
      hooks(*o.children_[i]);
  };
  hooks(object);
  std::function<void(SceneObject&)> mark = [&](SceneObject& o) {
    o.destroyed_ = true;
    for (auto& ch : o.children_)
      mark(*ch);
  };
  mark(object);
  detach(object);
}

void Runtime::detach(SceneObject& object) {
  if (object.parent_)
    std::erase(object.parent_->children_, object.shared_from_this());
  else
    removeRoot(object);
  object.parent_ = nullptr;
  std::function<void(SceneObject&)> unlink = [&](SceneObject& o) {
    o.runtime_ = nullptr;
    for (auto& ch : o.children_)
      unlink(*ch);
  };
  unlink(object);
}

const std::vector<std::shared_ptr<SceneObject>>& Runtime::roots() {
  compactRoots();
  return roots_;
}

void Runtime::addRoot(std::shared_ptr<SceneObject> object) {
  object->rootSlot_ = roots_.size();
  roots_.push_back(std::move(object));
}

void Runtime::removeRoot(SceneObject& object) {
  const std::size_t slot = object.rootSlot_;
  if (slot >= roots_.size() || roots_[slot].get() != &object)
    throw AccessError("'" + object.name() + "' is not a top-level object of the scene");
  roots_[slot].reset();
  ++emptyRootSlots_;
  // Objects leaving last first (a teardown, a load) leave no empty slots behind.
  while (!roots_.empty() && !roots_.back()) {
    roots_.pop_back();
    --emptyRootSlots_;
  }
}

void Runtime::compactRoots() {
  if (emptyRootSlots_ == 0) return;
  std::erase(roots_, nullptr);
  for (std::size_t i = 0; i < roots_.size(); ++i)
    roots_[i]->rootSlot_ = i;
  emptyRootSlots_ = 0;
}

void Runtime::keepAcrossLoads(SceneObject& object) {
  SceneObject* root = &object;
  while (root->parent_)
    root = root->parent_;
  root->survivesLoads_ = true;
}

SceneObject* Runtime::find(std::string_view name) {
  SceneObject* found = nullptr;
  forEachActiveObject([&](SceneObject& o) {
    if (o.name() == name) found = &o;
    return found == nullptr;
  });
  return found;
}

void Runtime::forEachActiveObject(const std::function<bool(SceneObject&)>& visit) {
  std::function<bool(SceneObject&)> walk = [&](SceneObject& o) {
    if (!o.activeSelf_ || o.destroyed_) return true;
    if (!visit(o)) return false;
    for (std::size_t i = 0; i < o.children_.size(); ++i)
      if (!walk(*o.children_[i])) return false;
    return true;
  };
  for (std::size_t i = 0; i < roots_.size(); ++i)
    if (roots_[i] && !walk(*roots_[i])) return;
}

// ---------------------------------------------------------------------------------------------------------------
// Scenes.

std::shared_ptr<AsyncOperation> Runtime::requestSceneLoad(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  // Between frames the request belongs to the coming frame.
  std::int64_t requestFrame = inFrame_ ? frame_ : frame_ + 1;
  pendingLoad_ = PendingLoad{name, requestFrame + 1, op};
  return op;
}

void Runtime::loadScene(const std::string& name) {
  pendingLoad_ = PendingLoad{name, inFrame_ ? frame_ : frame_ + 1, std::make_shared<AsyncOperation>()};
}

void Runtime::loadSceneNow(const std::string& name) {
  if (inFrame_) throw AccessError("loadSceneNow('" + name + "') called inside a frame; use loadScene");
  performLoad(name);
  flushDestroys();
}

void Runtime::completeLoad() {
  if (!pendingLoad_ || frame_ < pendingLoad_->dueFrame) return;
  PendingLoad load = std::move(*pendingLoad_);
  pendingLoad_.reset();
  guard("scene load '" + load.name + "'", [&] { performLoad(load.name); });
  // Finished either way: a routine waiting on it must not wait forever; the error is in the log.
  load.operation->markDone();
}

void Runtime::performLoad(const std::string& name) {
  // Build first: a bad file leaves the current scene running. The pictures asked for from here until the new
  // objects are awake (popups and trays included) are decoded before the first frame draws them.
  Resources* pictures = services_.resources;
  if (pictures) pictures->beginNoting();
  // A load that throws stops noting, or the pictures game code asks for every frame would pile up.
  struct StopNoting {
    Resources* store;
    ~StopNoting() {
      if (store) store->stopNoting();
    }
  } stopNoting{pictures};
  SceneBuilder builder(registry_, options_.contentDir, pictures);
  BuiltScene built = builder.build(name);

  std::vector<std::shared_ptr<SceneObject>> old;
  for (auto& r : roots_)
    if (r && !r->survivesLoads_) old.push_back(r);
  for (std::size_t i = old.size(); i-- > 0;)
    if (!old[i]->destroyed_) destroyNow(*old[i]);
  compactRoots();

  std::size_t first = roots_.size();
  for (auto& r : built.roots) {
    addRoot(r);
    attachTree(*r);
  }
  sceneName_ = name;
  ++sceneLoads_;
  for (std::size_t i = first; i < roots_.size(); ++i)
    activateTree(*roots_[i]);
  if (pictures) {
    // Hidden texts choose their pictures when shown; the selected locale's are the likely ones.
    if (services_.localization)
      noteLocalizedPictures(built.roots, *pictures, services_.localization->selectedCode(),
                            services_.localization->fallbackCode());
    // The run's first scene starts drawing at once; a later one is loaded behind the transition's tiles.
    pictures->decodeNoted(sceneLoads_ > 1);
  }
  trace_.scene(name);
}

// ---------------------------------------------------------------------------------------------------------------
// Routines.

RoutineHandle Runtime::startRoutine(Component& owner, std::string_view name, TimedRoutine routine) {
  if (owner.isDestroyed())
    throw AccessError("cannot start routine '" + std::string(name) + "' on a destroyed component");
  if (!owner.object().activeInHierarchy())
    throw AccessError("cannot start routine '" + std::string(name) + "' on inactive object '" +
                      owner.object().name() + "'");
  std::size_t index;
  if (!freeRoutineSlots_.empty()) {
    index = freeRoutineSlots_.back();
    freeRoutineSlots_.pop_back();
  } else {
    index = routines_.size();
    routines_.emplace_back();
    // Room for every slot to be freed, so that ending a routine never calls the heap.
    freeRoutineSlots_.reserve(routines_.capacity());
  }
  RoutineSlot& slot = routines_[index];
  slot.coro = routine.release();
  slot.owner = owner.weak_from_this();
  slot.ownerRaw = &owner;
  slot.name.assign(name);
  slot.generation = nextGeneration_++;
  if (nextGeneration_ == 0) nextGeneration_ = 1;
  slot.live = true;
  slot.running = false;
  slot.stopRequested = false;
  RoutineHandle handle{static_cast<std::uint32_t>(index), slot.generation};
  // The first step runs at once.
  resumeSlot(index);
  return handle;
}

void Runtime::resumeSlot(std::size_t index) {
  routines_[index].running = true;
  routines_[index].coro.resume();
  // Index again: the step may have started routines and grown the vector.
  RoutineSlot& slot = routines_[index];
  slot.running = false;
  auto& promise = slot.coro.promise();
  if (promise.error) {
    std::exception_ptr error = promise.error;
    std::string handler =
        (slot.ownerRaw && !slot.owner.expired() ? slot.ownerRaw->typeName() + "." : std::string()) +
        slot.name;
    endSlot(index);
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      reportError(handler, e.what());
    } catch (...) {
      reportError(handler, "unknown error");
    }
    return;
  }
  if (slot.coro.done() || slot.stopRequested) {
    endSlot(index);
    return;
  }
  slot.waitFrame = frame_;
  slot.waitTick = routineTick_;
  slot.resumeAt = clock_.time() + promise.wait.seconds;
}

void Runtime::endSlot(std::size_t index) {
  RoutineSlot& slot = routines_[index];
  if (!slot.live) return;
  if (slot.running) {
    slot.stopRequested = true;
    return;
  }
  auto coro = slot.coro;
  slot.coro = {};
  slot.live = false;
  slot.owner.reset();
  slot.ownerRaw = nullptr;
  slot.generation = 0;
  freeRoutineSlots_.push_back(index);
  // Destroying the frame runs the destructors of the routine's locals, which may stop other routines.
  if (coro) coro.destroy();
}

void Runtime::resumeRoutines(RoutinePass pass) {
  std::uint64_t passTick = ++routineTick_;
  std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count; ++i) {
    RoutineSlot& slot = routines_[i];
    if (!slot.live || slot.running || slot.waitTick >= passTick) continue;
    if (slot.owner.expired() || slot.ownerRaw->isDestroyed()) {
      endSlot(i);
      continue;
    }
    const RoutineWait& wait = slot.coro.promise().wait;
    bool ready = false;
    switch (wait.kind) {
      case RoutineWait::Kind::NextFrame:
        ready = pass == RoutinePass::Frame && frame_ > slot.waitFrame;
        break;
      case RoutineWait::Kind::Seconds:
        ready =
            pass == RoutinePass::Frame && frame_ > slot.waitFrame && clock_.time() + 1e-6 >= slot.resumeAt;
        break;
      case RoutineWait::Kind::Operation:
        ready = pass == RoutinePass::Frame && (!wait.operation || wait.operation->isDone());
        break;
      case RoutineWait::Kind::EndOfFrame:
        ready = pass == RoutinePass::EndOfFrame;
        break;
      case RoutineWait::Kind::PhysicsStep:
        ready = pass == RoutinePass::PhysicsStep;
        break;
      case RoutineWait::Kind::None:
        ready = pass == RoutinePass::Frame;
        break;
    }
    if (ready) resumeSlot(i);
  }
}

void Runtime::stopRoutine(RoutineHandle routine) {
  if (!routine || routine.index >= routines_.size()) return;
  if (routines_[routine.index].generation != routine.generation) return;
  endSlot(routine.index);
}

void Runtime::stopRoutinesOf(const Component& owner) {
  for (std::size_t i = 0; i < routines_.size(); ++i)
    if (routines_[i].live && routines_[i].ownerRaw == &owner) endSlot(i);
}

bool Runtime::isRunning(RoutineHandle routine) const {
  return routine && routine.index < routines_.size() &&
         routines_[routine.index].generation == routine.generation && routines_[routine.index].live &&
         !routines_[routine.index].stopRequested;
}

std::size_t Runtime::routineCount() const {
  std::size_t n = 0;
  for (const auto& s : routines_)
    if (s.live && !s.stopRequested) ++n;
  return n;
}

}  // namespace engine
