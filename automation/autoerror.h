// The error that automation calls and script engines raise: a number as scripts see it in
// Err.Number, a description and a source. Numbers below 65536 are the script runtime's own error
// numbers; others are the status codes of the automation calls themselves.
#pragma once

#include <QtCore/QString>
#include <cstdint>

namespace autoerr {
constexpr int kInvalidCall = 5;
constexpr int kOverflow = 6;
constexpr int kOutOfMemory = 7;
constexpr int kSubscriptOutOfRange = 9;
constexpr int kArrayLocked = 10;
constexpr int kDivisionByZero = 11;
constexpr int kTypeMismatch = 13;
constexpr int kOutOfStringSpace = 14;
constexpr int kOutOfStack = 28;
constexpr int kProcedureNotDefined = 35;
constexpr int kObjectNotSet = 91;
constexpr int kForNotInitialized = 92;
constexpr int kInvalidUseOfNull = 94;
constexpr int kObjectRequired = 424;
constexpr int kCannotCreateObject = 429;
constexpr int kNoSuchMember = 438;
constexpr int kWrongArgumentCount = 450;
constexpr int kNotACollection = 451;
constexpr int kVariableUndefined = 500;
constexpr int kIllegalAssignment = 501;
constexpr int kClassNotDefined = 506;
constexpr int kNameRedefined = 1041;
// Status codes of automation calls.
constexpr int kUnspecified = int(0x80004005u);
constexpr int kReadOnlyProperty = 383;
constexpr int kObjectErrorBase = int(0x80040000u);   // the first of the codes objects define
}  // namespace autoerr

class AutoError {
 public:
  // An empty description takes the standard text of the number.
  explicit AutoError(int number, QString description = QString(), QString source = QString());

  int number() const { return m_number; }
  const QString &description() const { return m_description; }
  const QString &source() const { return m_source; }
  void setSource(const QString &source) { m_source = source; }

  // The status code of the error: runtime numbers in the runtime's facility (0x800A0000 + n).
  std::uint32_t statusCode() const;

  // The standard description of a runtime error number, or an empty text for an unknown one.
  static QString standardText(int number);

 private:
  int m_number;
  QString m_description;
  QString m_source;
};
