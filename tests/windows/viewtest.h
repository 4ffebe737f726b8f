// The fixture of the thumbnail-view tests: the program started with its real main window, album
// windows showing the thumbnail view, a private profile, picture folder and trash; pictures written
// by the test with the codecs; and helpers that drive the view as a user does (clicks, keys, drags,
// the file dialogs answered) and read what it shows (captions, selection as painted, order).
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <functional>

#include "platform/messageservice.h"
#include "platform/scopedhook.h"
#include "tests/windows/mainframetest.h"
#include "windows/controls/inlineedit.h"

class CQuirvelDoc;
class CQuirvelView;
class MyPicture;
class QDialog;

namespace view_test {

class ViewFixture : public mainframe_test::MainFrameFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Lets posted events run and deleted windows go (a few rounds, for what those rounds post).
  static void Flush();
  // A new album through File New, in its window, laid out and painted.
  CQuirvelView *NewAlbumView();
  CQuirvelView *ActiveView() const;
  CQuirvelDoc *Album(CQuirvelView *view) const;
  // Makes the window large enough for columns x rows cells of the album's pitch.
  void ResizeFor(CQuirvelView *view, int columns, int rows);

  // Pictures written with the codecs into the test's folder (sub-folders made as needed); returns
  // the path. Colours differ per picture so that thumbnails can be told apart.
  QString WriteJpeg(const QString &name, int width = 64, int height = 48, QColor colour = QColor());
  QString WritePng(const QString &name, int width = 40, int height = 30);
  QString Folder(const QString &name = QString()) const;

  // Adds files as a user does: Ctrl+A, the file dialog answered with these paths.
  void AddFilesByDialog(CQuirvelView *view, const QStringList &paths);
  // Add folder (Ctrl+D) or Search folder (Alt+Ctrl+D) with the folder chooser answered.
  void AddFolderByDialog(CQuirvelView *view, const QString &folder, bool search = false);
  // "prefix00.jpg", "prefix01.jpg", ... (count names).
  static QStringList Numbered(const QString &prefix, int count);
  // An album with the named JPEG pictures in that order.
  CQuirvelView *AlbumWith(const QStringList &names);

  // What the view shows: the caption of every visible cell in order; the file names of the album
  // list in order; the positions whose cells are painted in the selection colour (read from the
  // painted viewport); the positions selected in the album records.
  static QStringList Captions(CQuirvelView *view);
  static QStringList AlbumNames(const CQuirvelDoc *album);
  static QList<int> PaintedSelection(CQuirvelView *view);
  static QList<int> SelectedPositions(CQuirvelView *view);
  // Captions, painted selection and the records agree; the view's order is the album's order for
  // the visible pictures.
  static void ExpectViewMatchesAlbum(CQuirvelView *view);

  // Input through the real widgets.
  static QPoint CellCenter(CQuirvelView *view, int position);
  static void Click(CQuirvelView *view, int position, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  static void ClickAt(CQuirvelView *view, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Presses on a cell, moves in steps to the point and releases there.
  static void Drag(CQuirvelView *view, int from, QPoint to);
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

  testing_support::TempDir pictures;
  testing_support::TempDir data;  // XDG_DATA_HOME: the trash lies in it

 private:
  QByteArray m_oldDataHome;
  // InstallAlbumWindows sets the in-place renamer; the test's end takes it away again.
  ScopedHook<CInlineEdit::RenameFunction> m_renamer{CInlineEdit::SetRenameFunction, CInlineEdit::RenameFunction()};
};

// Answers every modal dialog with the function for the length of a scope.
class DialogAnswer {
 public:
  explicit DialogAnswer(std::function<int(QDialog &)> answer);
  int count = 0;

 private:
  std::function<int(QDialog &)> m_answer;
  ScopedDialogHandler m_handler;
};

// A file dialog's answer: the files (or one folder) chosen, or Rejected for an empty list.
int ChooseFiles(QDialog &dialog, const QStringList &paths);

}  // namespace view_test
