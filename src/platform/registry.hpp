// Component types by name: how scene files create them, which authored fields they read, and which operations
// UI controls and animation events may call.
//
//   registry.define<MainGameScript>("MainGameScript")
//       .field("maxDelayTime", &MainGameScript::maxDelayTime)
//       .field("mainObjects", &MainGameScript::mainObjects)
//       .op("btnNext", &MainGameScript::btnNext)            // void(int)
//       .op("setActionInfo", &BaseObjectScript::setActionInfo);  // void(const std::string&)
//
// Each type registers in one function next to its class; src/game_registry.cpp and the engine's own list call
// them all. Field values are read by FieldCodec<T>, which other headers extend for their own types.
#pragma once

#include <array>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/content_check_context.hpp"
#include "platform/errors.hpp"
#include "platform/json_fields.hpp"
#include "platform/op_arg.hpp"
#include "platform/scene.hpp"

namespace engine {

using Json = nlohmann::json;

// Maps originals to their copies while a template is cloned, so references inside the copy point into it.
class CloneMap {
 public:
  void add(const void* original, std::shared_ptr<void> copy) { map_[original] = std::move(copy); }
  template <class T>
  std::shared_ptr<T> find(const T* original) const {
    auto it = map_.find(original);
    return it == map_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

 private:
  std::unordered_map<const void*, std::shared_ptr<void>> map_;
};

class ComponentRegistry;
class Resources;

// What a field reader can ask of the scene being loaded.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  // Throws ContentError naming the file and the place being read.
  [[noreturn]] virtual void fail(const std::string& what) const = 0;
  // The file and the place being read, as fail() names them ("scenes/A.json: objects[0].components[1]"), for
  // a value that reports its own problems later.
  virtual std::string where() const = 0;
  // Resolves an object reference once every object of the file exists; fails if it dangles.
  virtual void resolveObject(const std::string& ref, std::function<void(SceneObject&)> assign) = 0;
  // The template named `name` (the file's "templates" or an included file's); fails if unknown.
  virtual TemplateRef findTemplate(const std::string& name) const = 0;
  // The content folder (assets) the file was loaded from.
  virtual const std::string& contentDir() const = 0;
  // The store pictures named in the file are loaded from; nullptr when nothing is loaded (the linter checks
  // paths on its own).
  virtual Resources* resources() const = 0;
  // The component types the file is read with.
  virtual const ComponentRegistry& registry() const = 0;
  // The place being read, for messages: entered and left around nested values.
  virtual void pushPlace(std::string place) = 0;
  virtual void popPlace() = 0;
};

template <class T, class Enable = void>
struct FieldCodec;

namespace detail {
std::string jsonKind(const Json& j);
template <class T>
T readNumber(const Json& j, LoadContext& ctx) {
  if (!j.is_number()) ctx.fail("expected a number, got " + jsonKind(j));
  if constexpr (std::is_integral_v<T>) {
    if (!j.is_number_integer()) ctx.fail("expected a whole number, got " + j.dump());
    auto v = j.get<long long>();
    if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
        v > static_cast<long long>(std::numeric_limits<T>::max()))
      ctx.fail("number " + j.dump() + " out of range");
    return static_cast<T>(v);
  } else {
    // A number too large for the field's type would turn into an infinity that breaks every sum after it.
    const double v = j.get<double>();
    if (!(v >= -static_cast<double>(std::numeric_limits<T>::max()) &&
          v <= static_cast<double>(std::numeric_limits<T>::max())))
      ctx.fail("number " + j.dump() + " out of range");
    return static_cast<T>(v);
  }
}
std::array<float, 4> readFloats(const Json& j, LoadContext& ctx, std::size_t minCount, std::size_t maxCount);
}  // namespace detail

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static void read(const Json& j, T& out, LoadContext& ctx) { out = detail::readNumber<T>(j, ctx); }
  static void remap(T&, const CloneMap&) {}
};
template <>
struct FieldCodec<bool> {
  static void read(const Json& j, bool& out, LoadContext& ctx) {
    if (!j.is_boolean()) ctx.fail("expected true or false, got " + detail::jsonKind(j));
    out = j.get<bool>();
  }
  static void remap(bool&, const CloneMap&) {}
};
template <>
struct FieldCodec<std::string> {
  static void read(const Json& j, std::string& out, LoadContext& ctx) {
    if (!j.is_string()) ctx.fail("expected a string, got " + detail::jsonKind(j));
    out = j.get<std::string>();
  }
  static void remap(std::string&, const CloneMap&) {}
};
template <>
struct FieldCodec<Vec2> {
  static void read(const Json& j, Vec2& out, LoadContext& ctx) {
    auto v = detail::readFloats(j, ctx, 2, 2);
    out = {v[0], v[1]};
  }
  static void remap(Vec2&, const CloneMap&) {}
};
template <>
struct FieldCodec<Vec3> {
  // [x, y] or [x, y, z]
  static void read(const Json& j, Vec3& out, LoadContext& ctx) {
    auto v = detail::readFloats(j, ctx, 2, 3);
    out = {v[0], v[1], v[2]};
  }
  static void remap(Vec3&, const CloneMap&) {}
};
template <>
struct FieldCodec<Color> {
  // [r, g, b] or [r, g, b, a] with channels 0..1, or "#rrggbb" / "#rrggbbaa".
  static void read(const Json& j, Color& out, LoadContext& ctx);
  static void remap(Color&, const CloneMap&) {}
};
template <>
struct FieldCodec<ObjectHandle> {
  // The id of an object of the same file (or of an included one).
  static void read(const Json& j, ObjectHandle& out, LoadContext& ctx) {
    if (j.is_null()) {
      out = {};
      return;
    }
    if (!j.is_string()) ctx.fail("expected an object id, got " + detail::jsonKind(j));
    ctx.resolveObject(j.get<std::string>(), [&out](SceneObject& o) { out = o.handle(); });
  }
  static void remap(ObjectHandle& h, const CloneMap& map) {
    if (auto copy = map.find(h.get())) h = ObjectHandle(copy);
  }
};
template <class C>
struct FieldCodec<Handle<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  // The id of an object that carries a C.
  static void read(const Json& j, Handle<C>& out, LoadContext& ctx) {
    if (j.is_null()) {
      out = {};
      return;
    }
    if (!j.is_string()) ctx.fail("expected an object id, got " + detail::jsonKind(j));
    std::string ref = j.get<std::string>();
    ctx.resolveObject(ref, [&out, &ctx, ref](SceneObject& o) {
      C* c = o.getComponent<C>();
      if (!c) ctx.fail("object '" + ref + "' has no " + readableTypeName(typeid(C)));
      out = handleOf(c);
    });
  }
  static void remap(Handle<C>& h, const CloneMap& map) {
    if (auto copy = map.find(static_cast<const Component*>(h.get())))
      h = Handle<C>(std::static_pointer_cast<C>(copy));
  }
};
template <>
struct FieldCodec<TemplateRef> {
  // The name of a template of the file.
  static void read(const Json& j, TemplateRef& out, LoadContext& ctx) {
    if (j.is_null()) {
      out = {};
      return;
    }
    if (!j.is_string()) ctx.fail("expected a template name, got " + detail::jsonKind(j));
    out = ctx.findTemplate(j.get<std::string>());
  }
  static void remap(TemplateRef&, const CloneMap&) {}
};
template <class T>
struct FieldCodec<std::vector<T>> {
  static void read(const Json& j, std::vector<T>& out, LoadContext& ctx);
  static void remap(std::vector<T>& v, const CloneMap& map) {
    for (auto& e : v)
      FieldCodec<T>::remap(e, map);
  }
};
template <class T, std::size_t N>
struct FieldCodec<std::array<T, N>> {
  static void read(const Json& j, std::array<T, N>& out, LoadContext& ctx);
  static void remap(std::array<T, N>& v, const CloneMap& map) {
    for (auto& e : v)
      FieldCodec<T>::remap(e, map);
  }
};

// Pushes an index onto the context's place while an element is read (defined by the loader).
class PlaceGuard {
 public:
  PlaceGuard(LoadContext& ctx, std::string place);
  ~PlaceGuard();
  PlaceGuard(const PlaceGuard&) = delete;
  PlaceGuard& operator=(const PlaceGuard&) = delete;

 private:
  LoadContext& ctx_;
};

template <class T>
void FieldCodec<std::vector<T>>::read(const Json& j, std::vector<T>& out, LoadContext& ctx) {
  if (!j.is_array()) ctx.fail("expected a list, got " + detail::jsonKind(j));
  out.clear();
  out.resize(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    PlaceGuard place(ctx, "[" + std::to_string(i) + "]");
    FieldCodec<T>::read(j[i], out[i], ctx);
  }
}
template <class T, std::size_t N>
void FieldCodec<std::array<T, N>>::read(const Json& j, std::array<T, N>& out, LoadContext& ctx) {
  if (!j.is_array() || j.size() != N)
    ctx.fail("expected a list of " + std::to_string(N) + " entries, got " + detail::jsonKind(j));
  for (std::size_t i = 0; i < N; ++i) {
    PlaceGuard place(ctx, "[" + std::to_string(i) + "]");
    FieldCodec<T>::read(j[i], out[i], ctx);
  }
}

// Reads a plain struct written as a JSON object of its fields (every field optional, unknown ones refused),
// and remaps the references among them when a template is cloned. A struct's codec names its fields once:
//
//   template <>
//   struct FieldCodec<PaintItem>
//       : StructCodec<PaintItem, Handle<UIImage>, std::vector<Color>> {
//     static inline const Fields fields{{"Image", &PaintItem::Image}, {"colors", &PaintItem::colors}};
//   };
template <class S, class... M>
struct StructCodec {
  template <class F>
  struct Field {
    const char* name;
    F S::*member;
  };
  using Fields = std::tuple<Field<M>...>;

  template <class Self = FieldCodec<S>>
  static void read(const Json& j, S& out, LoadContext& ctx) {
    static const std::vector<std::string_view> allowed =
        std::apply([](const auto&... f) { return std::vector<std::string_view>{f.name...}; }, Self::fields);
    static const std::string what = "an entry of " + names<Self>();
    if (std::string problem = json_fields::objectProblem(j, what, allowed); !problem.empty())
      ctx.fail(problem);
    for (auto it = j.begin(); it != j.end(); ++it) {
      PlaceGuard place(ctx, it.key());
      std::apply([&](const auto&... f) { (readIf(f, it.key(), it.value(), out, ctx) || ...); }, Self::fields);
    }
  }
  template <class Self = FieldCodec<S>>
  static void remap(S& out, const CloneMap& map) {
    std::apply(
        [&](const auto&... f) {
          (FieldCodec<std::remove_cvref_t<decltype(out.*(f.member))>>::remap(out.*(f.member), map), ...);
        },
        Self::fields);
  }

 private:
  template <class F>
  static bool readIf(const Field<F>& f, const std::string& key, const Json& value, S& out, LoadContext& ctx) {
    if (key != f.name) return false;
    FieldCodec<F>::read(value, out.*(f.member), ctx);
    return true;
  }
  template <class Self>
  static std::string names() {
    std::string list;
    std::apply([&](const auto&... f) { ((list += (list.empty() ? "" : ", ") + std::string(f.name)), ...); },
               Self::fields);
    return list;
  }
};

// An authored field of a component type.
struct FieldInfo {
  std::string name;
  std::function<void(Component&, const Json&, LoadContext&)> read;
  std::function<void(Component&, const CloneMap&)> remap;
};

// An operation that UI controls and animation events may call.
struct OpInfo {
  enum class Arg { None, Int, Float, String };
  std::string name;
  Arg arg = Arg::None;
  std::function<void(Component&, const OpArg&)> call;
  // The content check of an animation event's argument for this operation (an action message, a state
  // name), run on each event that calls it (TypeBuilder::eventCheck); empty when any argument will do.
  std::function<void(const Component&, const std::string&, const EventPlace&, ComponentCheckContext&)>
      eventCheck{};
};

// "" when ComponentRegistry::invoke would call `op` with `arg`, else what the operation takes ("an int", "a
// number", "a string"): a bound call is checked once, when its scene loads, not at its first click.
std::string opArgumentProblem(const OpInfo& op, const OpArg& arg);

// A registered component type.
struct ComponentType {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::shared_ptr<Component>()> create;
  // Copies a component for cloning; empty when the type cannot be copied.
  std::function<std::shared_ptr<Component>(const Component&)> copy;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  // Called on a component read from a scene file once all its authored fields are set (before it joins the
  // scene), so a type can bring settings that contradict each other into line; empty when the type has none.
  std::function<void(Component&)> settingsRule;
  // The type's own content check (see content_check_context.hpp); empty when a scene load checks all there
  // is.
  std::function<void(const Component&, ComponentCheckContext&)> check;

  const FieldInfo* findField(std::string_view name) const;
  const OpInfo* findOp(std::string_view name) const;
};

// Checks of authored values for TypeBuilder::field: "" when the value is fine, else what is wrong.
namespace fieldcheck {
std::string positive(float value);
std::string nonNegative(float value);
// 0 to 1, both included.
std::string unit(float value);
// Both sides above 0.
std::string positiveSize(Vec2 size);
// Both sides 0 or more.
std::string nonNegativeSize(Vec2 size);
// Lengths in scene units (content_limits.hpp): above 0, and from kMinSceneLength to kMaxSceneCoordinate.
std::string length(float value);
// A width and a height, each a length.
std::string lengthSize(Vec2 size);
// A width and a height of 0 or more, at most kMaxSceneCoordinate.
std::string extent(Vec2 size);
// A point or an offset: each coordinate within kMaxSceneCoordinate either way.
std::string point(Vec2 at);
// Each point of a list, as point() checks it.
std::string points(const std::vector<Vec2>& list);
// A whole number from `low` to `high`.
inline auto between(int low, int high) {
  return [low, high](int value) {
    return value >= low && value <= high ? std::string()
                                         : "expected " + std::to_string(low) + " to " + std::to_string(high) +
                                               ", got " + std::to_string(value);
  };
}
}  // namespace fieldcheck

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& type) : type_(type) {}

  // A field whose value must also pass `check`: a callable taking the value (and, for a check that looks at
  // the content folder, the load context) and returning "" when it is fine, else what is wrong (fieldcheck::
  // has the common ones). A scene load and the content check both refuse a value that fails, naming the file
  // and the field.
  template <class M, class Check>
  TypeBuilder& field(std::string name, M T::*member, Check check) {
    type_.fields.push_back({std::move(name),
                            [member, check](Component& c, const Json& j, LoadContext& ctx) {
                              M& value = static_cast<T&>(c).*member;
                              FieldCodec<M>::read(j, value, ctx);
                              std::string problem;
                              if constexpr (std::is_invocable_v<Check, const M&, const LoadContext&>)
                                problem = check(std::as_const(value), std::as_const(ctx));
                              else
                                problem = check(std::as_const(value));
                              if (!problem.empty()) ctx.fail(problem);
                            },
                            [member](Component& c, const CloneMap& map) {
                              FieldCodec<M>::remap(static_cast<T&>(c).*member, map);
                            }});
    return *this;
  }

  template <class M>
  TypeBuilder& field(std::string name, M T::*member) {
    type_.fields.push_back({std::move(name),
                            [member](Component& c, const Json& j, LoadContext& ctx) {
                              FieldCodec<M>::read(j, static_cast<T&>(c).*member, ctx);
                            },
                            [member](Component& c, const CloneMap& map) {
                              FieldCodec<M>::remap(static_cast<T&>(c).*member, map);
                            }});
    return *this;
  }
  // The type's settings rule: `fn` runs on each component of the type read from a scene file, after its
  // authored fields (see ComponentType::settingsRule).
  TypeBuilder& settingsRule(void (T::*fn)()) {
    type_.settingsRule = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
    return *this;
  }
  // The type's content check: `fn` runs on each component of the type in every scene the content check
  // reads (see ComponentType::check).
  TypeBuilder& check(void (*fn)(const T&, ComponentCheckContext&)) {
    type_.check = [fn](const Component& c, ComponentCheckContext& ctx) { fn(static_cast<const T&>(c), ctx); };
    return *this;
  }
  // The content check of the argument animation events give the operation `name` (registered before): `fn`
  // gets the receiving component, the argument, where the event is and the check's context.
  TypeBuilder& eventCheck(std::string_view name, void (*fn)(const T&, const std::string&, const EventPlace&,
                                                            ComponentCheckContext&)) {
    for (OpInfo& op : type_.ops)
      if (op.name == name)
        op.eventCheck = [fn](const Component& c, const std::string& argument, const EventPlace& place,
                             ComponentCheckContext& ctx) {
          fn(static_cast<const T&>(c), argument, place, ctx);
        };
    return *this;
  }
  TypeBuilder& op(std::string name, void (T::*fn)()) {
    return add(std::move(name), OpInfo::Arg::None,
               [fn](Component& c, const OpArg&) { (static_cast<T&>(c).*fn)(); });
  }
  TypeBuilder& op(std::string name, void (T::*fn)(int)) {
    return add(std::move(name), OpInfo::Arg::Int,
               [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(std::get<int>(a)); });
  }
  TypeBuilder& op(std::string name, void (T::*fn)(float)) {
    return add(std::move(name), OpInfo::Arg::Float,
               [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(std::get<float>(a)); });
  }
  TypeBuilder& op(std::string name, void (T::*fn)(const std::string&)) {
    return add(std::move(name), OpInfo::Arg::String,
               [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(std::get<std::string>(a)); });
  }

 private:
  TypeBuilder& add(std::string name, OpInfo::Arg arg, std::function<void(Component&, const OpArg&)> call) {
    type_.ops.push_back({std::move(name), arg, std::move(call)});
    return *this;
  }
  ComponentType& type_;
};

class ComponentRegistry {
 public:
  ComponentRegistry() = default;
  ComponentRegistry(const ComponentRegistry&) = delete;
  ComponentRegistry& operator=(const ComponentRegistry&) = delete;

  // Registers T under `name`; fails (AccessError) if the name or the type is already taken.
  template <class T>
  TypeBuilder<T> define(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    auto type = std::make_unique<ComponentType>();
    type->name = std::move(name);
    type->type = typeid(T);
    type->create = [] { return std::make_shared<T>(); };
    if constexpr (std::is_copy_constructible_v<T>)
      type->copy = [](const Component& c) { return std::make_shared<T>(static_cast<const T&>(c)); };
    return TypeBuilder<T>(add(std::move(type)));
  }

  const ComponentType* find(std::string_view name) const;
  const ComponentType* find(std::type_index type) const;
  // Every registered type, in registration order.
  const std::vector<std::unique_ptr<ComponentType>>& types() const { return types_; }

  // Calls operation `op` on `component` when its type has it; returns false when it has not. Converts the
  // argument where that is unambiguous (nothing -> the op's own default is not guessed: an op that takes an
  // int needs one); a mismatch throws AccessError naming the operation.
  bool invoke(Component& component, std::string_view op, const OpArg& arg) const;

 private:
  ComponentType& add(std::unique_ptr<ComponentType> type);
  std::vector<std::unique_ptr<ComponentType>> types_;
  std::unordered_map<std::string, ComponentType*> byName_;
  std::unordered_map<std::type_index, ComponentType*> byType_;
};

}  // namespace engine
