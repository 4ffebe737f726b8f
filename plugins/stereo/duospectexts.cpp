// The stereo plug-in's string table.
#include "plugins/stereo/duospectexts.h"

#include "automation/pluginhost/qpx.h"
#include "core/moduleversion.h"
#include "plugins/stereo/duospechost.h"
#include "plugins/stereo/duospecsettings.h"

namespace duospec {

namespace {

// Keeps the plug-in's texts in a constant table of ids and UTF-16 strings, and builds the list of
// processing types from part of it. Text looks up a single id. ProcessingTypeNames walks the range
// of list ids, asks the program for each text first, falls back on Text, and hands the result to
// ParseTypeString, which splits it into a name and a code.
struct Entry {
  unsigned id;
  const char16_t *text;
};

// The ids from 1510 on set the order of the list, while the number after the bar is the
// ProcessType value, so the two need not run alike: 1515 stands sixth and carries code 9. An entry
// is listed only if its id lies between kFirstTypeString and kLastTypeString.
const Entry kTexts[] = {
    {qpx::kSignature, qpx::kSignatureText},
    // 2, the lowest program version accepted, is the version this plug-in is built with.
    {qpx::kFlags, u"4156"},
    {qpx::kName, u"QPX_Duospec"},
    {qpx::kTitle, u"JPS file processor plugin for Quirvel"},
    {qpx::kDescription,
     u"Processes JPS stereo files for viewing. A JPS file holds the two pictures of a stereo pair side by side, "
     u"usually in crossed-vision order (the right picture on the left). This plug-in turns them into a parallel "
     u"view, over/under, an anaglyph or another stereo display form."},
    {qpx::kFreeText, u"Duospec: stereo pairs for glasses, shutter glasses, stereo screens and two projectors."},
    {1510, u"Side by side (parallel or crossed view)|0"},
    {1511, u"One picture (monoscopy)|1"},
    {1512, u"Over / Under (KMQ, ViewMagic, sync doubling)|2"},
    {1513, u"Gray anaglyph (red-cyan glasses)|3"},
    {1514, u"Color anaglyph (red-cyan glasses)|4"},
    {1515, u"Half-Color anaglyph (desaturated, red-cyan glasses)|9"},
    {1516, u"Yellow-Blue anaglyph (yellow-blue glasses)|5"},
    {1517, u"Half-Color anaglyph (desaturated, yellow-blue glasses)|18"},
    {1518, u"Green-Magenta anaglyph (green-magenta glasses or polarized LCD)|10"},
    {1519, u"Color anaglyph but with red right channel used for the green channel|6"},
    {1520, u"Red-cyan anaglyph using Dubois algorithm (red-cyan glasses)|11"},
    {1521, u"Red-cyan anaglyph using ImreDub algorithm (red-cyan glasses)|17"},
    {1522, u"Horizontally interlaced (LCS shutter glasses)|7"},
    {1523, u"Vertically interlaced (autostereoscopic screen)|8"},
    {1524, u"Vertically interlaced (autostereoscopic screen, sub-pixel mode, Sharp 3D display)|14"},
    {1525, u"Split red-cyan anaglyph|12"},
    {1526, u"Split red-cyan anaglyph and convert to gray scale|13"},
    {1527, u"Cut and Send (server mode)|15"},
    {1528, u"Cut and Send (client mode)|16"},
    {1529, u"Super 3D Station|19"},
    {1530, u"Combined parallel and crossed-eye (3 pictures RLR or LRL)|20"},
    {1531, u"Double layer LCD screen with sub-pixel polarization (iZ3D)|21"},
    {1532, u"3-D DLP\u00ae HDTV checkerboard interlacing|22"},
    {1533, u"Horizontally interlaced (variant with half height resizing)|23"},
    {1534, u"Side by side, horizontally compressed. Half frame|24"},
};

}  // namespace

QString Text(unsigned id) {
  // This id has no row in the table, so it must be answered before the search, which would give an
  // empty text.
  if (id == qpx::kMinVersion) return GetModuleVersionString();
  for (const Entry &e : kTexts)
    if (e.id == id) return QString::fromUtf16(e.text);
  return QString();
}

// Cuts at the first bar, so "Super 3D Station|19" gives that name and code 19. Without a bar the
// whole text is the name and the code is 0, which is kSideBySide. An empty text leaves *out
// untouched.
bool ParseTypeString(const QString &text, ProcessingTypeName *out) {
  if (text.isEmpty()) return false;
  const qsizetype bar = text.indexOf(QLatin1Char('|'));
  out->name = bar < 0 ? text : text.left(bar);
  out->code = bar < 0 ? 0 : LeadingInt(text.mid(bar + 1));
  return true;
}

QList<ProcessingTypeName> ProcessingTypeNames() {
  QList<ProcessingTypeName> types;
  for (unsigned id = kFirstTypeString; id <= kLastTypeString; ++id) {
    QString text = HostLoadString(id);
    if (text.isEmpty()) text = Text(id);
    ProcessingTypeName type;
    // An id without a text is left out, so a position in the list must not be taken for an offset
    // into the ids.
    if (ParseTypeString(text, &type)) types << type;
  }
  return types;
}

}  // namespace duospec
