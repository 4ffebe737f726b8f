// The FullScreenView object: the open full-screen window as scripts and other programs see it.
// The object holds the window by a guarded pointer; once the show ended its members refuse, as
// they do for a show that runs in a window that does not offer them.
#include <QtCore/QPointer>

#include "automation/objects/autoobjects_p.h"
#include "core/app.h"
#include "slideshow/fullscreenwnd.h"

namespace autoobj {
namespace {

class AutoFullScreenView final : public TableDispatch {
 public:
  static constexpr int kPicture = 10;  // the member pic
  explicit AutoFullScreenView(CFullScreenWnd *window) : TableDispatch(FullScreenViewMemberTable()), m_window(window) {}
  QString typeName() const override { return QStringLiteral("FullScreenView"); }
  AutoVariant invoke(int id, unsigned kind, std::span<AutoVariant> args) override {
    // pic takes a picture object; any other value written to it is ignored, not refused.
    if (id == kPicture && isPut(kind) && args.size() == 1 && !args[0].isObject() && m_window) return AutoVariant();
    return TableDispatch::invoke(id, kind, args);
  }

 protected:
  AutoVariant call(int id, unsigned kind, std::span<AutoVariant> args) override;

 private:
  AutoVariant property(CFullScreenWnd &window, int id, unsigned kind, std::span<AutoVariant> args);
  QPointer<CFullScreenWnd> m_window;
};

AutoVariant AutoFullScreenView::call(int id, unsigned kind, std::span<AutoVariant> args) {
  CFullScreenWnd *window = m_window;
  if (!window)
    throw AutoError(autoerr::kObjectErrorBase | 0x200,
                    QStringLiteral("The full-screen view is not available until a show runs."));
  if (FullScreenViewMemberTable().member(id).kind != AutoMemberKind::Method) return property(*window, id, kind, args);
  switch (id) {
    case 12:
      return longResult(std::int32_t(window->ModifySlideShowMode(std::uint32_t(args[0].toLong()), args[1].toBool())));
    case 13: window->StopAllSounds(args[0].toBool()); return AutoVariant();
    case 14: window->RedrawNow(); return AutoVariant();
    case 15: window->ScrollBy(args[0].toLong(), args[1].toBool(), 1); return AutoVariant();
    case 16: return boolResult(window->ReloadShownPicture(args[0].toBool()));
    case 17: {
      // The other four arguments are taken and not used.
      MyPicture *to = args[0].isObject() ? PictureOfObject(args[0].objectValue()) : nullptr;
      if (!to || !window->ShownPicture()) return boolResult(false);
      return boolResult(window->PlayTransitionTo(to));
    }
    case 18: return AutoVariant(window->MousePosition(args[0].toLong()));
    case 19: return boolResult(window->GotoPicture(args[0].toLong()));
    default: return AutoVariant();
  }
}

AutoVariant AutoFullScreenView::property(CFullScreenWnd &window, int id, unsigned kind, std::span<AutoVariant> args) {
  const bool put = isPut(kind);
  const std::int32_t value = put && !args.empty() && !args[0].isObject() ? args[0].toLong() : 0;
  switch (id) {
    case 1:
      if (put) window.move(value, window.pos().y());
      return put ? AutoVariant() : longResult(window.pos().x());
    case 2:
      if (put) window.move(window.pos().x(), value);
      return put ? AutoVariant() : longResult(window.pos().y());
    case 3:
      if (put) window.resize(value, window.height());
      return put ? AutoVariant() : longResult(window.width());
    case 4:
      if (put) window.resize(window.width(), value);
      return put ? AutoVariant() : longResult(window.height());
    // Stored only: they take effect with the next paint or layout.
    case 5: return intMember(window.xOrg, kind, args);
    case 6: return intMember(window.yOrg, kind, args);
    case 7: return intMember(window.zoomMultiplier, kind, args);
    case 8: return intMember(window.zoomDivisor, kind, args);
    case 9: return intMember(window.nDisplayMode, kind, args);
    case kPicture:
      if (put) {
        // Only a picture object is taken; the window neither loads nor redraws it.
        if (MyPicture *picture = args[0].isObject() ? PictureOfObject(args[0].objectValue()) : nullptr)
          window.SetShownPicture(picture);
        return AutoVariant();
      }
      return AutoVariant(PictureObject(window.ShownPicture()));
    case 11: return put ? AutoVariant() : longResult(std::int64_t(window.winId()));
    default: return AutoVariant();
  }
}

}  // namespace

AutoObject FullScreenViewObject() {
  QObject *open = theApp.slideshow().pFullScreenWnd.data();
  if (!open) return AutoObject();
  // A show in a window that does not offer its members gets a view that refuses them.
  return AutoObject(new AutoFullScreenView(qobject_cast<CFullScreenWnd *>(open)));
}

}  // namespace autoobj
