// picture_difference: how far a made-smaller picture is from its source, and whether that is within what the
// eye cannot tell. The browser's package quantizes the art (scripts/web_package.py); this decides which
// results are kept and the web test checks every shipped picture with it again.
//
//   picture_difference SOURCE.png SMALLER.png      # one pair
//   picture_difference --batch < PAIRS             # lines "SOURCE<TAB>SMALLER", one answer line each
//
// A pixel's difference is the largest of its colour channels' (premultiplied by alpha, so a colour nobody
// sees under full transparency counts nothing) and its alpha's, in steps of 1/255. A picture passes when the
// mean over its pixels is at most kMeanLimit and no pixel is more than kPixelLimit off. Each answer is
// "ok|over|error MEAN MAX SOURCE" (error: unreadable or of another size, with the reason). Exit status 0 when
// every pair passes, 1 when one does not, 2 on bad arguments.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kMeanLimit = 1.5;
constexpr int kPixelLimit = 64;  // a lone edge pixel; the mean is what shows

struct Rgba {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
};

Rgba readRgba(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    throw std::runtime_error(path + ": " + image.message);
  image.format = PNG_FORMAT_RGBA;
  Rgba out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    std::string reason = image.message;
    png_image_free(&image);
    throw std::runtime_error(path + ": " + reason);
  }
  return out;
}

struct Difference {
  double mean = 0;
  int max = 0;
};

Difference compare(const Rgba& a, const Rgba& b) {
  Difference d;
  const std::size_t count = static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height);
  double sum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* p = &a.pixels[i * 4];
    const unsigned char* q = &b.pixels[i * 4];
    int worst = std::abs(p[3] - q[3]);
    for (int c = 0; c < 3; ++c)
      worst = std::max(worst, std::abs(p[c] * p[3] - q[c] * q[3]) / 255);
    sum += worst;
    d.max = std::max(d.max, worst);
  }
  d.mean = count ? sum / static_cast<double>(count) : 0;
  return d;
}

// One pair's answer line; false unless it passes.
bool answer(const std::string& source, const std::string& smaller) {
  try {
    const Rgba a = readRgba(source);
    const Rgba b = readRgba(smaller);
    if (a.width != b.width || a.height != b.height)
      throw std::runtime_error(smaller + " is " + std::to_string(b.width) + " x " + std::to_string(b.height) +
                               ", its source " + std::to_string(a.width) + " x " + std::to_string(a.height));
    const Difference d = compare(a, b);
    const bool ok = d.mean <= kMeanLimit && d.max <= kPixelLimit;
    std::printf("%s %.3f %d %s\n", ok ? "ok" : "over", d.mean, d.max, source.c_str());
    return ok;
  } catch (const std::exception& e) {
    std::printf("error 0 0 %s (%s)\n", source.c_str(), e.what());
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  bool all = true;
  if (args.size() == 1 && args[0] == "--batch") {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line.empty()) continue;
      const std::size_t tab = line.find('\t');
      if (tab == std::string::npos) {
        std::printf("error 0 0 %s (not SOURCE<TAB>SMALLER)\n", line.c_str());
        all = false;
        continue;
      }
      all = answer(line.substr(0, tab), line.substr(tab + 1)) && all;
    }
  } else if (args.size() == 2 && args[0][0] != '-') {
    all = answer(args[0], args[1]);
  } else {
    std::fputs("usage: picture_difference SOURCE.png SMALLER.png | picture_difference --batch < PAIRS\n",
               stderr);
    return 2;
  }
  std::fflush(stdout);
  return all ? 0 : 1;
}
