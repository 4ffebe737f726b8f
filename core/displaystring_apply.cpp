// Writing back through one display-string code (Apply2DisplayString): the list window's edited
// cells and the automation method that sets a macro value put a value into the album, the
// picture, a custom field, the application or the full-screen window. Numbers are read as decimal
// integers, 0 when the value is not a number.
#include <QtCore/QDateTime>
#include <QtCore/QDir>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/displaysources.h"
#include "core/displaystring_p.h"
#include "core/userdatetime.h"

using namespace displaystring;

namespace {

// Reads text the way scanf reads its numbers and literals.
class Scanner {
 public:
  explicit Scanner(QStringView text) : m_text(text) {}
  bool literal(QChar c) {
    if (m_pos >= m_text.size() || m_text[m_pos] != c) return false;
    ++m_pos;
    return true;
  }
  void skipSpace() {
    while (m_pos < m_text.size() && m_text[m_pos].isSpace()) ++m_pos;
  }
  bool number(std::int32_t *value) {
    skipSpace();
    qsizetype i = m_pos;
    if (i < m_text.size() && (m_text[i] == QLatin1Char('+') || m_text[i] == QLatin1Char('-'))) ++i;
    if (i >= m_text.size() || m_text[i] < QLatin1Char('0') || m_text[i] > QLatin1Char('9')) return false;
    *value = ReadDecimal(m_text.mid(m_pos));
    while (i < m_text.size() && m_text[i] >= QLatin1Char('0') && m_text[i] <= QLatin1Char('9')) ++i;
    m_pos = i;
    return true;
  }

 private:
  QStringView m_text;
  qsizetype m_pos = 0;
};

// Left, top, width and height from "(%d,%d) %dx%d" or "%d,%d,%d,%d"; false unless all four read.
bool readCrop(QStringView text, bool parenthesised, std::int32_t v[4]) {
  Scanner s(text);
  if (parenthesised)
    return s.literal(QLatin1Char('(')) && s.number(&v[0]) && s.literal(QLatin1Char(',')) && s.number(&v[1]) &&
           s.literal(QLatin1Char(')')) && (s.skipSpace(), s.number(&v[2])) && s.literal(QLatin1Char('x')) &&
           s.number(&v[3]);
  return s.number(&v[0]) && s.literal(QLatin1Char(',')) && s.number(&v[1]) && s.literal(QLatin1Char(',')) &&
         s.number(&v[2]) && s.literal(QLatin1Char(',')) && s.number(&v[3]);
}

// Sets the crop rectangle from left, top, width and height through the picture's own setter (which
// keeps it inside the picture); the far corner is computed wide.
void setCrop(MyPicture &p, const std::int32_t v[4]) {
  auto corner = [](std::int32_t from, std::int32_t size) {
    return int(std::clamp<std::int64_t>(std::int64_t(from) + size, INT32_MIN, INT32_MAX));
  };
  p.setCropRect(v[0], v[1], corner(v[0], v[2]), corner(v[1], v[3]));
}

// A typed date or time as a custom-field time value: seconds since 1970 of the calendar fields
// taken as UTC, the form in which field values are shown. A time of day for time fields; dates
// outside the years 100 to 9999, or beyond what the value holds, give 0; dates before 1900 keep
// only their time of day, on 1 January 1970.
std::int32_t fieldTimeValue(const QString &text, bool timeOfDay) {
  QDate date;
  QTime time;
  if (!ParseUserDateTime(text, &date, &time)) return 0;
  if (timeOfDay) return std::int32_t(time.msecsSinceStartOfDay() / 1000);
  if (!date.isValid()) date = QDate(1899, 12, 30);  // a time alone: day 0 of automation dates
  if (date.year() < 100 || date.year() > 9999) return 0;
  if (date.year() < 1900) date = QDate(1970, 1, 1);
  const qint64 seconds = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
  return (seconds < INT32_MIN || seconds > INT32_MAX) ? 0 : std::int32_t(seconds);
}

int applyCustomField(CQuirvelDoc *album, MyPicture *picture, QChar idChar, const QString &value, bool testOnly,
                     FieldDef **field) {
  const int id = CustomFieldIdFromChar(idChar);
  FieldDef *def = (album && id >= 0 && id <= 0xFFFF) ? album->FindCustomField(id) : nullptr;
  if (field) *field = def;
  if (testOnly || !def || !picture) return 1;
  const auto fieldId = std::uint16_t(id);
  switch (def->nType) {
    case kFieldText:
    case kFieldList:
      picture->setCustomFieldText(fieldId, value);
      picture->findCustomField(fieldId)->nType = def->nType;
      break;
    case kFieldDate:
    case kFieldTime:
      picture->setCustomFieldTime(fieldId, fieldTimeValue(value, def->nType == kFieldTime), def->nType == kFieldTime);
      break;
    default: break;  // other types are not written
  }
  return 1;
}

enum class Target { None, Album, Picture, Program };

// Which codes can be written, and what each needs.
Target targetOf(int code) {
  switch (code) {
    case Code(u'A', u'C'):
    case Code(u'A', u'F'):
    case Code(u'A', u'N'):
    case Code(u'A', u'S'):
    case Code(u'A', u'T'):
    case Code(u'A', u'p'):
    case Code(u'A', u't'):
    case Code(u'a', u'f'): return Target::Album;
    case Code(u'F', u'C'):
    case Code(u'F', u'P'):
    case Code(u'F', u'S'):
    case Code(u'P', u'B'):
    case Code(u'P', u'D'):
    case Code(u'P', u'H'):
    case Code(u'P', u'T'):
    case Code(u'P', u'W'):
    case Code(u'P', u'U'):
    case Code(u'P', u'p'):
    case Code(u'P', u'd'):
    case Code(u'P', u'y'):
    case Code(u'P', u's'):
    case Code(u'R', u'C'):
    case Code(u'R', u'c'):
    case Code(u'p', u'T'):
    case Code(u'p', u't'):
    case Code(u'p', u'a'): return Target::Picture;
    case Code(u'A', u'c'):
    case Code(u'A', u'm'):
    case Code(u'F', u'D'):  // accepted, nothing to write
    case Code(u'K', u'P'):
    case Code(u'S', u'W'):
    case Code(u'S', u'H'):
    case Code(u'T', u'F'): return Target::Program;
    default: return Target::None;
  }
}

void applyAlbum(CQuirvelDoc &a, int code, const QString &value, std::int32_t number) {
  switch (code) {
    case Code(u'A', u'C'): a.sAlbumComment = value; break;
    case Code(u'A', u'F'): a.SetTitle(value); break;
    case Code(u'A', u'N'): a.sAlbumTitle = value; break;
    case Code(u'A', u'S'):
      // As the album's selected-picture count property: 0 clears every selection, -1 makes every
      // entry's view flags exactly "selected", other numbers do nothing.
      for (MyPicture *p = a.pFirstPicture; p; p = p->pNext) {
        if (number == 0) p->nViewFlags &= ~1u;
        else if (number == -1) p->nViewFlags = 1;
      }
      break;
    case Code(u'A', u'T'): a.SetNActiveTab(number); break;
    case Code(u'A', u'p'): a.sPlayCmd = value; break;
    case Code(u'A', u't'): a.llAlbumFlags = std::uint64_t(std::int64_t(number)); break;
    case Code(u'a', u'f'): a.sLastFolder = value; break;
  }
}

void applyPicture(MyPicture &p, int code, const QString &value, std::int32_t number) {
  switch (code) {
    case Code(u'F', u'C'): p.sComment = value; break;
    case Code(u'F', u'P'): p.setFilePath(value); break;
    case Code(u'F', u'S'): p.dwFileSize = std::uint32_t(number); break;
    case Code(u'P', u'B'): p.bpp = number; break;
    case Code(u'P', u'D'): p.lDisplayMode = number; break;
    case Code(u'P', u'H'): p.h = number; break;
    case Code(u'P', u'T'): p.setStatusKeepingBitsKind(std::uint32_t(number)); break;
    case Code(u'P', u'W'): p.w = number; break;
    case Code(u'P', u'U'): p.sURL = value; break;
    case Code(u'P', u'p'): p.sPlayCmd = value; break;
    case Code(u'P', u'd'): p.lTransition = (p.lTransition & 0xFFFF0000u) | (std::uint32_t(number) & 0xFFFFu); break;
    case Code(u'P', u'y'): p.lTransition = (p.lTransition & 0xFFFFu) | (std::uint32_t(number) << 16); break;
    case Code(u'P', u's'):
      if (number != 0) p.nViewFlags |= 1u;
      else p.nViewFlags &= ~1u;
      break;
    case Code(u'R', u'C'):
    case Code(u'R', u'c'): {
      std::int32_t v[4];
      if (readCrop(value, code == Code(u'R', u'C'), v)) setCrop(p, v);
      break;
    }
    case Code(u'p', u'T'): {
      GUID id;
      if (value.isEmpty()) p.transitionID = GUID{};
      else if (GuidFromString(value, &id)) p.transitionID = id;
      break;
    }
    case Code(u'p', u't'): {
      GUID id;
      if (value.isEmpty()) p.transitionID = GUID{};
      else if (TransitionInfoSource *transitions = Transitions(); transitions && transitions->ClassIdFromProgId(value, &id))
        p.transitionID = id;
      break;
    }
    case Code(u'p', u'a'): p.sTransitionParameters = value; break;
  }
}

void applyProgram(int code, const QString &value, std::int32_t number) {
  switch (code) {
    case Code(u'K', u'P'): theApp.displayString().nCounterDigits = number; break;
    case Code(u'S', u'W'):
    case Code(u'S', u'H'):
      if (FullScreenDisplayInfo *fs = OpenFullScreen()) {
        const QSize size = fs->GetClientSize();
        fs->ResizeClient(code == Code(u'S', u'W') ? number : size.width(), code == Code(u'S', u'H') ? number : size.height());
      }
      break;
    case Code(u'T', u'F'): QDir::setCurrent(value); break;
  }
}

}  // namespace

int Apply2DisplayString(CView *, CQuirvelDoc *album, MyPicture *picture, const QString &code, const QString &value,
                        bool testOnly, FieldDef **field) {
  if (field) *field = nullptr;
  if (code.size() < 3 || code[0] != QLatin1Char('%')) return 0;
  if (code.size() == 3 && code[1] == QLatin1Char('C')) return applyCustomField(album, picture, code[2], value, testOnly, field);
  const int c = Code(code[1].unicode(), code[2].unicode());
  if (c == Code(u'S', u'F')) {
    QString file, function;
    qsizetype pos = 3;
    if (!ParseDisplayStringArgs(code, pos, file, function) || pos != code.size()) return 0;
    if (testOnly) return 1;
    // The script reads the value through the application's sInfo property; its result is not used.
    theApp.displayString().strInfo = value;
    if (album) {
      Context ctx(nullptr, album, picture);
      CallTemplateScript(ctx, file, function, 1, nullptr);
    }
    return 1;
  }
  if (code.size() != 3) return 0;
  const Target target = targetOf(c);
  if (target == Target::None) return 0;
  if (testOnly) return 1;
  const std::int32_t number = ReadDecimal(value);
  switch (target) {
    case Target::Album:
      if (album) applyAlbum(*album, c, value, number);
      break;
    case Target::Picture:
      if (picture) applyPicture(*picture, c, value, number);
      break;
    case Target::Program: applyProgram(c, value, number); break;
    case Target::None: break;
  }
  return 1;
}
