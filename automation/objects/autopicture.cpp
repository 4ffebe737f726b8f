// The picture object: the automation face of one album entry. It holds the entry by its picture
// handle, so a script that keeps it after the entry left its album (or the album closed) gets the
// answers of a missing record. The bitmaps it hands out are numbers of a table, never addresses:
// writing a number back gives the picture a copy of a bitmap another picture still holds, and an
// unknown number changes nothing.
#include <QtCore/QHash>
#include <algorithm>
#include <cstdlib>

#include "automation/objects/autoobjects_p.h"
#include "core/app.h"
#include "core/displaysources.h"
#include "core/guid.h"
#include "core/helpers.h"
#include "core/pictureedit.h"
#include "core/pictureexports.h"
#include "core/render.h"
#include "core/stamp.h"
#include "core/valueforms.h"
#include "core/wallpaper.h"
#include "imaging/dib.h"
#include "imaging/dibeffects.h"
#include "imaging/dibgeometry.h"
#include "platform/globalmem.h"
#include "slideshow/fullscreenwnd.h"
#include "windows/quirvelview.h"

namespace autoobj {

namespace {

// The stamp that rendering to files draws into every picture, set by the stamp members.
StampInfo &stampRecord() {
  // One record serves the whole process, so a stamp set through one picture object is drawn when a
  // different picture is rendered to a file.
  static StampInfo stamp;
  return stamp;
}

// The bitmaps scripts were handed, by number: the picture that held each one when it was handed
// out. An entry counts only while that picture still holds that bitmap.
class BitmapTable {
 public:
  // Gives the bitmap's earlier number while that one is still valid, and a fresh one otherwise.
  // Numbers start at 1, which leaves 0 free to mean that the picture has no bits in memory and
  // lets value() answer 0 for a handle it does not know.
  int numberOf(MyPicture &picture) {
    HDIB dib = picture.hDIB;
    if (!dib) return 0;
    // The value of a freed handle can come back for a new bitmap, so a number found by handle
    // counts only after valid() has confirmed that its recorded owner still holds that handle.
    if (const int n = m_numbers.value(dib); n && valid(n)) return n;
    // 4096 is the point where cleaning starts, not a limit: entries that are still valid survive
    // prune(), and the new one is added in either case.
    if (m_entries.size() > 4096) prune();
    // The counter only goes up, so a number whose entry was pruned is not handed to another bitmap
    // and a script that kept it finds nothing.
    const int n = ++m_last;
    m_entries.insert(n, Entry{PictureHandle(&picture), dib});
    m_numbers.insert(dib, n);
    return n;
  }
  // The bitmap of a number, or null when the number is unknown or its picture let go of it.
  HDIB bitmap(int n) const { return valid(n) ? m_entries.value(n).dib : nullptr; }

 private:
  struct Entry {
    // Held as a handle and not as a pointer, so that valid() and prune() can ask for the owner
    // after it has been deleted.
    PictureHandle owner;
    HDIB dib = nullptr;
  };
  // A number goes stale in two ways: its picture is gone, or the picture now has other bits. If
  // number 3 was handed out for a picture that is then mirrored, the picture holds a new block and
  // 3 no longer matches.
  bool valid(int n) const {
    const auto it = m_entries.constFind(n);
    if (it == m_entries.constEnd()) return false;
    MyPicture *p = it->owner.get();
    return p && p->hDIB == it->dib;
  }
  void prune() {
    // erase() already gives the next entry, so the iterator is advanced only in the branch that
    // keeps one.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
      MyPicture *p = it->owner.get();
      if (p && p->hDIB == it->dib) {
        ++it;
      } else {
        // The handle is read from the entry, so this has to come before the erase.
        m_numbers.remove(it->dib);
        it = m_entries.erase(it);
      }
    }
  }
  QHash<int, Entry> m_entries;
  QHash<HDIB, int> m_numbers;
  int m_last = 0;
};

// Shared by all picture objects, since a number read from one picture may be written to another.
BitmapTable &bitmaps() {
  static BitmapTable table;
  return table;
}

// Null without an album and also when the album's view is of another class, so callers test the
// result before using it.
CQuirvelView *viewOf(CQuirvelDoc *album) { return album ? dynamic_cast<CQuirvelView *>(album->GetAlbumView()) : nullptr; }

FieldDef *customFieldNamed(MyPicture &p, const QString &name) {
  return p.pAlbum ? p.pAlbum->FindCustomFieldByName(name) : nullptr;
}

// Bits already in memory are used as they are, edits included; a load happens only when there are
// none. Members 58 and 63 do not go through here and refuse a picture without bits.
bool loadForEditing(MyPicture &p) { return p.hDIB || p.loadBits(false, true, false); }

// Replaces the bits by a new block from an operation; false (nothing changed) without one.
bool replaceBits(MyPicture &p, HDIB result) {
  // Operations return null when they fail, and stopping here keeps the old bits. Otherwise the
  // picture takes over the new block, so the caller must not free it or give it to a second
  // picture.
  if (!result) return false;
  ReplacePictureBits(p, result);
  return true;
}

// Brings the recorded size and depth in line with the bits, for operations whose result may have
// other dimensions. Without bits, or when the block cannot be locked, the old values stay.
void takeSizeFromBits(MyPicture &p) {
  if (!p.hDIB) return;
  const auto *header = static_cast<const BITMAPINFOHEADER *>(GlobalLock(p.hDIB));
  if (!header) return;
  p.w = header->biWidth;
  // The height is negative in a bitmap stored from the top down: -600 is recorded as 600.
  p.h = std::abs(header->biHeight);
  // A plane count of 0 is taken as 1, so a 24-bit header with 0 planes still gives 24.
  p.bpp = header->biBitCount * std::max<int>(1, header->biPlanes);
  GlobalUnlock(p.hDIB);
}

// Each UTF-8 byte becomes one character with the same value, so a letter stored as the two bytes
// C3 A9 arrives as two characters. The receiver gets the UTF-8 back by writing each character as
// one byte.
QString utf8AsBytes(const QByteArray &utf8) { return QString::fromLatin1(utf8); }

}  // namespace

AutoVariant emptyPictureResult(int id, unsigned kind) {
  // Members that count positions answer -1 for a missing record.
  static const int kMinusOne[] = {15, 18, 47, 50, 51, 55};
  const bool minusOne = std::find(std::begin(kMinusOne), std::end(kMinusOne), id) != std::end(kMinusOne);
  return emptyResult(PictureMemberTable().member(id), kind, minusOne ? -1 : 0);
}

// The remembered pointer may be followed only while the album's index generation is the one it was
// found under; after a change it could point to a deleted entry, so the handle is asked again. A
// lookup that found nothing is repeated on the next call.
MyPicture *AutoPicture::picture() const {
  const CQuirvelDoc *album = m_handle.album();
  if (!album) return nullptr;
  if (!m_found || m_foundGeneration != album->IdIndexGeneration()) {
    m_found = m_handle.get();
    m_foundGeneration = album->IdIndexGeneration();
  }
  return m_found;
}

// Relies on call() having run picture() just before, which makes m_found and its generation
// current. A null neighbour, at either end of the list, goes to PictureObject and becomes Nothing.
AutoObject AutoPicture::neighbour(MyPicture *picture) const {
  if (!picture || !m_found) return PictureObject(picture);
  auto *o = new AutoPicture(picture);
  o->m_found = picture;
  // The neighbour is in the same album, so this object's generation holds for it too. A script
  // that walks an album by its next pictures is spared a lookup at each step, and a later change
  // of the index still forces one.
  o->m_foundGeneration = m_foundGeneration;
  return AutoObject(o);
}

AutoVariant AutoPicture::call(int id, unsigned kind, std::span<AutoVariant> args) {
  // Asked before the picture is looked up, so in the viewer a member that changes things gets this
  // answer even when its picture is gone.
  if (std::optional<AutoVariant> answer = ViewerMemberAnswer(PictureMemberTable(), id, kind)) return *answer;
  MyPicture *p = picture();
  // Property and method members both stop here for a missing picture, which is why property() and
  // method() can take a reference and do not test for null.
  if (!p) return emptyPictureResult(id, kind);
  if (table().member(id).kind == AutoMemberKind::Method) return method(*p, id, args);
  return property(*p, id, kind, args);
}

AutoVariant AutoPicture::property(MyPicture &p, int id, unsigned kind, std::span<AutoVariant> args) {
  const bool put = isPut(kind);
  switch (id) {
    case 1: return textMember(p.sComment, kind, args);
    case 2:
      if (put) {
        p.setFilePath(args[0].stringValue());
        return AutoVariant();
      }
      return AutoVariant(p.getFilePath());
    case 3: return AutoVariant(ExtractFileName(p.getFilePath()));
    case 4: return textMember(p.sURL, kind, args);
    case 5: return textMember(p.sPlayCmd, kind, args);
    case 6: return intMember(p.dwFileSize, kind, args);
    case 7: return intMember(p.lFileTime, kind, args);
    case 8: return intMember(p.w, kind, args);
    case 9: return intMember(p.h, kind, args);
    case 10: return intMember(p.bpp, kind, args);
    case 11:
      if (put) {
        // Touches the lowest bit alone and keeps the other view flags: 6 becomes 7 when set, and 7
        // becomes 6 when cleared.
        p.nViewFlags = args[0].boolValue() ? (p.nViewFlags | 1u) : (p.nViewFlags & ~1u);
        return AutoVariant();
      }
      return boolResult(p.nViewFlags & 1u);
    case 12: return AutoVariant(p.getCommentFirstLine());
    case 13: return AutoVariant(AlbumObject(p.pAlbum));
    case 14: return intMember(p.lStatus, kind, args);
    case 15: return longResult(p.pAlbum ? p.pAlbum->GetPictureIndex(&p) : -1);
    case 16: return AutoVariant(neighbour(p.pNext));
    case 17: return AutoVariant(neighbour(p.pPrev));
    case 18: return longResult(p.countPicData());
    case 19:
      if (put) {
        // The rectangle object has a position and a size while the crop is kept as edges: x 10
        // with w 100 gives left 10 and right 110. A value that is no rectangle object leaves the
        // crop as it was.
        if (AutoRect *r = rectOf(args[0])) p.setCropRect(r->x, r->y, r->x + r->w, r->y + r->h);
        return AutoVariant();
      }
      // A new object with a copy of the numbers; changing it does not move the crop until it is
      // written back to this property.
      return AutoVariant(RectangleObject(p.rcCrop.left, p.rcCrop.top, p.rcCrop.right - p.rcCrop.left,
                                         p.rcCrop.bottom - p.rcCrop.top));
    case 20:
      if (put) {
        p.setRotation(args[0].longValue());
        return AutoVariant();
      }
      return longResult(p.nRotation);
    case 21: return intMember(p.lTransition, kind, args);
    case 22: return intMember(p.lDisplayMode, kind, args);
    case 23: return longResult(p.keywords.size());
    case 24: return longResult(p.customFields.size());
    case 25: {
      if (!put) return AutoVariant(GuidToString(p.transitionID));
      const QString text = args[0].stringValue();
      GUID id{};
      bool ok = false;
      // A text that begins with a brace is read as a class id, and other text is looked up as a
      // programmatic id, if the loaded transitions can do that. When neither gives an id, the
      // picture keeps its transition.
      if (text.startsWith(u'{')) {
        ok = GuidFromString(text, &id);
      } else if (auto *transitions = dynamic_cast<TransitionInfoSource *>(theApp.m_pTransitions.get())) {
        ok = transitions->ClassIdFromProgId(text, &id);
      }
      if (ok) p.transitionID = id;
      return AutoVariant();
    }
    case 26: return textMember(p.sTransitionParameters, kind, args);
    case 27: {
      if (!put) return longResult(bitmaps().numberOf(p));
      const int n = args[0].longValue();
      if (n == 0) {
        // Writing 0 drops the bits from memory, matching the 0 that a picture without bits
        // answers.
        if (p.hDIB) ReplacePictureBits(p, nullptr);
        return AutoVariant();
      }
      HDIB dib = bitmaps().bitmap(n);
      // The picture's own bitmap changes nothing; another picture's is copied, so that no bitmap
      // ever has two owners.
      if (dib && dib != p.hDIB) {
        // If the copy cannot be made the picture keeps the bits it has.
        if (HDIB copy = DuplicateGlobal(dib)) ReplacePictureBits(p, copy);
      }
      return AutoVariant();
    }
    case 28:
    case 29: return longResult(0);
  }
  throw AutoError(autoerr::kNoSuchMember);
}

AutoVariant AutoPicture::method(MyPicture &p, int id, std::span<AutoVariant> args) {
  auto text = [&](int i) { return args[std::size_t(i)].stringValue(); };
  // Whole numbers come as one of two variant types, and each is read with the getter of its own
  // type. These helpers do not check the index, so a case may use only positions that its member's
  // argument list has.
  auto number = [&](int i) { return int(args[std::size_t(i)].type() == VarType::Integer ? args[std::size_t(i)].integerValue()
                                                                                        : args[std::size_t(i)].longValue()); };
  auto flag = [&](int i) { return args[std::size_t(i)].boolValue(); };
  switch (id) {
    case 30:
      // The temporary strings live until the end of this statement, so the two pointers are good
      // for the duration of the call and must not be kept in variables.
      SetPictureCField(&p, reinterpret_cast<const char16_t *>(text(0).utf16()), reinterpret_cast<const char16_t *>(text(1).utf16()), 0);
      return AutoVariant();
    case 31:
      SetPictureCField(&p, reinterpret_cast<const char16_t *>(text(0).utf16()), nullptr, number(1));
      return AutoVariant();
    case 32: {
      FieldDef *k = p.pAlbum ? p.pAlbum->FindKeywordByName(text(0)) : nullptr;
      return boolResult(k && p.findKeyword(k->nKeyID));
    }
    case 33: {
      FieldDef *k = p.pAlbum ? p.pAlbum->FindKeywordByName(text(0)) : nullptr;
      if (!k) return boolResult(false);
      // Setting answers TRUE once the keyword is known to the album, while clearing passes on what
      // removeKeyword reports.
      if (flag(1)) {
        p.addKeyword(k->nKeyID);
        return boolResult(true);
      }
      return boolResult(p.removeKeyword(k->nKeyID));
    }
    case 34:
    case 44: {
      StampInfo &stamp = stampRecord();
      const bool two = id == 44;
      // Member 34 has four arguments and 44 has seven, so the last three are read only for 44; for
      // 34 they would lie beyond the end of args.
      return boolResult(p.renderToFile(text(0), number(1), number(2), number(3), nullptr,
                                       stamp.kind != StampInfo::None ? &stamp : nullptr, two ? number(4) : 0,
                                       two ? (COLORREF(number(5)) & 0xFFFFFF) : CLR_NONE, two ? number(6) : 0, true));
    }
    case 35: return boolResult(p.saveThumbnail(text(0), number(1)));
    case 36: {
      FieldDef *f = customFieldNamed(p, text(0));
      CustomFieldValue *v = f ? p.findCustomField(f->nKeyID) : nullptr;
      return AutoVariant(v ? v->GetText(p.pAlbum) : QString());
    }
    case 37: {
      FieldDef *f = customFieldNamed(p, text(0));
      // Fields of other types answer 0 even when the picture has a value for them.
      CustomFieldValue *v = f && (f->nType == kFieldDate || f->nType == kFieldTime) ? p.findCustomField(f->nKeyID) : nullptr;
      return longResult(v ? v->lTime : 0);
    }
    case 38: {
      CQuirvelView *view = viewOf(p.pAlbum);
      return boolResult(view && view->UpdateThumbnail(&p, view->GetPictureIndex(&p), flag(0)));
    }
    case 39: {
      const int index = number(0);
      if (p.Kind() != PictureKind::Video || index == -1) return boolResult(p.copyToClipboard(index));
      // A video's picture is what the full-screen window shows: its own Copy command copies it.
      CFullScreenWnd *show = CFullScreenWnd::Instance();
      if (!show) return boolResult(false);
      show->OnCopy();
      // TRUE means that the command was given to the window; OnCopy reports no result here.
      return boolResult(true);
    }
    case 40: {
      // Must come first: with a width of 0 the clamp below would get an upper bound of -1, under
      // its lower bound of 0, which std::clamp does not allow.
      if (p.w <= 0 || p.h <= 0) return boolResult(false);
      auto clampTo = [](int v, int size) { return std::clamp(v, 0, size - 1); };
      const int l = clampTo(number(0), p.w), t = clampTo(number(1), p.h), r = clampTo(number(2), p.w),
                b = clampTo(number(3), p.h);
      // The bitmap's rows run from the bottom up.
      return boolResult(p.copyRectToClipboard(l, p.h - 1 - b, r, p.h - 1 - t));
    }
    case 41: return boolResult(p.pasteToThumbnail(flag(0)));
    case 42: {
      StampInfo &stamp = stampRecord();
      // Clearing before the test makes an empty text the way to take the stamp off again, for
      // member 43 as well.
      stamp.clear();
      if (!text(0).isEmpty()) {
        stamp.kind = StampInfo::Text;
        stamp.text = text(0);
        stamp.font = StringToLogFont(text(1));
        stamp.colour = COLORREF(number(2));
        stamp.x = number(3);
        stamp.y = number(4);
      }
      return boolResult(true);
    }
    case 43: {
      StampInfo &stamp = stampRecord();
      stamp.clear();
      if (!text(0).isEmpty() && stamp.loadPicture(text(0))) {
        // The kind is set only after the file was loaded, because rendering uses the stamp as soon
        // as its kind is not None.
        stamp.kind = StampInfo::Picture;
        stamp.x = number(1);
        stamp.y = number(2);
      }
      return boolResult(true);
    }
    case 45:
      // The four numbers are passed on as left, top, right and bottom, unlike the crop property,
      // which takes a position and a size.
      p.setCropRect(number(0), number(1), number(2), number(3));
      return AutoVariant();
    case 46: return boolResult(p.paste(number(0), number(1)));
    case 47: {
      AutoRect *r = rectOf(args[1]);
      if (!r) return longResult(-1);
      RECT rect = r->corners();
      const unsigned format = unsigned(number(5));
      // drawText works on the local copy, so the script's rectangle stays untouched unless the
      // format asks for measuring.
      const int result = p.drawText(text(0), rect, text(2), COLORREF(number(3)), COLORREF(number(4)), format);
      constexpr unsigned kCalcRect = 0x400;
      // When measuring, the edges go back as a position and a size: left 10 and right 85 give w
      // 75.
      if (format & kCalcRect) {
        r->x = rect.left;
        r->y = rect.top;
        r->w = rect.right - rect.left;
        r->h = rect.bottom - rect.top;
      }
      return longResult(result);
    }
    case 48:
      return boolResult(p.drawLine(number(0), number(1), number(2), number(3), number(4), number(5), COLORREF(number(6))));
    case 49: {
      AutoRect *r = rectOf(args[0]);
      if (!r) return boolResult(false);
      return boolResult(p.drawRectangle(r->corners(), number(1), COLORREF(number(2)), COLORREF(number(3)), number(4),
                                        number(5), number(6)));
    }
    case 50:
    case 51: {
      PicDataBlock *block = p.getPicData(number(0));
      if (!block) return longResult(-1);
      return longResult(id == 50 ? block->nType : block->nSize);
    }
    case 52: {
      PicDataBlock *block = p.getPicData(number(0));
      return boolResult(block && !text(1).isEmpty() && block->saveToFile(text(1)));
    }
    case 53:
      if (flag(0)) p.loadBits(false, true, false);
      else p.freeBits();
      return boolResult(true);
    // args[0] is taken and not used. The second argument may be left out and then counts as 0.
    case 54: return AutoVariant(utf8AsBytes(p.xmlEncode(integerArgument(args[1], 0))));
    case 55: {
      const COLORREF c = p.getPixel(number(0), number(1));
      return longResult(c == CLR_NONE ? -1 : std::int32_t(c));
    }
    case 56:
      p.setPixel(number(0), number(1), COLORREF(number(2)));
      return AutoVariant();
    case 57: {
      AutoPicture *left = pictureObjectOf(args[0]);
      AutoPicture *right = pictureObjectOf(args[1]);
      MyPicture *l = left ? left->picture() : nullptr;
      MyPicture *r = right ? right->picture() : nullptr;
      // Both sources need their bits before anything is made, and a failure up to here leaves this
      // picture unchanged.
      if (!l || !r || !loadForEditing(*l) || !loadForEditing(*r)) return boolResult(false);
      // The source pictures may include this one, so the result has to be finished before its old
      // bits are replaced.
      HDIB result = MakeAnaglyphDIB(l->hDIB, r->hDIB, number(2), POINT{number(3), number(4)});
      // The old bitmap goes whether or not the anaglyph could be made.
      ReplacePictureBits(p, result);
      takeSizeFromBits(p);
      return boolResult(result != nullptr);
    }
    case 58: {
      QString path = text(0);
      if (!p.hDIB || path.isEmpty()) return boolResult(false);
      const int type = GetPictureTypeFromExtension(path);
      if (!SaveDIBToFile(p.hDIB, type, path, false, p.sComment)) return boolResult(false);
      // The picture is pointed at the new file only after the save succeeded, so a failed save
      // leaves its path and kind alone.
      if (flag(1)) {
        p.setFilePath(path);
        p.SetKind(type);
      }
      return boolResult(true);
    }
    case 59:
      // Without a desktop whose wallpaper can be set there is nothing to do, and no message.
      if (DetectWallpaperDesktop().isEmpty()) return boolResult(false);
      p.setAsWallpaper(flag(0), g_pMainFrame ? g_pMainFrame->GetWindow() : nullptr);
      return boolResult(true);
    case 60:
    case 61:
      if (!loadForEditing(p)) return boolResult(false);
      return boolResult(replaceBits(p, id == 60 ? MirrorDIB(p.hDIB) : FlipDIB(p.hDIB)));
    case 62: {
      HDIB result = p.renderToDIB(number(0), number(1), nullptr, number(2), COLORREF(number(3)) & 0xFFFFFF, number(4), true);
      if (!replaceBits(p, result)) return boolResult(false);
      // The rendered bitmap may differ in size from the old one. This runs only after the bits
      // were replaced, so a failed rendering keeps the old size as well.
      takeSizeFromBits(p);
      return boolResult(true);
    }
    case 63:
      if (!p.hDIB) return boolResult(false);
      return boolResult(replaceBits(p, AdjustDIBBrightnessContrast(p.hDIB, number(0), number(1))));
  }
  // Reached for an id that has no case above; the caller gets an error and not an empty answer.
  throw AutoError(autoerr::kNoSuchMember);
}

}  // namespace autoobj
