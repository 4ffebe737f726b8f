// Colour-management settings, device detection and the transforms drawing applies.
#include "imaging/icminfo.h"

#include <QtCore/QMutex>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QScreen>

#include "imaging/codecreport.h"
#include "imaging/colormanagement.h"
#include "platform/profilestore.h"

namespace {

const QString kSection = QStringLiteral("Settings");

// Guards g_printerSource. The source is called with this lock held and QMutex is not recursive, so
// a source must not call SetDefaultPrinterSource itself.
QMutex g_printerLock;
std::function<QString()> g_printerSource;
ColorMatchingDialog g_dialog;
WindowRepainter g_repainter;

// An installed source has the last word, even when it returns an empty name; the environment is
// asked only when there is no source, PRINTER before LPDEST.
QString defaultPrinterName() {
  {
    QMutexLocker lock(&g_printerLock);
    if (g_printerSource) return g_printerSource();
  }
  QString name = qEnvironmentVariable("PRINTER");
  if (name.isEmpty()) name = qEnvironmentVariable("LPDEST");
  return name;
}

// An empty stored value counts as not set, so a name saved empty leaves the detected one in place.
void overrideIfSet(QString *field, const QString &key) {
  const QString stored = ProfileStore::instance().readString(kSection, key);
  if (!stored.isEmpty()) *field = stored;
}

// The profile pictures are shown in: the monitor's when colour matching is on and it exists.
ColorProfile displayProfile(const MyICMInfo &icm) {
  return (icm.m_dwFlags & kIcmEnabled) ? icm.DisplayProfile() : ColorProfile::srgb();
}

}  // namespace

MyICMInfo::MyICMInfo() = default;

// After the swap the parameter holds the former source, which goes back to the caller so that it
// can be reinstalled later.
std::function<QString()> MyICMInfo::SetDefaultPrinterSource(std::function<QString()> source) {
  QMutexLocker lock(&g_printerLock);
  std::swap(g_printerSource, source);
  return source;
}

// Resets the device names and profiles but leaves flags and intents alone. On false nothing has
// been touched.
bool MyICMInfo::DetectDevices() {
  if (!IsAvailable()) return false;
  m_strMonitorName.clear();
  if (QGuiApplication::instance()) {
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
      // Either part may be empty: trimming removes the joining space, so a screen that reports
      // neither ends up with an empty string and falls back to its name.
      m_strMonitorName = QStringLiteral("%1 %2").arg(screen->manufacturer(), screen->model()).trimmed();
      if (m_strMonitorName.isEmpty()) m_strMonitorName = screen->name();
    }
  }
  // No profile is bound to a screen here: the monitor shows sRGB until the settings name one.
  m_strMonitorProfile = kSrgbProfileName;
  m_strPrinterName = defaultPrinterName();
  m_strPrinterProfile.clear();
  m_strTargetProfile = m_strPrinterProfile;
  return true;
}

// Detection comes first because it overwrites the fields that the stored values then replace. The
// printer name is not read back, so it stays the detected one.
bool MyICMInfo::LoadSettings() {
  if (!DetectDevices()) return false;
  const ProfileStore &profile = ProfileStore::instance();
  overrideIfSet(&m_strMonitorName, QStringLiteral("ICM_MonitorName"));
  overrideIfSet(&m_strMonitorProfile, QStringLiteral("ICM_MonitorProfile"));
  overrideIfSet(&m_strPrinterProfile, QStringLiteral("ICM_PrinterProfile"));
  overrideIfSet(&m_strTargetProfile, QStringLiteral("ICM_TargetProfile"));
  // Without a stored value no flag is set, which leaves colour matching off.
  m_dwFlags = std::uint32_t(profile.readInt(kSection, QStringLiteral("ICM_ICMFlags"), 0));
  m_nRenderIntent = profile.readInt(kSection, QStringLiteral("ICM_RenderIntent"), 0);
  m_nProofingIntent = profile.readInt(kSection, QStringLiteral("ICM_ProofingIntent"), 0);
  return true;
}

bool MyICMInfo::SaveSettings() const {
  auto set = [](const QString &key, const QString &value) { return ProfileStore::Change{kSection, key, value}; };
  return ProfileStore::instance().apply({
      set(QStringLiteral("ICM_MonitorName"), m_strMonitorName),
      set(QStringLiteral("ICM_MonitorProfile"), m_strMonitorProfile),
      set(QStringLiteral("ICM_PrinterName"), m_strPrinterName),
      set(QStringLiteral("ICM_PrinterProfile"), m_strPrinterProfile),
      set(QStringLiteral("ICM_TargetProfile"), m_strTargetProfile),
      set(QStringLiteral("ICM_ICMFlags"), QString::number(m_dwFlags)),
      set(QStringLiteral("ICM_RenderIntent"), QString::number(m_nRenderIntent)),
      set(QStringLiteral("ICM_ProofingIntent"), QString::number(m_nProofingIntent)),
  });
}

// Note the reversed sense of disableIcm. Handing this setup straight back to
// ApplyColorMatchingSetup alters no setting and does not raise kIcmChanged.
ColorMatchSetup MyICMInfo::CurrentSetup() const {
  ColorMatchSetup s;
  s.disableIcm = !(m_dwFlags & kIcmEnabled);
  s.enableProofing = (m_dwFlags & kIcmProof) != 0;
  s.renderIntent = m_nRenderIntent;
  s.proofingIntent = m_nProofingIntent;
  s.displayName = m_strMonitorName;
  s.printerName = m_strPrinterName;
  s.monitorProfile = m_strMonitorProfile;
  s.printerProfile = m_strPrinterProfile;
  s.targetProfile = m_strTargetProfile;
  return s;
}

// Takes over flags, intents and profiles; an empty profile name means "keep the present one", and
// the device names in the setup are ignored. Each comparison must run before its field is
// assigned, or the change would go unnoticed.
void MyICMInfo::ApplyColorMatchingSetup(const ColorMatchSetup &setup) {
  const std::uint32_t before = m_dwFlags;
  // Only the two switch bits are replaced, the others survive. With both set, a setup that has
  // disableIcm and enableProofing true leaves just kIcmProof.
  m_dwFlags = (m_dwFlags & ~(kIcmEnabled | kIcmProof)) | (setup.enableProofing ? kIcmProof : 0) |
              (setup.disableIcm ? 0 : kIcmEnabled);
  // The XOR leaves the bits that flipped. They count as a change only with kIcmOutsideDC, since
  // otherwise drawProfiles looks at the switches afresh on every call.
  if (((before ^ m_dwFlags) & (kIcmEnabled | kIcmProof)) && (m_dwFlags & kIcmOutsideDC)) m_dwFlags |= kIcmChanged;
  if (setup.renderIntent != m_nRenderIntent || setup.proofingIntent != m_nProofingIntent) m_dwFlags |= kIcmChanged;
  m_nRenderIntent = setup.renderIntent;
  m_nProofingIntent = setup.proofingIntent;
  // Only a profile that really changes alters what is shown.
  if (!setup.monitorProfile.isEmpty() && setup.monitorProfile != m_strMonitorProfile) {
    m_strMonitorProfile = setup.monitorProfile;
    m_dwFlags |= kIcmChanged;
  }
  // No kIcmChanged here: drawProfiles uses the printer profile only for output other than the
  // display.
  if (!setup.printerProfile.isEmpty()) m_strPrinterProfile = setup.printerProfile;
  if (!setup.targetProfile.isEmpty() && setup.targetProfile != m_strTargetProfile) {
    m_strTargetProfile = setup.targetProfile;
    m_dwFlags |= kIcmChanged;
  }
  // Comes last so that the repainter finds the new settings in place; it runs even if nothing
  // changed.
  if (g_repainter) g_repainter(m_pWnd);
}

// True means that the dialog was run, not that the user accepted it.
bool MyICMInfo::RunColorMatchingDialog(QWidget *parent) {
  if (!parent || !g_dialog) return false;
  // The callback lets the dialog apply a setup while it is still open. Cancelling afterwards does
  // not roll that back.
  const std::optional<ColorMatchSetup> chosen =
      g_dialog(parent, CurrentSetup(), [this](const ColorMatchSetup &s) { ApplyColorMatchingSetup(s); });
  if (chosen) ApplyColorMatchingSetup(*chosen);  // cancelled: nothing changes
  return true;
}

ColorMatchingDialog SetColorMatchingDialog(ColorMatchingDialog dialog) {
  std::swap(g_dialog, dialog);
  return dialog;
}

WindowRepainter SetWindowRepainter(WindowRepainter repainter) {
  std::swap(g_repainter, repainter);
  return repainter;
}

namespace {

// The profiles drawing for an output goes to: false when nothing is to be done there.
bool drawProfiles(const MyICMInfo &icm, MyICMInfo::Output output, ColorProfile *destination, ColorProfile *target) {
  // With kIcmOutsideDC, TransformFromEmbeddedProfile has already taken pictures to the display
  // profile, so converting again while drawing would apply it twice.
  if ((icm.m_dwFlags & kIcmOutsideDC) || !(icm.m_dwFlags & kIcmEnabled)) return false;
  const bool display = output == MyICMInfo::Output::Display;
  if (!display && icm.m_strPrinterProfile.isEmpty()) return false;
  *destination = ColorProfile::byName(display ? icm.m_strMonitorProfile : icm.m_strPrinterProfile);
  // Proofing simulates the target on the display only. An unusable target does not fail the call;
  // drawPlan then leaves the proof out.
  if (display && (icm.m_dwFlags & kIcmProof) && !icm.m_strTargetProfile.isEmpty())
    *target = ColorProfile::byName(icm.m_strTargetProfile);
  return destination->isValid();
}

// The plan keeps the addresses of the profiles, so they must outlive its use; the callers hold
// them as locals across the transform.
ColorTransformPlan drawPlan(const MyICMInfo &icm, const ColorProfile &source, const ColorProfile &destination,
                            const ColorProfile &target) {
  ColorTransformPlan plan;
  plan.source = &source;
  plan.destination = &destination;
  plan.proof = target.isValid() ? &target : nullptr;
  plan.intent = icm.m_nRenderIntent;
  plan.proofIntent = icm.m_nProofingIntent;
  return plan;
}

}  // namespace

// Null covers both "no conversion wanted" and a failed one; the caller cannot tell them apart.
HDIB MyICMInfo::PrepareDIB(HDIB dib, Output output) const {
  ColorProfile destination, target;
  if (!dib || !drawProfiles(*this, output, &destination, &target)) return nullptr;
  const ColorProfile source = SourceProfileOfDIB(dib);
  return source.isValid() ? TransformDIB(dib, drawPlan(*this, source, destination, target)) : nullptr;
}

// Unlike PrepareDIB, which asks the bitmap for its profile, this takes the image to be sRGB.
bool MyICMInfo::PrepareImage(QImage &image, Output output) const {
  ColorProfile destination, target;
  if (!drawProfiles(*this, output, &destination, &target)) return false;
  const ColorProfile source = ColorProfile::srgb();
  return TransformImage(image, drawPlan(*this, source, destination, target));
}

ColorProfile MyICMInfo::DisplayProfile() const {
  if (!m_strMonitorProfile.isEmpty()) {
    ColorProfile monitor = ColorProfile::byName(m_strMonitorProfile);
    // A profile that is missing, unreadable or not RGB gives way to sRGB, so callers get an RGB
    // profile to show pictures in.
    if (monitor.isValid() && monitor.isRgb()) return monitor;
  }
  return ColorProfile::srgb();
}

// Source and destination both derive from the display profile, so the gamma makes the difference
// between them. The flags and the chosen intent play no part.
HDIB MyICMInfo::PrepareGammaDIB(HDIB dib, double gamma) const {
  if (!dib) return nullptr;
  const ColorProfile display = DisplayProfile();
  const ColorProfile source = ColorProfile::withEndPoints(display, gamma);
  if (!source.isValid()) return nullptr;
  ColorTransformPlan plan;
  plan.source = &source;
  plan.destination = &display;
  plan.intent = kIntentPerceptual;
  return TransformDIB(dib, plan);
}

HDIB MyICMInfo::TransformFromEmbeddedProfile(HDIB dib, const QByteArray &profileBytes, bool quiet) const {
  if (!dib || profileBytes.isEmpty()) return nullptr;
  const ColorProfile embedded = ColorProfile::fromMemory(profileBytes);
  int bits = 0, format = -1;
  // A profile that does not describe this picture's colours (say a CMYK profile on a picture
  // already turned into RGB) is left alone.
  if (!embedded.isValid() || !fReadDIBInfo(dib, &bits, nullptr, nullptr, &format) || format < 0) return nullptr;
  // A grey profile is accepted only up to 8 bits per pixel: an 8-bit picture goes on, a 24-bit one
  // is left alone.
  if (!embedded.isRgb() && !(embedded.isGrey() && bits <= 8)) return nullptr;
  // Drawn through PrepareDIB, pictures are held in sRGB; otherwise they go to the monitor's
  // profile now.
  const bool drawTransform = (m_dwFlags & kIcmEnabled) && !(m_dwFlags & kIcmOutsideDC);
  const ColorProfile destination = drawTransform ? ColorProfile::srgb() : displayProfile(*this);
  // No proof profile is set, as proofing belongs to drawing.
  ColorTransformPlan plan;
  plan.source = &embedded;
  plan.destination = &destination;
  plan.intent = m_nRenderIntent;
  HDIB result = TransformDIB(dib, plan);
  // Only a failed transform is reported; the earlier refusals return null silently. Quiet sends
  // the text to the codec report instead of a message box.
  if (!result) {
    const QString text = QStringLiteral("TransformDIBOutsideDC : CreateColorTransform failed");
    if (quiet)
      ReportCodecError(nullptr, text);
    else
      ShowErrorBox(m_pWnd, text);
  }
  return result;
}
