// What the media code asks of the program: its texts (in the user's language), its log and its
// opener of outside files. The program hands the module this table when it loads it; the tests
// that use the media code directly install the same table (ProgramMediaHost).
#pragma once

#include <QtCore/QString>

class QFile;
enum class MediaError;

struct MediaHost {
  QString (*text)(int id) = nullptr;
  void (*log)(const QString &text, const QString &module) = nullptr;
  // Whether a path names a regular file that can be read (CheckMediaFile).
  MediaError (*checkFile)(const QString &path, QString *why) = nullptr;
  // The program's opener of outside files (imaging/openfile.h), into a QFile or as a descriptor.
  bool (*openFile)(QFile &file, const QString &path, QString *why) = nullptr;
  int (*openDescriptor)(const QString &path, QString *why) = nullptr;
};

void SetMediaHost(const MediaHost &host);
const MediaHost &TheMediaHost();
