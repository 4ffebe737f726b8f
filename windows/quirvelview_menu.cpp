// The thumbnail view's picture menu: the right button released over a picture, or the Application
// key for the current one, makes that picture the only selected and the current one and opens the
// menu at the place. Its first two entries show the picture's path as the album keeps it and its
// size; the others run the view's commands on it. File properties asks the desktop's file
// manager to show the file's properties.
#include <QtWidgets/QMenu>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/helpers.h"
#include "core/picture.h"
#include "platform/langfile.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "windows/commands/commandrouter.h"
#include "windows/commands/commandtexts.h"
#include "windows/menudefs.h"
#include "windows/menulocalize.h"
#include "windows/quirvelview.h"

namespace {

// A text shown as it stands: "&" is no mnemonic in it.
QString MenuLiteral(const QString &text) { return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace

void CQuirvelView::OpenPictureMenu(MyPicture *picture, const QPoint &globalPos) {
  if (!picture || !m_pAlbum) return;
  if (m_pictureMenu) m_pictureMenu->close();
  MyPicture *previous = GetPictureAt(m_nCurrent);
  SelectOnly(picture);
  SetCurrentPicture(picture);
  RepaintPicture(picture);
  if (previous && previous != picture) RepaintPicture(previous);

  auto *menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("PictureMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const QPointer<CQuirvelView> self(this);
  for (const MenuEntry &entry : PictureMenuDefinition()) {
    if (entry.kind == MenuEntry::Separator) {
      menu->addSeparator();
      continue;
    }
    auto *action = menu->addAction(entry.title ? QString::fromUtf8(entry.title) : CommandMenuText(entry.id));
    SetCommandId(action, entry.id);
    const int id = entry.id;
    connect(action, &QAction::triggered, this, [self, id] {
      if (self) CommandRouter::Instance().ExecuteFrom(self, id);
    });
  }
  if (const LanguageTable *library = theApp.m_hLangDll.get()) {
    // The language file numbers the popups of the menu resource, this one the first.
    QMenu resource;
    resource.addMenu(menu);
    LocalizeMenu(library, &resource, ids::MENU_BASE_FULLSCREEN);
    resource.removeAction(menu->menuAction());
  }
  for (QAction *action : menu->actions()) {
    const int id = CommandIdOf(action);
    if (id == 0) continue;
    if (id == ids::ID_FILE_PROPERTIES) action->setText(MenuLiteral(picture->getFilePath()));
    if (id == ids::ID_PICTURE_SIZE_INFO)
      action->setText(QStringLiteral(" %1x%2 %3").arg(picture->w).arg(picture->h).arg(picture->bpp));
    CmdUI ui(id);
    CommandRouter::Instance().UpdateCommandUIFrom(this, ui);
    action->setEnabled(ui.enabled);
    if (id == ids::ID_HIDE_TOGGLE) {
      action->setCheckable(true);
      action->setChecked(picture->lStatus & PictureStatus::Hidden);
    }
  }
  m_pictureMenu = menu;
  menu->popup(globalPos);
}

QMenu *CQuirvelView::PictureMenu() const { return m_pictureMenu.data(); }

void CQuirvelView::OnFileProperties() {
  MyPicture *picture = GetPictureAt(m_nCurrent);
  if (!picture || !m_pAlbum) return;
  const QString path = m_pAlbum->ResolvePicturePath(picture);
  const QPointer<CQuirvelView> self(this);
  ShowFileProperties(path, [self, path](bool shown) {
    if (shown) return;
    MessageService::show(theApp.LoadString(ids::IDS_NO_FILE_PROPERTIES).arg(path), theApp.messages().strCaptionError,
                         mb::MB_OK | mb::MB_ICONWARNING, g_pMainFrame ? g_pMainFrame->GetWindow() : self.data());
  });
}
