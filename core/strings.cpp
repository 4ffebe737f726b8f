// Localised texts: the language file beside the program first, then the program's own tables;
// text resources.
#include <QtCore/QFileInfo>

#include "core/app.h"
#include "core/localize.h"
#include "resources/ids.h"
#include "resources/resources.h"

namespace {

const LanguageTable &builtinTable() {
  static const LanguageTable table = [] {
    LanguageTable t;
    // The built-in tables are several files, each with its own header line: read them one by one.
    const QByteArray all = quirvelBuiltinStringTables();
    const QByteArray header = QByteArray(LanguageTable::kHeader) + ' ';
    qsizetype start = all.indexOf(header);
    while (start >= 0) {
      qsizetype next = all.indexOf('\n' + header, start + 1);
      LanguageTable part;
      part.load(all.mid(start, next < 0 ? -1 : next + 1 - start));
      t.merge(part);
      start = next < 0 ? -1 : next + 1;
    }
    return t;
  }();
  return table;
}

}  // namespace

QString CQuirvelApp::LoadString(int id) const {
  if (m_hLangDll) {
    if (std::optional<QString> s = m_hLangDll->string(id)) return *s;
  }
  return builtinTable().string(id).value_or(QString());
}

bool CQuirvelApp::LoadLanguageLibrary() {
  m_hLangDll.reset();
  const QString path = LanguageFilePath();
  if (!QFileInfo::exists(path)) return false;  // no language file: the program's own texts
  auto table = std::make_unique<LanguageTable>();
  QString error;
  if (!table->loadFile(path, &error)) {
    m_startupNotes << LoadString(ids::IDS_LANGFILE_REFUSED).arg(path, error);
    return false;
  }
  if (table->damagedLines() > 0) {
    m_startupNotes << LoadString(ids::IDS_LANGFILE_DAMAGED).arg(path, QString::number(table->damagedLines()));
    for (const QString &p : table->problems()) m_startupNotes << QStringLiteral("  %1: %2").arg(path, p);
  }
  m_hLangDll = std::move(table);
  return true;
}

void CQuirvelApp::LoadCaptions() {
  m_strCaptionWait = LoadString(ids::IDS_CAPTION_WAIT);
  m_strCaptionError = LoadString(ids::IDS_CAPTION_ERROR);
  m_strCaptionCaution = LoadString(ids::IDS_CAPTION_CAUTION);
}

void CQuirvelApp::UnloadLanguageLibrary() {
  m_hLangDll.reset();
  LoadCaptions();
  if (g_pMainFrame) g_pMainFrame->ReloadMenus();
}

// The program's own texts, for callers that must skip the language file.
QString LoadBuiltinString(int id) { return builtinTable().string(id).value_or(QString()); }
const LanguageTable &BuiltinStringTable() { return builtinTable(); }

std::optional<QString> LoadTextResource(int id, bool fromLanguageLibrary) {
  if (fromLanguageLibrary && theApp.m_hLangDll) return theApp.m_hLangDll->text(id);
  return builtinTable().text(id);
}
