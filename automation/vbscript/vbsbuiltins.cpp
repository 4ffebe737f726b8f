// VBScript's built-in functions other than text, date and mathematics: conversions, type tests,
// arrays, message boxes through the host's site, Eval and Execute, GetRef, CreateObject of the
// program's own objects, and the vb constants. Nothing here reaches files, processes or the network.
#include "automation/vbscript/vbsbuiltins.h"

#include <QtCore/QHash>

#include "automation/autodate.h"
#include "automation/vbscript/vbsregexp.h"

namespace vbs {

using namespace builtins;

namespace {

// Gate shared by the conversion functions: Null and arrays are refused here with their own errors,
// so the converter passed in never sees either. The converter is a plain function pointer, so a
// lambda given to it can't capture anything.
AutoVariant nullOr(const AutoVariant &v, AutoVariant (*convert)(const AutoVariant &)) {
  if (v.isNull()) fail(autoerr::kInvalidUseOfNull);
  if (v.isArray()) fail(autoerr::kTypeMismatch);
  return convert(v);
}

AutoVariant fnCBool(Engine &, Frame &, Args a) {
  return nullOr(a[0], [](const AutoVariant &v) { return AutoVariant(v.toBool()); });
}
AutoVariant fnCByte(Engine &, Frame &, Args a) {
  // True is the byte with every bit set, as its Integer value -1 is.
  return nullOr(a[0], [](const AutoVariant &v) {
    // The value is taken first so that a Boolean reached through an object also becomes 255. Going
    // straight to toByte would treat only a directly passed Boolean specially.
    const AutoVariant s = v.scalar();
    if (s.type() == VarType::Boolean) return AutoVariant::fromByte(s.boolValue() ? 255 : 0);
    return AutoVariant::fromByte(v.toByte());
  });
}
AutoVariant fnCCur(Engine &, Frame &, Args a) {
  return nullOr(a[0], [](const AutoVariant &v) { return AutoVariant::fromCurrency(v.toCurrency()); });
}
AutoVariant fnCDate(Engine &, Frame &, Args a) {
  return nullOr(a[0], [](const AutoVariant &v) { return AutoVariant::fromDate(v.toDate()); });
}
AutoVariant fnCDbl(Engine &, Frame &, Args a) {
  return nullOr(a[0], [](const AutoVariant &v) { return AutoVariant::fromDouble(v.toDouble()); });
}
AutoVariant fnCInt(Engine &, Frame &, Args a) {
  return nullOr(a[0], [](const AutoVariant &v) { return AutoVariant::fromInteger(v.toInteger()); });
}
AutoVariant fnCLng(Engine &, Frame &, Args a) {
  return nullOr(a[0], [](const AutoVariant &v) { return AutoVariant::fromLong(v.toLong()); });
}
AutoVariant fnCSng(Engine &, Frame &, Args a) {
  return nullOr(a[0], [](const AutoVariant &v) { return AutoVariant::fromSingle(v.toSingle()); });
}
AutoVariant fnCStr(Engine &, Frame &, Args a) {
  return nullOr(a[0], [](const AutoVariant &v) { return AutoVariant(v.toString()); });
}

AutoVariant fnIsNumeric(Engine &, Frame &, Args a) {
  AutoVariant v = a[0];
  if (v.isObject()) {
    // Asking an object for its value can raise an error. A type test must answer rather than stop
    // the script, so that error becomes False.
    try {
      v = v.scalar();
    } catch (const AutoError &) {
      return AutoVariant(false);
    }
  }
  // Empty and Boolean count as numbers although neither is written as one. A string counts when
  // parseNumber can read it, and the remaining types are left to isNumber.
  switch (v.type()) {
    case VarType::Empty:
    case VarType::Boolean:
      return AutoVariant(true);
    case VarType::String:
      return AutoVariant(AutoVariant::parseNumber(v.stringValue()).has_value());
    default:
      return AutoVariant(v.isNumber());
  }
}
AutoVariant fnIsEmpty(Engine &, Frame &, Args a) { return AutoVariant(a[0].isEmpty()); }
AutoVariant fnIsNull(Engine &, Frame &, Args a) { return AutoVariant(a[0].isNull()); }
AutoVariant fnIsArray(Engine &, Frame &, Args a) { return AutoVariant(a[0].isArray()); }
AutoVariant fnIsObject(Engine &, Frame &, Args a) { return AutoVariant(a[0].isObject()); }

AutoVariant fnTypeName(Engine &, Frame &, Args a) { return AutoVariant(a[0].typeName()); }

AutoVariant fnVarType(Engine &, Frame &, Args a) {
  const AutoVariant &v = a[0];
  // A null object has no value to ask for, so it skips this block and the last line reports its
  // own type.
  if (v.isObject() && v.objectValue()) {
    // An object with a default value reports that value's type.
    try {
      const AutoVariant d = v.scalar();
      return AutoVariant::fromInteger(std::int16_t(d.type()));
    } catch (const AutoError &) {
      // An object without a usable value is still an object to the script, so the error is turned
      // into the Object code instead of being passed on.
      return AutoVariant::fromInteger(std::int16_t(VarType::Object));
    }
  }
  return AutoVariant::fromInteger(std::int16_t(int(v.type())));
}

AutoVariant fnArray(Engine &, Frame &, Args a) {
  std::vector<AutoVariant> values;
  values.reserve(a.size());
  for (const AutoVariant &v : a) values.push_back(v.value());
  return AutoVariant::fromArray(AutoArray::fromValues(std::move(values)));
}

// Serves LBound and UBound. The upper bound is derived from the stored lower bound and count:
// lower 0 with 5 elements gives 0 + 5 - 1 = 4, and with no elements it gives -1, so a loop from
// LBound to UBound runs zero times.
AutoVariant bound(Args a, bool upper) {
  if (!a[0].isArray()) fail(autoerr::kTypeMismatch);
  const AutoArray *arr = a[0].arrayValue();
  // Scripts number dimensions from 1 and the array from 0, hence the dim - 1 below. The range
  // check must come before that access.
  const int dim = given(a, 1) ? whole(a[1]) : 1;
  if (dim < 1 || dim > arr->dimensions()) fail(autoerr::kSubscriptOutOfRange);
  const AutoArray::Bound &b = arr->bound(dim - 1);
  return AutoVariant::fromLong(upper ? b.lower + b.count - 1 : b.lower);
}
AutoVariant fnLBound(Engine &, Frame &, Args a) { return bound(a, false); }
AutoVariant fnUBound(Engine &, Frame &, Args a) { return bound(a, true); }

// The answer a box gets when nobody is there: its default button.
int defaultAnswer(int buttons) {
  // Each row is a button set, in the order of vbOKOnly (0) to vbRetryCancel (5), and holds the
  // answers of its buttons from left to right, from vbOK (1) to vbNo (7). A 0 means that the set
  // has no button in that place.
  static const int kSets[6][3] = {{1, 0, 0}, {1, 2, 0}, {3, 4, 5}, {6, 7, 2}, {6, 7, 0}, {4, 2, 0}};
  const int set = buttons & 0xF;
  // Numbers above 5 have no row in the table, so they are answered as vbOK before the array is
  // indexed.
  if (set > 5) return 1;
  // The default button sits in bits 8 to 11: vbDefaultButton2 (256) gives index 1. The cap at 2
  // keeps vbDefaultButton4 (768, index 3) inside the row.
  const int index = std::min((buttons >> 8) & 0xF, 2);
  // vbYesNo + vbDefaultButton2 is 260: set 4, index 1, answer 7 (vbNo). With vbDefaultButton3 the
  // index is 2, where the row holds 0, so the first button's answer, 6 (vbYes), is given.
  return kSets[set][index] ? kSets[set][index] : kSets[set][0];
}

AutoVariant fnMsgBox(Engine &e, Frame &, Args a) {
  const QString prompt = text(a[0]);
  const int buttons = given(a, 1) ? whole(a[1]) : 0;
  const QString title = given(a, 2) ? text(a[2]) : QString();
  // Without a site the script doesn't wait: it goes on as if the default button had been pressed.
  const int answer = e.site() ? e.site()->messageBox(prompt, buttons, title) : defaultAnswer(buttons);
  return AutoVariant::fromInteger(std::int16_t(answer));
}

AutoVariant fnInputBox(Engine &e, Frame &, Args a) {
  const QString prompt = text(a[0]);
  const QString title = given(a, 1) ? text(a[1]) : QString();
  const QString defaultText = given(a, 2) ? text(a[2]) : QString();
  // With no site the default text is the answer, as if the box had been accepted unchanged.
  if (!e.site()) return AutoVariant(defaultText);
  const std::optional<QString> answer = e.site()->inputBox(prompt, title, defaultText);
  // A box left without an answer gives Empty and not an empty string, so a script can tell the two
  // apart with IsEmpty.
  if (!answer) return AutoVariant();
  return AutoVariant(*answer);
}

// Eval hands back the value of its text, while Execute and ExecuteGlobal run theirs and return
// Empty. Those two differ only in the last flag given to executeText. The calling frame goes along
// in all three.
AutoVariant fnEval(Engine &e, Frame &f, Args a) { return e.evalText(text(a[0]), f); }
AutoVariant fnExecute(Engine &e, Frame &f, Args a) {
  e.executeText(text(a[0]), f, false);
  return AutoVariant();
}
AutoVariant fnExecuteGlobal(Engine &e, Frame &f, Args a) {
  e.executeText(text(a[0]), f, true);
  return AutoVariant();
}
AutoVariant fnGetRef(Engine &e, Frame &, Args a) { return AutoVariant(e.routineRef(text(a[0]))); }

// The regular expression is tried before the site, so it can be created even when there is no
// site. A non-empty second argument, which in VBScript names another machine, bypasses both ways
// of creating an object and ends in the error below.
AutoVariant fnCreateObject(Engine &e, Frame &, Args a) {
  const QString progId = text(a[0]);
  // The language's own regular expression answers to its programmatic id as New RegExp does.
  if (progId.compare(QLatin1String("VBScript.RegExp"), Qt::CaseInsensitive) == 0 && !(given(a, 1) && !text(a[1]).isEmpty()))
    return AutoVariant(newRegExp());
  AutoObject o;
  if (e.site() && !(given(a, 1) && !text(a[1]).isEmpty())) o = e.site()->createObject(progId);
  // One test covers three cases: no site, a second argument that was given, and a site that
  // returned no object. The message carries the requested id so that the script's author can see
  // which one failed.
  if (!o) {
    throw AutoError(autoerr::kCannotCreateObject,
                    AutoError::standardText(autoerr::kCannotCreateObject) + QStringLiteral(": '") + progId + u'\'');
  }
  return AutoVariant(o);
}
// The name stays in the table so that a call fails with the error of an object that can't be
// created, not as an unknown name. No return is needed because fail never returns.
AutoVariant fnGetObject(Engine &, Frame &, Args) { fail(autoerr::kCannotCreateObject); }

AutoVariant fnRGB(Engine &, Frame &, Args a) {
  int c[3];
  for (int i = 0; i < 3; ++i) {
    c[i] = whole(a[std::size_t(i)]);
    // The two ends are treated differently: a negative part is an error, a part above 255 is cut
    // to 255.
    if (c[i] < 0) fail(autoerr::kInvalidCall);
    c[i] = std::min(c[i], 255);
  }
  // Red is the lowest byte and blue the highest, the layout of the colour constants below.
  // RGB(300, 128, 0) gives 255 + 128 * 256 = 33023. The largest result, 16777215, fits a Long.
  return AutoVariant::fromLong(c[0] + c[1] * 256 + c[2] * 65536);
}

AutoVariant fnScriptEngine(Engine &, Frame &, Args) { return AutoVariant(QStringLiteral("VBScript")); }
AutoVariant fnMajor(Engine &, Frame &, Args) { return AutoVariant::fromLong(5); }
AutoVariant fnMinor(Engine &, Frame &, Args) { return AutoVariant::fromLong(8); }
AutoVariant fnBuild(Engine &, Frame &, Args) { return AutoVariant::fromLong(16384); }
AutoVariant fnGetLocale(Engine &, Frame &, Args) { return AutoVariant::fromLong(1033); }

}  // namespace

namespace builtins {
// Each row holds the name, the fewest and most arguments, and the function. The functions read
// their required arguments by index without checking, so the minimum must cover every index that
// isn't guarded by given(). The row with the null name must stay last, because findBuiltin's loop
// stops there.
const BuiltinDef kOtherFunctions[] = {
    {"CBool", 1, 1, fnCBool},
    {"CByte", 1, 1, fnCByte},
    {"CCur", 1, 1, fnCCur},
    {"CDate", 1, 1, fnCDate},
    {"CDbl", 1, 1, fnCDbl},
    {"CInt", 1, 1, fnCInt},
    {"CLng", 1, 1, fnCLng},
    {"CSng", 1, 1, fnCSng},
    {"CStr", 1, 1, fnCStr},
    {"IsNumeric", 1, 1, fnIsNumeric},
    {"IsEmpty", 1, 1, fnIsEmpty},
    {"IsNull", 1, 1, fnIsNull},
    {"IsArray", 1, 1, fnIsArray},
    {"IsObject", 1, 1, fnIsObject},
    {"TypeName", 1, 1, fnTypeName},
    {"VarType", 1, 1, fnVarType},
    {"Array", 0, 1024, fnArray},
    {"LBound", 1, 2, fnLBound},
    {"UBound", 1, 2, fnUBound},
    {"MsgBox", 1, 5, fnMsgBox},
    {"InputBox", 1, 7, fnInputBox},
    {"Eval", 1, 1, fnEval},
    {"Execute", 1, 1, fnExecute},
    {"ExecuteGlobal", 1, 1, fnExecuteGlobal},
    {"GetRef", 1, 1, fnGetRef},
    {"CreateObject", 1, 2, fnCreateObject},
    {"GetObject", 0, 2, fnGetObject},
    {"RGB", 3, 3, fnRGB},
    {"ScriptEngine", 0, 0, fnScriptEngine},
    {"ScriptEngineMajorVersion", 0, 0, fnMajor},
    {"ScriptEngineMinorVersion", 0, 0, fnMinor},
    {"ScriptEngineBuildVersion", 0, 0, fnBuild},
    {"GetLocale", 0, 0, fnGetLocale},
    {nullptr, 0, 0, nullptr},
};
}  // namespace builtins

// Looks a function up by its lower-case name, since the table's keys are lowered when it is built
// on the first call. The pointers lead into the static tables, so they stay valid. An unknown name
// gives null.
const BuiltinDef *findBuiltin(const QString &key) {
  static const QHash<QString, const BuiltinDef *> table = [] {
    QHash<QString, const BuiltinDef *> t;
    // Inserting a key again replaces its entry, so a name present in two groups would resolve to
    // the one in the later group.
    for (const BuiltinDef *group : {kTextFunctions, kDateMathFunctions, kOtherFunctions})
      for (const BuiltinDef *b = group; b->name; ++b) t.insert(QString::fromLatin1(b->name).toLower(), b);
    return t;
  }();
  return table.value(key);
}

// The key must be in lower case here too. The table isn't changed once it is built, so a caller
// can keep the returned pointer.
const AutoVariant *findBuiltinConstant(const QString &key) {
  static const QHash<QString, AutoVariant> table = [] {
    QHash<QString, AutoVariant> t;
    // The language types its constants Integer, except the colours, vbObjectError and values
    // beyond the Integer range, which are Long.
    auto lng = [&](const char *name, int value) { t.insert(QString::fromLatin1(name).toLower(), AutoVariant::fromLong(value)); };
    // Chooses the type by range, so a constant can be listed without thinking about it:
    // vbSystemModal (4096) becomes an Integer, vbMsgBoxSetForeground (65536) a Long.
    auto num = [&](const char *name, int value) {
      if (value < -32768 || value > 32767) lng(name, value);
      else t.insert(QString::fromLatin1(name).toLower(), AutoVariant::fromInteger(std::int16_t(value)));
    };
    auto str = [&](const char *name, const QString &value) { t.insert(QString::fromLatin1(name).toLower(), AutoVariant(value)); };
    str("vbCr", QStringLiteral("\r"));
    str("vbLf", QStringLiteral("\n"));
    str("vbCrLf", QStringLiteral("\r\n"));
    str("vbNewLine", QStringLiteral("\r\n"));
    str("vbTab", QStringLiteral("\t"));
    str("vbFormFeed", QStringLiteral("\f"));
    str("vbVerticalTab", QStringLiteral("\v"));
    str("vbNullString", QString());
    str("vbNullChar", QString(QChar(0)));
    // These two bypass the helpers, so their keys must be written in lower case already. vbTrue is
    // -1, the Integer with every bit set.
    t.insert(QStringLiteral("vbtrue"), AutoVariant::fromInteger(-1));
    t.insert(QStringLiteral("vbfalse"), AutoVariant::fromInteger(0));
    num("vbUseDefault", -2);
    // The value doesn't fit a signed int as a positive number. The cast keeps its bits, so scripts
    // see -2147221504.
    lng("vbObjectError", int(0x80040000u));
    num("vbBinaryCompare", 0);
    num("vbTextCompare", 1);
    num("vbDatabaseCompare", 2);
    // Numbered from Sunday = 1 to Saturday = 7, the numbers that the first-day arguments of the
    // date functions take.
    const char *days[] = {"vbSunday", "vbMonday", "vbTuesday", "vbWednesday", "vbThursday", "vbFriday", "vbSaturday"};
    for (int i = 0; i < 7; ++i) num(days[i], i + 1);
    num("vbUseSystemDayOfWeek", 0);
    num("vbUseSystem", 0);
    num("vbFirstJan1", 1);
    num("vbFirstFourDays", 2);
    num("vbFirstFullWeek", 3);
    num("vbGeneralDate", 0);
    num("vbLongDate", 1);
    num("vbShortDate", 2);
    num("vbLongTime", 3);
    num("vbShortTime", 4);
    // The button sets fill the low four bits, the icons the next four and the default button the
    // four after those, so a script can add one of each. defaultAnswer takes the sum apart in the
    // same way.
    num("vbOKOnly", 0);
    num("vbOKCancel", 1);
    num("vbAbortRetryIgnore", 2);
    num("vbYesNoCancel", 3);
    num("vbYesNo", 4);
    num("vbRetryCancel", 5);
    num("vbCritical", 16);
    num("vbQuestion", 32);
    num("vbExclamation", 48);
    num("vbInformation", 64);
    num("vbDefaultButton1", 0);
    num("vbDefaultButton2", 256);
    num("vbDefaultButton3", 512);
    num("vbDefaultButton4", 768);
    num("vbApplicationModal", 0);
    num("vbSystemModal", 4096);
    num("vbMsgBoxHelpButton", 16384);
    num("vbMsgBoxSetForeground", 65536);
    num("vbMsgBoxRight", 524288);
    num("vbMsgBoxRtlReading", 1048576);
    num("vbOK", 1);
    num("vbCancel", 2);
    num("vbAbort", 3);
    num("vbRetry", 4);
    num("vbIgnore", 5);
    num("vbYes", 6);
    num("vbNo", 7);
    num("vbEmpty", 0);
    num("vbNull", 1);
    num("vbInteger", 2);
    num("vbLong", 3);
    num("vbSingle", 4);
    num("vbDouble", 5);
    num("vbCurrency", 6);
    num("vbDate", 7);
    num("vbString", 8);
    num("vbObject", 9);
    num("vbError", 10);
    num("vbBoolean", 11);
    num("vbVariant", 12);
    num("vbDataObject", 13);
    num("vbDecimal", 14);
    num("vbByte", 17);
    num("vbArray", 8192);
    // The colours call lng directly because num would make the small ones, such as vbRed (255),
    // Integers.
    lng("vbBlack", 0);
    lng("vbRed", 0xFF);
    lng("vbGreen", 0xFF00);
    lng("vbYellow", 0xFFFF);
    lng("vbBlue", 0xFF0000);
    lng("vbMagenta", 0xFF00FF);
    lng("vbCyan", 0xFFFF00);
    lng("vbWhite", 0xFFFFFF);
    return t;
  }();
  // The lookup uses an iterator so that an unknown name gives null and can't be confused with a
  // constant's value.
  const auto it = table.constFind(key);
  return it == table.constEnd() ? nullptr : &*it;
}

}  // namespace vbs
