// The web publishing service library: an outside component that takes a list of files and publishes
// them through pages of its own. It is loaded at run time by its path in the program's library
// folder ("WebPost.so"); no system ships one, so Publish on the Web normally says that it is not
// installed. Only its two entry points, as called here, are fixed:
//
//   uint32 WpPostW(owner window, count, paths, 0, 0, 0, 0, flags 0)
//     the files as UTF-16 texts; the four null arguments stand for the site-name and destination
//     buffers and their lengths, which the program does not ask for; returns a result code.
//   int32 WpGetErrorStringW(code, buffer of 260 UTF-16 units, in/out length 260)
//     negative on failure, else the buffer holds the code's text.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>

class QWidget;

extern "C" {
using WpPostWFn = std::uint32_t (*)(void *owner, std::uint32_t count, const char16_t **paths, std::uint32_t *siteNameLength,
                                    char16_t *siteName, std::uint32_t *urlLength, char16_t *url, std::uint32_t flags);
using WpGetErrorStringWFn = std::int32_t (*)(std::uint32_t code, char16_t *buffer, std::uint32_t *length);
}

// The library once loaded: it stays loaded until the program ends.
struct WebPublishingLibrary {
  WpPostWFn post = nullptr;
  WpGetErrorStringWFn errorString = nullptr;
};

// The library at the path set with SetWebPublishingLibraryPath, loaded on the first call; null when
// it is not there or lacks an entry point.
WebPublishingLibrary *LoadWebPublishingLibrary();

struct WebPublishResult {
  std::uint32_t code = 0;
  QString text;  // the code's text, empty when the library has none
};
// Hands the files to the library (the owner is the window its pages belong to).
WebPublishResult PostToWebPublishing(WebPublishingLibrary &library, const QStringList &files, QWidget *owner);
