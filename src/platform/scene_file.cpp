/*
 * Turns scene JSON files into a BuiltScene of detached object trees and named templates. Each file
 * loads its includes first, then its templates, then its objects, while one Context carries the
 * current file, the place within it and the scope that references are recorded in. References
 * between objects are queued during the build and assigned later, once the objects they may name
 * exist: per template right after its tree is built, and for scene objects after the last file.
 * Any content error is thrown as a ContentError that names the file and, where known, the field.
 */
#include "platform/scene_file.hpp"

#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

#include "platform/content_files.hpp"
#include "platform/content_limits.hpp"
#include "platform/errors.hpp"
#include "platform/json_fields.hpp"
#include "platform/json_file.hpp"

namespace engine {

namespace {

// A reference waiting for its target. It keeps its own file and place because, by the time it is
// resolved, the builder has moved on and could not otherwise say where the reference was written.
struct PendingRef {
  std::string ref;
  std::function<void(SceneObject&)> assign;
  std::string file;
  std::string place;
};

// The objects one reference may name: a scene (with its includes) or one template.
struct Scope {
  std::unordered_map<std::string, SceneObject*> ids;
  // Holds the latest object built at each path; a path used more than once is also put in
  // ambiguousPaths, which is checked first.
  std::unordered_map<std::string, SceneObject*> paths;
  std::set<std::string> ambiguousPaths;
  std::vector<PendingRef> pending;
};

// A "comment" is accepted so that it is not refused as an unknown field, but its value is not
// read.
constexpr std::string_view kFileFields[] = {"include", "objects", "templates", "comment"};
constexpr std::string_view kObjectFields[] = {"name",    "id",         "active",   "tag",
                                              "layer",   "position",   "rotation", "scale",
                                              "comment", "components", "children"};

}  // namespace

// The state shared by one whole build, handed to the field readers as their LoadContext. The
// caller sets file and scope before building objects, and PlaceGuards push and pop the place
// around each nested value, so fail() can be called at any depth and still name the right spot.
class SceneBuilder::Context : public LoadContext {
 public:
  Context(const ComponentRegistry& registry, const std::string& contentDir, Resources* resources,
          BuiltScene& out)
      : registry_(registry), contentDir_(contentDir), resources_(resources), out_(out) {}

  [[noreturn]] void fail(const std::string& what) const override {
    throw ContentError(where() + ": " + what);
  }
  std::string where() const override {
    std::string place = placeText();
    return file + (place.empty() ? "" : ": " + place);
  }
  void resolveObject(const std::string& ref, std::function<void(SceneObject&)> assign) override {
    // The place is stored as finished text, since the guards that make it up are gone when the
    // reference is resolved.
    scope->pending.push_back({ref, std::move(assign), file, placeText()});
  }
  TemplateRef findTemplate(const std::string& name) const override {
    auto it = out_.templates.find(name);
    if (it == out_.templates.end()) fail("unknown template '" + name + "'");
    // A template holds the templates it names; one that came back to itself would hold itself and never be
    // freed, so such a loop is refused before it is made.
    if (!buildingTemplate.empty()) {
      if (name == buildingTemplate)
        fail("template '" + name + "' names itself: a template cannot hold itself");
      // Checked before the link is added, so the recorded links stay free of loops. If A already
      // names B and B, while being built, names A, the walk from A reaches B and the load fails.
      if (leadsTo(name, buildingTemplate))
        fail("template '" + name + "' leads back to template '" + buildingTemplate +
             "', which names it: a template cannot hold itself, even through others");
      templateLinks_[buildingTemplate].insert(name);
    }
    return it->second;
  }
  // The template whose tree is being built ("" outside templates).
  std::string buildingTemplate;
  const std::string& contentDir() const override { return contentDir_; }
  Resources* resources() const override { return resources_; }
  const ComponentRegistry& registry() const override { return registry_; }
  void pushPlace(std::string place) override { places_.push_back(std::move(place)); }
  void popPlace() override { places_.pop_back(); }

  // Whether template `from` names `to`, itself or through the templates it names (`from` == `to` counts).
  bool leadsTo(const std::string& from, const std::string& to) const {
    // An explicit stack of templates still to visit; the set of seen names keeps one reached by
    // several routes from being expanded twice.
    std::vector<std::string> open{from};
    std::set<std::string> seen;
    while (!open.empty()) {
      const std::string at = std::move(open.back());
      open.pop_back();
      if (at == to) return true;
      if (!seen.insert(at).second) continue;
      if (auto it = templateLinks_.find(at); it != templateLinks_.end())
        open.insert(open.end(), it->second.begin(), it->second.end());
    }
    return false;
  }

  // Joins the places with dots, except before an index or a type in brackets: "objects[0]",
  // "components", "[1]", "(Lamp)", "size" gives "objects[0].components[1](Lamp).size".
  std::string placeText() const {
    std::string s;
    for (const auto& p : places_) {
      if (!s.empty() && p[0] != '[' && p[0] != '(') s += '.';
      s += p;
    }
    return s;
  }

  // Resolves the references recorded in `s`, with each one's own file and place for messages.
  void resolve(Scope& s) {
    auto savedFile = file;
    auto savedPlaces = places_;
    for (auto& p : s.pending) {
      file = p.file;
      // The stored place is already joined, so it stands as the single entry.
      places_ = {p.place};
      SceneObject* target = nullptr;
      // An id wins over a path. Ambiguity is an error only when a reference uses the shared path,
      // so siblings with equal names are fine as long as nobody refers to them by path.
      if (auto it = s.ids.find(p.ref); it != s.ids.end()) {
        target = it->second;
      } else if (s.ambiguousPaths.count(p.ref)) {
        fail("ambiguous reference '" + p.ref + "': several objects have that path; give one an \"id\"");
      } else if (auto pt = s.paths.find(p.ref); pt != s.paths.end()) {
        target = pt->second;
      }
      if (!target) fail("dangling reference '" + p.ref + "': no object has that id or path");
      p.assign(*target);
    }
    s.pending.clear();
    file = savedFile;
    places_ = savedPlaces;
  }

  // Fills an object that already exists and recurses into its children. Fields left out keep the
  // defaults of SceneObject. The object must stay at its address, as the scope keeps raw pointers
  // to it until its references are resolved.
  void buildObject(const Json& desc, SceneObject& o, const std::string& parentPath) {
    // The place is worked out only for a message: it is built from the path, and most objects have none.
    if (std::string problem = json_fields::objectProblem(desc, "an object description", kObjectFields);
        !problem.empty())
      fail(problem);
    if (!desc.contains("name")) fail(json_fields::missing("name"));
    // Counts over the whole build, so templates and included files use up the same limit as the
    // scene's own objects.
    if (++objects_ > kMaxSceneObjects)
      fail("more than " + std::to_string(kMaxSceneObjects) + " objects in one scene (the limit)");
    {
      PlaceGuard g(*this, "name");
      FieldCodec<std::string>::read(desc["name"], o.name_, *this);
    }
    // A child "Lamp" of the root "Room" gets the path "Room/Lamp"; a root's path is its name
    // alone.
    std::string path = parentPath.empty() ? o.name_ : parentPath + "/" + o.name_;
    if (scope->paths.count(path)) scope->ambiguousPaths.insert(path);
    scope->paths[path] = &o;
    if (desc.contains("id")) {
      PlaceGuard g(*this, "id");
      std::string id;
      FieldCodec<std::string>::read(desc["id"], id, *this);
      if (id.empty()) fail("empty id");
      // Ids must be unique within one scope only: two templates may use the same id, while a scene
      // shares one scope with its includes.
      if (scope->ids.count(id)) fail("duplicate id '" + id + "'");
      scope->ids[id] = &o;
    }
    if (desc.contains("active")) {
      PlaceGuard g(*this, "active");
      FieldCodec<bool>::read(desc["active"], o.activeSelf_, *this);
    }
    if (desc.contains("tag")) {
      PlaceGuard g(*this, "tag");
      FieldCodec<std::string>::read(desc["tag"], o.tag_, *this);
    }
    if (desc.contains("layer")) {
      PlaceGuard g(*this, "layer");
      FieldCodec<int>::read(desc["layer"], o.layer_, *this);
    }
    // Each number of a transform within its limit (content_limits.hpp), `at` naming its entry.
    auto within = [this](float value, double limit, const std::string& at) {
      if (std::string problem = rangeProblem(value, -limit, limit); !problem.empty()) {
        PlaceGuard g(*this, at);
        fail(problem);
      }
    };
    if (desc.contains("position")) {
      PlaceGuard g(*this, "position");
      FieldCodec<Vec3>::read(desc["position"], o.localPosition_, *this);
      const Vec3& p = o.localPosition_;
      within(p.x, kMaxSceneCoordinate, "[0]");
      within(p.y, kMaxSceneCoordinate, "[1]");
      within(p.z, kMaxSceneCoordinate, "[2]");
    }
    if (desc.contains("rotation")) {
      PlaceGuard g(*this, "rotation");
      const Json& r = desc["rotation"];
      // A plain number is an angle in degrees about the Z axis; the other form is a quaternion.
      if (r.is_number()) {
        const float degrees = detail::readNumber<float>(r, *this);
        if (std::string problem = rangeProblem(degrees, -kMaxSceneRotation, kMaxSceneRotation);
            !problem.empty())
          fail(problem);
        o.localRotation_ = Quat::fromEulerZ(degrees);
      } else {
        auto v = detail::readFloats(r, *this, 4, 4);
        // A rotation is a unit quaternion; anything else would scale or collapse the object too.
        const double norm = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2] +
                                      double(v[3]) * v[3]);
        // Written as a negated test so that a NaN length fails as well. A length of 1.005 passes
        // and is stored as given, without normalising; 1.02 is refused.
        if (!(std::abs(norm - 1.0) <= 0.01))
          fail("expected a unit quaternion [x, y, z, w], got one of length " + std::to_string(norm));
        o.localRotation_ = {v[0], v[1], v[2], v[3]};
      }
    }
    if (desc.contains("scale")) {
      PlaceGuard g(*this, "scale");
      const Json& s = desc["scale"];
      if (s.is_number()) {
        const float f = detail::readNumber<float>(s, *this);
        if (std::string problem = rangeProblem(f, -kMaxSceneScale, kMaxSceneScale); !problem.empty())
          fail(problem);
        // A single number scales the plane only: 2 gives {2, 2, 1}. In the list form a missing
        // third entry also means 1, so [2, 3] gives {2, 3, 1}.
        o.localScale_ = {f, f, 1};
      } else {
        auto v = detail::readFloats(s, *this, 2, 3);
        for (std::size_t i = 0; i < s.size(); ++i)
          within(v[i], kMaxSceneScale, "[" + std::to_string(i) + "]");
        o.localScale_ = {v[0], v[1], s.size() == 3 ? v[2] : 1.0f};
      }
    }
    if (desc.contains("components")) {
      PlaceGuard g(*this, "components");
      const Json& list = desc["components"];
      if (!list.is_array()) fail("expected a list of components");
      for (std::size_t i = 0; i < list.size(); ++i) {
        PlaceGuard gi(*this, "[" + std::to_string(i) + "]");
        buildComponent(list[i], o);
      }
    }
    if (desc.contains("children")) {
      PlaceGuard g(*this, "children");
      const Json& list = desc["children"];
      if (!list.is_array()) fail("expected a list of objects");
      for (std::size_t i = 0; i < list.size(); ++i) {
        PlaceGuard gi(*this, "[" + std::to_string(i) + "]");
        auto child = std::make_shared<SceneObject>("");
        // Linked directly because setParent() refuses an object that has neither a runtime nor a
        // parent. Linking before the recursive call also means the child's components are read
        // with their ancestors already in place.
        child->parent_ = &o;
        o.children_.push_back(child);
        buildObject(list[i], *child, path);
      }
    }
  }

  // Creates the component from its registered type, reads its fields and attaches it. Since the
  // object has no runtime yet, attaching only records the component and reports nothing to a
  // runtime.
  void buildComponent(const Json& desc, SceneObject& o) {
    if (!desc.is_object())
      fail("a component description must be a JSON object, got " + json_fields::quote(desc));
    if (!desc.contains("type")) fail(json_fields::missing("type"));
    const Json& typeValue = desc["type"];
    if (!typeValue.is_string()) fail("'type' must be a string, got " + json_fields::quote(typeValue));
    const std::string typeName = typeValue.get<std::string>();
    const ComponentType* type = registry_.find(typeName);
    if (!type) fail("unknown component type '" + typeName + "'");
    PlaceGuard g(*this, "(" + typeName + ")");
    std::shared_ptr<Component> c = type->create();
    // Set here because attachComponent() can look the type up only through a runtime, which a tree
    // under construction does not have.
    c->type_ = type;
    for (auto it = desc.begin(); it != desc.end(); ++it) {
      const std::string& key = it.key();
      if (key == "type" || key == "comment") continue;
      // "enabled" belongs to every component rather than to the type's own fields, so a null field
      // below stands for it.
      const FieldInfo* field = key == "enabled" ? nullptr : type->findField(key);
      if (!field && key != "enabled") {
        // Named the way every object's unknown field is, with the fields the type has.
        std::string names = "type, comment, enabled";
        for (const FieldInfo& f : type->fields)
          names += ", " + f.name;
        fail(json_fields::unknownField(key, names));
      }
      PlaceGuard gf(*this, key);
      if (!field) {
        FieldCodec<bool>::read(it.value(), c->enabled_, *this);
        continue;
      }
      field->read(*c, it.value(), *this);
    }
    // Runs after the whole description has been read, so a rule can compare several fields
    // whatever order they were written in.
    if (type->settingsRule) type->settingsRule(*c);
    o.attachComponent(c);
  }

  std::string file;
  // Where names and references are recorded; it must point to a live Scope before buildObject() or
  // resolveObject() runs.
  Scope* scope = nullptr;

 private:
  const ComponentRegistry& registry_;
  // Held by reference, like the registry and the output, so all three must outlive the Context.
  const std::string& contentDir_;
  Resources* resources_;
  BuiltScene& out_;
  std::vector<std::string> places_;
  // The templates each template's tree names, as they are read.
  mutable std::map<std::string, std::set<std::string>> templateLinks_;
  std::size_t objects_ = 0;
};

SceneBuilder::SceneBuilder(const ComponentRegistry& registry, std::string contentDir, Resources* resources)
    : registry_(registry), contentDir_(std::move(contentDir)), resources_(resources) {}

// With '/' and '.' refused, a name stays a single path component under the scenes directory. The
// cast matters because isalnum is undefined for negative char values.
bool SceneBuilder::isValidName(const std::string& name) {
  if (name.empty() || name.size() > 128) return false;
  for (char ch : name)
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-')) return false;
  return true;
}

std::string SceneBuilder::pathOf(const std::string& name) const {
  return contentDir_ + "/scenes/" + name + ".json";
}

BuiltScene SceneBuilder::build(const std::string& name) {
  BuiltScene out;
  Context ctx(registry_, contentDir_, resources_, out);
  Scope sceneScope;
  // Held by pointer so that a Scope stays at its address when the vector grows, as the Context
  // refers to it by raw pointer.
  std::vector<std::unique_ptr<Scope>> templateScopes;
  // The chain of files now being loaded, not all those seen. If A includes B and B includes A, the
  // second A is found here and refused; a file included by two separate branches is loaded once
  // for each.
  std::vector<std::string> stack;

  std::function<void(const std::string&)> loadFile = [&](const std::string& scene) {
    // The Context still names the including file at this point, so a bad name is reported against
    // the file that wrote it.
    if (!isValidName(scene))
      throw ContentError((ctx.file.empty() ? std::string("scene name") : ctx.file) +
                         ": invalid scene name '" + scene + "' (letters, digits, '_' and '-' only)");
    for (const auto& s : stack)
      if (s == scene) throw ContentError("scenes/" + scene + ".json: included by itself (include cycle)");
    const Json doc = readJsonFile(pathOf(scene));
    std::string savedFile = ctx.file;
    ctx.file = "scenes/" + scene + ".json";
    out.files.push_back(ctx.file);
    stack.push_back(scene);
    if (std::string problem = json_fields::objectProblem(doc, "a scene file", kFileFields); !problem.empty())
      ctx.fail(problem);
    // Includes come before this file's own content, so their templates can already be found by
    // name and their objects come first among the roots.
    if (doc.contains("include")) {
      const Json& inc = doc["include"];
      if (!inc.is_array()) ctx.fail("\"include\" must be a list of scene names");
      for (std::size_t i = 0; i < inc.size(); ++i) {
        if (!inc[i].is_string()) ctx.fail("include[" + std::to_string(i) + "]: expected a scene name");
        const std::string included = inc[i].get<std::string>();
        // A fragment that is not there is the including file's fault: named there, with the field.
        if (isValidName(included)) {
          PlaceGuard g(ctx, "include[" + std::to_string(i) + "]");
          bool there = false;
          try {
            there = isContentFile(pathOf(included));
          } catch (const ContentError& e) {
            // Thrown again through fail() so that the message also carries the including file and
            // the include entry.
            ctx.fail(e.what());
          }
          if (!there) ctx.fail("no scene file 'scenes/" + included + ".json'");
        }
        // An invalid name skips the check above and is reported by this call.
        loadFile(included);
      }
    }
    if (doc.contains("templates")) {
      const Json& templates = doc["templates"];
      if (!templates.is_object()) ctx.fail("\"templates\" must map names to object descriptions");
      // Roots first, so templates may refer to each other in any order.
      std::vector<std::pair<std::string, std::shared_ptr<SceneObject>>> made;
      for (auto it = templates.begin(); it != templates.end(); ++it) {
        if (out.templates.count(it.key())) ctx.fail("duplicate template '" + it.key() + "'");
        auto root = std::make_shared<SceneObject>(it.key());
        // Shares ownership of the still empty root, so a TemplateRef handed out now sees the tree
        // once it is filled in.
        out.templates[it.key()] = TemplateRef(root);
        made.emplace_back(it.key(), root);
      }
      for (auto& [tname, root] : made) {
        templateScopes.push_back(std::make_unique<Scope>());
        ctx.scope = templateScopes.back().get();
        PlaceGuard g(ctx, "templates." + tname);
        ctx.buildingTemplate = tname;
        ctx.buildObject(templates[tname], *root, "");
        ctx.buildingTemplate.clear();
        // Resolved at once in the template's own scope, so a reference inside a template can name
        // only objects of that template, not of the scene.
        ctx.resolve(*ctx.scope);
      }
    }
    if (doc.contains("objects")) {
      const Json& objects = doc["objects"];
      if (!objects.is_array()) ctx.fail("\"objects\" must be a list");
      // The same scope serves this file and its includes, and is set again here because building
      // templates pointed the Context elsewhere.
      ctx.scope = &sceneScope;
      for (std::size_t i = 0; i < objects.size(); ++i) {
        PlaceGuard g(ctx, "objects[" + std::to_string(i) + "]");
        auto root = std::make_shared<SceneObject>("");
        ctx.buildObject(objects[i], *root, "");
        out.roots.push_back(root);
      }
    }
    stack.pop_back();
    ctx.file = savedFile;
  };

  loadFile(name);
  // Waits until every file is loaded, so scene objects can refer to later ones and across includes
  // in both directions.
  ctx.resolve(sceneScope);
  return out;
}

}  // namespace engine
