// The picture formats this program reads and writes, one row each: the kind number an album
// stores, the extensions that name it, the recogniser of its first bytes, its reader, its writer
// and the save type that writes it. Classifying files, loading a picture by its kind and saving a
// bitmap in a save type all go through this table, so that a new format is one row here and the
// file of its reader and writer.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>
#include <cstddef>
#include <span>

#include "imaging/dib.h"

struct PictureReadRequest;
struct PictureReadResult;

// Kinds of album entries: the low byte of a picture's status word. 1 to 8 are the picture
// formats of the table; the others are the media an album refers to.
namespace PictureKind {
constexpr int Unknown = 0, Bmp = 1, Jpeg = 2, Gif = 3, Png = 4, Pcx = 5, Tiff = 6, Targa = 7, Metafile = 8,
              List = 10, Untyped = 11, VBScript = 12, JScript = 13, Wav = 14, Midi = 15, Html = 20, Audio = 21,
              Album = 30, Video = 31;
// The highest kind: the file-types setting has one bit for each kind up to it.
constexpr int Highest = Video;
}

// Save types: the picture kinds that can be written, and the three JPEG variants (stereo, and the
// two forms of the HTML export).
namespace SaveType {
constexpr int Bmp = 1, Jpeg = 2, Gif = 3, Png = 4, Tiff = 6, StereoJpeg = 9, JpegThumbnail = 16, JpegLarge = 17;
}

// What a writer takes besides the bitmap and the path.
struct PictureWriteOptions {
  QString comment;  // a TIFF file's description
};

struct PictureFormat {
  int kind;
  const char *name;  // in reports: "JPEG"
  // The extensions that name the format, with their dot, compared without case; the list ends at
  // the first null.
  const char *extensions[6];
  // The extension a file named for this kind gets; null when a name is never made for it.
  const char *namingExtension;
  // Whether the first bytes of a file (at most 256 of them) are this format's.
  bool (*recognise)(const unsigned char *head, std::size_t n);
  // Whether adding a folder takes a file of an unknown extension for this format by its bytes.
  bool classifiesContent;
  // Whether the reader gives a packed bitmap (a metafile gives a metafile that is played later).
  bool bitmap;
  bool (*read)(const PictureReadRequest &request, PictureReadResult &result);
  // The save type that writes the format (0 with no writer), and the writer: false when the
  // bitmap cannot be written in the format or the write failed (reported through the codec sinks).
  int saveType;
  bool (*write)(HDIB dib, const QString &path, const PictureWriteOptions &options);
};

// Every row, in kind order.
std::span<const PictureFormat> PictureFormats();
// The row of a kind, or null for a kind that is no picture format.
const PictureFormat *PictureFormatForKind(int kind);
// The row whose writer serves a save type (the JPEG variants are written as JPEG), or null.
const PictureFormat *PictureFormatForSaveType(int saveType);
// The kind an extension (".jpg", compared without case) names, or 0.
int PictureKindForExtension(QStringView extension);
// The kind whose recogniser takes the first bytes of a file, among the formats that classify
// content; 0 when none does.
int PictureKindForContent(const unsigned char *head, std::size_t n);
// The extension a file named for a picture kind or a save type gets (".jps" for stereo JPEG), or
// null when it has none.
const char *PictureNamingExtension(int kindOrSaveType);
// Whether a kind is a picture format whose reader gives a packed bitmap.
bool IsBitmapPictureKind(int kind);
// Writes the bitmap in the save type's format; false for a type without a writer or when the
// writer fails (reported through the codec sinks).
bool WritePicture(HDIB dib, int saveType, const QString &path, const PictureWriteOptions &options = {});
