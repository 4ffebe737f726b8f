// The album object: one per open album, the automation face of CQuirvelDoc. It holds the album by
// a guarded pointer; once the album closed, its members answer as for a missing album.
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QWidget>

#include "automation/autodate.h"
#include "automation/objects/autoobjects_p.h"
#include "core/albumservices.h"
#include "core/app.h"
#include "core/displaysources.h"
#include "core/displaystring.h"
#include "core/helpers.h"
#include "imaging/dibconvert.h"
#include "resources/ids/command_ids.h"
#include "slideshow/fullscreenwnd.h"
#include "windows/quirvelview.h"

namespace autoobj {

namespace {

// The album objects of the open albums, so that every request gives the same object.
QHash<const CQuirvelDoc *, AutoAlbum *> &albumObjects() {
  // The keys are plain addresses, which a later album can take over, so a found entry counts only
  // once its object's album() has been compared with the key, as AlbumObject does.
  static QHash<const CQuirvelDoc *, AutoAlbum *> objects;
  return objects;
}

// Null when the album has no view or its view is of another class, so callers test the result
// before using it.
CQuirvelView *thumbnailView(CQuirvelDoc &doc) { return dynamic_cast<CQuirvelView *>(doc.GetAlbumView()); }

QWidget *fullScreenWindow() { return qobject_cast<QWidget *>(theApp.slideshow().pFullScreenWnd.data()); }

// Takes seconds since 1970 apart in local time and hands on the day number and the fraction of the
// day separately: 18:00:00 is 64800 seconds, and 64800 / 86400 gives 0.75.
double timeToDate(std::int32_t time) {
  const QDateTime local = QDateTime::fromSecsSinceEpoch(time);
  const QDate d = local.date();
  const QTime t = local.time();
  return autodate::serial(autodate::dayNumber(d.year(), d.month(), d.day()),
                          (t.hour() * 3600 + t.minute() * 60 + t.second()) / 86400.0);
}

// The way back from timeToDate, with the parts again read as local time. A serial out of range, or
// parts that make no valid date, give 0.
std::int32_t dateToTime(double serial) {
  if (!autodate::inRange(serial)) return 0;
  const autodate::Parts p = autodate::split(serial);
  const QDateTime local(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
  return local.isValid() ? std::int32_t(local.toSecsSinceEpoch()) : 0;
}

// Walks the album's linked list from its first picture, so an empty album gives 0 without a call
// of the test.
int countWhere(const CQuirvelDoc &doc, const std::function<bool(const MyPicture &)> &test) {
  int n = 0;
  for (const MyPicture *p = doc.pFirstPicture; p; p = p->pNext) n += test(*p) ? 1 : 0;
  return n;
}

// The picture an object argument holds in this album, or null.
MyPicture *pictureArgument(const AutoVariant &value, const CQuirvelDoc &doc) {
  // The owner is compared because methods unlink, move and scroll to the result in this album's
  // own list; a picture of another album counts as none, as does an object that no longer holds a
  // picture.
  AutoPicture *object = pictureObjectOf(value);
  MyPicture *p = object ? object->picture() : nullptr;
  return p && p->pAlbum == &doc ? p : nullptr;
}

}  // namespace

// The search goes by value and not by key, since a closed album no longer gives its address. It
// also leaves alone a newer object that AlbumObject has meanwhile stored under the same address.
AutoAlbum::~AutoAlbum() {
  auto &objects = albumObjects();
  for (auto it = objects.begin(); it != objects.end();) {
    if (it.value() == this) it = objects.erase(it);
    else ++it;
  }
}

AutoVariant AutoAlbum::call(int id, unsigned kind, std::span<AutoVariant> args) {
  // AddRef and Release work on the object whether or not its album is still open.
  if (id == 61) return longResult(m_clientRefs.add(*this));
  if (id == 68) return longResult(m_clientRefs.release(*this));
  // An answer from here ends the call before the album is looked up, so it does not depend on the
  // album being open.
  if (std::optional<AutoVariant> answer = ViewerMemberAnswer(AlbumMemberTable(), id, kind)) return *answer;
  CQuirvelDoc *doc = album();
  // nCurrentPicture and CvtNumPic count positions.
  if (!doc) return emptyResult(AlbumMemberTable().member(id), kind, id == 23 || id == 63 ? -1 : 0);
  // The member table decides which of the two switches an id reaches. An id without a case in that
  // switch ends in the kNoSuchMember error, so a new member needs its table kind and its case to
  // agree.
  if (AlbumMemberTable().member(id).kind == AutoMemberKind::Method) return method(*doc, id, args);
  return property(*doc, id, kind, args);
}

// Plain fields go by reference to intMember, boolMember and textMember, which serve reading and
// writing alike. Cases with side effects test put themselves and answer a put with an empty
// variant.
AutoVariant AutoAlbum::property(CQuirvelDoc &doc, int id, unsigned kind, std::span<AutoVariant> args) {
  const bool put = isPut(kind);
  AlbumViewAccess *access = doc.GetAlbumViewAccess();
  switch (id) {
    case 1: return intMember(doc.nMarginSize, kind, args);
    case 2: return boolMember(doc.bRandomMode, kind, args);
    case 3: {
      // The field is handled before the show is told, so that the show gets the value as it stands
      // after the put.
      AutoVariant r = boolMember(doc.bDisplayComment, kind, args);
      if (put)
        if (CFullScreenWnd *show = CFullScreenWnd::Instance()) show->SetCommentShown(doc.bDisplayComment);
      return r;
    }
    case 4: return textMember(doc.sDSThumbnail, kind, args);
    case 5: return textMember(doc.sDSFullScreen, kind, args);
    case 6: return boolMember(doc.bSilent, kind, args);
    case 7: return intMember(doc.nDelaySlideshow, kind, args);
    case 8: return textMember(doc.sPlayCmd, kind, args);
    case 9: return textMember(doc.sDSToolTip, kind, args);
    case 10: return textMember(doc.sDSFullComment, kind, args);
    case 11: return intMember(doc.lCommentFlags, kind, args);
    case 12: return intMember(doc.nSlideSize, kind, args);
    case 13: return intMember(doc.nThumbSize, kind, args);
    case 14: return textMember(doc.sDSPictureInfo, kind, args);
    case 15: return intMember(doc.nCropMode, kind, args);
    case 16: return intMember(doc.nStretchMode, kind, args);
    case 17: return textMember(doc.sAlbumCopyright, kind, args);
    case 18: return textMember(doc.sDateFormat, kind, args);
    case 19: return textMember(doc.sTimeFormat, kind, args);
    case 20: return textMember(doc.sLastFolder, kind, args);
    case 21: return textMember(doc.sAlbumTitle, kind, args);
    case 22: return textMember(doc.sAlbumComment, kind, args);
    case 23: {
      CQuirvelView *view = thumbnailView(doc);
      if (!put) return longResult(view ? view->CurrentPosition() : -1);
      if (!view) return AutoVariant();
      if (theApp.busy().bAlbumBusy) QCoreApplication::processEvents();
      // A position at which the view finds no picture leaves the current picture as it was.
      if (MyPicture *p = view->GetPictureAt(args[0].longValue())) {
        view->SetCurrentPicture(p);
        view->EnsureVisible(p);
      }
      return AutoVariant();
    }
    case 24:
      if (put) doc.SetPathName(args[0].stringValue(), false);
      return put ? AutoVariant() : AutoVariant(doc.GetPathName());
    case 25:
      if (put) doc.SetTitle(args[0].stringValue());
      return put ? AutoVariant() : AutoVariant(doc.GetTitle());
    case 26:
    case 37: {
      // Both members share one path: 26 works on bit 0 of nViewFlags, 37 on the Ticked bit of
      // lStatus.
      const bool selection = id == 26;
      auto marked = [selection](const MyPicture &p) {
        return selection ? (p.nViewFlags & 1u) != 0 : (p.lStatus & PictureStatus::Ticked) != 0;
      };
      // Reading and writing are not symmetrical. Reading counts the marked pictures, so 3 marked
      // out of 10 give 3, while writing takes only 0 to unmark every picture or -1 to mark every
      // one; writing 3 changes nothing and redraws nothing.
      if (!put) return longResult(countWhere(doc, marked));
      const int value = args[0].longValue();
      if (value != 0 && value != -1) return AutoVariant();
      for (MyPicture *p = doc.pFirstPicture; p; p = p->pNext) {
        if (selection) p->nViewFlags = value == 0 ? (p->nViewFlags & ~1u) : 1u;
        else p->lStatus = value == 0 ? (p->lStatus & ~PictureStatus::Ticked) : (p->lStatus | PictureStatus::Ticked);
      }
      doc.UpdateAllViews(nullptr, UpdateHint::General);
      return AutoVariant();
    }
    case 27:
      // The member is the inverse of the modified flag: putting true marks the album as unchanged.
      if (put) doc.SetModifiedFlag(!args[0].boolValue());
      return put ? AutoVariant() : boolResult(!doc.IsModified());
    case 28: return longResult(access ? access->GetVisiblePictureCount() : 0);
    case 29:
      if (put) doc.SetNActiveTab(args[0].longValue());
      return put ? AutoVariant() : longResult(access ? access->GetActiveTab() : 0);
    case 30:
      if (!put) return longResult(std::int32_t(doc.FlagsLow()));
      // The value is widened with its sign over both halves of the flags: 5 gives low 5 and high
      // 0, while -2 gives low 0xFFFFFFFE and high 0xFFFFFFFF. Since this overwrites the high half,
      // a script that wants its own there must put member 38 afterwards.
      doc.SetFlagsLow(std::uint32_t(args[0].longValue()));
      doc.SetFlagsHigh(args[0].longValue() < 0 ? 0xFFFFFFFFu : 0u);
      return AutoVariant();
    case 31:
      if (!put) return AutoVariant(doc.sICMInfo);
      doc.sICMInfo = args[0].stringValue();
      // Only a text that begins with a capital G sets the gamma; after any other text dGamma keeps
      // its earlier value.
      if (doc.sICMInfo.startsWith(u'G')) doc.dGamma = GammaFromICMInfo(doc.sICMInfo);
      // Any new text rebuilds the show's colour space, so that "ICM" stops the gamma too.
      if (auto *show = qobject_cast<CFullScreenWnd *>(theApp.slideshow().pFullScreenWnd.data());
          show && show->Album() == &doc)
        show->AlbumColorSpaceChanged();
      return AutoVariant();
    case 32: return longResult(doc.listCustomFields.size());
    case 33: return longResult(doc.RecountPictures());
    case 34: return longResult(doc.listKeywords.size());
    case 35:
    case 36: {
      // The reference picks the field once for both directions. A put date that dateToTime cannot
      // convert is stored as 0.
      std::int32_t &field = id == 35 ? doc.dateCreated : doc.dateLastSaved;
      if (put) field = dateToTime(args[0].dateValue());
      return put ? AutoVariant() : AutoVariant::fromDate(timeToDate(field));
    }
    case 38:
      if (put) doc.SetFlagsHigh(std::uint32_t(args[0].longValue()));
      return put ? AutoVariant() : longResult(std::int32_t(doc.FlagsHigh()));
  }
  throw AutoError(autoerr::kNoSuchMember);
}

AutoVariant AutoAlbum::method(CQuirvelDoc &doc, int id, std::span<AutoVariant> args) {
  auto text = [&](int i) { return args[std::size_t(i)].stringValue(); };
  auto number = [&](int i) {
    // A variant of type Integer is read through integerValue, and every other type goes through
    // longValue.
    const AutoVariant &a = args[std::size_t(i)];
    return int(a.type() == VarType::Integer ? a.integerValue() : a.longValue());
  };
  auto flag = [&](int i) { return args[std::size_t(i)].boolValue(); };
  AlbumViewAccess *access = doc.GetAlbumViewAccess();
  CQuirvelView *view = thumbnailView(doc);
  switch (id) {
    case 39: {
      // Clearing the flag first means that SaveModified meets an album without unsaved changes, so
      // true as argument closes the album and gives them up.
      if (flag(0)) doc.SetModifiedFlag(false);
      // SaveModified may let the album go away before it returns. The guarded pointer is then null
      // and the close is left out, yet the answer is still true, because the album is closed
      // either way. False means that the album stays open.
      const QPointer<CQuirvelDoc> guard(&doc);
      if (!doc.SaveModified()) return boolResult(false);
      if (guard) guard->OnCloseDocument();
      return boolResult(true);
    }
    case 40: return boolResult(doc.DoFileSave());
    case 55: return boolResult(doc.DoSave(text(0), true));
    case 41: {
      const int mode = number(0);
      // Mode -1 only scrolls to the current picture when there is one. Without a current picture
      // it falls through and, being nonzero, steps or starts a show like the other nonzero modes;
      // mode 0 shows the current picture.
      if (mode == -1 && view) {
        if (MyPicture *current = view->GetCurrentPicture()) {
          view->EnsureVisible(current);
          return boolResult(true);
        }
      }
      // The reference changes the program's own setting, so the choice outlasts this call and
      // holds for other albums too. Mode 1 clears bit 0x10000, mode 2 sets it, and other modes
      // leave it alone. This happens before the view is tested, so it takes effect even when the
      // answer is false.
      int &slideshow = theApp.slideshow().nSlideshowMode;
      if (mode == 1) slideshow &= ~0x10000;
      if (mode == 2) slideshow |= 0x10000;
      if (!view) return boolResult(false);
      // A running show steps on, or shows the view's current picture.
      if (CFullScreenWnd *show = CFullScreenWnd::Instance()) {
        if (mode != 0)
          show->ShowNextPicture(false, nullptr);
        else if (MyPicture *current = view->GetCurrentPicture())
          show->ShowNextPicture(false, current);
        return boolResult(true);
      }
      if (mode != 0) {
        view->OnCommand(doc.bRandomMode ? ids::ID_RANDOM_SLIDESHOW : ids::ID_SLIDESHOW);
        // No show existed a moment ago, so the instance is asked for again after the command; it
        // is still null if the command opened none.
        if (CFullScreenWnd *show = CFullScreenWnd::Instance()) show->SetCommentShown(doc.bDisplayComment);
        return boolResult(true);
      }
      view->OnCommand(ids::ID_VIEW_PICTURE);
      return boolResult(true);
    }
    case 42:
      // The answer is true whether or not a full screen window was there to close.
      if (QWidget *fs = fullScreenWindow()) fs->close();
      return boolResult(true);
    case 43: return AutoVariant(PictureObject(doc.GetPictureByIndex(number(0))));
    case 60: {
      // The index runs over the visible pictures from 0, so with 5 visible the valid ones are 0 to
      // 4. Anything else, or an album without view access, gives an empty object.
      const int i = number(0);
      if (!access || i < 0 || i >= access->GetVisiblePictureCount()) return AutoVariant(AutoObject());
      return AutoVariant(PictureObject(access->GetVisiblePicture(i)));
    }
    case 69: {
      // Mode 0 compares the bare file name, 1 the path as the picture holds it, and 2 the path as
      // the album resolves it. Other modes find nothing.
      const int mode = integerArgument(args[1], 0);
      if (mode < 0 || mode > 2) return AutoVariant(AutoObject());
      const QString name = text(0);
      for (MyPicture *p = doc.pFirstPicture; p; p = p->pNext) {
        const QString candidate = mode == 0   ? ExtractFileName(p->getFilePath())
                                  : mode == 1 ? p->getFilePath()
                                              : doc.ResolvePicturePath(p);
        // Letter case is ignored and the first match in list order wins, so of two pictures named
        // a.jpg in different folders, mode 0 reaches only the earlier one.
        if (candidate.compare(name, Qt::CaseInsensitive) == 0) return AutoVariant(PictureObject(p));
      }
      return AutoVariant(AutoObject());
    }
    case 44: return AutoVariant(PictureObject(AddPictureToAlbum(doc, text(0))));
    case 67: {
      // The mask keeps the lower three bytes of the colour: 0xFF102030 becomes 0x102030. The
      // bitmap is made first, so that a size or depth it cannot be made with leaves the album
      // untouched.
      HDIB dib = CreateFilledDIB(number(0), number(1), number(2), COLORREF(number(3)) & 0xFFFFFF);
      if (!dib) return AutoVariant(AutoObject());
      // The picture has no file behind it, so its size and depth are not read from one but copied
      // from the arguments that made the bitmap.
      auto *p = new MyPicture(&doc, QString(), PictureKind::Untyped, MyPicture::NoThumbnail{});
      p->hDIB = dib;
      p->w = number(0);
      p->h = number(1);
      p->bpp = number(2);
      doc.AppendPicture(p);
      doc.UpdateAllViews(nullptr, UpdateHint::ListChanged);
      return AutoVariant(PictureObject(p));
    }
    case 45: {
      AutoPicture *object = pictureObjectOf(args[0]);
      MyPicture *p = pictureArgument(args[0], doc);
      if (!p) return boolResult(false);
      // The picture must leave the list before it is deleted, or the recount and the views would
      // follow a pointer to freed memory.
      doc.UnlinkPicture(p);
      doc.RecountPictures();
      doc.SetModifiedFlag(true);
      delete p;
      // The script may keep its object after the picture is gone; forgetting makes later calls on
      // it find no picture.
      object->forget();
      doc.UpdateAllViews(nullptr, UpdateHint::ListChanged);
      return boolResult(true);
    }
    case 51: {
      MyPicture *p = pictureArgument(args[0], doc);
      // The target is looked up while the picture is still in the list, so the index means the
      // order the script sees. If it names C in A B C D, it still means C after A is taken out,
      // although C has moved up one place.
      MyPicture *target = doc.GetPictureByIndex(number(1));
      // A picture cannot be its own target, since it is out of the list by the time the target has
      // to mark the place.
      if (!p || !target || target == p) return boolResult(false);
      doc.UnlinkPicture(p);
      doc.RecountPictures();
      doc.InsertPicture(p, target, flag(2));
      doc.UpdateAllViews(nullptr, UpdateHint::ListChanged);
      return boolResult(true);
    }
    case 58:
      doc.RemoveMissingPictures();
      doc.UpdateAllViews(nullptr, UpdateHint::ListChanged);
      // The result is 0 however many pictures were removed.
      return longResult(0);
    case 59: {
      if (!view) return boolResult(false);
      MyPicture *p = view->PasteImage(text(0));
      if (p) p->freeBits();
      return boolResult(p != nullptr);
    }
    case 70: {
      const QString xml = text(0);
      // The XML form travels as its UTF-8 bytes, one character each (as xmlEncode gives it).
      bool bytes = true;
      for (QChar c : xml) bytes = bytes && c.unicode() < 256;
      auto *p = new MyPicture(&doc, QString(), PictureKind::Untyped, MyPicture::NoThumbnail{});
      // An é in UTF-8 arrives as the two characters U+00C3 and U+00A9, and toLatin1 turns them
      // back into the bytes C3 A9. A text holding a character such as U+20AC cannot be bytes, so
      // it is encoded here. If decoding fails, the picture is deleted before the album has ever
      // held it.
      if (!p->xmlDecode(bytes ? xml.toLatin1() : xml.toUtf8(), text(1))) {
        delete p;
        return AutoVariant(AutoObject());
      }
      doc.AppendPicture(p);
      doc.UpdateAllViews(nullptr, UpdateHint::ListChanged);
      return AutoVariant(PictureObject(p));
    }
    case 47: {
      CView *v = doc.GetAlbumView();
      if (!v) return AutoVariant(QString());
      AutoPicture *object = pictureObjectOf(args[0]);
      // An argument that is no picture object does not fail the call; the string is then expanded
      // with a null picture.
      QString result;
      ExpandDisplayString(v, &doc, object ? object->picture() : nullptr, text(1), result);
      return AutoVariant(result);
    }
    case 48: {
      CView *v = doc.GetAlbumView();
      if (!v) return boolResult(false);
      AutoPicture *object = pictureObjectOf(args[0]);
      return boolResult(Apply2DisplayString(v, &doc, object ? object->picture() : nullptr, text(1), text(2), false, nullptr) != 0);
    }
    case 49:
    case 50: {
      // Custom fields and keywords are lists of the same type, so one path serves both, and the
      // object is told which kind it stands for.
      const bool custom = id == 49;
      FieldDefList &list = custom ? doc.listCustomFields : doc.listKeywords;
      const int i = number(0);
      if (i < 0 || i >= list.size()) return AutoVariant(AutoObject());
      return AutoVariant(KeywordObject(&doc, &list[i], custom));
    }
    case 52: {
      // The search comes first, so that a name already there gives its existing keyword and not a
      // second one.
      FieldDef *k = doc.FindKeywordByName(text(0));
      if (!k) k = doc.AppendKeyword(text(0));
      return AutoVariant(KeywordObject(&doc, k, false));
    }
    case 53: {
      // The number in the second argument matters only for a new field; a field found by name is
      // returned as it is.
      FieldDef *f = doc.FindCustomFieldByName(text(0));
      if (!f) f = doc.AppendCustomField(text(0), number(1));
      return AutoVariant(KeywordObject(&doc, f, true));
    }
    case 64:
    case 65: {
      AutoKeyword *object = keywordObjectOf(args[0]);
      // The object must come from this album and be of the kind its method deletes, keywords for
      // 64 and custom fields for 65. Key ids are looked up in one list or the other, so a mix-up
      // could remove an unrelated entry.
      FieldDef *def = object && object->album() == &doc ? object->definition() : nullptr;
      if (!def || object->isCustomField() != (id == 65)) return boolResult(false);
      const int keyId = def->nKeyID;
      return boolResult(id == 64 ? doc.DeleteKeyword(keyId) : doc.DeleteCustomField(keyId));
    }
    case 46:
      RedrawAlbum(doc);
      return AutoVariant();
    case 66:
      // Unlike the update() in RedrawAlbum, which queues a paint, repaint() paints before the
      // script goes on.
      if (QWidget *fs = fullScreenWindow()) fs->repaint();
      return AutoVariant();
    case 62: {
      CFullScreenWnd *show = CFullScreenWnd::Instance();
      if (!show) return boolResult(false);
      show->ApplyDisplayMode(number(0), flag(1), false);
      return boolResult(true);
    }
    case 63: {
      // Converts between two countings: with the flag, from a position among the visible pictures
      // to the index in the album, and without it the other way round. -1 means that there is no
      // counterpart, for instance for a picture that is not visible.
      if (!access) return longResult(-1);
      const int n = number(0);
      if (flag(1)) {
        if (n < 0 || n >= access->GetVisiblePictureCount()) return longResult(-1);
        MyPicture *p = access->GetVisiblePicture(n);
        return longResult(p ? doc.GetPictureIndex(p) : -1);
      }
      MyPicture *p = doc.GetPictureByIndex(n);
      if (!p) return longResult(-1);
      // A view that offers its own search answers directly; for others the visible pictures are
      // gone through one by one.
      if (auto *info = dynamic_cast<DisplayStringViewInfo *>(doc.GetAlbumView())) return longResult(info->FindVisiblePicture(p));
      for (int i = 0; i < access->GetVisiblePictureCount(); ++i)
        if (access->GetVisiblePicture(i) == p) return longResult(i);
      return longResult(-1);
    }
    case 71: {
      MyPicture *p = pictureArgument(args[0], doc);
      if (!p || !view) return boolResult(false);
      view->EnsureVisible(p);
      return boolResult(true);
    }
    case 54: {
      CView *v = doc.GetAlbumView();
      QWidget *w = v ? v->GetWidget() : nullptr;
      // The view's widget may lie several levels inside its MDI window, so the parents are climbed
      // to the nearest one, which is activated. The focus is set afterwards, and also when no such
      // window is found.
      for (QWidget *up = w; up; up = up->parentWidget()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(up)) {
          if (QMdiArea *area = sub->mdiArea()) area->setActiveSubWindow(sub);
          break;
        }
      }
      if (w) w->setFocus();
      return AutoVariant();
    }
    case 56:
      // The page range straight to the printer, without the print dialog.
      return boolResult(view && view->PrintAlbumPages(integerArgument(args[0], 1), integerArgument(args[1], 0)));
    case 57:
      return boolResult(view && view->OnCommand(ids::ID_FILE_PRINT_PREVIEW));
  }
  throw AutoError(autoerr::kNoSuchMember);
}

}  // namespace autoobj

// Null does not always mean failure: a folder is handed to the thumbnail view, which adds its
// pictures, and no single picture can be returned for it. Without a thumbnail view a folder adds
// nothing.
MyPicture *AddPictureToAlbum(CQuirvelDoc &doc, const QString &path) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.exists()) return nullptr;
  if (info.isDir()) {
    if (CQuirvelView *view = autoobj::thumbnailView(doc)) view->AddFolder(path, false, 0);
    return nullptr;
  }
  MyPicture *p = doc.AddPictureFile(path, true, GetPictureTypeFromExtension(path));
  if (p) doc.UpdateAllViews(nullptr, UpdateHint::ListChanged);
  return p;
}

// In a thumbnail view the tabs are rebuilt before the layout and the layout before the drawing, as
// each builds on the one before. Other views are told that the tabs changed and refresh in their
// own way.
void RedrawAlbum(CQuirvelDoc &doc) {
  for (CView *v : doc.GetViews()) {
    if (auto *view = dynamic_cast<CQuirvelView *>(v)) {
      view->RebuildTabBar(true);
      view->RecalcLayout(true);
      view->Redraw();
    } else {
      v->OnUpdate(nullptr, UpdateHint::TabsChanged, nullptr);
    }
  }
  if (QWidget *fs = autoobj::fullScreenWindow()) fs->update();
}

using namespace autoobj;

AutoObject AlbumObject(CQuirvelDoc *album) {
  if (!album) return AutoObject();
  auto &objects = albumObjects();
  AutoAlbum *object = objects.value(album);
  if (object && object->album() != album) {
    // The object of an album that closed, whose address a new album took.
    objects.remove(album);
    object = nullptr;
  }
  if (!object) {
    // The table does not keep the object alive; its destructor takes the entry out again, and the
    // next request then makes a new object.
    object = new AutoAlbum(album);
    objects.insert(album, object);
    // Once the album closes, its object holds nothing, whoever still has it.
    static const char *const kWatched = "quirvelAutomationWatched";
    // An album can outlive several of its objects. The mark on the album keeps the closing signal
    // connected once, however often an object is made anew.
    if (!album->property(kWatched).toBool()) {
      album->setProperty(kWatched, true);
      QObject::connect(album, &CDocument::closing, album, [album] {
        // The object is looked up at closing time and not captured, because the one made with the
        // connection may be gone or replaced by then.
        if (AutoAlbum *o = albumObjects().value(album)) o->markClosed();
      });
    }
  }
  return AutoObject(object);
}

CQuirvelDoc *AlbumOfObject(const AutoDispatch *object) {
  // The member table's address serves as the type check that makes the cast below valid. Other
  // kinds of object give null, and so does an album object whose album has closed.
  if (!object || object->memberTableKey() != &AlbumMemberTable()) return nullptr;
  return static_cast<const AutoAlbum *>(object)->album();
}
