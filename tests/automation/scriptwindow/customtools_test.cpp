// Custom tools end to end: the Customize dialog editing copies that only OK keeps (add, modify,
// remove, move, the kinds and the hot key), the profile and the Tools menu after OK, a script tool
// run from its menu command on the album's selected pictures, a tool that starts a program with an
// argument list (never through a shell), and hot keys in the album window.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QRadioButton>

#include "automation/scriptwindow/customizetooldlg.h"
#include "core/albumdoc.h"
#include "core/customtoolwrite.h"
#include "core/picture.h"
#include "platform/profilestore.h"
#include "resources/ids/command_ids.h"
#include "tests/automation/scriptwindow/scriptwindowtest.h"
#include "windows/commands/commandrouter.h"
#include "windows/mainframe.h"
#include "windows/quirvelview.h"

namespace scriptwindow_test {
namespace {

class CustomTools : public ScriptWindowFixture {
 protected:
  void SetTools(const QList<CustomTool> &tools) {
    theApp.m_customTools = tools;
    for (qsizetype i = 0; i < tools.size(); ++i) theApp.m_customTools[i].nCmdId = ids::ID_CUSTOM_TOOL_FIRST + int(i);
    Frame()->UpdateToolsMenus();
  }
  static CustomTool Tool(const QString &caption, int type, const QString &command, int key = 0, int modifiers = 0) {
    CustomTool t;
    t.sCaption = caption;
    t.nType = type;
    t.sCommand = command;
    t.nVirtKey = std::uint16_t(key);
    t.nModifiers = std::uint16_t(modifiers);
    return t;
  }
  // The texts of the Tools menu's items after the last separator, in the album window's menu bar.
  QStringList ToolsMenu() const {
    QStringList texts;
    for (QAction *top : Frame()->menuBar()->actions()) {
      QMenu *menu = top->menu();
      if (!menu || !FindItem(menu, ids::ID_CUSTOMIZE_TOOLS)) continue;
      const QList<QAction *> items = menu->actions();
      qsizetype i = items.size();
      while (i > 0 && !items[i - 1]->isSeparator()) --i;
      for (; i < items.size(); ++i) texts << items[i]->text();
    }
    return texts;
  }
  CQuirvelView *AlbumOfThree() {
    CQuirvelView *view = NewAlbumView();
    AddFilesByDialog(view, {WriteJpeg(QStringLiteral("a.jpg")), WriteJpeg(QStringLiteral("b.jpg")),
                            WriteJpeg(QStringLiteral("c.jpg"))});
    return view;
  }
  static QStringList Comments(CQuirvelView *view) {
    QStringList comments;
    for (MyPicture *p = view->GetAlbum()->pFirstPicture; p; p = p->pNext) comments << p->sComment;
    return comments;
  }
};

TEST_F(CustomTools, TheDialogEditsCopiesAndOkKeepsThemInTheProfileAndTheMenu) {
  SetTools({Tool(QStringLiteral("First"), 1, QStringLiteral("/scripts/first.vbs"))});
  WriteCustomTools(theApp.m_customTools);
  theApp.input().pJoyCommands = theApp.ReadJoystickCommandMap(0);
  ASSERT_EQ(theApp.input().pJoyCommands.size(), 18u);
  theApp.input().pJoyCommands[17].dwButtons = 4;
  QList<CustomTool> seen;
  view_test::DialogAnswer answer([&](QDialog &d) {
    auto &dlg = dynamic_cast<CCustomizeToolDlg &>(d);
    EXPECT_EQ(dlg.ToolList()->count(), 1);
    EXPECT_EQ(dlg.FileField()->text(), QStringLiteral("/scripts/first.vbs"));
    EXPECT_FALSE(dlg.FileField()->isHidden());
    EXPECT_TRUE(dlg.ScriptField()->isHidden());
    // An empty caption or command adds nothing.
    dlg.CaptionField()->setText(QString());
    dlg.OnAdd();
    EXPECT_EQ(dlg.ToolList()->count(), 1);
    // A VBScript text of three lines with Ctrl+Alt+T.
    QTest::mouseClick(dlg.KindButton(1), Qt::LeftButton);
    EXPECT_TRUE(dlg.FileField()->isHidden());
    EXPECT_FALSE(dlg.ScriptField()->isHidden());
    dlg.CaptionField()->setText(QStringLiteral("Second"));
    dlg.ScriptField()->setPlainText(QStringLiteral("a = 1\nb = 2\nc = 3"));
    QTest::keyClick(dlg.HotKeyField(), Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(dlg.HotKeyField()->text(), QStringLiteral("Ctrl+Alt+T"));
    dlg.OnAdd();
    EXPECT_EQ(dlg.ToolList()->count(), 2);
    EXPECT_EQ(dlg.ToolList()->currentRow(), 1);
    // A hidden JScript tool, then renamed in place.
    QTest::mouseClick(dlg.KindButton(2), Qt::LeftButton);
    dlg.CaptionField()->setText(QStringLiteral(">Hidden"));
    dlg.HotKeyField()->SetHotKey(0, 0);
    dlg.ScriptField()->setPlainText(QStringLiteral("var x;"));
    dlg.OnAdd();
    dlg.CaptionField()->setText(QStringLiteral(">Quiet"));
    dlg.OnModify();
    EXPECT_EQ(dlg.ToolList()->item(2)->text(), QStringLiteral(">Quiet"));
    // Moved to the top; the first tool removed.
    dlg.OnMoveItem(-1);
    dlg.OnMoveItem(-1);
    dlg.OnMoveItem(-1);  // at the top already: nothing
    EXPECT_EQ(dlg.ToolList()->item(0)->text(), QStringLiteral(">Quiet"));
    dlg.ToolList()->setCurrentRow(1);
    EXPECT_EQ(dlg.FileField()->text(), QStringLiteral("/scripts/first.vbs"));
    dlg.OnRemove();
    EXPECT_EQ(dlg.ToolList()->currentRow(), 1);
    EXPECT_EQ(dlg.CaptionField()->text(), QStringLiteral("Second"));
    EXPECT_EQ(dlg.ScriptField()->toPlainText(), QStringLiteral("a = 1\nb = 2\nc = 3"));
    EXPECT_TRUE(dlg.KindButton(1)->isChecked());
    // Nothing reached the application before OK.
    EXPECT_EQ(theApp.m_customTools.size(), 1);
    seen = dlg.Tools();
    dlg.OnOK();
    return QDialog::Accepted;
  });
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_CUSTOMIZE_TOOLS));
  Flush();
  ASSERT_EQ(answer.count, 1);

  const QList<CustomTool> &tools = theApp.m_customTools;
  ASSERT_EQ(tools.size(), 2);
  EXPECT_EQ(tools[0].sCaption, QStringLiteral(">Quiet"));
  EXPECT_EQ(tools[0].nType, 3);
  EXPECT_EQ(tools[1].nCmdId, ids::ID_CUSTOM_TOOL_FIRST + 1);
  EXPECT_EQ(tools[1].nType, 2);
  EXPECT_EQ(tools[1].nVirtKey, 'T');
  EXPECT_EQ(tools[1].nModifiers, CustomTool::kModCtrl | CustomTool::kModAlt);
  // The profile keeps the three lines in one value, read back with CR LF.
  EXPECT_EQ(ProfileStore::instance().readString(QStringLiteral("CustomTools"), QStringLiteral("Cmd_1")),
            QStringLiteral("2|a = 1\x7f" "b = 2\x7f" "c = 3"));
  const QList<CustomTool> read = ReadCustomTools();
  ASSERT_EQ(read.size(), 2);
  EXPECT_EQ(read[1].sCommand, QStringLiteral("a = 1\r\nb = 2\r\nc = 3"));
  // The joystick map has one entry per tool; the first keeps its buttons.
  ASSERT_EQ(theApp.input().pJoyCommands.size(), 19u);
  EXPECT_EQ(theApp.input().pJoyCommands[17], (JoyCommand{100, 4}));
  EXPECT_EQ(theApp.input().pJoyCommands[18], (JoyCommand{101, 0}));
  // The menu shows the visible tool (the frame's own menu without key names).
  EXPECT_EQ(ToolsMenu(), QStringList{QStringLiteral("Second")});

  // Cancel changes nothing.
  view_test::DialogAnswer cancel([](QDialog &d) {
    auto &dlg = dynamic_cast<CCustomizeToolDlg &>(d);
    dlg.ToolList()->setCurrentRow(0);
    dlg.OnRemove();
    return QDialog::Rejected;
  });
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_CUSTOMIZE_TOOLS));
  EXPECT_EQ(theApp.m_customTools.size(), 2);
}

TEST_F(CustomTools, AScriptToolWorksOnTheSelectedPictures) {
  CQuirvelView *view = AlbumOfThree();
  Click(view, 0);
  Click(view, 2, Qt::ControlModifier);
  SetTools({Tool(QStringLiteral("Other"), 2, QStringLiteral("x = 1")),
            Tool(QStringLiteral("Mark"), 3,
                 QStringLiteral("var a = App.GetCurrentAlbum();\r\n"
                                "for (var i = 0; i < a.nbPicture; i++) {\r\n"
                                "  var p = a.GetPicture(i);\r\n"
                                "  if (p.bSelected) p.sComment = 'tool ' + i;\r\n"
                                "}\r\n"))});
  ASSERT_EQ(ToolsMenu(), (QStringList{QStringLiteral("Other"), QStringLiteral("Mark")}));
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_CUSTOM_TOOL_FIRST + 1));
  // The tool's request is posted: it runs once the command has returned.
  EXPECT_EQ(Comments(view), (QStringList{QString(), QString(), QString()}));
  Flush();
  EXPECT_EQ(Comments(view), (QStringList{QStringLiteral("tool 0"), QString(), QStringLiteral("tool 2")}));
  EXPECT_TRUE(Windows().isEmpty());
}

TEST_F(CustomTools, AToolStartsAProgramWithAnArgumentList) {
  const QString out = QDir(dir.path()).filePath(QStringLiteral("args.txt"));
  // Words that a shell would act on reach the program as they are.
  SetTools({Tool(QStringLiteral("Program"), 2,
                 QStringLiteral("App.Run \"%1 %2 \"\"two words\"\" ;touch $HOME/x |cat\", False, &H10000")
                     .arg(::testing_support::binaryDir() + QStringLiteral("/bin/argument_writer"), out))});
  ASSERT_TRUE(CommandRouter::Instance().Execute(ids::ID_CUSTOM_TOOL_FIRST));
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(out); }));
  Flush();
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("two words\n;touch\n$HOME/x\n|cat\n"));
}

TEST_F(CustomTools, HotKeysInTheAlbumWindowRunTheFirstMatchingTool) {
  CQuirvelView *view = AlbumOfThree();
  const auto setComment = [](const QString &text) {
    return QStringLiteral("App.GetCurrentAlbum().GetPicture(0).sComment = \"%1\"").arg(text);
  };
  // The extended-key bit of the hot-key control is not compared; the second tool with the same key
  // never runs; a tool without a menu item still has its key.
  SetTools({Tool(QStringLiteral("Ctrl Alt T"), 2, setComment(QStringLiteral("first")), 'T',
                 CustomTool::kModCtrl | CustomTool::kModAlt | CustomTool::kModExtended),
            Tool(QStringLiteral("Same key"), 2, setComment(QStringLiteral("second")), 'T',
                 CustomTool::kModCtrl | CustomTool::kModAlt),
            Tool(QStringLiteral(">Shift K"), 3, QStringLiteral("App.GetCurrentAlbum().GetPicture(1).sComment = 'hidden';"),
                 'K', CustomTool::kModShift)});
  EXPECT_EQ(ToolsMenu(), (QStringList{QStringLiteral("Ctrl Alt T\tCtrl+Alt+T"), QStringLiteral("Same key\tCtrl+Alt+T")}));
  view->setFocus();
  QTest::keyClick(view, Qt::Key_T, Qt::ControlModifier);
  Flush();
  EXPECT_EQ(Comments(view), (QStringList{QString(), QString(), QString()}));
  QTest::keyClick(view, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
  QTest::keyClick(view, Qt::Key_K, Qt::ShiftModifier);
  Flush();
  EXPECT_EQ(Comments(view), (QStringList{QStringLiteral("first"), QStringLiteral("hidden"), QString()}));
}

}  // namespace
}  // namespace scriptwindow_test
