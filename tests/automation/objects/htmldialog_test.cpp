// The application's HTMLDialog from VBScript, on the browser engine itself: the page gets the
// script's argument, its own script sets the return value and closes the window when the user
// clicks its button, and the value comes back to the VBScript ("-" when the page set none); a
// dialog the user closes with Escape gives an empty text. Leaves a picture of the dialog in the
// test output.
#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QDialog>

#include "platform/messageservice.h"
#include "tests/automation/objects/objectstest.h"
#include "tests/support/testsupport.h"
#include "tests/windows/htmlpagetest.h"
#include "windows/htmlview/htmlview.h"

namespace objects_test {
namespace {

class HtmlDialogs : public ObjectsFixture {
 protected:
  QString Page(const QString &name, const QByteArray &html) {
    const QString path = QDir(Folder()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(html);
    return path;
  }
  // The script line that shows the page.
  static QString Call(const QString &page, const QString &argument) {
    return QStringLiteral("Main = App.HTMLDialog(\"%1\", \"%2\", \"dialogWidth:360px; dialogHeight:220px\")")
        .arg(page, argument);
  }
};

// Once the page has drawn itself (its background colour at the view's corner).
bool Drawn(CHtmlView *view, const QColor &background) {
  return QTest::qWaitFor([&] { return view->grab().toImage().pixelColor(5, 5) == background; }, 10000);
}

TEST_F(HtmlDialogs, ThePagesReturnValueGoesBackToTheScriptAndCancelGivesNothing) {
  testing_support::AllowBrowserEngine();
  const QString answering = Page(QStringLiteral("answer.html"), R"(<html><head><title>Greeting</title>
<style>body { background: rgb(255, 240, 200); font: 16px sans-serif }</style></head>
<body><p id="text"></p><button id="ok">OK</button><script>
document.getElementById('text').textContent = 'Hello, ' + window.dialogArguments;
document.getElementById('ok').onclick = function () {
  window.returnValue = 'Hello, ' + window.dialogArguments + '!';
  window.close();
};
</script></body></html>)");
  const QString silent = Page(QStringLiteral("silent.html"), "<html><body><script>window.close();</script></body></html>");
  const QString waiting = Page(QStringLiteral("wait.html"),
                               "<html><body style=\"background: rgb(255, 240, 200)\"><p>Nothing closes me.</p></body></html>");
  const QColor background(255, 240, 200);

  int shown = 0;
  enum { ClickOk, LetItClose, Escape } user = ClickOk;
  ScopedDialogHandler handler([&](QDialog &dialog) {
    ++shown;
    CHtmlView *view = dialog.findChild<CHtmlView *>();
    if (!view) return int(QDialog::Rejected);
    QObject::connect(view, &CHtmlView::loadFinished, &dialog, [&, view] {
      if (user == LetItClose) return;
      EXPECT_TRUE(Drawn(view, background));
      if (user == Escape) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
        return;
      }
      dialog.grab().save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("html-dialog.png")));
      EXPECT_TRUE(html_test::ClickElement(view, QStringLiteral("ok")));
    });
    return dialog.exec();
  });
  EXPECT_EQ(Run(Call(answering, QStringLiteral("Ann"))), QStringLiteral("String:Hello, Ann!"));
  user = LetItClose;
  EXPECT_EQ(Run(Call(silent, QString())), QStringLiteral("String:-"));
  user = Escape;
  EXPECT_EQ(Run(Call(waiting, QStringLiteral("Bob"))), QStringLiteral("String:"));
  EXPECT_EQ(shown, 3);
}

}  // namespace
}  // namespace objects_test
