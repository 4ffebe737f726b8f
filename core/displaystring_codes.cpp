// The codes of the display-string language and what each one produces from the picture, the
// album, the view, the application's state and the windows above the core. A code whose context
// (picture, album, view, full-screen window) is missing produces nothing.
#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <ctime>

#include "core/albumdoc.h"
#include "core/albumservices.h"
#include "core/app.h"
#include "core/displaysources.h"
#include "core/displaystring_p.h"
#include "core/strftime.h"
#include "platform/dibtypes.h"

namespace displaystring {

// Null both when no full-screen window is open and when the open one does not implement
// FullScreenDisplayInfo, so callers test the result on every use and keep nothing between codes.
FullScreenDisplayInfo *OpenFullScreen() {
  QObject *window = theApp.slideshow().pFullScreenWnd.data();
  return window ? dynamic_cast<FullScreenDisplayInfo *>(window) : nullptr;
}

// Same contract as OpenFullScreen: null without an engine, or with one that does not offer
// TransitionInfoSource.
TransitionInfoSource *Transitions() {
  return theApp.m_pTransitions ? dynamic_cast<TransitionInfoSource *>(theApp.m_pTransitions.get()) : nullptr;
}

namespace {

// Lower-case hexadecimal, padded with zeros on the left. Padding never cuts: 5 with two digits
// gives "05", while 0x1a2 with two digits still gives "1a2".
void appendHex(Output &out, std::uint32_t value, int digits) {
  out.append(QString::number(value, 16).rightJustified(digits, QLatin1Char('0')));
}

// The layout comes from the user's date setting, so the same time can read differently after that
// setting changes.
void appendTime(Output &out, std::int64_t time) {
  out.append(FormatLocalTime(time, theApp.settings().strDateTimeFormat, kMaxOutput));
}

// "%g" of a rate.
void appendRate(Output &out, double rate) { out.append(QString::number(rate, 'g', 6)); }

// Left, top, width and height, comma-separated (widths computed wide: rectangles may come from files).
void appendRect(Output &out, const RECT &r) {
  out.appendNumber(r.left);
  out.append(QLatin1Char(','));
  out.appendNumber(r.top);
  out.append(QLatin1Char(','));
  // Widened before subtracting: left -2000000000 and right 2000000000 give 4000000000, which a
  // 32-bit subtraction could not hold.
  out.appendNumber(static_cast<long long>(r.right) - r.left);
  out.append(QLatin1Char(','));
  out.appendNumber(static_cast<long long>(r.bottom) - r.top);
}

AlbumViewAccess *albumView(CView *view) { return view ? dynamic_cast<AlbumViewAccess *>(view) : nullptr; }

// The picture's index among those the view shows; -1 when it does not show it, -2 when the view
// is not an album window.
int visibleIndex(CView *view, const MyPicture *picture) {
  // The two negative results must stay distinct: %p# prints the index plus one, so -1 becomes 0,
  // while -2 prints nothing at all.
  if (!view) return -2;
  // A view that can look the picture up itself is asked first; the linear scan below serves album
  // views without that interface.
  if (auto *info = dynamic_cast<DisplayStringViewInfo *>(view)) return info->FindVisiblePicture(picture);
  AlbumViewAccess *access = albumView(view);
  if (!access) return -2;
  for (int i = 0, n = access->GetVisiblePictureCount(); i < n; ++i)
    if (access->GetVisiblePicture(i) == picture) return i;
  return -1;
}

// The picture's keyword names; a keyword without definition gives an empty name.
void appendPictureKeywords(Output &out, const CQuirvelDoc &album, const MyPicture &picture, QStringView separator) {
  // A flag rather than a test for empty output, because the output may already hold earlier
  // template text. Empty names keep their separators too: "a", "" and "b" give "a,,b".
  bool firstName = true;
  for (std::uint16_t id : picture.keywords) {
    if (!firstName) out.append(separator);
    firstName = false;
    out.append(album.GetKeywordName(id));
  }
}

// Lists the keywords the album defines, whether or not a picture carries them, in the order of
// listKeywords.
void appendAlbumKeywords(Output &out, const CQuirvelDoc &album) {
  bool firstName = true;
  for (const FieldDef &k : album.listKeywords) {
    if (!firstName) out.append(QLatin1Char(','));
    firstName = false;
    out.append(k.sName);
  }
}

// The thumbnail's width, height or bits per pixel (planes times bit count); false without a
// thumbnail whose header can be read.
bool thumbnailValue(const MyPicture &picture, int which, long long *value) {
  BITMAPINFOHEADER header;
  // On failure the value is left untouched, so the caller must look at the result before printing
  // it.
  if (!picture.thumbnailHeader(&header)) return false;
  switch (which) {
    case 0: *value = header.biWidth; break;
    case 1: *value = header.biHeight; break;
    // One plane of 24 bits gives 24, and four planes of 1 bit give 4.
    default: *value = static_cast<long long>(header.biPlanes) * header.biBitCount; break;
  }
  return true;
}

// The view points into the picture's own string: it must not outlive the picture or a change of
// sFileName.
QStringView fileName(const MyPicture &picture) {
  const QString &path = picture.sFileName;
  return QStringView(path).mid(FileNameOffset(path));
}

// The virtual screen: the rectangle around every monitor of the table, or the system's when the
// table knows no rectangle.
RECT virtualScreen() {
  RECT all;
  bool any = false;
  // Both the monitor count and the size of the rectangle table bound the loop, so a count larger
  // than the table never reads past its end.
  for (int i = 0; i < theApp.monitors().nMonitors && i < int(theApp.monitors().pMonitorRects.size()); ++i) {
    const RECT &m = theApp.monitors().pMonitorRects[std::size_t(i)];
    // An empty rectangle would otherwise stretch the union towards its corner although it covers
    // no area.
    if (m.isEmpty()) continue;
    if (!any) {
      // The first real rectangle seeds the union, so the origin is not included by accident.
      // Monitors (0,0,1920,1080) and (-1280,0,0,1024) give (-1280,0,1920,1080).
      all = m;
      any = true;
      continue;
    }
    all.left = std::min(all.left, m.left);
    all.top = std::min(all.top, m.top);
    all.right = std::max(all.right, m.right);
    all.bottom = std::max(all.bottom, m.bottom);
  }
  // Screens exist only under a QGuiApplication. With a plain core application, or no application
  // object, the cast gives null and the system is not asked.
  if (!any && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
    if (QScreen *primary = QGuiApplication::primaryScreen()) {
      const QRect g = primary->virtualGeometry();
      // Right and bottom are exclusive here, hence position plus size: QRect's own right() and
      // bottom() lie one pixel short of that.
      all = RECT{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
    }
  }
  return all;
}

void trimLeft(QString &text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  text.remove(0, i);
}

void trimRight(QString &text) {
  qsizetype n = text.size();
  while (n > 0 && text[n - 1].isSpace()) --n;
  text.truncate(n);
}

// The first n characters, or the last n, never half a surrogate pair.
QString leftChars(const QString &text, qsizetype n) {
  if (n >= text.size()) return text;
  // A cut right after a high surrogate would leave half a character, so that half goes too: "a"
  // followed by an emoji is three units long, and asking for 2 gives just "a". The result may thus
  // be one unit shorter than asked.
  if (n > 0 && text[n - 1].isHighSurrogate()) --n;
  return text.left(n);
}

QString rightChars(const QString &text, qsizetype n) {
  if (n >= text.size()) return text;
  QString r = text.right(n);
  // The mirror case: the cut fell inside a pair, and its orphaned low half now leads the text.
  if (!r.isEmpty() && r[0].isLowSurrogate()) r.remove(0, 1);
  return r;
}

// The codes that need a picture.
bool expandPictureCode(Context &ctx, int code, Output &out) {
  // ExpandCode calls this only with a picture set, and only for codes listed in its kPictureCodes.
  // A case added here without an entry there is never reached.
  MyPicture &p = *ctx.picture;
  switch (code) {
    case Code(u'F', u'P'): out.append(p.sFileName); return true;
    case Code(u'F', u'N'): out.append(fileName(p)); return true;
    case Code(u'B', u'F'):
    case Code(u'F', u'E'):
    case Code(u'F', u'e'): {
      // The dot is searched in the name alone, so a dot in a folder name is not taken for an
      // extension.
      const QStringView name = fileName(p);
      const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
      // Only the last dot counts: "a.tar.gz" gives "a.tar" for %BF and "gz" for %FE. Without a
      // dot, %BF gives the whole name and the extension codes give nothing; %Fe differs from %FE
      // by lower case.
      if (code == Code(u'B', u'F')) out.append(dot < 0 ? name : name.left(dot));
      else if (dot >= 0 && code == Code(u'F', u'E')) out.append(name.mid(dot + 1));
      else if (dot >= 0) out.append(name.mid(dot + 1).toString().toLower());
      return true;
    }
    case Code(u'F', u'S'): out.appendNumber(p.dwFileSize); return true;
    // Whole kilobytes, rounded down: 1023 bytes print 0 and 2047 print 1.
    case Code(u'F', u'K'): out.appendNumber(p.dwFileSize / 1024); return true;
    case Code(u'F', u'D'): appendTime(out, p.lFileTime); return true;
    case Code(u'F', u'C'): out.append(p.sComment); return true;
    case Code(u'1', u'C'): {
      const QStringView comment(p.sComment);
      qsizetype end = 0;
      while (end < comment.size() && comment[end] != QLatin1Char('\r') && comment[end] != QLatin1Char('\n')) ++end;
      // Stops before the first CR or LF, so a comment that begins with a line break gives nothing.
      out.append(comment.left(end));
      return true;
    }
    case Code(u'P', u'S'):
      out.appendNumber(p.w);
      out.append(QLatin1Char('x'));
      out.appendNumber(p.h);
      out.append(QLatin1Char(' '));
      out.appendNumber(p.bpp);
      // The bracketed count appears only when there are frames: "640x480 24", or "640x480 24 [3]"
      // with three of them.
      if (!p.frames.isEmpty()) {
        out.append(u" [");
        out.appendNumber(p.frames.size());
        out.append(QLatin1Char(']'));
      }
      return true;
    case Code(u'P', u'W'): out.appendNumber(p.w); return true;
    case Code(u'P', u'H'): out.appendNumber(p.h); return true;
    case Code(u'P', u'B'): out.appendNumber(p.bpp); return true;
    case Code(u'P', u'F'): out.appendNumber(p.frames.size()); return true;
    case Code(u'P', u'w'):
    case Code(u'P', u'h'):
    case Code(u'P', u'b'): {
      long long value = 0;
      const int which = code == Code(u'P', u'w') ? 0 : code == Code(u'P', u'h') ? 1 : 2;
      // A picture without a readable thumbnail prints nothing, not 0.
      if (thumbnailValue(p, which, &value)) out.appendNumber(value);
      return true;
    }
    case Code(u'P', u'U'): out.append(p.sURL); return true;
    case Code(u'P', u'p'): out.append(p.sPlayCmd); return true;
    case Code(u'P', u's'): out.append(p.IsSelected() ? QLatin1Char('1') : QLatin1Char('0')); return true;
    // The same status word as %Pt, read as a signed number: 0xFFFFFFFF prints -1 here and
    // "ffffffff" there.
    case Code(u'P', u'T'): out.appendNumber(std::int32_t(p.lStatus)); return true;
    case Code(u'P', u't'): appendHex(out, p.lStatus, 8); return true;
    case Code(u'P', u'D'): out.appendNumber(p.lDisplayMode); return true;
    // lTransition packs two values. The low 16 bits are signed and the rest is read by %Py:
    // 0x0005FFFF gives -1 here and 5 there.
    case Code(u'P', u'd'): out.appendNumber(std::int16_t(p.lTransition & 0xFFFF)); return true;
    case Code(u'P', u'y'): out.appendNumber(p.lTransition >> 16); return true;
    // The readable form of the crop, such as "(10,20) 300x200"; %Rc prints the same rectangle as
    // "10,20,300,200".
    case Code(u'R', u'C'):
      out.append(QLatin1Char('('));
      out.appendNumber(p.rcCrop.left);
      out.append(QLatin1Char(','));
      out.appendNumber(p.rcCrop.top);
      out.append(u") ");
      out.appendNumber(static_cast<long long>(p.rcCrop.right) - p.rcCrop.left);
      out.append(QLatin1Char('x'));
      out.appendNumber(static_cast<long long>(p.rcCrop.bottom) - p.rcCrop.top);
      return true;
    case Code(u'R', u'c'): appendRect(out, p.rcCrop); return true;
    case Code(u'p', u'T'): out.append(GuidToString(p.transitionID)); return true;
    case Code(u'p', u't'):
      if (TransitionInfoSource *transitions = Transitions()) out.append(transitions->ProgIdFromClassId(p.transitionID));
      return true;
    case Code(u'p', u'a'): out.append(p.sTransitionParameters); return true;
  }
  return false;
}

// The codes that need an album.
bool expandAlbumCode(Context &ctx, int code, Output &out) {
  // As with pictures, ExpandCode has already checked the album, and a new case also needs its
  // entry in kAlbumCodes.
  CQuirvelDoc &a = *ctx.album;
  switch (code) {
    case Code(u'A', u'F'): out.append(a.GetTitle()); return true;
    case Code(u'A', u'P'): out.append(a.GetPathName()); return true;
    case Code(u'A', u'f'): {
      // A stored path may come from another system: both separators count.
      const QString &path = a.GetPathName();
      const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
      // The later of the two separators wins, and it is dropped with the name: "D:\pics/trip"
      // gives "D:\pics". A path without a separator is printed whole.
      out.append(cut < 0 ? QStringView(path) : QStringView(path).left(cut));
      return true;
    }
    case Code(u'A', u'N'): out.append(a.sAlbumTitle); return true;
    case Code(u'A', u'C'): out.append(a.sAlbumComment); return true;
    case Code(u'A', u'c'): appendTime(out, a.dateCreated); return true;
    case Code(u'A', u'm'): appendTime(out, a.dateLastSaved); return true;
    case Code(u'A', u'#'): out.appendNumber(a.nbPicture); return true;
    case Code(u'a', u'#'): out.appendNumber(a.GetVisiblePictureCount()); return true;
    case Code(u'A', u'S'): {
      long long selected = 0;
      auto *info = ctx.view ? dynamic_cast<DisplayStringViewInfo *>(ctx.view) : nullptr;
      // The view may already know the count, which saves walking the whole picture list.
      if (!info || !info->KnownSelectedCount(&a, selected)) {
        // Reset because the refused query received the variable by reference and may have written
        // to it.
        selected = 0;
        for (const MyPicture *p = a.pFirstPicture; p; p = p->pNext)
          if (p->IsSelected()) ++selected;
      }
      out.appendNumber(selected);
      return true;
    }
    case Code(u'A', u'V'):
      // High byte, dot, low byte, both in hexadecimal: 0x020A prints "02.0a", not "2.10".
      appendHex(out, (std::uint32_t(a.nVersion) >> 8) & 0xFF, 2);
      out.append(QLatin1Char('.'));
      appendHex(out, std::uint32_t(a.nVersion) & 0xFF, 2);
      return true;
    case Code(u'A', u'K'): appendAlbumKeywords(out, a); return true;
    case Code(u'A', u'p'): out.append(a.sPlayCmd); return true;
    case Code(u'A', u't'): appendHex(out, a.FlagsLow(), 8); return true;
    case Code(u'a', u'f'): out.append(a.sLastFolder); return true;
  }
  return false;
}

// The codes that read no picture and no album.
bool expandProgramCode(int code, Output &out) {
  // The last group ExpandCode tries, so false from here means that the language does not know the
  // code and the caller copies it as text.
  switch (code) {
    case Code(u'M', u'V'): out.append(theApp.m_strVersion); return true;
    case Code(u'P', u'C'): {
      const PrintPageInfo *page = theApp.printing().pPrintInfo;
      // Without a print job this and %PN print 0, unlike the codes that leave a gap when their
      // context is missing.
      out.appendNumber(page ? page->nCurPage : 0);
      return true;
    }
    case Code(u'P', u'N'): {
      const PrintPageInfo *page = theApp.printing().pPrintInfo;
      out.appendNumber(page ? page->nMaxPage : 0);
      return true;
    }
    case Code(u'T', u'F'): out.append(QDir::currentPath()); return true;
    case Code(u'S', u'T'): appendTime(out, std::time(nullptr)); return true;
    case Code(u'K', u'P'): {
      DisplayStringState &state = theApp.displayString();
      // Reading this code changes state: each expansion moves the counter on, even if the number
      // no longer fits the output. Expanding a template twice, say for a preview, therefore uses
      // up two numbers.
      out.appendNumber(state.nRenameCounter, std::clamp(state.nCounterDigits, 0, int(kMaxOutput)));
      state.nRenameCounter = int(unsigned(state.nRenameCounter) + 1u);  // wraps, never overflows
      return true;
    }
    case Code(u'Z', u'L'):
      if (FullScreenDisplayInfo *fs = OpenFullScreen()) {
        // Only the low 16 bits hold the mode; outside 2 to 4 no zoom is printed.
        const int mode = fs->GetDisplayModeWord() & 0xFFFF;
        if (mode < 2 || mode > 4) return true;
        const long long zoom = fs->GetZoomStep();
        // The sign chooses the form: -3 prints "1/3" and 2 prints "x2". The step is held as long
        // long so that negating it cannot overflow 32 bits.
        out.append(zoom < 0 ? u"1/" : u"x");
        out.appendNumber(zoom < 0 ? -zoom : zoom);
      }
      return true;
    case Code(u'F', u'X'):
      if (FullScreenDisplayInfo *fs = OpenFullScreen()) out.append(fs->DrawsThroughSurfaces() ? u"DX" : u"GDI");
      return true;
    case Code(u'F', u'R'): {
      TransitionInfoSource *transitions = Transitions();
      // Here a missing engine reads as rate 0, and %Fr does the same for a missing window.
      appendRate(out, transitions ? transitions->GetLastFrameRate() : 0.0);
      return true;
    }
    case Code(u'F', u'r'): {
      FullScreenDisplayInfo *fs = OpenFullScreen();
      appendRate(out, fs ? fs->GetPanRate() : 0.0);
      return true;
    }
    case Code(u'S', u'W'):
    case Code(u'S', u'H'): {
      RECT r;
      theApp.GetFullScreenRect(&r);
      out.appendNumber(code == Code(u'S', u'W') ? static_cast<long long>(r.right) - r.left
                                               : static_cast<long long>(r.bottom) - r.top);
      return true;
    }
    case Code(u'D', u'N'): out.appendNumber(theApp.monitors().nMonitors); return true;
    case Code(u'D', u'0'): appendRect(out, virtualScreen()); return true;
  }
  // The second character is the low byte of a code, so D1 to D9 are consecutive values and the
  // difference is the table index: %D3 reads entry 2. %D0 was taken by the switch above.
  if (code >= Code(u'D', u'1') && code <= Code(u'D', u'9')) {
    const int monitor = code - Code(u'D', u'1');
    if (monitor < theApp.monitors().nMonitors && monitor < int(theApp.monitors().pMonitorRects.size()))
      appendRect(out, theApp.monitors().pMonitorRects[std::size_t(monitor)]);
    // A monitor that does not exist prints nothing, yet the code counts as known and is not copied
    // as text.
    return true;
  }
  return false;
}

}  // namespace

// Must agree with the cases of ExpandCode that use `first` and `second`: a new code with arguments
// has to be listed here too.
bool CodeTakesArguments(int code) {
  switch (code) {
    case Code(u'S', u'F'):
    case Code(u'L', u'E'):
    case Code(u'R', u'I'):
    case Code(u'L', u'N'):
    case Code(u'M', u'L'):
    case Code(u'M', u'U'): return true;
    default: return false;
  }
}

// The arguments of %SF name a script file and a function, so they are taken literally and percent
// signs in them are not expanded.
bool CodeExpandsArguments(int code) { return CodeTakesArguments(code) && code != Code(u'S', u'F'); }

void ExpandCustomField(Context &ctx, bool value, QChar idChar, Output &out) {
  const int id = CustomFieldIdFromChar(idChar);
  // Checked before the cast to 16 bits below, which would otherwise turn an id that is too large
  // into that of another field.
  if (id < 0 || id > 0xFFFF) return;
  if (!value) {
    // The field's name needs only the album, its value needs the picture.
    if (ctx.album) out.append(ctx.album->GetCustomFieldName(id));
    return;
  }
  if (!ctx.picture) return;
  if (CustomFieldValue *v = ctx.picture->findCustomField(std::uint16_t(id))) out.append(v->GetText(ctx.album));
}

// The result says whether the code is known, not whether it produced text. The tables are searched
// first, then the codes with mixed needs, and the program codes last.
bool ExpandCode(Context &ctx, int code, const QString &first, const QString &second, Output &out) {
  // Each group names its codes in full, so a code missing its context still counts as known.
  static const int kPictureCodes[] = {
      Code(u'F', u'P'), Code(u'F', u'N'), Code(u'B', u'F'), Code(u'F', u'E'), Code(u'F', u'e'), Code(u'F', u'S'),
      Code(u'F', u'K'), Code(u'F', u'D'), Code(u'F', u'C'), Code(u'1', u'C'), Code(u'P', u'S'), Code(u'P', u'W'),
      Code(u'P', u'H'), Code(u'P', u'B'), Code(u'P', u'F'), Code(u'P', u'w'), Code(u'P', u'h'), Code(u'P', u'b'),
      Code(u'P', u'U'), Code(u'P', u'p'), Code(u'P', u's'), Code(u'P', u'T'), Code(u'P', u't'), Code(u'P', u'D'),
      Code(u'P', u'd'), Code(u'P', u'y'), Code(u'R', u'C'), Code(u'R', u'c'), Code(u'p', u'T'), Code(u'p', u't'),
      Code(u'p', u'a')};
  static const int kAlbumCodes[] = {
      Code(u'A', u'F'), Code(u'A', u'P'), Code(u'A', u'f'), Code(u'A', u'N'), Code(u'A', u'C'), Code(u'A', u'c'),
      Code(u'A', u'm'), Code(u'A', u'#'), Code(u'a', u'#'), Code(u'A', u'S'), Code(u'A', u'V'), Code(u'A', u'K'),
      Code(u'A', u'p'), Code(u'A', u't'), Code(u'a', u'f')};
  if (std::find(std::begin(kPictureCodes), std::end(kPictureCodes), code) != std::end(kPictureCodes)) {
    // The return value is ignored on purpose of the table: being listed already makes the code
    // known, with or without a picture.
    if (ctx.picture) expandPictureCode(ctx, code, out);
    return true;
  }
  if (std::find(std::begin(kAlbumCodes), std::end(kAlbumCodes), code) != std::end(kAlbumCodes)) {
    if (ctx.album) expandAlbumCode(ctx, code, out);
    return true;
  }
  switch (code) {
    case Code(u'R', u'P'):
      if (ctx.album && ctx.picture)
        out.append(ctx.picture->pAlbum == ctx.album ? ctx.picture->getResolvedPath()
                                                    : ctx.album->ResolvePicturePath(ctx.picture));
      return true;
    case Code(u'P', u'#'):
      if (ctx.album && ctx.picture) out.appendNumber(ctx.album->GetPictureIndex(ctx.picture) + 1);
      return true;
    case Code(u'V', u'#'):
      if (AlbumViewAccess *access = albumView(ctx.view); access && ctx.album)
        out.appendNumber(access->GetVisiblePictureCount());
      return true;
    case Code(u'p', u'#'):
      if (ctx.picture) {
        const int index = visibleIndex(ctx.view, ctx.picture);
        if (index >= -1) out.appendNumber(index + 1);
      }
      return true;
    case Code(u'A', u'T'):
      if (AlbumViewAccess *access = albumView(ctx.view); access && ctx.album) {
        const int tab = access->GetActiveTab();
        if (tab != 0) out.append(ctx.album->GetKeywordName(tab));
      }
      return true;
    case Code(u'P', u'K'):
    case Code(u'P', u'k'):
      if (ctx.album && ctx.picture)
        appendPictureKeywords(out, *ctx.album, *ctx.picture, code == Code(u'P', u'K') ? u"," : u", ");
      return true;
    case Code(u'T', u'L'): trimLeft(out.text()); return true;
    case Code(u'T', u'R'): trimRight(out.text()); return true;
    case Code(u'T', u'r'): {
      QString &text = out.text();
      qsizetype n = text.size();
      while (n > 0 && (text[n - 1] == QLatin1Char('\r') || text[n - 1] == QLatin1Char('\n'))) --n;
      text.truncate(n);
      trimRight(text);
      return true;
    }
    case Code(u'S', u'F'): {
      QString result;
      if (ctx.album && ctx.picture && CallTemplateScript(ctx, first, second, 0, &result)) out.append(result);
      return true;
    }
    case Code(u'L', u'E'):
      out.append(leftChars(first, std::clamp<qsizetype>(ReadDecimal(second), 0, kMaxOutput)));
      return true;
    case Code(u'R', u'I'):
      out.append(rightChars(first, std::clamp<qsizetype>(ReadDecimal(second), 0, kMaxOutput)));
      return true;
    case Code(u'L', u'N'): out.appendNumber(first.size()); return true;
    case Code(u'M', u'L'): out.append(first.toLower()); return true;
    case Code(u'M', u'U'): out.append(first.toUpper()); return true;
  }
  return expandProgramCode(code, out);
}

}  // namespace displaystring
