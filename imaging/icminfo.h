// The colour-management settings (MyICMInfo): whether colour matching is on, whether pictures are
// proofed for the printer, whether colours are converted by the program when pictures load
// instead of when they are drawn, the monitor and printer with their profiles, the proofing
// target and the two rendering intents. Kept in the profile's "Settings" section; changed by the
// colour-matching dialog. Drawing code asks it for the transform to apply before a picture is
// drawn or printed (in place of preparing a device context).
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "imaging/dib.h"

class ColorProfile;
class QImage;
class QWidget;

constexpr std::uint32_t kIcmEnabled = 0x1;     // colour matching on
constexpr std::uint32_t kIcmProof = 0x2;       // proof pictures for the printer
constexpr std::uint32_t kIcmOutsideDC = 0x4;   // colours converted when pictures load, not when drawn
constexpr std::uint32_t kIcmChanged = 0x8;     // the dialog changed something that alters displayed colours

// What the colour-matching dialog shows and hands back.
struct ColorMatchSetup {
  bool disableIcm = false;
  bool enableProofing = false;
  int renderIntent = 0;
  int proofingIntent = 0;
  QString displayName;
  QString printerName;
  QString monitorProfile;
  QString printerProfile;
  QString targetProfile;
};

class MyICMInfo {
 public:
  enum class Output { Display, Printer };

  MyICMInfo();

  QWidget *m_pWnd = nullptr;  // repainted after the dialog applied changes; null: every window
  QString m_strMonitorName;
  QString m_strMonitorProfile;
  QString m_strPrinterName;
  QString m_strPrinterProfile;
  QString m_strTargetProfile;
  std::uint32_t m_dwFlags = 0;
  int m_nRenderIntent = 0;
  int m_nProofingIntent = 3;

  // Colour management is built in (Little CMS); it is always available.
  static bool IsAvailable() { return true; }

  // Detects the devices, then reads the keys; a non-empty stored monitor name or profile,
  // printer profile or target profile replaces the detected one (the printer is always the
  // current default printer).
  bool LoadSettings();
  bool SaveSettings() const;
  // Monitor (the primary screen, sRGB unless a profile is set), default printer, its profile.
  bool DetectDevices();

  // The colour-matching dialog; Cancel changes nothing and returns true, a null parent (or no
  // dialog installed) false.
  bool RunColorMatchingDialog(QWidget *parent);
  ColorMatchSetup CurrentSetup() const;
  void ApplyColorMatchingSetup(const ColorMatchSetup &setup);

  // The transformed copy of a bitmap as it is to be drawn on the monitor (proofed for the
  // printer's target when proofing is on) or printed; NULL when nothing is to be done (colour
  // matching off, done when loading, or the profile missing) or the transform failed.
  HDIB PrepareDIB(HDIB dib, Output output) const;
  // The same for a 32-bit QImage, in place; false when nothing was done.
  bool PrepareImage(QImage &image, Output output) const;
  // The display's profile: the monitor profile when one is set (and is an RGB one), else sRGB.
  ColorProfile DisplayProfile() const;
  // A bitmap whose pixels are taken as encoded with the given gamma on the display's end points,
  // converted to the display's profile (pictures' intent); NULL when the conversion cannot be
  // built.
  HDIB PrepareGammaDIB(HDIB dib, double gamma) const;

  // A loaded picture that carries a profile: its pixels converted from that profile towards the
  // display. Pictures are held in sRGB when they are drawn through PrepareDIB, else converted to
  // the monitor's profile right away. NULL when the profile is not usable with the picture. A
  // quiet call (from a worker thread) reports a failed transform through the codec error sink
  // instead of showing the error box.
  HDIB TransformFromEmbeddedProfile(HDIB dib, const QByteArray &profile, bool quiet = false) const;

  // Where the default printer's name comes from (the program installs the print system's);
  // without one, $PRINTER or $LPDEST. Returns the source it replaces.
  static std::function<QString()> SetDefaultPrinterSource(std::function<QString()> source);
};

// The colour-matching dialog is the window layer's, installed at start-up: it shows the setup,
// calls apply on each Apply, and returns the choices confirmed with OK, or nothing when the user
// cancelled. Returns the dialog it replaces; without one there is no dialog to run.
using ColorMatchingDialog = std::function<std::optional<ColorMatchSetup>(
    QWidget *parent, const ColorMatchSetup &setup, const std::function<void(const ColorMatchSetup &)> &apply)>;
ColorMatchingDialog SetColorMatchingDialog(ColorMatchingDialog dialog);
// Repaints a window after the colours it shows changed (null: every top-level window); installed
// by the window layer. Returns the one it replaces.
using WindowRepainter = std::function<void(QWidget *window)>;
WindowRepainter SetWindowRepainter(WindowRepainter repainter);
