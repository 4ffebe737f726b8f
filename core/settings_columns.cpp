// The default columns of the list window: section "ListViewCols" of the profile, or the built-in
// columns of the string table (501 onwards) when the profile has none.
#include "core/app.h"
#include "core/listviewcolumn.h"
#include "core/valueforms.h"
#include "platform/profilestore.h"
#include "resources/ids.h"

namespace {

const QString kSection = QStringLiteral("ListViewCols");
// A damaged profile may claim any count; no list window has more columns than this.
constexpr int kMaxColumns = 256;

// A decimal number with an optional sign and nothing else.
bool parseDecimal(const QString &text, std::int32_t *value) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok, 10);
  if (ok) *value = v;
  return ok;
}

}  // namespace

bool CQuirvelApp::ParseListViewColumn(const QString &text) {
  // Fields: header | display string | width | format [| edit display string]. Empty fields are
  // skipped like any run of separators, so a column with an empty display string does not parse.
  const QStringList f = SplitTokens(text, QStringLiteral("|"));
  if (f.size() < 4) return false;
  auto column = std::make_unique<ListViewColumn>();
  column->sHeader = f[0];
  column->sDisplayString = f[1];
  if (!parseDecimal(f[2], &column->nWidth) || !parseDecimal(f[3], &column->nFormat)) return false;
  if (f.size() > 4) column->sEditDisplayString = f[4];
  m_listColumns.append(column.release());
  return true;
}

void CQuirvelApp::LoadListViewCols() {
  qDeleteAll(m_listColumns);
  m_listColumns.clear();
  const int count = GetProfileInt(kSection, QStringLiteral("Count"), 0);
  if (count > 0) {
    for (int i = 0; i < std::min(count, kMaxColumns); ++i) ParseListViewColumn(GetProfileString(kSection, QStringLiteral("Col_%1").arg(i)));
    return;
  }
  for (int id = ids::IDS_LISTCOL_FIRST; id < ids::IDS_LISTCOL_FIRST + kMaxColumns && ParseListViewColumn(LoadString(id)); ++id) {
  }
}

void CQuirvelApp::SaveListViewCols() const {
  QList<ProfileStore::Change> changes;
  changes.append({kSection, QStringLiteral("Count"), QString::number(m_listColumns.size())});
  for (int i = 0; i < m_listColumns.size(); ++i) {
    const ListViewColumn &c = *m_listColumns[i];
    // Joined rather than formatted: headers and display strings are the user's texts.
    const QString value = c.sHeader + QLatin1Char('|') + c.sDisplayString + QLatin1Char('|') + QString::number(c.nWidth) +
                          QLatin1Char('|') + QString::number(c.nFormat) + QLatin1Char('|') + c.sEditDisplayString;
    changes.append({kSection, QStringLiteral("Col_%1").arg(i), value});
  }
  ProfileStore::instance().apply(changes);
}
