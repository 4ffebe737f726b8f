// The language-file format: the program's texts by numeric id, as the built-in string tables and
// the optional translation file beside the program hold them. UTF-8 text:
//
//   QuirvelLanguage 1
//   # a comment
//   [Strings]
//   40151=Error !
//   [Dialog 137]
//   0=Picture print setup          (0 is the dialog's caption, other keys are control ids)
//   [Text]
//   5=a text resource
//
// Values use the escapes \n, \r, \t and \\; an empty string counts as absent. A file whose first
// line is not the header is refused whole; a line that cannot be read is skipped and counted, and
// the rest of the file still counts.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>

class LanguageTable {
 public:
  static constexpr const char *kHeader = "QuirvelLanguage";
  static constexpr int kVersion = 1;
  // Texts longer than this are refused as damaged (a language file holds short texts).
  static constexpr int kMaxTextLength = 65536;

  // Reads a table; false (and nothing read) when the data is not a language file at all.
  bool load(const QByteArray &data, QString *error = nullptr);
  bool loadFile(const QString &path, QString *error = nullptr);
  // Adds the texts of another table; its texts replace equal ids.
  void merge(const LanguageTable &other);
  void clear();

  bool isEmpty() const { return m_strings.isEmpty() && m_dialogs.isEmpty() && m_texts.isEmpty(); }
  std::optional<QString> string(int id) const;
  std::optional<QString> dialogText(int dialogId, int controlId) const;
  QMap<int, QString> dialogTexts(int dialogId) const;
  std::optional<QString> text(int id) const;
  QList<int> stringIds() const { return m_strings.keys(); }

  // Lines skipped while reading, with their line numbers, for the log.
  int damagedLines() const { return m_damaged; }
  const QStringList &problems() const { return m_problems; }

  static QString unescape(const QString &value);
  static QString escape(const QString &value);

 private:
  QHash<int, QString> m_strings;
  QHash<int, QMap<int, QString>> m_dialogs;
  QHash<int, QString> m_texts;
  int m_damaged = 0;
  QStringList m_problems;
};
