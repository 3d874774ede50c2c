// The runtime: owns the running scene, the clock, input, the random source and the trace, and runs frames.
//
// clang-format off
//   engine::ComponentRegistry registry;
//   engine::registerEngineTypes(registry);
//   engine::Runtime rt(registry, {.contentDir = "build/assets", .frameTime = 1.0f / 60});
//   rt.setServices({.resources = &store, .audio = &audio});   // what the host does with its parts
//   rt.loadSceneNow("StartScene");
//   for (int i = 0; i < 120; ++i) rt.step();
// clang-format on
//
// A host hands the runtime its services (setServices); components reach the runtime through their object
// (Component::runtime()) and the services through it: runtime().resources(), .audio(), .preferences() ...
// Several runtimes may live side by side in one process; none of them is "the" runtime.
//
// The order of one frame (step()) is written once, in Runtime::step, and documented in docs/architecture.md:
// clang-format off
//  1. input: the frame's events are applied            2. clock: frame time, physics step count; then the
//                                                         systems of FrameStart and Collisions
//  3. physics steps: PhysicsStep systems, onFixedUpdate, routines waiting for a physics step
//  4. onStart of components not yet started           5. the pointer's dispatch, then onUpdate
//  6. routines waiting for a frame, seconds or an operation
//  7. Animators, then Skeletons                       8. Render, then onAfterRender, then AfterRender (screenshots)
//  9. routines waiting for the end of the frame       10. deferred destroys
// 11. scene-load completion (and the destroys it caused)
// 12. Present, then AudioMix, then FrameEnd
// clang-format on
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/clock.hpp"
#include "platform/input.hpp"
#include "platform/input_dispatcher.hpp"
#include "platform/log.hpp"
#include "platform/random.hpp"
#include "platform/registry.hpp"
#include "platform/routine.hpp"
#include "platform/scene.hpp"
#include "platform/screen.hpp"
#include "platform/trace.hpp"

namespace engine {

class Resources;
class AudioSystem;
class Preferences;
class AppServices;
class Localization;
class Renderer;

// Settings fixed when the runtime is created.
struct RuntimeOptions {
  // Folder of the built content (scenes/, art/, sounds/ ...).
  std::string contentDir = "assets";
  // Seconds per frame; 0 measures real time (windowed runs). Headless runs use a fixed time.
  float frameTime = 1.0f / 60.0f;
  // The longest real frame counted when measuring, in seconds (a stall does not become a jump).
  float maxFrameTime = 0.1f;
  std::uint64_t seed = 1;
};

// The facilities a run uses, handed over by their owner (the host); not owned, each nullptr when the run has
// none (a bare runtime in a tool or a test).
struct RuntimeServices {
  Resources* resources = nullptr;
  AudioSystem* audio = nullptr;
  Preferences* preferences = nullptr;
  AppServices* app = nullptr;
  Localization* localization = nullptr;
  Renderer* renderer = nullptr;
};

// Where an engine system runs in the frame, in the order Runtime::step runs them (the frame order above).
// Each engine facility has a place of its own, so the order does not depend on which facility a scene
// happens to make first; systems of one place run in the order they were added.
enum class Phase {
  FrameStart,   // after the clock: the host's (the device's frame takes the screen's size; screenshots due)
  Collisions,   // then the collision world takes the colliders where game code left them
  PhysicsStep,  // each physics step
  Animators,    // animators advance and fire their clip events, after the game code
  Skeletons,    // then skeleton views, so an animation a clip event sets is sampled this frame
  Render,       // the renderer draws
  AfterRender,  // after onAfterRender: the host's screenshots
  Present,      // after the scene load: the renderer shows the frame
  AudioMix,     // the audio loopback mixes the frame's sound
  FrameEnd,     // last: the localization system finishes its initialisation
};

class Runtime {
 public:
  Runtime(const ComponentRegistry& registry, RuntimeOptions options);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Clock& clock() { return clock_; }
  Input& input() { return input_; }
  // The pointer's listeners (see input_dispatcher.hpp).
  InputDispatcher& pointers() { return pointers_; }
  Random& random() { return random_; }
  Trace& trace() { return trace_; }
  // This run's log: its lines carry this runtime's frame.
  RunLog& log() { return log_; }
  // The size of the frame the game draws, and resolution requests (carried out at the start of a frame).
  Screen& screen() { return screen_; }
  const ComponentRegistry& registry() const { return registry_; }
  const RuntimeOptions& options() const { return options_; }
  const std::string& contentDir() const { return options_.contentDir; }
  // The services of the run; each throws AccessError when the run has none (a bare runtime in a tool).
  Resources& resources();
  AudioSystem& audio();
  Preferences& preferences();
  AppServices& app();
  Localization& localization();
  // The renderer drawing this runtime, or nullptr (no drawing).
  Renderer* renderer() { return services_.renderer; }
  // The host hands its facilities over once they are made and takes them back (all nullptr) before they go.
  void setServices(const RuntimeServices& services) { services_ = services; }
  const RuntimeServices& services() const { return services_; }
  // The source of input events (not owned; nullptr: none).
  void setInputSource(InputSource* source) { inputSource_ = source; }

  // --- Objects ---
  // A new empty, active object at the top level or under `parent`.
  SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
  // Clones `source` (a template or a live object) with all its components at `worldPosition`, unrotated, at
  // the top level or under `parent`. The clone keeps the source's name and active flag.
  SceneObject& instantiate(const SceneObject& source, Vec3 worldPosition, SceneObject* parent = nullptr);
  // Destroys the object with its children and components at the end of the frame.
  void destroy(SceneObject& object);
  // The object's top-level ancestor and everything under it survive scene loads.
  void keepAcrossLoads(SceneObject& object);
  // The first object active in the scene named `name`, depth-first in scene order; nullptr if none.
  SceneObject* find(std::string_view name);
  // The first component of type T on an object active in the scene; nullptr if none.
  template <class T>
  T* findFirstComponent() {
    T* found = nullptr;
    forEachActiveObject([&found](SceneObject& o) {
      if (!found) found = o.getComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  // Visits objects active in the scene depth-first until `visit` returns false.
  void forEachActiveObject(const std::function<bool(SceneObject&)>& visit);
  // The top-level objects of the scene, in scene order (the order they draw and are visited in).
  const std::vector<std::shared_ptr<SceneObject>>& roots();

  // --- Scenes ---
  // Starts loading `name` as the single scene; it completes at the end of the next frame. Replaces any load
  // still pending.
  std::shared_ptr<AsyncOperation> requestSceneLoad(const std::string& name);
  // Loads `name` at the end of this frame.
  void loadScene(const std::string& name);
  // Loads `name` at once (start-up, tools and tests; not from inside a frame). Throws ContentError.
  void loadSceneNow(const std::string& name);
  const std::string& sceneName() const { return sceneName_; }
  // How many scenes this run has loaded: a service kept across loads tells by it whether the scene that
  // started something of its is still the one running.
  std::uint64_t sceneLoads() const { return sceneLoads_; }

  // --- Frames ---
  // Runs one frame.
  void step();
  std::int64_t frame() const { return frame_; }
  void requestQuit();
  bool quitRequested() const { return quitRequested_; }

  // Adds an engine system run at `phase` every frame (every physics step for PhysicsStep), inside the error
  // boundary; returns an id for removeSystem.
  int addSystem(Phase phase, std::string name, std::function<void()> run);
  void removeSystem(int id);

  // --- Services of engine facilities (the animation system, the collision world) ---
  // The runtime's T, made by `make()` (returning shared_ptr<T>) on first use. Services live as long as the
  // runtime and go after its scene, so components may still reach them in onDestroy.
  template <class T, class Make>
  std::shared_ptr<T> service(Make&& make) {
    if (auto found = findService<T>()) return found;
    std::shared_ptr<T> made = make();
    facilityServices_.emplace_back(std::type_index(typeid(T)), made);
    return made;
  }
  // Makes `made` the runtime's T, replacing any T made before (a test or a tool installing its own).
  template <class T>
  void replaceService(std::shared_ptr<T> made) {
    for (auto& [type, service] : facilityServices_)
      if (type == std::type_index(typeid(T))) {
        service = std::move(made);
        return;
      }
    facilityServices_.emplace_back(std::type_index(typeid(T)), std::move(made));
  }
  // The runtime's T if it has been made, else nullptr.
  template <class T>
  std::shared_ptr<T> findService() const {
    for (const auto& [type, service] : facilityServices_)
      if (type == std::type_index(typeid(T))) return std::static_pointer_cast<T>(service);
    return nullptr;
  }

  // --- Errors ---
  // Runs `fn` inside the handler boundary: an exception is logged with the handler's name, written to the
  // trace, and the frame goes on. Returns false when it threw.
  template <class F>
  bool guard(std::string_view handler, F&& fn) {
    try {
      fn();
      return true;
    } catch (const std::exception& e) {
      reportError(handler, e.what());
    } catch (...) {
      reportError(handler, "unknown error");
    }
    return false;
  }
  // The same, naming the handler only when it threw: `describe()` returns its name (so a handler that goes
  // right costs no string).
  template <class D, class F>
  bool guardNamed(D&& describe, F&& fn) {
    try {
      fn();
      return true;
    } catch (const std::exception& e) {
      reportError(describe(), e.what());
    } catch (...) {
      reportError(describe(), "unknown error");
    }
    return false;
  }
  void reportError(std::string_view handler, std::string_view message);

  // --- Routines (Component's startRoutine/stopRoutine use these) ---
  RoutineHandle startRoutine(Component& owner, std::string_view name, TimedRoutine routine);
  void stopRoutine(RoutineHandle routine);
  void stopRoutinesOf(const Component& owner);
  bool isRunning(RoutineHandle routine) const;
  // Routines alive now.
  std::size_t routineCount() const;

  // --- Lifecycle plumbing for SceneObject ---
  void objectActiveChanged(SceneObject& object);
  void componentAttached(Component& component);
  void componentEnabledChanged(Component& component);

 private:
  friend class SceneObject;
  // The root list: an object knows its slot, so leaving the list only empties that slot (constant time);
  // empty slots are closed up, order kept, before anyone outside reads the list and after each batch of
  // destroys. The runtime's own walks skip them.
  void addRoot(std::shared_ptr<SceneObject> object);
  void removeRoot(SceneObject& object);
  void compactRoots();

  struct RoutineSlot {
    TimedRoutine::Handle coro;
    std::weak_ptr<Component> owner;
    const Component* ownerRaw = nullptr;
    std::string name;
    std::uint32_t generation = 0;
    bool live = false;
    bool running = false;
    bool stopRequested = false;
    std::int64_t waitFrame = 0;
    std::uint64_t waitTick = 0;
    double resumeAt = 0;
  };
  struct System {
    int id;
    Phase phase;
    std::string name;
    std::function<void()> run;
    bool removed = false;
  };
  struct PendingLoad {
    std::string name;
    std::int64_t dueFrame;
    std::shared_ptr<AsyncOperation> operation;
  };
  enum class RoutinePass { Frame, EndOfFrame, PhysicsStep };

  void runSystems(Phase phase);
  void snapshotComponents();
  void resumeRoutines(RoutinePass pass);
  void resumeSlot(std::size_t index);
  void endSlot(std::size_t index);
  void flushDestroys();
  void completeLoad();
  void performLoad(const std::string& name);
  std::shared_ptr<SceneObject> cloneTree(const SceneObject& src, CloneMap& map,
                                         std::vector<Component*>& copies);
  void attachTree(SceneObject& root);
  void activateTree(SceneObject& object);
  void activateComponent(Component& c);
  void deactivateComponent(Component& c);
  void destroyNow(SceneObject& object);
  void detach(SceneObject& object);
  std::string handlerName(const Component& c, const char* hook) const;
  template <class F>
  void callHook(Component& c, const char* hook, F&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      reportError(handlerName(c, hook), e.what());
    } catch (...) {
      reportError(handlerName(c, hook), "unknown error");
    }
  }

  const ComponentRegistry& registry_;
  RuntimeOptions options_;
  Trace trace_;
  RunLog log_{*this};
  Clock clock_{&trace_};
  Screen screen_{&trace_};
  Input input_;
  InputDispatcher pointers_{*this};
  Random random_;
  InputSource* inputSource_ = nullptr;
  std::vector<RawInputEvent> events_;

  std::vector<std::shared_ptr<SceneObject>> roots_;
  std::size_t emptyRootSlots_ = 0;
  std::vector<Component*> snapshot_;
  std::vector<std::weak_ptr<SceneObject>> pendingDestroy_;
  std::vector<std::shared_ptr<SceneObject>> destroyBatch_;
  std::optional<PendingLoad> pendingLoad_;
  std::string sceneName_;
  std::uint64_t sceneLoads_ = 0;

  std::vector<RoutineSlot> routines_;
  std::vector<std::size_t> freeRoutineSlots_;
  std::uint64_t routineTick_ = 0;
  std::uint32_t nextGeneration_ = 1;

  std::vector<std::shared_ptr<System>> systems_;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> facilityServices_;
  int nextSystemId_ = 1;
  int runningSystems_ = 0;

  std::int64_t frame_ = -1;
  bool inFrame_ = false;
  bool quitRequested_ = false;
  std::chrono::steady_clock::time_point lastFrameStart_;
  bool haveLastFrame_ = false;
  // The screen's resize count the started components last fitted themselves to.
  std::uint64_t resizesSeen_ = 0;
  RuntimeServices services_;
};

}  // namespace engine
