// What the stereo plug-in's tests share: small pictures made in memory (a pair from its pixels,
// pixels read back), and a program of the plug-in's own in place of Quirvel: a profile in memory,
// language texts, custom-field values and a log, bound as the plug-in binds the program's
// functions.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <array>
#include <vector>

#include "imaging/dib.h"

class MyPicture;

namespace stereo_test {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream &operator<<(std::ostream &out, const Rgb &c);

// A picture whose rows are given top row first (as one reads them); 8 bits make a colour table of
// the distinct colours, 16 bits are 5-5-5.
HDIB MakePicture(const std::vector<std::vector<Rgb>> &rowsTopDown, int bitCount = 24);
// A picture of the size filled by the function of (x, y), y counted from the top.
HDIB MakeFilled(int width, int height, int bitCount, Rgb (*colour)(int x, int y));
// The pixel at (x, y), y counted from the top, of an 8- to 32-bit picture.
Rgb PixelAt(HDIB dib, int x, int y);
int WidthOf(HDIB dib);
int HeightOf(HDIB dib);
int BitsOf(HDIB dib);

// Frees a picture when it goes.
class Owned {
 public:
  explicit Owned(HDIB dib = nullptr) : m_dib(dib) {}
  ~Owned() { reset(); }
  Owned(const Owned &) = delete;
  Owned &operator=(const Owned &) = delete;
  HDIB get() const { return m_dib; }
  HDIB release() {
    HDIB d = m_dib;
    m_dib = nullptr;
    return d;
  }
  void reset(HDIB dib = nullptr) {
    if (m_dib && m_dib != dib) GlobalFree(m_dib);
    m_dib = dib;
  }
  explicit operator bool() const { return m_dib != nullptr; }

 private:
  HDIB m_dib;
};

// The program's functions the plug-in binds, answered by the test.
class FakeHost {
 public:
  FakeHost();   // binds itself, with an empty profile
  ~FakeHost();  // unbinds
  static FakeHost *current();
  // "section/key" (lower case) to value.
  QMap<QString, QString> profile;
  QHash<unsigned, QString> texts;
  QHash<const MyPicture *, QHash<QString, QString>> fields;
  QStringList log;
  bool canWrite = true;
  QString value(const QString &section, const QString &key) const { return profile.value(section.toLower() + u'/' + key.toLower()); }
  void set(const QString &section, const QString &key, const QString &v) { profile.insert(section.toLower() + u'/' + key.toLower(), v); }
};

}  // namespace stereo_test
