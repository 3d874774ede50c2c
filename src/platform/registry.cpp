/*
 * Reads floats and colours from JSON, checks numbers against scene limits, and keeps a table of
 * component types whose operations can be called by name. Readers report trouble through the
 * LoadContext, with PlaceGuard tracking the position in the data; the checks return a message
 * instead, empty when the value is fine. A type must be added before invoke can find it by the
 * component's C++ type; invoke then converts the argument to the kind the operation declares.
 */
#include "platform/registry.hpp"

#include <cstdio>

#include "platform/content_limits.hpp"

namespace engine {

namespace detail {

std::string jsonKind(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::string:
      return "the string " + j.dump();
    case Json::value_t::array:
      return "a list";
    case Json::value_t::object:
      return "an object";
    default:
      return "the number " + j.dump();
  }
}

// maxCount must not exceed 4, the size of the array filled here. Entries the list leaves out stay
// 0, so a caller with another default must look at j.size(), as the colour reader does for alpha.
std::array<float, 4> readFloats(const Json& j, LoadContext& ctx, std::size_t minCount, std::size_t maxCount) {
  if (!j.is_array() || j.size() < minCount || j.size() > maxCount)
    ctx.fail("expected a list of " + std::to_string(minCount) +
             (maxCount > minCount ? " to " + std::to_string(maxCount) : std::string()) + " numbers, got " +
             jsonKind(j));
  std::array<float, 4> out{0, 0, 0, 0};
  for (std::size_t i = 0; i < j.size(); ++i) {
    PlaceGuard place(ctx, "[" + std::to_string(i) + "]");
    out[i] = readNumber<float>(j[i], ctx);
  }
  return out;
}

}  // namespace detail

// Pushing here and popping in the destructor keeps the places balanced even when an exception
// leaves the scope.
PlaceGuard::PlaceGuard(LoadContext& ctx, std::string place) : ctx_(ctx) {
  ctx_.pushPlace(std::move(place));
}
PlaceGuard::~PlaceGuard() {
  ctx_.popPlace();
}

void FieldCodec<Color>::read(const Json& j, Color& out, LoadContext& ctx) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    unsigned r = 0, g = 0, b = 0, a = 255;
    int n = 0;
    // Length and digits are checked first because sscanf alone would accept blanks, signs or a
    // short tail. "#ff8000" then gives n = 3 and 255, 128, 0, with alpha left at 255; eight digits
    // give n = 4.
    bool ok = !s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9) &&
              s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (ok) n = std::sscanf(s.c_str() + 1, "%2x%2x%2x%2x", &r, &g, &b, &a);
    if (!ok || n < 3) ctx.fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got " + j.dump());
    out = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    return;
  }
  auto v = detail::readFloats(j, ctx, 3, 4);
  // Written as a negated range test so that NaN fails too. Only the channels given are checked,
  // and the index is pushed again because the guard in readFloats is already gone.
  for (std::size_t i = 0; i < j.size(); ++i)
    if (!(v[i] >= 0.0f && v[i] <= 1.0f)) {
      PlaceGuard place(ctx, "[" + std::to_string(i) + "]");
      ctx.fail("colour channel " + j[i].dump() + " is outside 0..1");
    }
  out = {v[0], v[1], v[2], j.size() == 4 ? v[3] : 1.0f};
}

namespace fieldcheck {

namespace {
std::string number(float value) {
  return Json(value).dump();
}
}  // namespace

// NaN fails the comparison, so it is reported as well.
std::string positive(float value) {
  return value > 0 ? std::string() : "expected a number above 0, got " + number(value);
}
std::string nonNegative(float value) {
  return value >= 0 ? std::string() : "expected 0 or more, got " + number(value);
}
std::string unit(float value) {
  return value >= 0 && value <= 1 ? std::string() : "expected 0 to 1, got " + number(value);
}
std::string positiveSize(Vec2 size) {
  return size.x > 0 && size.y > 0
             ? std::string()
             : "expected a width and a height above 0, got [" + number(size.x) + ", " + number(size.y) + "]";
}
std::string nonNegativeSize(Vec2 size) {
  return size.x >= 0 && size.y >= 0 ? std::string()
                                    : "expected a width and a height of 0 or more, got [" + number(size.x) +
                                          ", " + number(size.y) + "]";
}

// The sign is tested first, so 0 or a negative number gets the plainer message before the scene's
// limits are applied.
std::string length(float value) {
  if (std::string problem = positive(value); !problem.empty()) return problem;
  return rangeProblem(value, kMinSceneLength, kMaxSceneCoordinate);
}
std::string lengthSize(Vec2 size) {
  if (std::string problem = positiveSize(size); !problem.empty()) return problem;
  for (float side : {size.x, size.y})
    if (std::string problem = rangeProblem(side, kMinSceneLength, kMaxSceneCoordinate); !problem.empty())
      return problem;
  return "";
}
// Unlike lengthSize, a side of 0 passes here, and so does one below kMinSceneLength.
std::string extent(Vec2 size) {
  if (std::string problem = nonNegativeSize(size); !problem.empty()) return problem;
  for (float side : {size.x, size.y})
    if (std::string problem = rangeProblem(side, 0, kMaxSceneCoordinate); !problem.empty()) return problem;
  return "";
}
std::string point(Vec2 at) {
  for (float coordinate : {at.x, at.y})
    if (std::string problem = rangeProblem(coordinate, -kMaxSceneCoordinate, kMaxSceneCoordinate);
        !problem.empty())
      return problem;
  return "";
}
// Stops at the first bad point and counts from 0: a fault in the third reads "point 2: ...".
std::string points(const std::vector<Vec2>& list) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (std::string problem = point(list[i]); !problem.empty())
      return "point " + std::to_string(i) + ": " + problem;
  return "";
}

}  // namespace fieldcheck

const FieldInfo* ComponentType::findField(std::string_view name) const {
  for (const auto& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

const OpInfo* ComponentType::findOp(std::string_view name) const {
  for (const auto& o : ops)
    if (o.name == name) return &o;
  return nullptr;
}

// Both keys are checked before anything is stored, so a refused type leaves the registry
// unchanged. The name and C++ type must stay as they are afterwards, since the maps are keyed by
// copies of them.
ComponentType& ComponentRegistry::add(std::unique_ptr<ComponentType> type) {
  if (byName_.count(type->name)) throw AccessError("component type '" + type->name + "' registered twice");
  if (byType_.count(type->type))
    throw AccessError("C++ type of '" + type->name + "' already registered as '" + byType_[type->type]->name +
                      "'");
  // Taken before the move below empties `type`; the maps keep plain pointers to the object that
  // types_ owns.
  ComponentType& ref = *type;
  byName_[ref.name] = &ref;
  byType_[ref.type] = &ref;
  types_.push_back(std::move(type));
  return ref;
}

const ComponentType* ComponentRegistry::find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

namespace {

// Animation events carry strings; an int operation accepts a whole decimal number.
bool wholeNumber(const std::string& text, int& value) {
  // stoi stops at the first character it cannot use, so "12px" gives 12 with used = 2 of 4 and is
  // refused. Empty text and numbers too big for an int throw, which also ends as false.
  std::size_t used = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    return false;
  }
  return used == text.size();
}

}  // namespace

// Tests an argument without calling the operation: "" when it fits, otherwise what was wanted. Its
// cases must match those of invoke, or an argument accepted here could throw there.
std::string opArgumentProblem(const OpInfo& op, const OpArg& arg) {
  int ignored = 0;
  switch (op.arg) {
    case OpInfo::Arg::None:
      return "";
    case OpInfo::Arg::Int:
      if (std::holds_alternative<int>(arg)) return "";
      if (const std::string* s = std::get_if<std::string>(&arg); s && wholeNumber(*s, ignored)) return "";
      return "an int";
    case OpInfo::Arg::Float:
      return std::holds_alternative<float>(arg) || std::holds_alternative<int>(arg) ? "" : "a number";
    case OpInfo::Arg::String:
      return std::holds_alternative<std::string>(arg) || std::holds_alternative<std::monostate>(arg)
                 ? ""
                 : "a string";
  }
  return "";
}

// Returns false when the type or operation is unknown, but throws AccessError when the argument
// does not fit; in both cases the operation has not run.
bool ComponentRegistry::invoke(Component& component, std::string_view opName, const OpArg& arg) const {
  const ComponentType* type = find(typeid(component));
  if (!type) return false;
  const OpInfo* op = type->findOp(opName);
  if (!op) return false;
  auto mismatch = [&](const char* wanted) {
    return AccessError(type->name + "." + std::string(opName) + " takes " + wanted);
  };
  switch (op->arg) {
    case OpInfo::Arg::None:
      op->call(component, std::monostate{});
      break;
    case OpInfo::Arg::Int:
      if (const int* i = std::get_if<int>(&arg)) {
        op->call(component, *i);
      } else if (const std::string* s = std::get_if<std::string>(&arg)) {
        int value = 0;
        if (!wholeNumber(*s, value)) throw mismatch("an int");
        op->call(component, value);
      } else {
        throw mismatch("an int");
      }
      break;
    case OpInfo::Arg::Float:
      // An int is widened, so 3 arrives as 3.0f; text is not parsed here, unlike for an int
      // operation.
      if (const float* f = std::get_if<float>(&arg))
        op->call(component, *f);
      else if (const int* i = std::get_if<int>(&arg))
        op->call(component, static_cast<float>(*i));
      else
        throw mismatch("a number");
      break;
    case OpInfo::Arg::String:
      if (std::holds_alternative<std::string>(arg))
        op->call(component, arg);  // passed as it is: a new OpArg would copy the string
      else if (std::holds_alternative<std::monostate>(arg))
        op->call(component, std::string());
      else
        throw mismatch("a string");
      break;
  }
  return true;
}

}  // namespace engine
