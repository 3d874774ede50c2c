// Pictures of a scene decoded beside the frame: worker threads take the files one by one, and the frame
// that first draws one of them takes its pixels, waiting only for that one when a worker has it in hand (or
// decoding it itself when no worker has started on it).
//
//   auto batch = std::make_shared<engine::DecodeBatch>(std::move(files));   // the store makes one a load
//   engine::WorkerGroup workers(4, [b = batch.get()] { b->work(); });
//   std::optional<engine::Image> image = batch->take(slot);   // none: decode it yourself
//
// The workers touch nothing but the batch: the pictures take their pixels on the thread that draws.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/image.hpp"

namespace engine {

class DecodeBatch {
 public:
  // A file to decode and the size its header gave (pixels of another size are not taken).
  struct File {
    std::string path;
    int width = 0, height = 0;
  };
  explicit DecodeBatch(std::vector<File> files);
  DecodeBatch(const DecodeBatch&) = delete;
  DecodeBatch& operator=(const DecodeBatch&) = delete;

  // A worker's loop: decodes files no one has started on until none are left or the batch is stopped.
  void work();
  // The pixels of file `slot`, once: waits while a worker decodes it; none when it did not decode (or no
  // worker had started on it: the caller decodes it then, and reports any problem as a first draw does).
  std::optional<Image> take(std::size_t slot);
  // Whether every file is decoded, taken or given up on, and no worker decodes one any more.
  bool settled();
  // Makes the workers stop, each between two rows of the file in its hands (left undecoded).
  void stop() { stopped_ = true; }
  // How many files the workers decoded.
  std::size_t decoded() const { return decoded_; }
  std::size_t size() const { return slots_.size(); }

 private:
  enum class State { Waiting, Decoding, Done, Taken };
  struct Slot {
    File file;
    State state = State::Waiting;
    std::optional<Image> image;
  };

  std::mutex mutex_;
  std::condition_variable doneOne_;
  std::vector<Slot> slots_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stopped_{false};
  std::atomic<std::size_t> decoded_{0};
  std::size_t busy_ = 0;  // files a worker decodes now
};

}  // namespace engine
