// The fixture of the script-window tests: the program's main window with album windows, the script
// host and its window installed as the program installs them, and helpers that find the open Run
// script windows and wait for posted requests to run.
#pragma once

#include <QtCore/QDeadlineTimer>
#include <QtWidgets/QApplication>

#include "automation/scripthost.h"
#include "automation/scriptwindow/runscriptdlg.h"
#include "automation/scriptwindow/scriptwindow.h"
#include "core/app.h"
#include "tests/windows/viewtest.h"
#include "windows/controls/reportlistbox.h"
#include "windows/mainframe.h"

namespace scriptwindow_test {

class ScriptWindowFixture : public view_test::ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    InstallScriptHost();
    InstallScriptWindow();
    CRunScriptDlg::LastScript().clear();
  }
  void TearDown() override {
    for (CRunScriptDlg *w : Windows()) delete w;
    Flush();
    ViewFixture::TearDown();
  }
  // Keeps the event loop going until done() or the time-out.
  static bool WaitFor(const std::function<bool()> &done, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
      if (deadline.hasExpired()) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }
  static QList<CRunScriptDlg *> Windows() {
    QList<CRunScriptDlg *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *d = qobject_cast<CRunScriptDlg *>(w)) found << d;
    return found;
  }
  static QStringList Trace(const CRunScriptDlg *window) {
    QStringList lines;
    for (int i = 0; i < window->TraceList()->count(); ++i) lines << window->TraceList()->item(i)->text();
    return lines;
  }
};

}  // namespace scriptwindow_test
