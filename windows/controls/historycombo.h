// CHistoryCombo: an editable combo box that remembers the texts entered in it in the settings
// profile, most recent first, and can bring back the last value.
//
// Profile form, in the given section: the entries under prefix00, prefix01, ... (most recent
// first, read up to the first empty value) and the last value under the last-value key, else
// under the prefix itself, else under "Last".
//
//   CHistoryCombo combo;
//   combo.LoadHistory("Find", "Name", true);   // fills the list, restores the last text
//   ...
//   combo.SaveHistory(true);                    // the text entered goes to the top, all is written
#pragma once

#include <QtWidgets/QComboBox>

class CHistoryCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit CHistoryCombo(QWidget *parent = nullptr);

  // Fills the list from the profile; with restoreLast selects (or puts into the edit field) the
  // last value and returns it. Nothing happens (and "" is returned) without a section or prefix.
  QString LoadHistory(const QString &section, const QString &prefix, bool restoreLast = true,
                      const QString &lastKey = QString());
  // Puts a text at the top of the list (trimmed of blanks at both ends; an equal entry further
  // down, compared without case, goes) and selects it; returns its index.
  int AddToHistory(const QString &text);
  // With addCurrent, the text entered goes to the top first; then the entries (at most the maximum
  // plus one) are written, and with the restore flag the current text as the last value.
  void SaveHistory(bool addCurrent = true);

  void SetMaxEntries(int count) { m_nMaxEntries = count; }
  int MaxEntries() const { return m_nMaxEntries; }

 private:
  QString LastValueKey() const;

  QString m_strSection;
  QString m_strPrefix;
  QString m_strLastKey;
  bool m_bRestoreLast = true;
  int m_nMaxEntries = 10;
};
