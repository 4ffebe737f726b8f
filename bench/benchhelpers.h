// Small pieces several benchmarks share: photo-like pictures to read and the median of rounds.
#pragma once

#include <QtGui/QImage>
#include <algorithm>
#include <random>
#include <vector>

namespace bench {

// A photo-like picture: gradients with noise, a different hue for each seed.
inline QImage PhotoLike(int width, int height, int seed) {
  QImage image(width, height, QImage::Format_RGB32);
  std::mt19937 random{unsigned(seed)};
  for (int y = 0; y < height; ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int noise = int(random() % 17) - 8;
      row[x] = qRgb(std::clamp(x * 255 / width + noise, 0, 255), std::clamp(y * 255 / height + noise, 0, 255),
                    std::clamp((seed * 37) % 256 + noise, 0, 255));
    }
  }
  return image;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace bench
