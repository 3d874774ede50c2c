/*
 * Bounds content before other code works on it: the reader holds a file to a byte limit, the
 * nesting check holds JSON text to a depth, and the range check words the complaint about a
 * number. The first two throw ContentError, while the range check returns its text and leaves the
 * reporting to the caller. No state is kept between calls.
 */
#include "platform/content_limits.hpp"

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/errors.hpp"

namespace engine {

namespace {

// Closes the descriptor on every way out.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

std::string bytesText(std::size_t bytes) {
  if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::string readBoundedFile(const std::string& path, std::size_t limit, std::string_view what) {
  const std::string kind(what);
  Descriptor file;
  // Opening a pipe that has no writer would block here without O_NONBLOCK, before fstat could tell
  // what the path is. The flag is cleared again before reading.
  file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file.fd < 0) throw ContentError(path + ": cannot open " + kind + ": " + std::strerror(errno));
  // Asking the open descriptor, not the path, means the answer is about the very file read below,
  // even if the path is replaced meanwhile.
  struct stat info {};
  if (::fstat(file.fd, &info) != 0)
    throw ContentError(path + ": cannot read " + kind + ": " + std::strerror(errno));
  if (S_ISDIR(info.st_mode)) throw ContentError(path + ": cannot read " + kind + ": it is a folder");
  if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode))
    throw ContentError(path + ": cannot read " + kind + ": not a regular file");
  if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > limit)
    throw ContentError(path + ": " + kind + " of " + std::to_string(info.st_size) +
                       " bytes is over the limit of " + bytesText(limit));
  // A pipe blocks like an ordinary read from here on.
  ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ContentError(path + ": cannot read " + kind + ": " + std::strerror(errno));
    if (n == 0) break;
    // The size test above cannot cover a pipe, or a file that grows while it is read, so the
    // running total is tested before each append. Exactly `limit` bytes still pass.
    if (text.size() + static_cast<std::size_t>(n) > limit)
      throw ContentError(path + ": " + kind + " is over the limit of " + bytesText(limit));
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// Columns count bytes, not characters. In "a\nbc", offset 2 (the 'b') gives "2:1"; an offset past
// the end gives the position just after the last byte.
std::string lineAndColumn(std::string_view text, std::size_t offset) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return std::to_string(line) + ":" + std::to_string(column);
}

void checkJsonNesting(std::string_view text, const std::string& name, int depthLimit) {
  int depth = 0;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* p = begin; p < end; ++p) {
    const char c = *p;
    if (c == '"') {
      // Straight to the closing quote, past escaped characters: most of a table of texts is in its strings,
      // and memchr crosses them many bytes at a time.
      for (++p;;) {
        const auto* quote = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
        if (!quote) return;  // a string without its end: the parser reports it
        const auto* slash =
            static_cast<const char*>(std::memchr(p, '\\', static_cast<std::size_t>(quote - p)));
        if (!slash) {
          p = quote;
          break;
        }
        // The slash lies before `quote`, so this lands at most one past the quote and never beyond
        // `end`. In "a\"b" the first quote found is the escaped one; the search resumes at 'b' and
        // finds the real end.
        p = slash + 2;  // past the escaped character, a quote or not
      }
    } else if (c == '[' || c == '{') {
      if (++depth > depthLimit)
        throw ContentError(name + ":" + lineAndColumn(text, static_cast<std::size_t>(p - begin)) + ": " +
                           "arrays and objects nest deeper than " + std::to_string(depthLimit) + " levels");
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
}

std::string rangeProblem(double value, double low, double high) {
  // Written as a test for being inside, so that NaN, which fails both comparisons, falls through
  // to the message.
  if (value >= low && value <= high) return "";
  char text[96];
  std::snprintf(text, sizeof text, "expected %g to %g, got %g", low, high, value);
  return text;
}

}  // namespace engine
