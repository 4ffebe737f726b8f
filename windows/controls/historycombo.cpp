// The combo box with a history kept in the profile.
#include "windows/controls/historycombo.h"

#include <QtWidgets/QLineEdit>

#include "core/app.h"

namespace {

QString EntryKey(const QString &prefix, int n) { return prefix + QString::asprintf("%02d", n); }

// Only the blank counts as space for the history's own trimming (a tab typed on purpose stays).
QString TrimBlanks(const QString &text) {
  qsizetype start = 0, end = text.size();
  while (start < end && text[start] == QLatin1Char(' ')) ++start;
  while (end > start && text[end - 1] == QLatin1Char(' ')) --end;
  return text.mid(start, end - start);
}

}  // namespace

CHistoryCombo::CHistoryCombo(QWidget *parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  // The entries differ only in case at times: the completer must not replace one by the other.
  setDuplicatesEnabled(false);
  setCompleter(nullptr);
}

QString CHistoryCombo::LastValueKey() const {
  if (!m_strLastKey.isEmpty()) return m_strLastKey;
  if (!m_strPrefix.isEmpty()) return m_strPrefix;
  return QStringLiteral("Last");
}

QString CHistoryCombo::LoadHistory(const QString &section, const QString &prefix, bool restoreLast,
                                   const QString &lastKey) {
  if (section.isEmpty() || prefix.isEmpty()) return QString();
  m_strSection = section;
  m_strPrefix = prefix;
  m_strLastKey = lastKey;
  m_bRestoreLast = restoreLast;
  // The profile holds at most the maximum plus one entries; an edited file could hold more, and
  // two-digit names end at 99.
  for (int n = 0; n < 100; ++n) {
    const QString value = theApp.GetProfileString(section, EntryKey(prefix, n));
    if (value.isEmpty()) break;
    addItem(value);
  }
  if (!restoreLast) return QString();
  const QString last = theApp.GetProfileString(section, LastValueKey());
  if (!last.isEmpty()) {
    const int index = findText(last, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
      setCurrentIndex(index);
    else if (isEditable())
      setEditText(last);
  }
  return last;
}

int CHistoryCombo::AddToHistory(const QString &text) {
  if (m_strSection.isEmpty() || m_strPrefix.isEmpty()) {
    addItem(text);
    return count() - 1;
  }
  const QString entry = TrimBlanks(text);
  insertItem(0, entry);
  for (int i = count() - 1; i >= 1; --i)
    if (itemText(i).compare(entry, Qt::CaseInsensitive) == 0) removeItem(i);
  setCurrentIndex(0);
  return 0;
}

void CHistoryCombo::SaveHistory(bool addCurrent) {
  if (m_strSection.isEmpty()) return;
  const QString current = currentText().trimmed();
  if (addCurrent && !current.isEmpty()) AddToHistory(current);
  const int entries = std::min(count(), m_nMaxEntries + 1);
  for (int n = 0; n < entries; ++n) theApp.WriteProfileString(m_strSection, EntryKey(m_strPrefix, n), itemText(n));
  // An entry beyond the list left from a longer history would be read back as one of it.
  if (!theApp.GetProfileString(m_strSection, EntryKey(m_strPrefix, entries)).isEmpty())
    theApp.WriteProfileString(m_strSection, EntryKey(m_strPrefix, entries), QString());
  if (m_bRestoreLast) theApp.WriteProfileString(m_strSection, LastValueKey(), currentText());
}
