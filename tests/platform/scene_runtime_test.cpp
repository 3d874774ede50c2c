// The scene graph and the frame loop, headless: lifecycle order, routines, destroys, survival, scene files.
#include <gtest/gtest.h>

#include "platform/errors.hpp"
#include "platform/runtime.hpp"
#include "platform/scene_file.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

using namespace engine;
using testing_support::Headless;
using testing_support::TempDir;

namespace {

// A plain struct authored inside a component field.
struct Link {
  // Authored as text, the id or path of an object, and resolved when the scene is built. In a
  // clone it must point into the clone.
  ObjectHandle target;
  int weight = 0;
};

}  // namespace

// The specialisation belongs to the engine namespace, so the unnamed namespace is closed around
// it. It must also stand before testRegistry(), where the links field first needs a codec for
// Link. The types after Link follow the order of its fields.
template <>
struct engine::FieldCodec<Link> : engine::StructCodec<Link, engine::ObjectHandle, int> {
  // These names are the JSON keys, and error messages list them in this order: "expected: target,
  // weight".
  static inline const Fields fields{{"target", &Link::target}, {"weight", &Link::weight}};
};

namespace {

// Shared by every test component in the process. The hooks append to it and the tests compare the
// whole list, so it has to be emptied before each stretch that is checked.
std::vector<std::string> g_calls;

// Records every lifecycle call with its object's name.
class Recorder : public Component {
 public:
  // Starts every entry this component records. A recorder added in code rather than from a scene
  // has an empty label and records just ".create".
  std::string label;
  int value = 0;
  // Filled from an id or a path in the scene file.
  ObjectHandle other;
  std::vector<Link> links;
  void poke() { g_calls.push_back(label + ".poke"); }
  // The registry calls this with an argument given as text, so the number recorded here shows that
  // the text was converted.
  void pokeWith(int v) { g_calls.push_back(label + ".poke " + std::to_string(v)); }

 protected:
  void onCreate() override { g_calls.push_back(label + ".create"); }
  void onEnable() override { g_calls.push_back(label + ".enable"); }
  void onDisable() override { g_calls.push_back(label + ".disable"); }
  void onStart() override { g_calls.push_back(label + ".start"); }
  void onUpdate() override { g_calls.push_back(label + ".update"); }
  void onDestroy() override { g_calls.push_back(label + ".destroy"); }
};

// Records the names of the scene's top-level objects when it goes: what a hook sees in the middle of a
// teardown.
class RootLister : public Component {
 protected:
  void onDestroy() override {
    std::string names;
    // The object being destroyed is still among the roots while its own hook runs, so its name
    // appears in the list too.
    for (const auto& root : object().runtime().roots())
      names += (names.empty() ? "" : " ") + root->name();
    g_calls.push_back("roots " + names);
  }
};

// Fails in each update, so a run of n frames should give n logged errors.
class Thrower : public Component {
 protected:
  void onUpdate() override { throw AccessError("boom"); }
};

// Built once, on the first call, and alive until the program ends, so it outlives every runtime
// that a test makes with it. Later calls return the same registry and define nothing twice.
const ComponentRegistry& testRegistry() {
  static const ComponentRegistry& registry = []() -> const ComponentRegistry& {
    static ComponentRegistry r;
    // The order of the fields here is the order in which the unknown-field message lists them,
    // after type, comment and enabled. BadSceneFilesNameFileAndPlace compares that text, so adding
    // or moving a field changes its expectation.
    r.define<Recorder>("Recorder")
        .field("label", &Recorder::label)
        .field("value", &Recorder::value)
        .field("other", &Recorder::other)
        .field("links", &Recorder::links)
        .op("poke", &Recorder::poke)
        .op("pokeWith", &Recorder::pokeWith);
    r.define<Thrower>("Thrower");
    r.define<RootLister>("RootLister");
    return r;
  }();
  return registry;
}

// Gives each test its own content folder and an empty call list. The folder belongs to the fixture
// and the runtime to the test body, so the folder is still there when the runtime goes.
struct SceneFixture : ::testing::Test {
  TempDir dir;
  void SetUp() override { g_calls.clear(); }
  void scene(const std::string& name, const std::string& json) {
    dir.write("scenes/" + name + ".json", json);
  }
  // Each call makes a new runtime over the same folder, with the test components in place of the
  // full registry. Scenes must be written before they are loaded, not before this call.
  std::unique_ptr<Headless> start() {
    return std::make_unique<Headless>(dir.path().string(), testRegistry());
  }
};

}  // namespace

TEST_F(SceneFixture, LifecycleRunsInDocumentedOrder) {
  scene("A", R"({"objects":[
    {"name":"P","components":[{"type":"Recorder","label":"p"}],
     "children":[{"name":"C","components":[{"type":"Recorder","label":"c"}]},
                 {"name":"Off","active":false,"components":[{"type":"Recorder","label":"off"}]}]}]})");
  auto h = start();
  h->runtime.loadSceneNow("A");
  // A parent is both created and enabled before its child is created. The inactive object gets no
  // call at all from the load.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"p.create", "p.enable", "c.create", "c.enable"}));
  g_calls.clear();
  h->frames(1);
  // Every start comes before the first update, so an update may count on the other objects of its
  // scene having started.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"p.start", "c.start", "p.update", "c.update"}));
  g_calls.clear();
  // An inactive object is created on its first activation and started in the next frame.
  h->runtime.find("P")->findInSubtree("Off")->setActive(true);
  // Both calls happen inside setActive(), without waiting for a frame.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"off.create", "off.enable"}));
  g_calls.clear();
  // Switching the parent off reaches the whole subtree, parent first. "off" has not been started
  // yet, since no frame ran after its activation, but it was enabled and so is disabled like the
  // others.
  h->runtime.find("P")->setActive(false);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"p.disable", "c.disable", "off.disable"}));
}

TEST_F(SceneFixture, SystemsRunByTheirPlaceInTheFrameNotByWhenTheyWereAdded) {
  scene("A", R"({"objects":[{"name":"P","components":[{"type":"Recorder","label":"p"}]}]})");
  auto h = start();
  h->runtime.loadSceneNow("A");
  // Gets the start call out of the way, so that the frame compared below holds an update only.
  h->frames(1);
  g_calls.clear();
  // Added last place first, as facilities made in the middle of a run may be.
  const std::pair<Phase, const char*> places[] = {
      {Phase::FrameEnd, "frame end"},   {Phase::AudioMix, "audio mix"},    {Phase::Present, "present"},
      {Phase::AfterRender, "after"},    {Phase::Render, "render"},         {Phase::Skeletons, "skeletons"},
      {Phase::Animators, "animators"},  {Phase::Collisions, "collisions"}, {Phase::FrameStart, "frame start"},
      {Phase::Skeletons, "skeletons 2"}};
  // The name is copied into the callback, which runs long after this loop has moved on.
  for (const auto& [phase, name] : places)
    h->runtime.addSystem(phase, name, [name = std::string(name)] { g_calls.push_back(name); });
  h->frames(1);
  // The component update falls between collisions and animators. Two systems of the same phase
  // keep the order they were added in: "skeletons" comes before "skeletons 2".
  EXPECT_EQ(g_calls, (std::vector<std::string>{"frame start", "collisions", "p.update", "animators",
                                               "skeletons", "skeletons 2", "render", "after", "present",
                                               "audio mix", "frame end"}));
}

TEST_F(SceneFixture, DestroyIsDeferredAndHandlesReadNone) {
  scene("A", R"({"objects":[{"name":"X","components":[{"type":"Recorder","label":"x"}]}]})");
  auto h = start();
  h->runtime.loadSceneNow("A");
  SceneObject* x = h->runtime.find("X");
  ObjectHandle handle = x->handle();
  // A handle to a component has to go dead together with the object that owns it.
  Handle<Recorder> rec = handleOf(x->getComponent<Recorder>());
  // Only marks the object; it is taken away in the course of the next frame, which is why the
  // handle is checked on both sides of frames(1).
  h->runtime.destroy(*x);
  EXPECT_TRUE(handle);  // still there for the rest of the frame
  h->frames(1);
  EXPECT_FALSE(handle);
  EXPECT_FALSE(rec);
  // Going through a dead handle throws before the method is entered, so nothing is recorded and
  // the destroy call below is still the last entry.
  EXPECT_THROW(rec->poke(), AccessError);
  EXPECT_EQ(g_calls.back(), "x.destroy");
}

TEST_F(SceneFixture, SurvivorsOutliveLoadsAndOthersGo) {
  scene("A",
        R"({"objects":[{"name":"Keep","components":[{"type":"Recorder","label":"k"}]},{"name":"Gone"}]})");
  scene("B", R"({"objects":[{"name":"New"}]})");
  auto h = start();
  h->runtime.loadSceneNow("A");
  h->runtime.keepAcrossLoads(*h->runtime.find("Keep"));
  // The handle is taken while the object exists; looking it up by name afterwards could not tell a
  // destroyed object from one that was never there.
  ObjectHandle gone = h->runtime.find("Gone")->handle();
  // The request only notes the scene. The first frame after it still has the old objects, and the
  // second one makes the switch.
  h->runtime.requestSceneLoad("B");
  h->frames(1);
  EXPECT_TRUE(gone);  // an asynchronous load finishes in a later frame
  h->frames(1);
  EXPECT_FALSE(gone);
  EXPECT_NE(h->runtime.find("Keep"), nullptr);
  EXPECT_NE(h->runtime.find("New"), nullptr);
  EXPECT_EQ(h->runtime.sceneName(), "B");
  // One request gives one scene event in the trace, although the load stretched over two frames.
  EXPECT_EQ(testing_support::TraceQuery(h->runtime.trace()).count({{"event", "scene"}, {"name", "B"}}), 1);
}

// Roots can leave by being destroyed or by getting a parent, and join by being created or by
// losing one. Each way must leave the others in order and without gaps.
TEST_F(SceneFixture, TopLevelObjectsKeepTheirOrderAsOthersLeaveAndJoin) {
  scene("A", R"({"objects":[{"name":"A"},{"name":"B","components":[{"type":"RootLister"}]},{"name":"C"},
    {"name":"D"},{"name":"E"}]})");
  scene("B", R"({"objects":[{"name":"F"}]})");
  auto h = start();
  h->runtime.loadSceneNow("A");
  // The names are single letters, so the joined text shows the order at a glance: "CDE" is three
  // roots, C first.
  const auto names = [&] {
    std::string all;
    for (const auto& root : h->runtime.roots())
      all += root->name();
    return all;
  };
  // Leaving from the middle and the front, one moved under another and back out to the end.
  h->runtime.destroy(*h->runtime.find("B"));
  h->runtime.destroy(*h->runtime.find("A"));
  h->frames(1);
  EXPECT_EQ(names(), "CDE");
  SceneObject& d = *h->runtime.find("D");
  // Moving an object under another takes it out of the roots at once, with no frame in between.
  d.setParent(h->runtime.find("E"));
  EXPECT_EQ(names(), "CE");
  // Made while D is still below E, so G is already a root when D returns. That is why D ends up
  // behind it, in "CEGD", and not in its old place.
  h->runtime.createObject("G");
  d.setParent(nullptr);
  EXPECT_EQ(names(), "CEGD");
  // A hook in the middle of a load's teardown sees the objects not yet gone, in order, and no gaps.
  g_calls.clear();
  // E has to survive the load, so the hook sees it among the roots and it is still there
  // afterwards.
  h->runtime.keepAcrossLoads(*h->runtime.find("E"));
  SceneObject& lister = h->runtime.createObject("H");
  lister.addComponent<RootLister>();
  h->runtime.createObject("I");
  h->runtime.loadSceneNow("B");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"roots C E G D H"}));
  // The survivor keeps its place in front and the new scene's object follows.
  EXPECT_EQ(names(), "EF");
}

// A reference may be an id, as "target" is for T, or a path of names, as "Q/R" is for the child of
// Q. An object may refer to its own child.
TEST_F(SceneFixture, ReferencesAndOperationsResolve) {
  scene("A", R"({"objects":[{"name":"T","id":"target"},
    {"name":"S","components":[{"type":"Recorder","label":"s","value":7,"other":"target"}]},
    {"name":"Q","children":[{"name":"R"}],"components":[{"type":"Recorder","label":"q","other":"Q/R"}]}]})");
  auto h = start();
  h->runtime.loadSceneNow("A");
  auto* s = h->runtime.find("S")->getComponent<Recorder>();
  EXPECT_EQ(s->value, 7);
  EXPECT_EQ(s->other.get(), h->runtime.find("T"));
  EXPECT_EQ(h->runtime.find("Q")->getComponent<Recorder>()->other->name(), "R");
  // The text "12" is turned into the int that pokeWith() takes.
  EXPECT_TRUE(testRegistry().invoke(*s, "pokeWith", OpArg{std::string("12")}));
  // An unknown operation gives false, while a known one with an argument that cannot be converted
  // throws. A caller has to handle both.
  EXPECT_FALSE(testRegistry().invoke(*s, "missing", OpArg{}));
  EXPECT_THROW(testRegistry().invoke(*s, "pokeWith", OpArg{std::string("x")}), AccessError);
  // The last entry is still the good call, so neither of the two failed ones reached the
  // component.
  EXPECT_EQ(g_calls.back(), "s.poke 12");
}

TEST_F(SceneFixture, BadSceneFilesNameFileAndPlace) {
  // The expected text is a part of the message. It gives the place as a path into the JSON, with
  // the component type in brackets and indexes counted from 0, so links[0] is the first entry of
  // the list.
  struct Case {
    const char* json;
    const char* expected;
  } cases[] = {
      {R"({"objects":[{"name":"A",}]})", "scenes/Bad.json:1:"},
      {R"({"objects":[{"name":"A","components":[{"type":"Nope"}]}]})",
       "objects[0].components[0]: unknown component type 'Nope'"},
      {R"({"objects":[{"name":"A","components":[{"type":"Recorder","colour":1}]}]})",
       "objects[0].components[0](Recorder): unknown field 'colour' (expected: type, comment, enabled, label, "
       "value, "
       "other, links)"},
      {R"({"objects":[{"name":"A","components":[{"type":"Recorder","value":"x"}]}]})",
       "(Recorder).value: expected a number"},
      {R"({"objects":[{"name":"A","components":[{"type":"Recorder","other":"ghost"}]}]})",
       "dangling reference 'ghost'"},
      {R"({"objects":[{"name":"A","wings":2}]})",
       "objects[0]: unknown field 'wings' (expected: name, id, active"},
      {R"({"objects":[{"name":"A","components":[{"type":"Recorder","links":[{"weight":1,"mass":2}]}]}]})",
       "(Recorder).links[0]: unknown field 'mass' (expected: target, weight)"},
      {R"({"objects":[{"name":"A","components":[{"type":"Recorder","links":[3]}]}]})",
       "(Recorder).links[0]: an entry of target, weight must be a JSON object, got 3"},
      {R"({"include":["Bad"]})", "include cycle"},
      {R"({"include":["../etc"]})", "invalid scene name"},
  };
  for (const auto& c : cases) {
    // Written over the same file for each case. The include case relies on the name: a scene
    // called Bad that includes Bad closes a cycle with itself.
    scene("Bad", c.json);
    // A new runtime for each case, so a load that stopped halfway leaves nothing behind for the
    // next one.
    auto h = start();
    try {
      h->runtime.loadSceneNow("Bad");
      ADD_FAILURE() << "no error for " << c.json;
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

TEST_F(SceneFixture, HandlerErrorsAreLoggedAndTheFrameGoesOn) {
  scene("A", R"({"objects":[{"name":"Bad","components":[{"type":"Thrower"}]},
                            {"name":"Good","components":[{"type":"Recorder","label":"g"}]}]})");
  auto h = start();
  h->runtime.loadSceneNow("A");
  h->frames(2);
  // The thrower stands first in the scene, so each update recorded here came after an error in the
  // same frame.
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "g.update"), 2);
  // Two errors in two frames: a component whose handler throws is not switched off, but called
  // again in the next frame. The handler text names the class, the method and the object.
  EXPECT_EQ(testing_support::TraceQuery(h->runtime.trace())
                .count({{"event", "error"}, {"message", "boom"}, {"handler", "Thrower.onUpdate on 'Bad'"}}),
            2);
}

namespace {
class Waiter : public Component {
 public:
  // One entry for each step reached, as step@frame.
  std::vector<std::string> log;
  // The coroutine keeps only a reference to w and reads it after its first suspension, so the
  // argument must live as long as the routine does. The tests pass static objects for that reason;
  // a temporary would be gone by then.
  TimedRoutine waits(const WaitForSeconds& w) {
    log.push_back("first@" + std::to_string(runtime().frame()));
    co_await NextFrame{};
    log.push_back("frame@" + std::to_string(runtime().frame()));
    co_await w;
    log.push_back("seconds@" + std::to_string(runtime().frame()));
    co_await WaitForEndOfFrame{};
    log.push_back("eof@" + std::to_string(runtime().frame()));
    co_await WaitForFixedUpdate{};
    log.push_back("fixed@" + std::to_string(runtime().frame()));
  }
  // Does not end by itself, so its end can only come from stopRoutine() or from its component
  // going away.
  TimedRoutine forever() {
    for (;;)
      co_await NextFrame{};
  }
};
}  // namespace

TEST_F(SceneFixture, RoutinesResumeAtTheirWaits) {
  scene("A", R"({"objects":[]})");
  auto h = start();
  h->runtime.loadSceneNow("A");
  h->frames(1);  // frame 0
  auto& w = h->runtime.createObject("W").addComponent<Waiter>();
  static const WaitForSeconds half{0.5f};
  w.startRoutine("waits", w.waits(half));
  // startRoutine() runs the routine up to its first wait before it returns, so the first entry
  // carries the frame that has just been played.
  EXPECT_EQ(w.log, (std::vector<std::string>{"first@0"}));
  // Plays frames 1 to 40, more than the 32 that the last wait needs. The wait for the end of the
  // frame finishes in the same frame as the timed one, and the fixed update comes in the next.
  h->frames(40);
  // 0.5 s at 60 frames a second: frame 1 + 30 frames.
  EXPECT_EQ(w.log, (std::vector<std::string>{"first@0", "frame@1", "seconds@31", "eof@31", "fixed@32"}));
}

TEST_F(SceneFixture, TimeScaleZeroHoldsTimedWaitsButNotFrames) {
  scene("A", R"({"objects":[]})");
  auto h = start();
  h->runtime.loadSceneNow("A");
  auto& w = h->runtime.createObject("W").addComponent<Waiter>();
  static const WaitForSeconds tenth{0.1f};
  h->runtime.clock().setTimeScale(0);
  // No frame has been played yet, so the frame number is still -1, and the first entry reads
  // first@-1.
  w.startRoutine("waits", w.waits(tenth));
  // Plays frames 0 to 29. The wait for one frame counts frames and ends in frame 0; the wait for
  // 0.1 s counts scaled time, which stands still.
  h->frames(30);
  EXPECT_EQ(w.log.size(), 2u);  // first step and the one-frame wait, not the timed one
  h->runtime.clock().setTimeScale(1);
  // Plays frames 30 to 37. Frame 30 already counts towards the wait, so 0.1 s at 60 frames a
  // second is the six frames 30 to 35, and the timed wait ends in 35. Frame 37, the last one
  // played, is the one with the fixed step.
  h->frames(8);
  // The timed wait ends 0.1 s after time runs again (frame 30 + 6); the next fixed step after it falls in 37.
  EXPECT_EQ(w.log, (std::vector<std::string>{"first@-1", "frame@0", "seconds@35", "eof@35", "fixed@37"}));
  EXPECT_EQ(testing_support::TraceQuery(h->runtime.trace()).count({{"event", "timescale"}, {"value", 0}}), 1);
}

TEST_F(SceneFixture, RoutinesStopByHandleAndEndWithTheirComponent) {
  scene("A", R"({"objects":[]})");
  auto h = start();
  h->runtime.loadSceneNow("A");
  SceneObject& o = h->runtime.createObject("W");
  auto& w = o.addComponent<Waiter>();
  RoutineHandle a = w.startRoutine("a", w.forever());
  RoutineHandle b = w.startRoutine("b", w.forever());
  EXPECT_EQ(h->runtime.routineCount(), 2u);
  // Ends only the routine behind this handle, and at once; the other routine of the same component
  // goes on.
  w.stopRoutine(a);
  EXPECT_FALSE(h->runtime.isRunning(a));
  EXPECT_TRUE(h->runtime.isRunning(b));
  // The object goes during the next frame, and its remaining routine ends with it without being
  // stopped by anyone.
  h->runtime.destroy(o);
  h->frames(1);
  EXPECT_FALSE(h->runtime.isRunning(b));
  EXPECT_EQ(h->runtime.routineCount(), 0u);
}

TEST_F(SceneFixture, CloneCopiesComponentsAndRemapsInnerReferences) {
  scene("A", R"({"objects":[],"templates":{"T":{"name":"T","children":[{"name":"Inner"}],
      "components":[{"type":"Recorder","label":"t","value":3,"other":"T/Inner",
                     "links":[{"target":"T/Inner","weight":5}]}]}}})");
  auto h = start();
  // A second builder reads the scene file just to get at its template, using the same registry as
  // the runtime so that the component types match. The runtime loads the scene for itself below.
  SceneBuilder builder(testRegistry(), dir.path().string());
  BuiltScene built = builder.build("A");
  TemplateRef t = built.templates.at("T");
  h->runtime.loadSceneNow("A");
  g_calls.clear();
  SceneObject& parent = h->runtime.createObject("Parent");
  // A parent away from the origin makes world and local positions differ, so the two checks on the
  // clone cannot both pass by accident.
  parent.setLocalPosition({100, 0, 0});
  // The position given is in world space even though a parent is named: the local x becomes 10 -
  // 100 = -90.
  SceneObject& clone = h->runtime.instantiate(*t, {10, 20, 0}, &parent);
  EXPECT_EQ(clone.position(), (Vec3{10, 20, 0}));
  EXPECT_EQ(clone.localPosition(), (Vec3{-90, 20, 0}));
  auto* rec = clone.getComponent<Recorder>();
  EXPECT_EQ(rec->value, 3);
  // The reference must lead to the clone's own Inner object, not to the one in the template.
  EXPECT_EQ(rec->other.get(), clone.findInSubtree("Inner"));
  ASSERT_EQ(rec->links.size(), 1u);
  EXPECT_EQ(rec->links[0].weight, 5);
  // Handles inside a struct in a list are remapped as well, not only those that are fields of the
  // component itself.
  EXPECT_EQ(rec->links[0].target.get(), clone.findInSubtree("Inner"));
  // The clone is created and enabled before instantiate() returns, and the template's own recorder
  // adds no call.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"t.create", "t.enable"}));
}

namespace {
// These two stay out of testRegistry() on purpose, because their names then have to be made from
// the C++ type.
class Unlisted : public Component {};
class AlsoUnlisted : public Component {};
}  // namespace

TEST_F(SceneFixture, TypeNamesStayValidWhileOthersAreAskedFor) {
  auto h = start();
  SceneObject& o = h->runtime.createObject("Mixed");
  const Component& recorder = o.addComponent<Recorder>();
  const Component& unlisted = o.addComponent<Unlisted>();
  const Component& also = o.addComponent<AlsoUnlisted>();
  // Names asked for one after another (two of them not registered): each one keeps its own text.
  const std::string& first = unlisted.typeName();
  const std::string& second = also.typeName();
  const std::string& third = recorder.typeName();
  EXPECT_EQ(first, engine::readableTypeName(typeid(Unlisted)));
  EXPECT_EQ(second, engine::readableTypeName(typeid(AlsoUnlisted)));
  EXPECT_NE(first, second);
  // A registered type answers with the name it was defined under.
  EXPECT_EQ(third, "Recorder");
}
