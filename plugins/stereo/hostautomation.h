// The stereo plug-in's client of the program's automation objects: the application object it holds
// for its whole life (from GetAppDispatch), and the album, picture and full-screen view objects it
// asks for per use. Members are called by their dispatch ids, which are the program's contract;
// every call is guarded, so a failing member is a missing result, never an exception out of the
// plug-in.
#pragma once

#include <QtCore/QString>
#include <initializer_list>

#include "automation/autodispatch.h"
#include "automation/autovariant.h"

namespace hostauto {

// Dispatch ids of the members the plug-in calls.
namespace app {
constexpr int kGetCurrentAlbum = 37;
constexpr int kAddRef = 49;
constexpr int kRelease = 50;
constexpr int kGetFullScreenView = 55;
}  // namespace app
namespace album {
constexpr int kCurrentPicture = 23;    // nCurrentPicture
constexpr int kDisplayPicture = 41;
constexpr int kAddPicture = 44;
constexpr int kReDraw = 46;
constexpr int kReDrawFullScreen = 66;
constexpr int kNewPicture = 67;
constexpr int kGetPictureByFileName = 69;
}  // namespace album
namespace picture {
constexpr int kFileName = 2;           // sFileName
constexpr int kWidth = 8, kHeight = 9, kBitsPerPixel = 10;
constexpr int kNumber = 15;            // num
constexpr int kTransitionWord = 21;    // lTransition
constexpr int kTransitionId = 25;      // transitionID
constexpr int kBitmap = 27;            // hDIB
constexpr int kUpdateThumbnail = 38;
constexpr int kLoad = 53;
}  // namespace picture
namespace view {
constexpr int kPicture = 10;           // pic
constexpr int kPlayTransition = 17;
constexpr int kGotoPicture = 19;
}  // namespace view

// Calls a member; false when the object is missing or the call failed.
bool Call(AutoDispatch *object, int id, unsigned kind, std::initializer_list<AutoVariant> args, AutoVariant *result = nullptr);
// A method's object result (Nothing when it has none or the call failed).
AutoObject CallForObject(AutoDispatch *object, int id, std::initializer_list<AutoVariant> args = {});
// A property's value read as a whole number, or the fallback.
long GetLong(AutoDispatch *object, int id, long fallback = 0);
QString GetText(AutoDispatch *object, int id);
bool Put(AutoDispatch *object, int id, const AutoVariant &value);

// The application object held from QPX_Init until the plug-in is unloaded.
class Application {
 public:
  Application() = default;
  ~Application() { detach(); }
  Application(const Application &) = delete;
  Application &operator=(const Application &) = delete;

  // Takes the object GetAppDispatch gives and adds one reference through its AddRef member.
  void attach(AutoDispatch *application);
  void detach();
  AutoDispatch *get() const { return m_app; }

  AutoObject currentAlbum() const { return CallForObject(m_app, app::kGetCurrentAlbum); }
  AutoObject fullScreenView() const { return CallForObject(m_app, app::kGetFullScreenView); }

 private:
  AutoDispatch *m_app = nullptr;
};

}  // namespace hostauto
