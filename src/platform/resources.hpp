// The resource store: pictures by path, loaded once and cached.
//
// clang-format off
//   engine::Resources store("build/assets");                            // the host makes one per run
//   engine::PictureRef bg = runtime().resources().picture("MainGame/BG");   // art/MainGame/BG.png; none if absent
//   if (bg) { int w = bg->width(); }
// clang-format on
//
// A path names a picture under the content folder's art/ without the ".png". A picture game code asks for
// that is missing is none, without an error (the game shows an empty image); a picture a scene file names in
// a field must be there: a missing one fails the scene's load, and so the content check. A file that is there
// but is not a PNG (its header says so) is bad content and throws ContentError naming it. Only the header is
// read then. The pixels of the pictures a scene names (and those its code asks for while its objects are
// created) are decoded as it loads, beside the frame on worker threads where the platform has them, so its
// first frame and its popups' first frames wait at most for a file still in a worker's hands; a picture
// asked for later is decoded when first drawn or read. A file whose data is broken past its header
// is left for its first draw, which reports it.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/backends/worker_threads.hpp"
#include "platform/image.hpp"
#include "platform/registry.hpp"
#include "platform/render_device.hpp"

namespace engine {

class DecodeBatch;

// A loaded picture: its pixels and, once drawn, its texture on the render device that drew it.
class Picture {
 public:
  // `path`: where it came from, for messages ("" for pictures made in code, such as photos).
  Picture(std::string path, Image image);
  // A picture of `file` whose header gave its size; its pixels are read when first needed.
  Picture(std::string path, std::string file, int width, int height);
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  const std::string& path() const { return path_; }
  // Natural size in pixels.
  int width() const { return width_; }
  int height() const { return height_; }
  // The pixels. A picture of the store reads them from its file when first needed (drawn or asked for), and
  // lets them go once its texture holds them (nothing else needs them to draw); asking for them reads the
  // file again, once, and keeps them from then on.
  const Image& image() const;
  // True when every pixel has full alpha, so drawing it untinted may overwrite what lies behind. Found when
  // the picture is made; edits through pixels() must keep the alpha as it was (paint surfaces do).
  bool opaque() const;

  // Writable pixels, for a picture its maker keeps changing (a paint surface's composite); report each change
  // with markChanged.
  Image& pixels();
  // Whether the pixels are in memory now (false before they are first needed, and once let go after upload
  // until asked for again). Decoding ahead that has not finished it yet is finished first.
  bool pixelsKept() const;
  // The pixels of `area` (top-left origin) changed: the renderer uploads the smallest rectangle holding all
  // changed areas to the picture's texture once, before it next draws it. Clipped to the picture.
  void markChanged(PixelRect area);
  // The rectangle waiting for upload (empty when none).
  PixelRect changedArea() const { return changed_; }
  // Whether a renderer made its texture (it has been drawn).
  bool drawn() const { return !texture_.isNone(); }

 private:
  friend class Resources;
  friend class Renderer;
  // The pixels, read again from the file if they were let go, without keeping them for good (uploads).
  const Image& loadedImage() const;
  // Lets the pixels go when they can be read again from the picture's file and nobody asked for them.
  void releasePixels() const;
  // Takes pixels decoded ahead from its file (they are not asked for: let go after upload as usual).
  void takeDecoded(Image image) const;
  // Whether decoding ahead has something to do: a file's pixels never decoded for a texture.
  bool awaitsDecode() const {
    return released_ && !file_.empty() && texture_.isNone() && !textureFailed_ && !pending_;
  }
  // Takes its pixels from the batch decoding them ahead, if it has them (waiting while a worker decodes
  // them); true when it did.
  bool takePending() const;

  std::string path_;
  std::string file_;  // the file the store read it from; "" for pictures made in code (never let go)
  mutable Image image_;
  int width_ = 0, height_ = 0;
  mutable bool opaque_ = false;
  mutable bool opaqueKnown_ = false;
  mutable bool released_ = false;
  mutable bool wanted_ = false;  // a reader asked for the pixels: kept for good
  // The texture made from the image on first draw, and the device it lives on (the renderer owns both).
  mutable TextureHandle texture_;
  mutable const RenderDevice* textureDevice_ = nullptr;
  // The device refused the texture (logged once); the picture is not drawn there.
  mutable bool textureFailed_ = false;
  // Changed since the last upload (w or h 0: nothing).
  mutable PixelRect changed_;
  // The batch decoding its pixels beside the frame, and its place there; none once taken.
  mutable std::shared_ptr<DecodeBatch> pending_;
  mutable std::size_t pendingSlot_ = 0;
};

using PictureRef = std::shared_ptr<const Picture>;

class Resources {
 public:
  // `contentDir`: the built content folder (pictures under art/).
  explicit Resources(std::string contentDir);
  ~Resources();
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;

  // The picture at `path` ("MainGame/BG"), loaded once; none when there is no such file. A path that leaves
  // the content folder ("..", absolute) is none too, and so is a file that cannot be decoded: that one is
  // logged the first time it is asked for.
  PictureRef picture(const std::string& path);
  // The same, but a file that exists and cannot be decoded throws ContentError with the reason (authored
  // fields use this, so a scene naming a broken picture fails to load with a clear message).
  PictureRef pictureOrError(const std::string& path);
  // Forgets the pictures under `folder` ("Text/ko/") found missing, so that files which arrived since (the
  // browser fetches a language's texts when it is chosen) are looked for again. Broken files stay broken.
  void forgetMissing(const std::string& folder);
  // Whether a picture exists at `path` without loading it (the linter uses this).
  bool hasPicture(const std::string& path) const;
  // The content check's full read of the picture at `path`: loaded, decoded once and its pixels let go again,
  // so a file broken past its header is found before a run draws it. "" when it decodes (or is not there:
  // a missing picture is reported where it is named), else why not ("picture 'Menu/bg': PNG
  // '.../art/Menu/bg.png' is damaged: ..."). Remembered: asking again decodes nothing.
  std::string decodePicture(const std::string& path);
  // The same for every picture loaded and not yet read this way, in path order: one line for each that does
  // not decode.
  std::vector<std::string> decodeNewPictures();
  const std::string& contentDir() const { return contentDir_; }

  // Between these two calls every picture asked for is noted (the runtime brackets a scene's build and its
  // objects waking, so inactive popups and trays count too); the end decodes the noted pictures whose pixels
  // were never decoded. Where the platform has worker threads, the pictures asked for are decoded side by
  // side before it returns when `join` is set (a scene loaded behind the transition's tiles), else beside the
  // frame (the run's first scene, whose first frame should not wait for pictures it does not show yet); those
  // noted with noteAhead, which code shows later, always beside the frame. A picture drawn (or read) before
  // its turn waits for its own file only. Without worker threads every one is decoded in order before it
  // returns. What is drawn does not depend on it: a file that does not decode is left for its first draw to
  // report.
  void beginNoting();
  void decodeNoted(bool join = true);
  // Ends noting without decoding (a load that failed half-way).
  void stopNoting();
  // While noting: notes the picture at `path` for a picture the scene will ask for later (a hidden text's,
  // one game code picks when a popup opens), and says whether it is there. A broken file is not reported here
  // but when it is asked for.
  bool noteAhead(const std::string& path);
  // Stops the decoding beside the frame after the row each worker is on (a run that ends); pictures not
  // decoded yet are decoded when first drawn, as always.
  void stopDecodingAhead();
  // How many pictures decoding ahead has decoded in this store, for tests and benchmarks: waits for the
  // decoding under way first, and the pictures take their pixels.
  std::size_t decodedAhead();
  // Every picture loaded so far, in path order (misses left out), for benchmarks that weigh what a run holds.
  std::vector<PictureRef> loadedPictures() const;

  // Whether `path` is a well-formed picture path: "/"-separated names, none of them empty, "." or "..".
  static bool isValidPath(const std::string& path);

 private:
  std::string fileOf(const std::string& path) const;

  std::string contentDir_;
  // Loaded pictures and known misses (none), by path.
  std::unordered_map<std::string, PictureRef> cache_;
  // Why each unreadable picture could not be decoded, by path (they are none in cache_).
  std::unordered_map<std::string, std::string> broken_;
  // What decodePicture found, by path ("" for a picture that decodes).
  std::unordered_map<std::string, std::string> decoded_;
  // Pictures asked for since beginNoting (may hold one twice); noting_ while the bracket is open.
  std::vector<PictureRef> noted_;
  std::vector<PictureRef> notedLater_;  // through noteAhead
  bool noting_ = false;
  bool notingLater_ = false;
  std::size_t decodedAhead_ = 0;
  // Batches decoding beside the frame, with their workers (joined first when one goes).
  struct Ahead {
    std::shared_ptr<DecodeBatch> batch;
    std::vector<std::weak_ptr<const Picture>> pictures;
    WorkerGroup workers;
  };
  std::vector<Ahead> ahead_;
  // Joins the batches all of whose files are decoded or taken.
  void dropSettled();
  // Decodes `todo` in `shares` shares side by side and returns when all are done.
  void decodeNow(const std::vector<PictureRef>& todo, int shares);
  // Starts decoding `todo` beside the frame.
  void decodeBeside(const std::vector<PictureRef>& todo);
};

// Authored picture fields are written as the path string ("MainGame/BG"), or null (or "") for none. Without a
// store to load from (the linter's builds), or when the picture is missing, the field stays none.
template <>
struct FieldCodec<PictureRef> {
  static void read(const Json& j, PictureRef& out, LoadContext& ctx);
  static void remap(PictureRef&, const CloneMap&) {}
};

}  // namespace engine
