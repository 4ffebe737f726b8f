// Localised texts: the language file first, then the program's own tables.
#include "core/app.h"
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

void CQuirvelApp::UnloadLanguageLibrary() { m_hLangDll.reset(); }

// The program's own texts, for callers that must skip the language file.
QString LoadBuiltinString(int id) { return builtinTable().string(id).value_or(QString()); }
const LanguageTable &BuiltinStringTable() { return builtinTable(); }
