// The program's setup sheet: what it copies into its pages when it opens, and what it stores and
// writes on OK, page by page, in the profile's value forms.
#include "settings/setupsheet.h"

#include <QtCore/QSet>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>

#include "core/app.h"
#include "core/docview.h"
#include "core/listviewcolumn.h"
#include "core/services.h"
#include "core/valueforms.h"
#include "platform/appevents.h"
#include "platform/messageservice.h"
#include "platform/profilestore.h"
#include "resources/ids.h"
#include "resources/ids/scriptwindow_ids.h"
#include "settings/setuppages.h"
#include "slideshow/transitionlist.h"
#include "windows/mydialog.h"

namespace {

// The hint that tells the album windows the default list columns changed.
constexpr std::intptr_t kColumnsChangedHint = 5;

// The "UseNavigation" bits the pages show.
namespace Nav {
// Each name stands for one bit, so the pages can share the word and SetBit can change one without
// touching the rest. NoWaitVideo has the opposite sense of the page's m_bWaitVideo and is
// therefore negated both on loading and on storing.
constexpr int Space = 0x1, Mouse = 0x2, Joystick = 0x4, SuspendSaver = 0x8, IgnoreErrors = 0x10, NoWaitVideo = 0x20,
              ReverseDrop = 0x40, Windowed = 0x400;
}

// Bits other than the given one keep their value, also those that no page shows: 0x41 with bit
// 0x40 off becomes 0x1, and with bit 0x2 on it becomes 0x43.
void SetBit(int &word, int bit, bool on) { word = on ? word | bit : word & ~bit; }

// Writes of one OK, gathered so that the profile file is replaced once per step.
class ProfileWrites {
 public:
  // Holds a reference, not a copy, so that Put sees settings assigned after the construction; the
  // settings must outlive this object.
  explicit ProfileWrites(const AppSettings &settings) : m_settings(settings) {}
  // Formats the setting's value at the moment of the call, so the new value must be assigned
  // before its Put.
  void Put(SettingId id) {
    const SettingRow &row = SettingsTable::Row(id);
    m_changes.append({row.Section(), row.Key(), row.text(m_settings)});
  }
  // For a value whose text is to be kept as the user typed it instead of being formatted from the
  // setting.
  void PutText(SettingId id, const QString &text) {
    const SettingRow &row = SettingsTable::Row(id);
    m_changes.append({row.Section(), row.Key(), text});
  }
  // For keys made up at run time that are not looked up in the settings table, such as the
  // joystick buttons and the transitions.
  void PutRaw(const QString &section, const QString &key, const QString &text) { m_changes.append({section, key, text}); }
  // Clearing the list lets the same object gather the next step. The destructor does not flush, so
  // changes put after the last Flush are lost.
  void Flush() {
    if (!m_changes.isEmpty()) ProfileStore::instance().apply(m_changes);
    m_changes.clear();
  }

 private:
  const AppSettings &m_settings;
  QList<ProfileStore::Change> m_changes;
};

// The application's value when the page can show it, else the table's default; the keys whose
// values were replaced are gathered for one report.
struct RangeCheck {
  // Default-constructed settings, from which a table row formats the default value of its key.
  const AppSettings defaults;
  QStringList bad;
  // Both limits are allowed. A JPEGQuality of 150 against 0 to 100 adds a line with the key, 150
  // and the default's text to the report, and the default is returned. The default goes through
  // its text form, so this suits only rows whose text is a plain whole number.
  int operator()(SettingId id, int value, int low, int high) {
    if (value >= low && value <= high) return value;
    const SettingRow &row = SettingsTable::Row(id);
    bad << QStringLiteral("%1 = %2 (%3)").arg(row.Key()).arg(value).arg(row.DefaultText());
    return row.text(defaults).toInt();
  }
};

// Tells the open Run script windows of the main frame to take the new script font and colours;
// each does so when it gets to the posted command.
void RefreshRunScriptWindows() {
  QWidget *frame = g_pMainFrame ? g_pMainFrame->GetWindow() : nullptr;
  if (!frame) return;
  // The top-level widgets include windows of other kinds and other parents, so the class, the
  // parent and the dialog id are all tested before a window gets the command.
  for (QWidget *window : QApplication::topLevelWidgets()) {
    const auto *dialog = qobject_cast<CMyDialog *>(window);
    if (dialog && dialog->parentWidget() == frame && dialog->GetDialogId() == ids::IDD_RUN_SCRIPT)
      PostCommandMessage(window, ids::ID_SCRIPT_SETTINGS_CHANGED);
  }
}

}  // namespace

SetupSheetHooks &SetupHooks() {
  // Made on the first call and kept until the program ends, so all callers share and may change
  // the same object.
  static SetupSheetHooks hooks;
  return hooks;
}

// Creates the pages and adds them; their members still have their initial values until
// OnInitDialog calls LoadPages.
CSetupPropSheet::CSetupPropSheet(const QString &caption, QWidget *parent, int firstPage)
    : CMyPropSheet(caption, parent, firstPage) {
  m_pFiles = new CSetupFilesPage;
  m_pPrinter = new CSetupPrinterPage;
  m_pSlideshow = new CSetupSlideshowPage;
  m_pColor = new CSetupColorPage;
  m_pTransitions = new CSetupTransitionsPage;
  m_pMonitors = new CSetupMonitorsPage;
  m_pQPX = new CSetupQPXPage;
  m_pListView = new CSetupListViewPage;
  // Without an Apply button, OK is the one command that stores the pages.
  SetHeaderFlags((HeaderFlags() | PSH_USEHICON | PSH_NOAPPLYNOW) & ~PSH_HASHELP);
  // The element type is spelled out because the pointers have different classes, from which a
  // plain braced list could not deduce a common type. The order here is the order in which the
  // sheet gets its pages.
  for (CMyPropPage *p : std::initializer_list<CMyPropPage *>{m_pFiles, m_pPrinter, m_pSlideshow, m_pColor, m_pTransitions,
                                                             m_pMonitors, m_pQPX, m_pListView})
    AddPage(p);
  setSizeGripEnabled(true);
}

CSetupPropSheet::~CSetupPropSheet() = default;

// Copies the settings into the page members. A number outside its page's range is replaced by the
// default in the page alone; the application's own value stays as it is until StorePages runs.
void CSetupPropSheet::LoadPages() {
  const AppSettings &s = theApp.settings();
  RangeCheck ranged;
  CSetupFilesPage &f = *m_pFiles;
  f.m_strEditorApp = s.strEditorApp;
  f.m_nJPEGQuality = ranged(SettingId::JPEGQuality, s.nJPEGQuality, 0, 100);
  f.m_bProgressive = s.nJPEGProgressive != 0;
  f.m_bNoChromaSubsampling = s.nJPEGNoChromaSubsampling != 0;
  f.m_bGIFInterlaced = s.nGIFInterlaced != 0;
  f.m_bPNGInterlaced = s.nPNGInterlaced != 0;
  f.m_bReverseDrop = s.nUseNavigation & Nav::ReverseDrop;
  f.m_strDateTimeFormat = s.strDateTimeFormat;
  // 100 (the program's own resampler) is not offered but is kept; other values read as the default.
  f.m_nStretchMode = s.nStretchMode == 100 ? 100 : ranged(SettingId::StretchMode, s.nStretchMode, 1, 4);

  CSetupPrinterPage &p = *m_pPrinter;
  p.m_nSlideSizePrt = ranged(SettingId::SlideSizePrt, s.nSlideSizePrt, 1, 200);
  const int margins[4] = {s.rcMargins.left, s.rcMargins.top, s.rcMargins.right, s.rcMargins.bottom};
  const AppSettings &d = ranged.defaults;
  const int defaultMargins[4] = {d.rcMargins.left, d.rcMargins.top, d.rcMargins.right, d.rcMargins.bottom};
  bool marginsBad = false;
  // The margins are judged together: with 10, 10, 600, 10 the third is over 500, so all four fall
  // back to their defaults and one line is reported for the whole rectangle.
  for (int i = 0; i < 4; ++i) marginsBad |= margins[i] < 0 || margins[i] > 500;
  for (int i = 0; i < 4; ++i) p.m_nMargins[i] = marginsBad ? defaultMargins[i] : margins[i];
  if (marginsBad)
    ranged.bad << QStringLiteral("Margins = %1 (%2)").arg(RectToString(s.rcMargins), SettingsTable::Row(SettingId::Margins).DefaultText());
  p.m_fonts[0] = s.lfFontPrtTh;
  p.m_fonts[1] = s.lfFontPrtCmt;
  p.m_fonts[2] = s.lfFontPrtFooter;
  p.m_strDS[0] = s.strPrintTitleDS;
  p.m_strDS[1] = s.strPrintPageNumDS;
  p.m_strDS[2] = s.strPrintThDS;
  p.m_bUseThumbnails = s.nPrintUseTh != 0;
  p.m_bTransparent = s.nUseTranspBackgroundPrt != 0;

  CSetupSlideshowPage &v = *m_pSlideshow;
  const int nav = s.nUseNavigation;
  v.m_bSpace = nav & Nav::Space;
  v.m_bMouse = nav & Nav::Mouse;
  v.m_bJoystick = nav & Nav::Joystick;
  v.m_bSuspendSaver = nav & Nav::SuspendSaver;
  v.m_bIgnoreErrors = nav & Nav::IgnoreErrors;
  v.m_bWaitVideo = !(nav & Nav::NoWaitVideo);
  v.m_bWindowed = nav & Nav::Windowed;
  v.m_nAutoHide = ranged(SettingId::AutoHideMouse, s.nAutoHideMouse, 0, 99);
  // The check box has no setting of its own: 0 means that the pointer is not hidden, and a
  // positive number checks the box. StorePages turns an unchecked box back into 0.
  v.m_bAutoHide = v.m_nAutoHide > 0;
  v.m_strRect = RectToString(s.rcFullScreen);
  v.m_nMultiX = ranged(SettingId::MultiX, s.nMultiX, 1, 20);
  v.m_nMultiY = ranged(SettingId::MultiY, s.nMultiY, 1, 20);
  v.m_nMultiPercentage = ranged(SettingId::MultiPercentage, s.nMultiPercentage, 1, 100);
  v.m_nMultiSubMode = s.nMultiSubMode;
  v.m_nLineScroll = ranged(SettingId::LineScroll, s.nLineScroll, 1, 50);
  v.m_nPageScroll = ranged(SettingId::PageScroll, s.nPageScroll, 1, 200);
  v.m_nWheelScroll = ranged(SettingId::WheelScroll, s.nWheelScroll, 1, 200);
  v.m_nJoystickScroll = ranged(SettingId::JoystickScroll, s.nJoystickScroll, 1, 200);
  v.m_nJoystick = ranged(SettingId::NumJoystick, s.nJoystick, 0, 1);
  // Copies the whole map, so edits on the page do not reach the application's commands before OK.
  v.m_joyCommands = theApp.input().pJoyCommands;

  CSetupColorPage &c = *m_pColor;
  // The order must match the index order of m_colors and the targets array in StorePages; a swap
  // in one place would store a colour under another setting.
  const COLORREF colors[10] = {s.clrColorThBk,          s.clrColorThSelBk,       s.clrColorThText,
                               s.clrColorThCurTxt,      s.clrColorScriptNormal,  s.clrColorScriptBk,
                               s.clrColorScriptComment, s.clrColorScriptKeyword, s.clrColorScriptString,
                               s.clrColorScriptNumber};
  std::copy(std::begin(colors), std::end(colors), c.m_colors);
  c.m_nThumbSize = ranged(SettingId::ThumbSize, s.nThumbSize, 10, 320);
  c.m_nSlideSize = ranged(SettingId::SlideSize, s.nSlideSize, 10, 320);
  c.m_nTemplate = s.nDefaultCFTemplate;
  c.m_scriptFont = s.lfScriptFont;

  // A type other than 1 is taken as 0 without a report.
  m_pMonitors->m_nUseMonitorType = s.nUseMonitorType == 1 ? 1 : 0;
  m_pMonitors->m_nUseTheseMonitors = s.nUseTheseMonitors;

  // Each setting that did not read is told once in a run of the program.
  static QSet<QString> reported;
  // The whole line is remembered, value included, so the same key is reported again if it later
  // holds a different bad value.
  QStringList fresh;
  for (const QString &line : ranged.bad)
    if (!reported.contains(line)) {
      reported.insert(line);
      fresh << line;
    }
  if (!fresh.isEmpty())
    MessageService::show(theApp.LoadString(ids::IDS_SETUP_BAD_PROFILE).arg(fresh.join(QLatin1Char('\n'))),
                         theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONWARNING, this);
}

bool CSetupPropSheet::OnInitDialog() {
  // Tabs named by the language file, where it names them.
  if (theApp.HasLanguageLibrary())
    for (int i = 0; i < GetPageCount(); ++i)
      if (std::optional<QString> text = theApp.m_hLangDll->string(GetPage(i)->GetTemplateId()); text && !text->isEmpty())
        GetPage(i)->setWindowTitle(text->left(255));
  // The members and the list of file kinds are filled before the base class does its part, so that
  // a page opened there finds its values ready.
  LoadPages();
  // The checked kinds live in the list widget and not in a member. StorePages reads them even if
  // the Files page was not opened, so without this call OK would store an unfilled list.
  m_pFiles->FillFileKinds(theApp.settings().nFileTypes);
  const bool result = CMyPropSheet::OnInitDialog();
  // The tabs stay in one row and scroll.
  if (auto *tabs = findChild<QTabWidget *>()) {
    // With scroll buttons, tabs that do not fit are reached by scrolling, and without expanding
    // they keep their natural width.
    tabs->setUsesScrollButtons(true);
    tabs->tabBar()->setExpanding(false);
  }
  return result;
}

// The order matters: ReadOpenedPages first moves the controls into the members, and the size check
// then compares those. A thumbnail size of 120 with a slide size of 96 is refused. An unopened
// Colors page is not checked, as its values are not stored.
bool CSetupPropSheet::ValidateOpenedPages() {
  return ReadOpenedPages(*this) &&
         (!m_pColor->IsOpened() || CheckSlideSize(*this, m_pColor, m_pColor->m_nThumbSize, m_pColor->m_nSlideSize));
}

// Expects that ValidateOpenedPages has just succeeded. Each step assigns the settings first, then
// gathers their texts and flushes them. Apart from Files, a page that was not opened leaves its
// settings alone.
void CSetupPropSheet::StorePages() {
  AppSettings &s = theApp.settings();
  ProfileWrites out(s);

  // Files: always, as the first page always exists.
  const CSetupFilesPage &f = *m_pFiles;
  s.strEditorApp = f.m_strEditorApp;
  s.nJPEGQuality = f.m_nJPEGQuality;
  s.nJPEGProgressive = f.m_bProgressive;
  s.nJPEGNoChromaSubsampling = f.m_bNoChromaSubsampling;
  s.nGIFInterlaced = f.m_bGIFInterlaced;
  s.nPNGInterlaced = f.m_bPNGInterlaced;
  s.strDateTimeFormat = f.m_strDateTimeFormat;
  s.nStretchMode = f.m_nStretchMode;
  s.nFileTypes = f.CheckedFileKinds();
  for (SettingId id : {SettingId::EditorApp, SettingId::FileTypes, SettingId::JPEGQuality, SettingId::JPEGProgressive,
                       SettingId::JPEGNoChromaSubsampling, SettingId::GIFInterlaced, SettingId::PNGInterlaced})
    out.Put(id);
  // Only the word in memory changes here; its Put waits until the slideshow page has set its bits
  // in the same word.
  SetBit(s.nUseNavigation, Nav::ReverseDrop, f.m_bReverseDrop);
  out.Put(SettingId::DateTimeFormat);
  out.Put(SettingId::StretchMode);
  out.Flush();
  theApp.ApplyPictureSettings();

  // The favourites in the page's order: added from the last, each Add puts its path first.
  if (RecentFileList *favorites = theApp.recent().pFavorites.get()) {
    while (favorites->GetSize() > 0 && !favorites->Files().isEmpty()) favorites->Remove(0);
    // For a page order of A, B, C the calls add C, B, A, which leaves A at the front.
    for (qsizetype i = f.m_favorites.size() - 1; i >= 0; --i) favorites->Add(f.m_favorites[i]);
    favorites->WriteList();
  }

  // An unopened page may hold defaults that LoadPages put in place of out-of-range values; storing
  // them would replace settings the user has not seen.
  if (m_pPrinter->IsOpened()) {
    const CSetupPrinterPage &p = *m_pPrinter;
    s.nSlideSizePrt = p.m_nSlideSizePrt;
    s.rcMargins = RECT{p.m_nMargins[0], p.m_nMargins[1], p.m_nMargins[2], p.m_nMargins[3]};
    s.lfFontPrtTh = p.m_fonts[0];
    s.lfFontPrtCmt = p.m_fonts[1];
    s.lfFontPrtFooter = p.m_fonts[2];
    s.strPrintTitleDS = p.m_strDS[0];
    s.strPrintPageNumDS = p.m_strDS[1];
    s.strPrintThDS = p.m_strDS[2];
    s.nPrintUseTh = p.m_bUseThumbnails;
    s.nUseTranspBackgroundPrt = p.m_bTransparent;
    for (SettingId id : {SettingId::SlideSizePrt, SettingId::Margins, SettingId::FontPrtTh, SettingId::FontPrtCmt,
                         SettingId::FontPrtFooter, SettingId::PrintTitleDS, SettingId::PrintPageNumDS, SettingId::PrintThDS,
                         SettingId::PrintUseTh, SettingId::UseTranspBackgroundPrt})
      out.Put(id);
  }

  if (m_pSlideshow->IsOpened()) {
    const CSetupSlideshowPage &v = *m_pSlideshow;
    SetBit(s.nUseNavigation, Nav::Space, v.m_bSpace);
    SetBit(s.nUseNavigation, Nav::Mouse, v.m_bMouse);
    SetBit(s.nUseNavigation, Nav::Joystick, v.m_bJoystick);
    SetBit(s.nUseNavigation, Nav::SuspendSaver, v.m_bSuspendSaver);
    SetBit(s.nUseNavigation, Nav::IgnoreErrors, v.m_bIgnoreErrors);
    SetBit(s.nUseNavigation, Nav::NoWaitVideo, !v.m_bWaitVideo);
    SetBit(s.nUseNavigation, Nav::Windowed, v.m_bWindowed);
    // The rectangle as typed, and only when it reads as another rectangle.
    const RECT typed = StringToRect(v.m_strRect);
    if (!(typed == s.rcFullScreen)) {
      s.rcFullScreen = typed;
      out.PutText(SettingId::FullScreenRect, v.m_strRect);
    }
    s.nAutoHideMouse = v.m_bAutoHide ? v.m_nAutoHide : 0;
    s.nMultiX = v.m_nMultiX;
    s.nMultiY = v.m_nMultiY;
    s.nMultiPercentage = v.m_nMultiPercentage;
    s.nMultiSubMode = v.m_nMultiSubMode;
    s.nLineScroll = v.m_nLineScroll;
    s.nPageScroll = v.m_nPageScroll;
    s.nWheelScroll = v.m_nWheelScroll;
    s.nJoystickScroll = v.m_nJoystickScroll;
    s.nJoystick = v.m_nJoystick;
    for (SettingId id : {SettingId::AutoHideMouse, SettingId::MultiX, SettingId::MultiY, SettingId::MultiPercentage,
                         SettingId::MultiSubMode, SettingId::LineScroll, SettingId::PageScroll, SettingId::WheelScroll,
                         SettingId::JoystickScroll, SettingId::NumJoystick})
      out.Put(id);
    // As many entries as the application's map has.
    std::vector<JoyCommand> &map = theApp.input().pJoyCommands;
    // Bounded by both lengths: the application's map does not grow, and entries beyond the page's
    // copy stay as they are.
    for (std::size_t i = 0; i < map.size() && i < v.m_joyCommands.size(); ++i) {
      map[i] = v.m_joyCommands[i];
      // The key uses the joystick number assigned just above. With joystick 1, command 7 and a
      // button mask of 4, the entry is Joy1CmdBtn7 with the text 4.
      out.PutRaw(QStringLiteral("Settings"), QStringLiteral("Joy%1CmdBtn%2").arg(s.nJoystick).arg(map[i].nCommand),
                 QString::number(map[i].dwButtons));
    }
  }
  // Outside the slideshow block because the reverse drop bit of the Files page is in this word
  // too, and must be written even when the slideshow page was not opened.
  out.Put(SettingId::UseNavigation);

  if (m_pColor->IsOpened()) {
    const CSetupColorPage &c = *m_pColor;
    COLORREF *targets[10] = {&s.clrColorThBk,          &s.clrColorThSelBk,       &s.clrColorThText,
                             &s.clrColorThCurTxt,      &s.clrColorScriptNormal,  &s.clrColorScriptBk,
                             &s.clrColorScriptComment, &s.clrColorScriptKeyword, &s.clrColorScriptString,
                             &s.clrColorScriptNumber};
    for (int i = 0; i < 10; ++i) *targets[i] = c.m_colors[i];
    s.nThumbSize = c.m_nThumbSize;
    s.nSlideSize = c.m_nSlideSize;
    s.nDefaultCFTemplate = c.m_nTemplate;
    s.lfScriptFont = c.m_scriptFont;
    for (SettingId id : {SettingId::ColorThBk, SettingId::ColorThSelBk, SettingId::ColorThText, SettingId::ColorThCurTxt,
                         SettingId::ThumbSize, SettingId::SlideSize, SettingId::DefaultCFTemplate, SettingId::ScriptFont,
                         SettingId::ColorScriptNormal, SettingId::ColorScriptBk, SettingId::ColorScriptComment,
                         SettingId::ColorScriptKeyword, SettingId::ColorScriptString, SettingId::ColorScriptNumber})
      out.Put(id);
  }
  // Writes the printer, slideshow and colour changes together with the navigation word in one
  // replacement of the profile file.
  out.Flush();
  if (m_pColor->IsOpened()) RefreshRunScriptWindows();

  if (m_pListView->IsOpened() && m_bColumnsChanged) {
    // The application's list owns its columns through plain pointers. Deleting them leaves
    // dangling pointers in the list, so it must be cleared at once and then filled with new heap
    // copies of the page's columns.
    qDeleteAll(theApp.m_listColumns);
    theApp.m_listColumns.clear();
    for (const ListViewColumn &column : m_pListView->Columns()) theApp.m_listColumns.append(new ListViewColumn(column));
    theApp.SaveListViewCols();
    // Comes last, when the new columns are in place, because the old column objects no longer
    // exist.
    theApp.UpdateAllDocuments(kColumnsChangedHint);
  }

  if (m_pMonitors->IsOpened()) {
    s.nUseMonitorType = m_pMonitors->m_nUseMonitorType;
    s.nUseTheseMonitors = m_pMonitors->m_nUseTheseMonitors;
    out.Put(SettingId::UseMonitorType);
    out.Put(SettingId::UseTheseMonitors);
    // The two settings are assigned and written before the new selection is applied.
    out.Flush();
    theApp.ApplyMonitorSelection(true);
    if (theApp.m_bICMAvailable) theApp.m_icm.SaveSettings();
  }

  if (m_pTransitions->IsOpened()) {
    QListWidget *list = m_pTransitions->List();
    for (int i = 0; i < list->count(); ++i) {
      TransitionInfo *entry = TransitionFromItemData(list->item(i)->data(Qt::UserRole));
      if (!entry) continue;
      // Changes the enabled bit alone and keeps the transition's other flags. The profile then
      // gets the whole word as a decimal number under the transition's display name.
      entry->flags = list->item(i)->checkState() == Qt::Checked ? entry->flags | TransitionInfo::kEnabled
                                                                : entry->flags & ~TransitionInfo::kEnabled;
      out.PutRaw(QString(kTransitionsSection), entry->displayName, QString::number(entry->flags));
    }
    out.Flush();
  }
}

// A refused OK still returns true: the command has been dealt with, and the sheet stays open for
// the user to correct the value. Other commands go to the base class without storing anything
// here.
bool CSetupPropSheet::OnCommand(int id) {
  if (id == ids::IDOK) {
    if (!ValidateOpenedPages()) return true;
    StorePages();
    done(id);
    return true;
  }
  return CMyPropSheet::OnCommand(id);
}

int RunSetupSheet(QWidget *parent, int firstPage) {
  const QString caption = theApp.LoadString(ids::IDS_SETUP_CAPTION);
  // The sheet lives on the stack for the length of the modal run; an empty caption from the
  // resources is replaced by the built-in English one.
  CSetupPropSheet sheet(caption.isEmpty() ? QStringLiteral("Quirvel setup") : caption, parent, firstPage);
  return sheet.DoModal();
}
