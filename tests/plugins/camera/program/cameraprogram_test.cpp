// The camera plug-in QPX_DareVir as the program loads it from its plug-in folder: the host's checks
// pass with the version it was built with; a folder of camera JPEGs added to an album fills the
// album's custom fields, which the list window shows in its columns (a screenshot goes to the test
// output); reloading a changed picture reads it again; its set-up dialog runs over the program.
#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include "automation/pluginhost/hostexports.h"
#include "automation/pluginhost/pluginhost.h"
#include "core/albumdoc.h"
#include "core/app.h"
#include "core/fielddef.h"
#include "core/picture.h"
#include "core/xtensionextras.h"
#include "core/xtensionlist.h"
#include "resources/ids.h"
#include "settings/setupsheet.h"
#include "tests/plugins/camera/cameratestkit.h"
#include "tests/windows/viewtest.h"
#include "windows/childframe.h"
#include "windows/commands/commandrouter.h"
#include "windows/listpicmodel.h"
#include "windows/listpicview.h"
#include "windows/mainframe.h"
#include "windows/quirvelview.h"

namespace {

using namespace camera_test;

QString BuiltPluginFolder() { return testing_support::binaryDir() + QStringLiteral("/lib/quirvel/plugins"); }

void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A camera JPEG: a real picture with this Exif data in front of it.
QByteArray CameraJpeg(const ExifSpec &spec, int seed) {
  const QByteArray picture = PictureJpeg(64, 48, seed);
  return picture.left(2) + Segment(0xE1, BuildExifData(spec)) + picture.mid(2);
}

ExifSpec Shot(bool big, const char *model, const char *taken, std::uint32_t exposureDenominator, std::uint32_t fTenths,
              unsigned flash, std::uint32_t focalTenths, unsigned iso) {
  ExifSpec spec;
  spec.bigEndian = big;
  const ExifWriter w(big);
  spec.ifd0 = {ExifWriter::ascii(0x010F, "Corvantis"), ExifWriter::ascii(0x0110, model)};
  spec.exif = {w.rational(0x829A, 1, exposureDenominator), w.rational(0x829D, fTenths, 10),
               ExifWriter::ascii(0x9003, taken), w.shortEntry(0x9209, flash), w.rational(0x920A, focalTenths, 10),
               w.shortEntry(0x8827, iso)};
  return spec;
}

class CameraPluginProgram : public view_test::ViewFixture {
 protected:
  void SetUp() override {
    // The program's functions stay in the test program, as in the program, for the plug-in to bind.
    std::size_t exported = 0;
    ASSERT_NE(HostExports(&exported), nullptr);
    // A first start: the program's plug-in folder is scanned.
    theApp.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("FirstStarted"), QStringLiteral("1"));
    InstallPluginHost(BuiltPluginFolder());
    ViewFixture::SetUp();
    plugin = theApp.FindXtension(QStringLiteral("Qpx_DareVir"));
    ASSERT_NE(plugin, nullptr);
  }
  void TearDown() override {
    ViewFixture::TearDown();
    Services().loadXtensions = nullptr;
    SetupHooks().loadXtension = nullptr;
    SetupHooks().xtensionFolder = nullptr;
  }

  // Opens a list window of the album with a column for each field.
  CListPicView *OpenList(CQuirvelView *thumbs, const QStringList &fields) {
    thumbs->setFocus();
    EXPECT_TRUE(CommandRouter::Instance().Execute(ids::ID_NEW_LIST_WINDOW));
    auto *list = dynamic_cast<CListPicView *>(ActiveChild()->GetActiveView());
    if (!list) return nullptr;
    Settle();
    list->OnInitialUpdate();
    CQuirvelDoc *album = Album(thumbs);
    album->listColumns.clear();
    ListViewColumn name;
    name.sHeader = QStringLiteral("Name");
    name.sDisplayString = QStringLiteral("%FN");
    name.nWidth = 90;
    album->listColumns << name;
    for (const QString &field : fields) {
      const FieldDef *def = album->FindCustomFieldByName(field);
      if (!def) continue;
      const int id = def->nKeyID;
      ListViewColumn column;
      column.sHeader = field;
      column.sDisplayString = QStringLiteral("%C") + QChar(id < 10 ? '0' + id : 'A' + id - 10);
      column.nWidth = 80;
      album->listColumns << column;
    }
    album->UpdateAllViews(nullptr, UpdateHint::General);
    Settle();
    return list;
  }
  static QStringList Row(CListPicView *list, int row) {
    QStringList cells;
    for (int column = 0; column < list->Proxy()->columnCount(); ++column)
      cells << list->Proxy()->index(row, column).data().toString();
    return cells;
  }

  QuirvelXtension *plugin = nullptr;
};

TEST_F(CameraPluginProgram, LoadsFromThePluginFolderAsTheProgramsOwnVersion) {
  EXPECT_EQ(plugin->m_nFlags, 0x1001u);
  EXPECT_EQ(plugin->LoadText(2), theApp.m_strVersion);
  EXPECT_EQ(plugin->LoadText(5), QStringLiteral("Digital still camera image information extractor"));
  auto *extras = dynamic_cast<XtensionExtras *>(plugin);
  ASSERT_NE(extras, nullptr);
  EXPECT_TRUE(extras->HasSetup());
  // It asks for nothing but the calls after pictures are added.
  EXPECT_EQ(extras->GetState(), 0);
  EXPECT_FALSE(plugin->GetResultText().has_value());
  EXPECT_EQ(plugin->Execute(QStringLiteral("anything")), 0);
}

TEST_F(CameraPluginProgram, AFolderOfCameraPicturesFillsTheFieldsTheListWindowShows) {
  CQuirvelView *thumbs = NewAlbumView();
  ASSERT_NE(thumbs, nullptr);
  CQuirvelDoc *album = Album(thumbs);
  const QStringList fields{"Date", "Time", "Shutter", "Aperture", "Flash", "Zoom", "ISO", "Make"};
  for (const QString &field : fields)
    album->AppendCustomField(field, field == "Date" ? kFieldDate : field == "Time" ? kFieldTime : kFieldText);

  testing_support::TempDir folder;
  ASSERT_TRUE(folder.write("harbour.jpg", CameraJpeg(Shot(false, "Model Seven", "2021:07:14 10:11:12", 125, 28, 0x19, 63, 100), 1)));
  ASSERT_TRUE(folder.write("bridge.jpg", CameraJpeg(Shot(true, "Model Eight", "2019:12:31 23:59:59", 4000, 80, 0x10, 500, 3200), 2)));
  ASSERT_TRUE(folder.write("market.JPG", CameraJpeg(Shot(false, "Model Seven", "2002:05:06 07:08:09", 2, 160, 0x1, 180, 64), 3)));
  ASSERT_TRUE(folder.write("plain.jpg", PictureJpeg(40, 30, 4)));
  thumbs->AddFolder(folder.path(), false, 0);
  Settle();
  ASSERT_EQ(album->RecountPictures(), 4);

  CListPicView *list = OpenList(thumbs, fields);
  ASSERT_NE(list, nullptr);
  list->SortByColumn(0, Qt::AscendingOrder);
  Settle();
  QStringList rows;
  for (int row = 0; row < list->Proxy()->rowCount(); ++row) rows << Row(list, row).join(QLatin1Char('|'));
  // Dates and times show as the album shows its date and time fields; the texts as they are.
  ASSERT_EQ(rows.size(), 4) << rows.join("\n").toStdString();
  EXPECT_TRUE(rows[0].startsWith("bridge.jpg|")) << rows[0].toStdString();
  EXPECT_TRUE(rows[0].endsWith("|1/4000|8|N|50|3200|Corvantis")) << rows[0].toStdString();
  EXPECT_TRUE(rows[1].endsWith("|1/125|2.8|Y|6|100|Corvantis")) << rows[1].toStdString();
  EXPECT_TRUE(rows[2].endsWith("|1/2|16|Y|18|64|Corvantis")) << rows[2].toStdString();
  EXPECT_EQ(rows[3], "plain.jpg||||||||");
  // The date and time fields hold the shot's day and time of day.
  MyPicture *harbour = album->FindPictureByPath(folder.file("harbour.jpg"));
  ASSERT_NE(harbour, nullptr);
  const CustomFieldValue *date = harbour->findCustomField(album->FindCustomFieldByName("Date")->nKeyID);
  const CustomFieldValue *time = harbour->findCustomField(album->FindCustomFieldByName("Time")->nKeyID);
  ASSERT_TRUE(date && time);
  EXPECT_EQ(date->lTime, DayAt(2021, 7, 14));
  EXPECT_EQ(time->lTime, 10 * 3600 + 11 * 60 + 12);

  Frame()->resize(1000, 520);
  list->Grid()->resizeColumnsToContents();
  Settle();
  const QImage shot = Frame()->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("camera-fields-list.png"))));

  // A picture whose file changed is read again when the view updates it.
  ASSERT_TRUE(folder.write("plain.jpg", CameraJpeg(Shot(true, "Model Nine", "2024:02:29 12:00:00", 60, 40, 0x0, 240, 400), 5)));
  MyPicture *plain = album->FindPictureByPath(folder.file("plain.jpg"));
  ASSERT_NE(plain, nullptr);
  thumbs->UpdateThumbnail(plain, 0, true);
  album->UpdateAllViews(nullptr, UpdateHint::General);
  Settle();
  QString shutter;
  for (int row = 0; row < list->Proxy()->rowCount(); ++row)
    if (Row(list, row).value(0) == "plain.jpg") shutter = Row(list, row).value(3);
  EXPECT_EQ(shutter, "1/60");
}

TEST_F(CameraPluginProgram, SetupRunsOverTheProgramAndSavesTheFieldNamesInTheProfile) {
  // The dialog is the plug-in's own, run modally: the test answers it as a user would.
  QStringList seen;
  QTimer::singleShot(0, [&] {
    QWidget *dialog = QApplication::activeModalWidget();
    if (!dialog) {
      ADD_FAILURE() << "no set-up dialog";
      return;
    }
    seen << dialog->windowTitle();
    for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
      if (edit->property("ctrlId").toInt() == 1002) {
        seen << edit->text();
        edit->setText(QStringLiteral("Exposure"));
      }
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
      if (button->property("ctrlId").toInt() == 1) button->click();
  });
  EXPECT_EQ(dynamic_cast<XtensionExtras *>(plugin)->Setup(Frame()), 0);
  EXPECT_EQ(seen, (QStringList{"DareVir QPX Setup", "Shutter"}));
  EXPECT_EQ(theApp.GetProfileString(QStringLiteral("Qpx_DareVir"), QStringLiteral("Shutter"), QString()),
            QStringLiteral("Exposure"));
}

}  // namespace
