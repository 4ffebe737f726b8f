// The second floor of the start-up figures (startup_bench, viewerstart_bench): a bare Qt program that
// shows what the program's first window shows, written with plain Qt calls and nothing of ours: the
// menu bar with the same menus and items, the tool bar with as many buttons and images of the same
// size (drawn with QPainter, as the program draws its own) and the slideshow button's drop-down, the bar with the "Info" button and the
// picture's status text, and the status bar with its message and three key panes. It marks its
// steps as bare_mainwindow does (barewindow.h), up to the first moment its window has been painted and its event
// loop has nothing left to do. Usage: bare_mainframe [main|viewer]   (default main).
#include <QtGui/QAction>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <cstring>
#include <initializer_list>
#include <span>

#include "barewindow.h"

namespace {

// A button image of 16 x 15 pixels at 1x and 2x: a framed square with a figure that differs from
// button to button.
QIcon ButtonIcon(int n) {
  QIcon icon;
  for (int scale : {1, 2}) {
    QImage image(16 * scale, 15 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor::fromHsv((n * 37) % 360, 160, 220));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 12), 2, 2);
    p.setBrush(Qt::white);
    if (n % 3 == 0) p.drawEllipse(QRectF(4.5, 4, 7, 7));
    else if (n % 3 == 1) p.drawPolygon(QPolygonF({QPointF(4, 11), QPointF(8, 3.5), QPointF(12, 11)}));
    else p.drawRect(QRectF(4.5, 4.5, 7, 6));
    p.end();
    image.setDevicePixelRatio(scale);
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

struct Menu {
  const char *title;
  std::initializer_list<const char *> items;  // "-" is a separator
};

// The menus the first window shows: the main program's (no album open) and the viewer's.
const Menu kMainMenus[] = {
    {"&File",
     {"&New\tCtrl+N", "New album &wizard...", "&Open...\tCtrl+O", "-", "P&rint setup...", "-", "Recent file", "-",
      "Fa&vorite albums", "-", "E&xit"}},
    {"&Tools",
     {"&Setup...", "&Run script...", "S&hare pictures...", "-", "&Install screen saver", "Set up screen sa&ver...",
      "-", "&Customize...", "-"}},
    {"&Help", {"&Index", "&Using help", "-", "&About Quirvel..."}},
};
const Menu kViewerMenus[] = {
    {"&File", {"&Open...\tCtrl+O", "&Setup...", "-", "-", "E&xit"}},
    {"&View",
     {"&Start slideshow\tShift+S", "Slideshow of &selected pictures", "&Random slideshow", "S&huffle slideshow",
      "&Automatic slideshow", "&Multiple slideshow", "-", "&Toolbar", "&Status bar", "-", "&Run script..."}},
    {"&Help", {"&About Quirvel Viewer..."}},
};

class Window : public bare::MarkedWindow {
 public:
  explicit Window(bool viewer) {
    const int buttons = viewer ? 5 : 15;
    const int separators = viewer ? 3 : 4;
    for (const Menu &menu : viewer ? std::span<const Menu>(kViewerMenus) : std::span<const Menu>(kMainMenus)) {
      QMenu *popup = menuBar()->addMenu(QString::fromUtf8(menu.title));
      for (const char *item : menu.items) {
        if (std::strcmp(item, "-") == 0) popup->addSeparator();
        else popup->addAction(QString::fromUtf8(item));
      }
    }
    QToolBar *tools = addToolBar(QStringLiteral("Toolbar"));
    tools->setIconSize(QSize(16, 15));
    for (int i = 0; i < buttons; ++i) {
      if (i > 0 && i % (buttons / separators + 1) == 0) tools->addSeparator();
      QAction *button = tools->addAction(ButtonIcon(i), QStringLiteral("Button %1").arg(i + 1));
      // The slideshow button of the main window drops down the kinds of show.
      if (!viewer && i == 10) {
        auto *kinds = new QMenu(this);
        for (const char *kind : {"&Slideshow", "Slideshow of &selected pictures", "&Random slideshow",
                                 "S&huffle slideshow", "&Automatic slideshow", "&Multiple slideshow"})
          kinds->addAction(QString::fromUtf8(kind));
        button->setMenu(kinds);
        if (auto *tool = qobject_cast<QToolButton *>(tools->widgetForAction(button)))
          tool->setPopupMode(QToolButton::MenuButtonPopup);
      }
    }
    QToolBar *info = addToolBar(QStringLiteral("Quick info"));
    info->addWidget(new QPushButton(QStringLiteral("Info"), info));
    auto *status = new QLabel(info);
    status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    status->setMinimumWidth(300);
    info->addWidget(status);
    statusBar()->addWidget(new QLabel(QStringLiteral("For Help, press F1"), statusBar()), 1);
    for (const char *pane : {"CAP", "NUM", "SCRL"})
      statusBar()->addPermanentWidget(new QLabel(QString::fromLatin1(pane), statusBar()));
    if (viewer) setCentralWidget(new QWidget(this));
    else setCentralWidget(new QMdiArea(this));
  }
};

}  // namespace

int main(int argc, char **argv) {
  bare::mark("main");
  QApplication app(argc, argv);
  bare::mark("toolkit");
  const bool viewer = argc > 1 && std::strcmp(argv[1], "viewer") == 0;
  Window window(viewer);
  window.resize(viewer ? 800 : 900, viewer ? 600 : 650);
  bare::mark("main-frame");
  window.show();
  bare::mark("shown");
  return app.exec();
}
