// Texture painting: strokes of a shared brush laid on sprites, driven by the primary pointer.
//
//   // In the scene: a sprite carrying a PaintSurface, and the container object carrying the relay.
//   //   {"name": "Nail1", "components": [{"type": "SpriteRenderer", "sprite": "MainGame/Nail"},
//   //                                    {"type": "PaintSurface"}]}
//   //   {"name": "PaintContainer", "components": [{"type": "PaintInputRelay", "strokeOffset": [-60, 55]}]}
//   engine::PaintCoordinator& paint = engine::PaintCoordinator::of(runtime());
//   paint.brush().setTip(runtime().resources().picture("MainGame/BrushTip"));
//   paint.brush().setColor({0.9f, 0.2f, 0.4f, paint.brush().color().a});   // the alpha is the brush's own
//   paint.brush().setSize(0.7f);                                          // 0.7 x 20 = 14 surface pixels
//   paint.setTool(engine::PaintTool::Brush);        // every registered surface when useSharedSettings
//   SceneObject* box = runtime().find(paint.settings().containerName);
//   box->requireComponent<engine::PaintInputRelay>().setEnabled(true);
//
// Surfaces. A PaintSurface keeps a paint layer of its sprite's picture size (RGBA, straight alpha) and draws,
// in place of the bare picture, a composite of the two: the bare picture's colours covered by the paint by
// the paint's alpha, with the bare picture's own alpha. So paint never shows outside the picture, and the
// paint layer itself stays empty where the picture is fully transparent. Surface pixels are the picture's
// pixels: x right, y down from the top-left corner. A stamp changes only the pixels it covers; the renderer
// sends the rectangle holding the frame's changes to the texture once, before it draws the sprite. Game code
// that gives the sprite another picture starts the surface afresh on that one (the paint is dropped).
//
// The brush. One per coordinator, shared by every surface: the tip picture (its alpha is the stamp's shape,
// stretched over the stamp's square; none is a round tip with a soft rim), the colour (its alpha scales how
// much a stamp covers, and is kept as set), and the size. A size of 1 is a stamp kPixelsPerSize (20) surface
// pixels wide; sizes below the coordinator's minSize() (0.1) are raised to it. The brush tool lays the colour
// "over" the paint already there; the erase tool takes paint away by the tip's coverage (the colour plays no
// part), so a fully erased pixel shows the bare picture again.
//
// Strokes. A press starts a stroke on every registered surface, each drag continues it, a release ends it.
// The first drag of a stroke lays one stamp; every later drag lays stamps along the segment from the previous
// drag point, one every settings().spacing brush widths, carrying the remainder over to the next segment, so
// a fast stroke is one continuous line. A drag without a press starts a stroke of its own. Screen points
// become surface points through the main camera and the sprite's transform (flips included); stamps that miss
// a surface change nothing on it.
//
// The relay. Every frame while enabled (Component::setEnabled), with P the primary pointer's screen position
// (pixels, origin bottom-left, y up) as the input dispatcher hands it over, it reports to the coordinator, in
// order:
//   1. update, then hover at P;
//   2. pressed this frame: press at P, pressure 1;
//   3. held (the press frame included): drag at P + the stroke offset, pressure 1;
//   4. released this frame: release at P.
// The stroke offset ("strokeOffset", default none) is in world units, turned into pixels through the main
// camera: the salon's [-60, 55] lays the paint 60 pixels left of and 55 above the finger under its camera of
// one unit a pixel at 1920 x 1080, and proportionally at other sizes, so it stays under the brush cursor.
// Disabling the relay ends a stroke in progress. events() lists the frame's reports.
//
// Trace: a stroke that laid stamps on a surface writes, when it ends, {"event":"paint","object":NAME,
// "tool":"brush" or "erase","stamps":N} for that surface.
//
// Painting and dragging allocate nothing per frame once a surface and the tip's stamp size exist (the trace
// line of a stroke's end aside).
//
// Replaying. A StampListener set on the coordinator hears every stamp that landed, with the brush and tool
// it was laid with; stampLayer lays the same stamp on a paint layer of one's own (a time-lapse replaying a
// nail's history), with the same pixels as the surface's, and needs no runtime, so it may run on a worker.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/image.hpp"
#include "platform/input_dispatcher.hpp"
#include "platform/math.hpp"
#include "platform/registry.hpp"
#include "platform/render_device.hpp"
#include "platform/resources.hpp"
#include "platform/scene.hpp"

namespace engine {

class Canvas;
class PaintCoordinator;
class Runtime;
class SpriteRenderer;

// What a stroke does to a surface.
enum class PaintTool { Brush, Erase };

// Authored as "brush" or "erase".
template <>
struct FieldCodec<PaintTool> {
  static void read(const Json& j, PaintTool& out, LoadContext& ctx);
  static void remap(PaintTool&, const CloneMap&) {}
};

// One report of the input relay: screen pixels, origin bottom-left, y up.
struct PaintInputEvent {
  enum class Kind { Update, Hover, Press, Drag, Release };
  Kind kind = Kind::Update;
  Vec2 position;
  float pressure = 0;
  friend bool operator==(const PaintInputEvent&, const PaintInputEvent&) = default;
};

// A stamp's coverage mask: width x width values 0..1, the tip picture's alpha stretched over the square
// (none: a round tip with a soft rim); `out` keeps its storage across calls.
void buildStampMask(const Image* tip, float stampWidth, std::vector<float>& out, int& width);

// Lays one stamp of `mask` (width x width) centred on `point` (layer pixels) on the paint layer `paint`,
// whose bare picture is `bare` (the same size): the brush colour `colour` over the paint by the mask times
// the pressure times the colour's alpha, or paint taken away by the mask times the pressure (erase). Paint
// stays off the bare picture's transparent pixels. Returns the layer pixels it may have changed (empty when
// it missed the layer).
PixelRect stampLayer(Image& paint, const Image& bare, const std::vector<float>& mask, int width, Color colour,
                     bool erase, Vec2 point, float pressure);

// The shared brush.
class PaintBrush {
 public:
  // Surface pixels across a stamp of size 1.
  static constexpr float kPixelsPerSize = 20;

  // The stamp's shape is the picture's alpha; none: a round tip with a soft rim.
  void setTip(PictureRef tip);
  const PictureRef& tip() const { return tip_; }
  // Channels 0..1, straight alpha; the alpha scales coverage.
  void setColor(Color color) { color_ = color; }
  Color color() const { return color_; }
  // Raised to the coordinator's minimum; throws std::invalid_argument for a value that is not finite.
  void setSize(float size);
  float size() const { return size_; }
  // The stamp's width in surface pixels: size() times kPixelsPerSize.
  float stampWidth() const { return size_ * kPixelsPerSize; }

 private:
  friend class PaintCoordinator;
  friend class PaintSurface;
  // The coverage mask of one stamp (width x width, 0..1), rebuilt when the tip or the width changes.
  const std::vector<float>& mask(int& width) const;

  PictureRef tip_;
  Color color_{0, 0, 0, 1};
  float size_ = 1;
  float minSize_ = 0.1f;
  mutable std::vector<float> mask_;
  mutable int maskWidth_ = 0;
  mutable const Picture* maskTip_ = nullptr;
  mutable bool maskValid_ = false;
};

// A sprite that takes paint. Authored field: "tool" ("brush" or "erase"; the coordinator sets it on every
// surface while it shares its settings).
class PaintSurface : public Component {
 public:
  PaintSurface() = default;
  // A copy has the authored tool and no paint of its own until it is enabled.
  PaintSurface(const PaintSurface& other) : Component(other), tool(other.tool) {}

  PaintTool tool = PaintTool::Brush;

  // The paint layer (the picture's size; empty before the surface is set up).
  const Image& paintLayer() const { return paint_; }
  // The picture the sprite is given while the surface exists (bare picture and paint), or none.
  const std::shared_ptr<Picture>& composite() const { return composite_; }
  // The picture without paint.
  const PictureRef& bare() const { return bare_; }
  // Removes all paint.
  void clear();

  // The surface pixel under a screen point (pixels, origin bottom-left), through the main camera; nothing
  // without a camera or picture. The point may lie outside the picture.
  std::optional<Vec2> surfacePointAt(Vec2 screen) const;
  // Strokes in surface pixels (the coordinator calls these for pointer input).
  void beginStroke();
  void strokeTo(Vec2 point, float pressure = 1);
  void endStroke();
  // One stamp of the shared brush with this surface's tool at a surface point; false when it missed the
  // picture's pixels.
  bool stamp(Vec2 point, float pressure = 1);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  // Takes the sprite's current picture as the bare one when it is not the composite (first use, or game code
  // gave the sprite another picture); false without a sprite or picture.
  bool setUp();
  void composeArea(int x0, int y0, int x1, int y1);
  PaintCoordinator& coordinator() const;

  PaintCoordinator* coordinator_ = nullptr;  // a runtime service: outlives the scene
  PictureRef bare_;
  std::shared_ptr<Picture> composite_;
  Image paint_;
  bool inStroke_ = false;
  bool hasLast_ = false;
  Vec2 last_;
  float toNext_ = 0;      // distance along the stroke to the next stamp, in surface pixels
  int strokeStamps_ = 0;  // stamps of the stroke in progress that landed on the picture
};

// Hears every stamp a surface laid that touched its picture (a history recorder); called on the main
// thread, inside the stroke, so it must not paint.
class StampListener {
 public:
  virtual void onStamp(const PaintSurface& surface, Vec2 point, float pressure, const PaintBrush& brush,
                       PaintTool tool) = 0;

 protected:
  ~StampListener() = default;
};

// The painting package of one runtime: the shared brush, the shared tool and the registered surfaces.
class PaintCoordinator {
 public:
  struct Settings {
    // Name of the scene object carrying the PaintInputRelay.
    std::string containerName = "PaintContainer";
    // True: setTool sets the tool of every registered surface (and of surfaces registering later).
    bool useSharedSettings = true;
    // Distance between the stamps of a stroke, in brush widths.
    float spacing = 0.25f;
  };

  explicit PaintCoordinator(Runtime& runtime) : runtime_(runtime) {}
  // The coordinator of `runtime`, made on first use.
  static PaintCoordinator& of(Runtime& runtime);

  PaintBrush& brush() { return brush_; }
  Settings& settings() { return settings_; }
  // The smallest brush size (0.1 unless set); setting it raises the brush when it is below. Throws
  // std::invalid_argument for a value that is not finite and positive.
  void setMinSize(float minSize);
  float minSize() const { return brush_.minSize_; }
  PaintTool tool() const { return tool_; }
  // The coordinator's tool; on every registered surface too while settings().useSharedSettings.
  void setTool(PaintTool tool);
  // Enabled surfaces on active objects, in the order they registered.
  std::size_t surfaceCount() const;
  PaintSurface* surface(std::size_t index) const;

  // One report of the relay: press begins a stroke on every surface, drag continues it, release ends it.
  void handle(const PaintInputEvent& event);
  // The last hover position reported.
  Vec2 hoverPosition() const { return hover_; }
  // The one listener told of every stamp (nullptr: none); its owner clears it before it goes.
  void setStampListener(StampListener* listener) { stampListener_ = listener; }
  StampListener* stampListener() const { return stampListener_; }

 private:
  friend class PaintSurface;
  void add(PaintSurface& surface);
  void remove(PaintSurface& surface);

  Runtime& runtime_;
  PaintBrush brush_;
  Settings settings_;
  PaintTool tool_ = PaintTool::Brush;
  std::vector<Handle<PaintSurface>> surfaces_;
  Vec2 hover_;
  StampListener* stampListener_ = nullptr;
};

// Turns the primary pointer into paint reports (see the usage block). Authored field: "strokeOffset".
class PaintInputRelay : public Component, public PointerListener {
 public:
  // Where the drags land from the finger, in world units of the main camera.
  Vec2 strokeOffset;
  // The offset in screen pixels now (none without a main camera).
  Vec2 screenOffset() const;
  // This frame's reports, in order (empty while disabled).
  const std::vector<PaintInputEvent>& events() const { return events_; }

  PointerReply onPointer(const PointerEvent& event) override;

 protected:
  void onCreate() override;
  void onDisable() override;

 private:
  void report(PaintCoordinator& coordinator, PaintInputEvent event);

  std::vector<PaintInputEvent> events_;
};

// Registers "PaintSurface" and "PaintInputRelay" with their authored fields.
void registerPaintTypes(ComponentRegistry& registry);

}  // namespace engine
