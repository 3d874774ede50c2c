/*
 * Shares a fixed list of files between worker threads and the thread that draws. An atomic counter
 * hands each index to one worker, and the slot's state, changed under the mutex, settles whether
 * worker or drawer gets the file. Pixels are decoded outside the lock, so taking one picture does
 * not wait for the others.
 */
#include "platform/decode_batch.hpp"

#include <exception>
#include <utility>

#include "platform/image.hpp"

namespace engine {

DecodeBatch::DecodeBatch(std::vector<File> files) {
  slots_.reserve(files.size());
  for (File& file : files)
    slots_.push_back({std::move(file), State::Waiting, std::nullopt});
}

void DecodeBatch::work() {
  while (!stopped_) {
    const std::size_t i = next_.fetch_add(1);
    if (i >= slots_.size()) return;
    Slot& slot = slots_[i];
    {
      std::lock_guard lock(mutex_);
      if (slot.state != State::Waiting) continue;  // the frame took it first
      slot.state = State::Decoding;
      ++busy_;
    }
    std::optional<Image> image;
    try {
      Image read = loadPng(slot.file.path, &stopped_);
      if (read.width() == slot.file.width && read.height() == slot.file.height) image = std::move(read);
    } catch (const std::exception&) {
      // Left undecoded: its first draw decodes it again and reports the problem as it always has.
    }
    {
      std::lock_guard lock(mutex_);
      if (image) ++decoded_;
      slot.image = std::move(image);
      slot.state = State::Done;
      --busy_;
    }
    // Waiters may be waiting for different slots, so all are woken and each tests its own.
    doneOne_.notify_all();
  }
}

std::optional<Image> DecodeBatch::take(std::size_t slot) {
  std::unique_lock lock(mutex_);
  Slot& s = slots_.at(slot);
  doneOne_.wait(lock, [&] { return s.state != State::Decoding; });
  const State was = s.state;
  // Marking a Waiting slot as Taken also makes a worker that reaches it later skip it.
  s.state = State::Taken;
  if (was != State::Done) return std::nullopt;
  return std::exchange(s.image, std::nullopt);
}

bool DecodeBatch::settled() {
  std::lock_guard lock(mutex_);
  return busy_ == 0 && (stopped_ || next_ >= slots_.size());
}

}  // namespace engine
