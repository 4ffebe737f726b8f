// Standard descriptions of the runtime errors that automation calls and scripts raise.
#include "automation/autoerror.h"

#include <utility>

AutoError::AutoError(int number, QString description, QString source)
    : m_number(number), m_description(std::move(description)), m_source(std::move(source)) {
  // Reads the member, because the parameter was moved from above. Text given by the caller wins;
  // number 13 with an empty description gets "Type mismatch". A number that standardText does not
  // know leaves the description empty.
  if (m_description.isEmpty()) m_description = standardText(number);
}

std::uint32_t AutoError::statusCode() const {
  // Runtime error numbers fit in the low 16 bits, so the OR just adds them to the fixed upper
  // half: 438 is 0x1B6 and gives 0x800A01B6.
  if (m_number > 0 && m_number < 65536) return 0x800A0000u | std::uint32_t(m_number);
  // Zero, negative numbers and those from 65536 up keep their bits, so a number that is already a
  // full status code, such as int(0x80070057u), comes back as 0x80070057.
  return std::uint32_t(m_number);
}

// Looks the number up in the table, then among the full status codes handled below it. An empty
// result means there is no standard text, and the constructor relies on that rather than on a
// failure.
QString AutoError::standardText(int number) {
  struct Entry {
    int number;
    const char *text;
  };
  // The search goes from the top and stops at the first match, so each number should appear once.
  // The texts are read as Latin-1, so characters outside it cannot be used here.
  static const Entry kTexts[] = {
      {3, "Return without GoSub"},
      {5, "Invalid procedure call or argument"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {9, "Subscript out of range"},
      {10, "This array is fixed or temporarily locked"},
      {11, "Division by zero"},
      {13, "Type mismatch"},
      {14, "Out of string space"},
      {17, "Can't perform requested operation"},
      {28, "Out of stack space"},
      {35, "Sub or Function not defined"},
      {48, "Error in loading DLL"},
      {51, "Internal error"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {70, "Permission denied"},
      {91, "Object variable not set"},
      {92, "For loop not initialized"},
      {94, "Invalid use of Null"},
      {322, "Can't create necessary temporary file"},
      {383, "Unable to write read-only property."},
      {424, "Object required"},
      {429, "ActiveX component can't create object"},
      {430, "Class doesn't support Automation"},
      {432, "File name or class name not found during Automation operation"},
      {438, "Object doesn't support this property or method"},
      {440, "Automation error"},
      {445, "Object doesn't support this action"},
      {446, "Object doesn't support named arguments"},
      {447, "Object doesn't support current locale setting"},
      {448, "Named argument not found"},
      {449, "Argument not optional"},
      {450, "Wrong number of arguments or invalid property assignment"},
      {451, "Object not a collection"},
      {453, "Specified DLL function not found"},
      {458, "Variable uses an Automation type not supported in VBScript"},
      {462, "The remote server machine does not exist or is unavailable"},
      {481, "Invalid picture"},
      {500, "Variable is undefined"},
      {501, "Illegal assignment"},
      {502, "Object not safe for scripting"},
      {503, "Object not safe for initializing"},
      {504, "Object not safe for creating"},
      {505, "Invalid or unqualified reference"},
      {506, "Class not defined"},
      {507, "An exception occurred"},
      {5016, "Regular Expression object expected"},
      {5017, "Syntax error in regular expression"},
      {5018, "Unexpected quantifier"},
      {5019, "Expected ']' in regular expression"},
      {5020, "Expected ')' in regular expression"},
      {5021, "Invalid range in character set"},
      {32811, "Element not found"},
      {32812, "The specified date is not available in the current locale's calendar"},
  };
  for (const Entry &e : kTexts)
    if (e.number == number) return QString::fromLatin1(e.text);
  if (number == autoerr::kUnspecified) return QStringLiteral("Unspecified error");
  // The code is above the largest int, so it is cast to the negative int that m_number would hold;
  // compared without the cast, the signed number would be converted to unsigned instead.
  if (number == int(0x80070057u)) return QStringLiteral("The parameter is incorrect.");
  return QString();
}
