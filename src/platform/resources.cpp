#include "platform/resources.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <unordered_set>

#include "platform/backends/worker_threads.hpp"
#include "platform/content_limits.hpp"
#include "platform/decode_batch.hpp"
#include "platform/errors.hpp"
#include "platform/log.hpp"

namespace engine {

namespace {

// Workers decoding beside the frame.
constexpr int kBesideFrameWorkers = 3;

bool allOpaque(const Image& image) {
  const auto bytes = image.bytes();
  for (std::size_t i = 3; i < bytes.size(); i += 4)
    if (bytes[i] != 255) return false;
  return !image.empty();
}
struct PngHeader {
  bool found = false;  // false: no regular file there (nothing else is set)
  int width = 0, height = 0;
};

// Closes the descriptor it holds.
class OpenFile {
 public:
  explicit OpenFile(const std::string& file)
      : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)), error_(fd_ < 0 ? errno : 0) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }
  // Why it did not open (an errno value), 0 when it did.
  int error() const { return error_; }

 private:
  int fd_;
  int error_;
};

// The size a PNG file's header gives (its signature and IHDR chunk), without decoding it; not found when
// there is no file or a folder of that name (opened without waiting, so a pipe there is an error, not a
// hang). Throws std::runtime_error saying what is wrong with a file that is there: the limits and every
// header field a decoder would refuse are checked here, so a scene load, the run's check and `--check`
// refuse the same files, and none is first found broken at its first draw. A descriptor's few calls, not a
// stream's: a scene may name dozens of pictures, and the splash loads 42 in its first frame.
PngHeader readPngHeader(const std::string& file) {
  const OpenFile in(file);
  if (in.error() == ENOENT || in.error() == ENOTDIR) return {};
  if (in.error() != 0) throw std::runtime_error(file + ": cannot open: " + std::strerror(in.error()));
  struct stat info {};
  if (::fstat(in.fd(), &info) != 0) throw std::runtime_error(file + ": cannot read: " + std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return {};  // a folder of that name is no picture
  if (!S_ISREG(info.st_mode)) throw std::runtime_error(file + " is not a regular file");
  if (static_cast<std::uint64_t>(info.st_size) > kMaxPngFileBytes)
    throw std::runtime_error(file + ": PNG of " + std::to_string(info.st_size) +
                             " bytes is over the limit of " + std::to_string(kMaxPngFileBytes >> 20) +
                             " MiB");
  // The signature, then the IHDR chunk: length, type, 13 bytes of data and its CRC.
  unsigned char bytes[33] = {};
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::read(in.fd(), bytes + got, sizeof bytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error(file + ": cannot read: " + std::strerror(errno));
    if (n == 0) throw std::runtime_error(file + " is too short to be a PNG file");
    got += static_cast<std::size_t>(n);
  }
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!std::equal(std::begin(kSignature), std::end(kSignature), bytes) ||
      std::memcmp(bytes + 12, "IHDR", 4) != 0)
    throw std::runtime_error(file + " is not a PNG file");
  auto word = [&](int at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
  };
  if (word(8) != 13) throw std::runtime_error(file + " has a bad header: its IHDR chunk is not 13 bytes");
  if (word(29) != static_cast<std::uint32_t>(::crc32(0, bytes + 12, 17)))
    throw std::runtime_error(file + " has a bad header: its IHDR chunk's CRC does not match");
  const std::uint32_t w = word(16), h = word(20);
  const int depth = bytes[24], colour = bytes[25];
  // The bit depths each colour type allows.
  bool legal = false;
  switch (colour) {
    case 0:  // grey
      legal = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
      break;
    case 3:  // palette
      legal = depth == 1 || depth == 2 || depth == 4 || depth == 8;
      break;
    case 2:  // RGB
    case 4:  // grey and alpha
    case 6:  // RGBA
      legal = depth == 8 || depth == 16;
      break;
    default:
      break;
  }
  if (!legal)
    throw std::runtime_error(file + " has a bad header: bit depth " + std::to_string(depth) +
                             " with colour type " + std::to_string(colour));
  if (bytes[26] != 0 || bytes[27] != 0 || bytes[28] > 1)
    throw std::runtime_error(file + " has a bad header: compression " + std::to_string(bytes[26]) +
                             ", filter " + std::to_string(bytes[27]) + ", interlace " +
                             std::to_string(bytes[28]));
  // Refused on the header, as decoding would: the scene load and the content check see it, not the first
  // draw.
  checkPictureSize(file, w, h);
  return {true, static_cast<int>(w), static_cast<int>(h)};
}

}  // namespace

Picture::Picture(std::string path, Image image)
    : path_(std::move(path)),
      image_(std::move(image)),
      width_(image_.width()),
      height_(image_.height()),
      opaque_(allOpaque(image_)),
      opaqueKnown_(true) {}

Picture::Picture(std::string path, std::string file, int width, int height)
    : path_(std::move(path)), file_(std::move(file)), width_(width), height_(height), released_(true) {}

bool Picture::opaque() const {
  if (!opaqueKnown_) loadedImage();
  return opaque_;
}

const Image& Picture::image() const {
  wanted_ = true;
  return loadedImage();
}

bool Picture::takePending() const {
  if (!pending_) return false;
  std::optional<Image> ahead = std::exchange(pending_, nullptr)->take(pendingSlot_);
  if (!ahead) return false;
  takeDecoded(std::move(*ahead));
  return true;
}

bool Picture::pixelsKept() const {
  if (!pending_) return !released_;
  try {
    loadedImage();
  } catch (const std::exception&) {
    // Not decoded: its first draw reports it.
  }
  return !released_;
}

const Image& Picture::loadedImage() const {
  if (released_ && !takePending()) {
    Image again = loadPng(file_);  // read fine before; a file changed since is a clear error here
    if (again.width() != width_ || again.height() != height_)
      throw ContentError("picture '" + path_ + "': " + file_ + " changed size while the game ran");
    takeDecoded(std::move(again));
  }
  return image_;
}

Image& Picture::pixels() {
  image();
  return image_;
}

void Picture::releasePixels() const {
  if (file_.empty() || wanted_ || released_ || changed_.w > 0) return;
  image_ = Image();
  released_ = true;
}

void Picture::takeDecoded(Image image) const {
  image_ = std::move(image);
  released_ = false;
  if (!opaqueKnown_) {
    opaque_ = allOpaque(image_);
    opaqueKnown_ = true;
  }
}

void Picture::markChanged(PixelRect area) {
  const int x0 = std::max(area.x, 0), y0 = std::max(area.y, 0);
  const int x1 = std::min(area.x + area.w, width()), y1 = std::min(area.y + area.h, height());
  if (x1 <= x0 || y1 <= y0) return;
  if (changed_.w <= 0 || changed_.h <= 0) {
    changed_ = {x0, y0, x1 - x0, y1 - y0};
    return;
  }
  const int cx0 = std::min(changed_.x, x0), cy0 = std::min(changed_.y, y0);
  const int cx1 = std::max(changed_.x + changed_.w, x1), cy1 = std::max(changed_.y + changed_.h, y1);
  changed_ = {cx0, cy0, cx1 - cx0, cy1 - cy0};
}

Resources::Resources(std::string contentDir) : contentDir_(std::move(contentDir)) {}

Resources::~Resources() {
  stopDecodingAhead();
}

void Resources::stopDecodingAhead() {
  for (Ahead& a : ahead_)
    a.batch->stop();
  for (Ahead& a : ahead_) {
    a.workers = WorkerGroup();
    decodedAhead_ += a.batch->decoded();
  }
  ahead_.clear();
}

bool Resources::isValidPath(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos || path.find('\\') != std::string::npos)
    return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('/', start);
    const std::string_view part =
        std::string_view(path).substr(start, end == std::string::npos ? end : end - start);
    // An empty first part is an absolute path; empty, "." and ".." parts anywhere could leave the folder or
    // name one file twice.
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

std::string Resources::fileOf(const std::string& path) const {
  return contentDir_ + "/art/" + path + ".png";
}

bool Resources::hasPicture(const std::string& path) const {
  if (!isValidPath(path)) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(fileOf(path), ec);
}

std::string Resources::decodePicture(const std::string& path) {
  if (auto it = decoded_.find(path); it != decoded_.end()) return it->second;
  std::string problem;
  try {
    if (PictureRef picture = pictureOrError(path)) {
      picture->loadedImage();
      picture->releasePixels();
    }
  } catch (const ContentError& e) {
    problem = e.what();  // names the picture already
  } catch (const std::exception& e) {
    problem = "picture '" + path + "': " + e.what();
  }
  decoded_.emplace(path, problem);
  return problem;
}

std::vector<std::string> Resources::decodeNewPictures() {
  std::vector<std::string> paths;
  for (const auto& [path, picture] : cache_)
    if (picture && !decoded_.count(path)) paths.push_back(path);
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> problems;
  for (const std::string& path : paths)
    if (std::string problem = decodePicture(path); !problem.empty()) problems.push_back(std::move(problem));
  return problems;
}

void Resources::beginNoting() {
  noted_.clear();
  notedLater_.clear();
  noting_ = true;
}

void Resources::stopNoting() {
  noting_ = false;
  noted_.clear();
  notedLater_.clear();
}

bool Resources::noteAhead(const std::string& path) {
  if (!noting_ || broken_.count(path)) return false;
  struct Later {
    bool& flag;
    explicit Later(bool& f) : flag(f) { flag = true; }
    ~Later() { flag = false; }
  } later{notingLater_};
  try {
    return pictureOrError(path) != nullptr;  // noted there
  } catch (const ContentError&) {
    // Forgotten again, so the real ask finds it broken and logs it as it always has.
    broken_.erase(path);
    cache_.erase(path);
    return false;
  }
}

void Resources::decodeNoted(bool join) {
  noting_ = false;
  std::vector<PictureRef> now, later;
  std::unordered_set<const Picture*> seen;
  for (auto [from, to] : {std::pair{&noted_, &now}, std::pair{&notedLater_, &later}})
    for (PictureRef& picture : *from)
      if (picture->awaitsDecode() && seen.insert(picture.get()).second) to->push_back(std::move(picture));
  noted_.clear();
  notedLater_.clear();
  if (!haveWorkerThreads()) {
    // In order, on this thread: the browser has none beside the frame.
    now.insert(now.end(), later.begin(), later.end());
    decodeNow(now, 1);
    return;
  }
  dropSettled();
  if (join)
    decodeNow(now, std::min(workerShareCount(0), static_cast<int>(now.size())));
  else
    decodeBeside(now);
  decodeBeside(later);
}

void Resources::decodeNow(const std::vector<PictureRef>& todo, int shares) {
  if (todo.empty()) return;
  // The workers only read files into their own slots; the pictures take their pixels on this thread.
  std::vector<std::optional<Image>> images(todo.size());
  runWorkerShares(shares, [&](int share, int count) {
    for (std::size_t i = static_cast<std::size_t>(share); i < todo.size();
         i += static_cast<std::size_t>(count))
      try {
        Image image = loadPng(todo[i]->file_);
        if (image.width() == todo[i]->width() && image.height() == todo[i]->height())
          images[i] = std::move(image);
      } catch (const std::exception&) {
        // Left undecoded: its first draw decodes it again and reports the problem as it always has.
      }
  });
  for (std::size_t i = 0; i < todo.size(); ++i)
    if (images[i]) {
      todo[i]->takeDecoded(std::move(*images[i]));
      ++decodedAhead_;
    }
}

void Resources::decodeBeside(const std::vector<PictureRef>& todo) {
  if (todo.empty()) return;
  std::vector<DecodeBatch::File> files;
  files.reserve(todo.size());
  for (const PictureRef& picture : todo)
    files.push_back({picture->file_, picture->width(), picture->height()});
  Ahead ahead{std::make_shared<DecodeBatch>(std::move(files)), {}, {}};
  for (std::size_t i = 0; i < todo.size(); ++i) {
    todo[i]->pending_ = ahead.batch;
    todo[i]->pendingSlot_ = i;
    ahead.pictures.push_back(todo[i]);
  }
  // A few: the frame, and whatever else the run does beside it, keep the other cores.
  const int threads = std::min(workerShareCount(kBesideFrameWorkers), static_cast<int>(todo.size()));
  ahead.workers = WorkerGroup(threads, [batch = ahead.batch.get()] { batch->work(); });
  ahead_.push_back(std::move(ahead));
}

void Resources::dropSettled() {
  std::erase_if(ahead_, [&](Ahead& a) {
    if (!a.batch->settled()) return false;
    a.workers = WorkerGroup();  // joined: a worker between two files may still pick one up
    decodedAhead_ += a.batch->decoded();
    return true;
  });
}

std::size_t Resources::decodedAhead() {
  for (Ahead& a : ahead_) {
    a.workers = WorkerGroup();  // joined once they have decoded every file
    for (const auto& weak : a.pictures)
      if (PictureRef picture = weak.lock(); picture && picture->pending_ == a.batch) picture->takePending();
  }
  dropSettled();
  return decodedAhead_;
}

std::vector<PictureRef> Resources::loadedPictures() const {
  std::vector<PictureRef> pictures;
  for (const auto& entry : cache_)
    if (entry.second) pictures.push_back(entry.second);
  std::sort(pictures.begin(), pictures.end(),
            [](const PictureRef& a, const PictureRef& b) { return a->path() < b->path(); });
  return pictures;
}

PictureRef Resources::picture(const std::string& path) {
  if (broken_.count(path)) return nullptr;
  try {
    return pictureOrError(path);
  } catch (const ContentError& e) {
    // Reported once: game code may ask for the same picture every frame.
    logError("resources", std::string(e.what()) + "; shown as no picture");
    return nullptr;
  }
}

void Resources::forgetMissing(const std::string& folder) {
  std::erase_if(cache_, [&](const auto& entry) {
    return !entry.second && !broken_.count(entry.first) && entry.first.rfind(folder, 0) == 0;
  });
}

PictureRef Resources::pictureOrError(const std::string& path) {
  if (auto broken = broken_.find(path); broken != broken_.end()) throw ContentError(broken->second);
  if (auto it = cache_.find(path); it != cache_.end()) {
    if (noting_ && it->second) (notingLater_ ? notedLater_ : noted_).push_back(it->second);
    return it->second;
  }
  const std::string file = isValidPath(path) ? fileOf(path) : std::string();
  std::string problem;
  PngHeader header;
  try {
    if (!file.empty()) header = readPngHeader(file);
    if (header.found && (header.width <= 0 || header.height <= 0))
      problem = "picture '" + path + "': " + file + " has no pixels";
  } catch (const std::exception& e) {
    problem = "picture '" + path + "': " + e.what();
  }
  if (problem.empty() && !header.found) {
    // Misses are remembered too: game code may ask for the same absent picture every frame.
    cache_.emplace(path, nullptr);
    return nullptr;
  }
  if (!problem.empty()) {
    cache_.emplace(path, nullptr);
    broken_.emplace(path, problem);
    throw ContentError(problem);
  }
  auto picture = std::make_shared<const Picture>(path, file, header.width, header.height);
  cache_.emplace(path, picture);
  if (noting_) (notingLater_ ? notedLater_ : noted_).push_back(picture);
  return picture;
}

void FieldCodec<PictureRef>::read(const Json& j, PictureRef& out, LoadContext& ctx) {
  out = nullptr;
  if (j.is_null()) return;
  if (!j.is_string()) ctx.fail("expected a picture path, got " + detail::jsonKind(j));
  const std::string path = j.get<std::string>();
  Resources* store = ctx.resources();
  if (path.empty() || !store) return;
  try {
    out = store->pictureOrError(path);
  } catch (const ContentError& e) {
    ctx.fail(e.what());
  }
  // An authored picture that is not there would leave its object undrawn without a word.
  if (!out) ctx.fail("no picture '" + path + "' (art/" + path + ".png)");
}

}  // namespace engine
