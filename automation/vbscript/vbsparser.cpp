// Recursive-descent parser of VBScript into the compiled form: statements, precedence of the
// operators, the call statement without parentheses, single-line and block If, declarations
// compiled to slotIndex, classes with their fields, methods and properties.
#include "automation/vbscript/vbsparser.h"

#include <QtCore/QRegularExpression>

#include "automation/vbscript/vbslexer.h"

namespace vbs {

// Looks the number up by a linear scan of the table. A number that has no entry, for example 1056,
// gets the same text as 1002, so the caller receives a printable message for whatever number was
// thrown.
QString compileErrorText(int number) {
  struct Entry {
    int number;
    const char *text;
  };
  static const Entry kTexts[] = {
      {6, "Overflow"},
      {28, "Out of stack space"},
      {1001, "Out of memory"},
      {1002, "Syntax error"},
      {1003, "Expected ':'"},
      {1005, "Expected '('"},
      {1006, "Expected ')'"},
      {1007, "Expected ']'"},
      {1010, "Expected identifier"},
      {1011, "Expected '='"},
      {1012, "Expected 'If'"},
      {1013, "Expected 'To'"},
      {1014, "Expected 'End'"},
      {1015, "Expected 'Function'"},
      {1016, "Expected 'Sub'"},
      {1017, "Expected 'Then'"},
      {1018, "Expected 'Wend'"},
      {1019, "Expected 'Loop'"},
      {1020, "Expected 'Next'"},
      {1021, "Expected 'Case'"},
      {1022, "Expected 'Select'"},
      {1023, "Expected expression"},
      {1024, "Expected statement"},
      {1025, "Expected end of statement"},
      {1026, "Expected integer constant"},
      {1027, "Expected 'While' or 'Until'"},
      {1028, "Expected 'While', 'Until' or end of statement"},
      {1029, "Expected 'With'"},
      {1030, "Identifier too long"},
      {1031, "Invalid number"},
      {1032, "Invalid character"},
      {1033, "Unterminated string constant"},
      {1037, "Invalid use of 'Me' keyword"},
      {1038, "'loop' without 'do'"},
      {1039, "Invalid 'exit' statement"},
      {1040, "Invalid 'for' loop control variable"},
      {1041, "Name redefined"},
      {1042, "Must be first statement on the line"},
      {1044, "Cannot use parentheses when calling a Sub"},
      {1045, "Expected literal constant"},
      {1046, "Expected 'In'"},
      {1047, "Expected 'Class'"},
      {1048, "Must be defined inside a Class"},
      {1049, "Expected Let or Set or Get in property declaration"},
      {1050, "Expected 'Property'"},
      {1051, "Number of arguments must be consistent across properties specification"},
      {1052, "Cannot have multiple default property/method in a Class"},
      {1053, "Class initialize or terminate do not have arguments"},
      {1054, "Property set or let must have at least one argument"},
      {1055, "Unexpected 'Next'"},
      {1057, "'Default' specification must also specify 'Public'"},
      {1058, "'Default' specification can only be on Property Get"},
  };
  for (const Entry &e : kTexts)
    if (e.number == number) return QString::fromLatin1(e.text);
  return QStringLiteral("Syntax error");
}

namespace {

// Counts nested parser calls, not source levels. In "x = 1" at global level the statement,
// expression, operand and postfix calls are four deep, and each pair of parentheses adds three
// more. 65 pairs therefore reach 199 and pass, while a 66th reaches 202 and is refused.
constexpr int kMaxNesting = 200;

// Walks the token list once, from parseCode or parseExpressionOnly, and fills the Unit it was
// given. Statements go into the Block handed down, while declarations go straight into the current
// procedure, the class or the unit. m_proc and m_class say where the parser stands, and the loop
// and single-line counters decide which words are legal there. The first error throws CompileError
// and ends the parse, so the state is not restored on failure and a Parser serves a single text.
class Parser {
 public:
  // Global code is treated as a procedure of its own, so m_proc is set from the start and can be
  // dereferenced without a null check.
  Parser(Unit &unit, std::vector<Token> tokens, ParseMode mode, Procedure *scope)
      : u(unit), toks(std::move(tokens)), m_mode(mode), m_executeScope(scope) {
    m_proc = &u.globalCode;
    u.globalCode.unit = &u;
  }

  // One top-level item per round, and each must be followed by a line break, a colon or the end of
  // the text. Two statements side by side on a line fail with 1025.
  void parseCode() {
    skipNewlines();
    while (cur().kind != Tok::End) {
      parseTopLevel();
      endOfStatement();
      skipNewlines();
    }
  }

  // Line breaks before and after the expression are tolerated, but anything else left over gives
  // 1025. An empty text fails with 1023, because parsePostfix finds no operand.
  void parseExpressionOnly() {
    skipNewlines();
    u.expression = parseExpr();
    skipNewlines();
    if (cur().kind != Tok::End) fail(1025);
  }

 private:
  Unit &u;
  // Not changed after construction. The methods keep references to tokens across many advance()
  // calls to report positions later, and these would dangle if the vector grew or shrank. It must
  // end with a Tok::End token, since the loops stop on that kind and cur() indexes without a
  // check.
  std::vector<Token> toks;
  std::size_t p = 0;
  ParseMode m_mode;
  // The procedure in whose scope executed text or an expression runs, or null. It is compared and
  // handed on to names here, not modified.
  Procedure *m_executeScope;
  // The procedure whose body is being read, or the unit's global code. Declarations and name
  // lookups use it to choose between slots and globals.
  Procedure *m_proc;
  // Set between a class header and its End Class. parseProcedure takes it as the owner of what it
  // builds, and a null value makes Property illegal.
  ClassDef *m_class = nullptr;
  // Open Do loops around the current token within the current procedure. Together with m_forDepth
  // it lets parseExit refuse an Exit with no loop to leave.
  int m_doDepth = 0;
  int m_forDepth = 0;
  // Greater than zero while the statements of a single-line If are read. This is what makes Else
  // end a statement. It is a count because such an If can contain another.
  int m_singleLineIf = 0;
  int m_nesting = 0;

  // Guards the C++ stack against deeply nested source by counting for as long as the object lives.
  // When the constructor throws, its destructor does not run and the count stays one too high,
  // which has no effect because the error ends the parse.
  struct Nest {
    explicit Nest(Parser &p) : parser(p) {
      if (++parser.m_nesting > kMaxNesting) parser.fail(28);
    }
    ~Nest() { --parser.m_nesting; }
    Parser &parser;
  };

  // ---- tokens -------------------------------------------------------------------------------
  const Token &cur() const { return toks[p]; }
  // Looking past the last token yields the last token again, so callers can look ahead near the
  // end of the text without a bounds check.
  const Token &peek(int k = 1) const { return toks[std::min(p + std::size_t(k), toks.size() - 1)]; }
  // Stays on the last token instead of moving past it, so cur() remains valid however often this
  // is called. The returned reference is to the token that was consumed.
  const Token &advance() {
    const Token &t = toks[p];
    if (p + 1 < toks.size()) ++p;
    return t;
  }
  bool isKw(Kw kw) const { return cur().kind == Tok::Keyword && cur().keyword == kw; }
  bool peekKw(int k, Kw kw) const { return peek(k).kind == Tok::Keyword && peek(k).keyword == kw; }
  bool acceptKw(Kw kw) {
    if (!isKw(kw)) return false;
    advance();
    return true;
  }
  bool accept(Tok t) {
    if (cur().kind != t) return false;
    advance();
    return true;
  }
  void expectKw(Kw kw, int error) {
    if (!acceptKw(kw)) fail(error);
  }
  void expect(Tok t, int error) {
    if (!accept(t)) fail(error);
  }
  // Reports the position of the current token, which suits a missing word. Use failAt when the
  // token to blame has already been consumed, such as a name found to be a duplicate.
  [[noreturn]] void fail(int number) const { throw CompileError{number, cur().line, cur().column}; }
  [[noreturn]] void failAt(int number, const Token &t) const { throw CompileError{number, t.line, t.column}; }

  void skipNewlines() {
    while (cur().kind == Tok::Newline) advance();
  }
  // Else ends a statement just inside a single-line If, as in "If a Then b = 1 Else c = 2". In a
  // block If it stands at the start of a statement, where atBlockEnd catches it.
  bool atEndOfStatement() const {
    if (cur().kind == Tok::Newline || cur().kind == Tok::End) return true;
    return m_singleLineIf > 0 && isKw(Kw::Else);
  }
  void endOfStatement() {
    if (!atEndOfStatement()) fail(1025);
  }
  // Some keywords are soft: they also serve as ordinary names. Testing for Tok::Ident alone would
  // reject variables that carry such a name.
  bool isNameToken() const {
    return cur().kind == Tok::Ident || (cur().kind == Tok::Keyword && isSoftKeyword(cur().keyword));
  }
  QString identName() {
    if (!isNameToken()) fail(1010);
    return advance().text;
  }

  // ---- names --------------------------------------------------------------------------------
  bool inProcedure() const { return m_proc->kind != ProcKind::Global; }

  // Builds the name reference and notes the scope it must be resolved in. The key is lower case
  // because names ignore case, while the spelling from the source stays in name.
  NameExpr *makeName(const Token &t, const QString &name) {
    auto *n = u.makeExpr<NameExpr>();
    n->line = t.line;
    n->column = t.column;
    n->name = name;
    n->key = name.toLower();
    // Text that is executed or evaluated sees the variables of the procedure it runs in, so its
    // names point at that scope. Names inside a procedure which that text itself defines take the
    // other branch and belong to the new procedure.
    if ((m_mode == ParseMode::Execute || m_mode == ParseMode::Expression) && !inProcedure()) {
      n->scope = m_executeScope;
      n->inExecute = true;
    } else {
      n->scope = inProcedure() ? m_proc : nullptr;
    }
    // A name not declared so far is only noted, with -1 as a placeholder. A Dim further down may
    // still declare it, so slots for such names are handed out in parseProcedure once the whole
    // body has been read.
    if (inProcedure() && !m_proc->slotIndex.contains(n->key) && !m_proc->consts.contains(n->key) &&
        !m_proc->implicitSlots.contains(n->key))
      m_proc->implicitSlots.insert(n->key, -1);
    return n;
  }

  // Slots are numbered in order of declaration, starting with the parameters. For "Function F(a,
  // b)" with "Dim c" in the body, a gets 0, b gets 1, the return value 2 and c gets 3. A name that
  // is already a local, a parameter, the function itself or a constant fails with 1041.
  int declareLocal(const QString &name, const Token &at) {
    const QString key = name.toLower();
    if (m_proc->slotIndex.contains(key) || m_proc->consts.contains(key)) failAt(1041, at);
    const int slot = m_proc->slotCount++;
    m_proc->slotIndex.insert(key, slot);
    return slot;
  }

  // ---- top level ----------------------------------------------------------------------------
  void parseTopLevel() {
    if (isKw(Kw::Option)) {
      advance();
      expectKw(Kw::Explicit, 1002);
      u.optionExplicit = true;
      return;
    }
    if (isKw(Kw::Class)) {
      // Text executed inside a procedure cannot define a class, but text executed without such a
      // scope can.
      if (m_mode == ParseMode::Execute && m_executeScope) fail(1024);
      parseClass();
      return;
    }
    const std::size_t save = p;
    bool isPublic = true, isDefault = false, hadAccess = false;
    if (isKw(Kw::Public) || isKw(Kw::Private)) {
      isPublic = isKw(Kw::Public);
      hadAccess = true;
      advance();
      if (acceptKw(Kw::Default)) isDefault = true;
    }
    // Both Default and Property need a class around them, so each gives 1048 here. Class members
    // do not pass through this method: parseClassMember calls parseProcedure itself.
    if (isKw(Kw::Sub) || isKw(Kw::Function) || isKw(Kw::Property)) {
      if (isDefault) fail(1048);
      if (isKw(Kw::Property)) fail(1048);
      parseProcedure(isPublic, false);
      return;
    }
    // After an access word that introduces no procedure, a constant or a variable list must
    // follow. isPublic is not handed on in either case, so Public and Private declare the same
    // thing here.
    if (hadAccess) {
      if (isDefault) fail(1048);
      if (isKw(Kw::Const)) {
        parseConst();
        return;
      }
      parseDeclarations();
      return;
    }
    p = save;
    parseStatement(u.globalCode.body);
  }

  // Reads one procedure from its opening word to its End line. The order fixes the slot layout:
  // parameters, the return value, the locals declared in the body, then undeclared names. m_proc
  // points at the new procedure in the meantime, so declareLocal and makeName work on it.
  Procedure *parseProcedure(bool isPublic, bool isDefault) {
    const Token &start = cur();
    ProcKind kind;
    if (acceptKw(Kw::Sub)) {
      kind = ProcKind::Sub;
    } else if (acceptKw(Kw::Function)) {
      kind = ProcKind::Function;
    } else {
      expectKw(Kw::Property, 1024);
      if (!m_class) failAt(1048, start);
      if (acceptKw(Kw::Get)) kind = ProcKind::PropertyGet;
      else if (acceptKw(Kw::Let)) kind = ProcKind::PropertyLet;
      else if (acceptKw(Kw::Set)) kind = ProcKind::PropertySet;
      else fail(1049);
    }
    if (isDefault && !isPublic) failAt(1057, start);
    // A default property is marked on its Get accessor. Let and Set are refused here, before any
    // member entry is made for them.
    if (isDefault && (kind == ProcKind::PropertyLet || kind == ProcKind::PropertySet)) failAt(1058, start);
    auto proc = std::make_unique<Procedure>();
    Procedure *pr = proc.get();
    pr->kind = kind;
    pr->isPublic = isPublic;
    pr->isDefault = isDefault;
    pr->owner = m_class;
    pr->unit = &u;
    pr->line = start.line;
    pr->name = identName();
    Procedure *outer = m_proc;
    m_proc = pr;
    if (accept(Tok::LParen)) {
      if (!accept(Tok::RParen)) {
        for (;;) {
          Param param;
          if (acceptKw(Kw::ByVal)) param.byRef = false;
          else acceptKw(Kw::ByRef);
          const Token &nameTok = cur();
          param.name = identName();
          // An empty pair of parentheses after a parameter name is accepted and leaves no trace in
          // the Param.
          if (accept(Tok::LParen)) expect(Tok::RParen, 1006);
          declareLocal(param.name, nameTok);
          pr->params.push_back(param);
          if (accept(Tok::RParen)) break;
          expect(Tok::Comma, 1006);
        }
      }
    }
    // Let and Set receive the assigned value as a parameter, so an empty list leaves nowhere to
    // put it.
    if ((kind == ProcKind::PropertyLet || kind == ProcKind::PropertySet) && pr->params.empty()) failAt(1054, start);
    // The procedure's own name becomes a local that holds the result, so uses of the name in the
    // body find the return slot. This must come after the parameters, because a parameter with the
    // same name is the clash reported here.
    if (pr->isFunctionLike()) {
      const QString key = pr->name.toLower();
      if (pr->slotIndex.contains(key)) failAt(1041, start);
      pr->returnSlot = pr->slotCount++;
      pr->slotIndex.insert(key, pr->returnSlot);
    }
    endOfStatement();
    // A procedure may be defined inside a loop of the global code. Its body starts with no open
    // loops, otherwise an Exit For in it would be accepted on account of a loop outside the
    // procedure.
    const int savedDo = m_doDepth, savedFor = m_forDepth;
    m_doDepth = m_forDepth = 0;
    pr->body = parseBlock();
    m_doDepth = savedDo;
    m_forDepth = savedFor;
    // parseBlock stops at any closing word, so the kind of End is checked here. A Sub closed by
    // "End Function" fails with 1016.
    expectKw(Kw::End, 1014);
    switch (kind) {
      case ProcKind::Sub:
        expectKw(Kw::Sub, 1016);
        break;
      case ProcKind::Function:
        expectKw(Kw::Function, 1015);
        break;
      default:
        expectKw(Kw::Property, 1050);
    }
    // Names used but not declared get slotIndex of their own for the case that no global has them.
    for (auto it = pr->implicitSlots.begin(); it != pr->implicitSlots.end(); ++it) {
      if (pr->slotIndex.contains(it.key()) || pr->consts.contains(it.key())) continue;
      it.value() = pr->slotCount++;
    }
    m_proc = outer;
    if (m_class) {
      addClassProcedure(pr, start);
    } else {
      for (const auto &other : u.procedures)
        if (other->name.compare(pr->name, Qt::CaseInsensitive) == 0) failAt(1041, start);
      for (const auto &c : u.classes)
        if (c->name.compare(pr->name, Qt::CaseInsensitive) == 0) failAt(1041, start);
    }
    // The unit owns class procedures too. ClassMember and ClassDef hold plain pointers to them, so
    // they must not outlive the unit.
    u.procedures.push_back(std::move(proc));
    return pr;
  }

  // Enters a finished procedure into the class. The Get, Let and Set of one property share a
  // single member entry, while a method gets an entry to itself. Each accessor can be filled once,
  // and a second Get of the same name fails with 1041.
  void addClassProcedure(Procedure *pr, const Token &at) {
    ClassDef &c = *m_class;
    const QString key = pr->name.toLower();
    // These two names are hooks of the class and must be Subs without parameters. They are
    // recorded on the class and then also entered as ordinary members.
    if ((key == u"class_initialize" || key == u"class_terminate")) {
      if (!pr->params.empty()) failAt(1053, at);
      if (pr->kind != ProcKind::Sub) failAt(1002, at);
      (key == u"class_initialize" ? c.initialize : c.terminate) = pr;
    }
    auto it = c.index.constFind(key);
    ClassMember *m = nullptr;
    if (it != c.index.constEnd()) {
      m = &c.members[std::size_t(*it)];
      const bool isProperty = pr->kind == ProcKind::PropertyGet || pr->kind == ProcKind::PropertyLet ||
                              pr->kind == ProcKind::PropertySet;
      // Only property accessors may meet under one name. A field or a method with that name, on
      // either side, is a redefinition.
      if (m->kind != ClassMember::Property || !isProperty) failAt(1041, at);
    } else {
      ClassMember nm;
      nm.name = pr->name;
      nm.isPublic = pr->isPublic;
      nm.kind = (pr->kind == ProcKind::Sub || pr->kind == ProcKind::Function) ? ClassMember::Method
                                                                              : ClassMember::Property;
      c.members.push_back(nm);
      c.index.insert(key, int(c.members.size()) - 1);
      // Taken after the push_back, which may move the vector's elements. The pointer is good until
      // the next member is added, so it must not be kept beyond this call.
      m = &c.members.back();
    }
    Procedure **slot = nullptr;
    switch (pr->kind) {
      case ProcKind::PropertyGet: slot = &m->get; break;
      case ProcKind::PropertyLet: slot = &m->let; break;
      case ProcKind::PropertySet: slot = &m->set; break;
      default: slot = &m->method; break;
    }
    if (*slot) failAt(1041, at);
    *slot = pr;
    // One public accessor makes the whole property public. A Public Get followed by a Private Let
    // of the same name leaves isPublic true.
    if (pr->isPublic) m->isPublic = true;
    if (pr->isDefault) {
      // Stored as the index plus one, so that zero can mean the class has no default member. The
      // member at index 0 is recorded as 1.
      const int id = c.index.value(key) + 1;
      if (c.defaultMember && c.defaultMember != id) failAt(1052, at);
      c.defaultMember = id;
    }
  }

  // Reads the members into a class that the unit does not list until End Class has been read.
  // m_class must be cleared afterwards, or procedures that follow would be added to this class.
  void parseClass() {
    const Token &start = advance();
    auto cls = std::make_unique<ClassDef>();
    cls->unit = &u;
    cls->line = start.line;
    cls->name = identName();
    for (const auto &c : u.classes)
      if (c->name.compare(cls->name, Qt::CaseInsensitive) == 0) failAt(1041, start);
    endOfStatement();
    m_class = cls.get();
    skipNewlines();
    while (!isKw(Kw::End)) {
      // Without this check a text that stops inside the class would reach parseClassMember and be
      // reported as a missing statement instead of a missing End.
      if (cur().kind == Tok::End) fail(1014);
      parseClassMember();
      endOfStatement();
      skipNewlines();
    }
    advance();
    expectKw(Kw::Class, 1047);
    m_class = nullptr;
    u.classes.push_back(std::move(cls));
  }

  // A member is a procedure, a Dim list or a list of fields after Public or Private. Procedures
  // without an access word are public, and so are the fields of a Dim.
  void parseClassMember() {
    bool isPublic = true, isDefault = false, hadAccess = false;
    if (isKw(Kw::Public) || isKw(Kw::Private)) {
      isPublic = isKw(Kw::Public);
      hadAccess = true;
      advance();
      if (acceptKw(Kw::Default)) isDefault = true;
    } else if (isKw(Kw::Dim)) {
      advance();
      parseFields(true);
      return;
    }
    if (isKw(Kw::Sub) || isKw(Kw::Function) || isKw(Kw::Property)) {
      parseProcedure(isPublic, isDefault);
      return;
    }
    if (isDefault) fail(1058);
    // A bare name in a class body is neither a declaration nor code that could run, so a field
    // needs Dim, Public or Private.
    if (!hadAccess) fail(1024);
    parseFields(isPublic);
  }

  void parseFields(bool isPublic) {
    for (;;) {
      const Token &at = cur();
      ClassMember m;
      m.kind = ClassMember::Field;
      m.isPublic = isPublic;
      m.name = identName();
      if (accept(Tok::LParen)) {
        m.fieldIsArray = true;
        m.fieldBounds = parseFixedBounds();
      }
      const QString key = m.name.toLower();
      if (m_class->index.contains(key)) failAt(1041, at);
      // Field slots count fields alone, whereas the index counts all members. With a field a, a
      // method M and a field b, the indexes are 0, 1 and 2, but a has slot 0 and b has slot 1. The
      // two numbers must not be swapped.
      m.fieldSlot = m_class->fieldCount++;
      m_class->members.push_back(m);
      m_class->index.insert(key, int(m_class->members.size()) - 1);
      if (!accept(Tok::Comma)) break;
    }
  }

  // After "(": the upper bounds of a fixed array, or none for "()"; consumes ")".
  std::vector<int> parseFixedBounds() {
    std::vector<int> bounds;
    if (accept(Tok::RParen)) return bounds;
    for (;;) {
      // The bounds are needed before anything runs, so they must be literals. "Dim a(n)" fails
      // with 1026, and so does "Dim a(-1)", because the sign is a token of its own.
      if (cur().kind != Tok::Number) fail(1026);
      const AutoVariant &v = cur().value;
      if (v.type() != VarType::Integer && v.type() != VarType::Long) fail(1026);
      const int b = v.toLong();
      if (b < 0) fail(1026);
      // These are upper bounds, not sizes. "Dim a(2, 3)" yields 2 and 3, and since arrays start at
      // 0 that is 3 by 4 elements.
      bounds.push_back(b);
      advance();
      if (accept(Tok::RParen)) break;
      expect(Tok::Comma, 1006);
    }
    return bounds;
  }

  // Leaves no statement in the block. A local gets its slot now, and a fixed array is listed with
  // that slot in the procedure's fixedArrays. At global level the name, the bounds and the array
  // flag go into the unit's globalVars.
  void parseDeclarations() {
    for (;;) {
      const Token &at = cur();
      const QString name = identName();
      bool isArray = false;
      std::vector<int> bounds;
      if (accept(Tok::LParen)) {
        isArray = true;
        bounds = parseFixedBounds();
      }
      if (inProcedure()) {
        const int slot = declareLocal(name, at);
        if (isArray) m_proc->fixedArrays.push_back({slot, bounds});
      } else {
        // Names entered by an earlier ReDim are in this list as well, so a Dim of the same name
        // further down counts as a redefinition.
        for (const GlobalVar &g : u.globalVars)
          if (g.name.compare(name, Qt::CaseInsensitive) == 0) failAt(1041, at);
        u.globalVars.push_back({name, bounds, isArray, at.line});
      }
      if (!accept(Tok::Comma)) break;
    }
  }

  // Constants take a literal with optional signs, not an expression, so the value is known while
  // parsing. Names, operators between values and parentheses give 1045 or are left for the caller
  // to refuse.
  AutoVariant parseConstValue() {
    bool negative = false;
    // Signs are folded one by one: "- - 5" toggles the flag twice and yields 5, while "- + 5"
    // yields -5.
    while (cur().kind == Tok::Minus || cur().kind == Tok::Plus) {
      if (cur().kind == Tok::Minus) negative = !negative;
      advance();
    }
    AutoVariant v;
    const Token &t = cur();
    switch (t.kind) {
      case Tok::Number:
      case Tok::Date:
        v = t.value;
        break;
      case Tok::String:
        v = AutoVariant(t.text);
        break;
      case Tok::Keyword:
        if (t.keyword == Kw::True) v = AutoVariant(true);
        else if (t.keyword == Kw::False) v = AutoVariant(false);
        else if (t.keyword == Kw::Empty) v = AutoVariant();
        else if (t.keyword == Kw::Null) v = AutoVariant::null();
        else if (t.keyword == Kw::Nothing) v = AutoVariant(AutoObject());
        else fail(1045);
        break;
      default:
        fail(1045);
    }
    advance();
    if (negative) {
      switch (v.type()) {
        case VarType::Integer:
          // Minus -32768 is 32768, which does not fit a 16-bit Integer, so that one value becomes
          // a Long. The other Integers keep their subtype.
          v = v.integerValue() == -32768 ? AutoVariant::fromLong(32768) : AutoVariant::fromInteger(std::int16_t(-v.integerValue()));
          break;
        case VarType::Long:
          v = AutoVariant::fromLong(-v.longValue());
          break;
        case VarType::Double:
          v = AutoVariant::fromDouble(-v.doubleValue());
          break;
        case VarType::Boolean:
          // True counts as -1 in arithmetic, so -True is the Integer 1 and -False is 0.
          v = AutoVariant::fromInteger(v.boolValue() ? 1 : 0);
          break;
        default:
          fail(1045);
      }
    }
    return v;
  }

  // The value is stored while parsing and no statement is produced, so a constant exists wherever
  // its line stands in the code, even in a branch that does not run.
  void parseConst() {
    advance();  // Const
    for (;;) {
      const Token &at = cur();
      const QString name = identName();
      expect(Tok::Eq, 1011);
      AutoVariant v = parseConstValue();
      const QString key = name.toLower();
      if (inProcedure()) {
        if (m_proc->slotIndex.contains(key) || m_proc->consts.contains(key)) failAt(1041, at);
        m_proc->consts.insert(key, v);
        // The name may have been used above this line and noted as undeclared. It is a constant
        // after all, so it must not be given a variable slot.
        m_proc->implicitSlots.remove(key);
      } else if (m_mode == ParseMode::Execute && m_executeScope) {
        failAt(1024, at);
      } else {
        for (const auto &c : u.globalConsts)
          if (c.first.compare(name, Qt::CaseInsensitive) == 0) failAt(1041, at);
        u.globalConsts.emplace_back(name, v);
      }
      if (!accept(Tok::Comma)) break;
    }
  }

  // ---- statements ---------------------------------------------------------------------------
  bool atBlockEnd() const {
    if (cur().kind == Tok::End) return true;
    if (cur().kind != Tok::Keyword) return false;
    switch (cur().keyword) {
      case Kw::End:
      case Kw::Else:
      case Kw::ElseIf:
      case Kw::Case:
      case Kw::Loop:
      case Kw::Next:
      case Kw::WEnd:
        return true;
      default:
        return false;
    }
  }

  // Reads statements up to a closing word and leaves that word to the caller. An empty block is
  // allowed.
  Block parseBlock() {
    Nest nest(*this);
    Block block;
    skipNewlines();
    while (!atBlockEnd()) {
      parseStatement(block);
      endOfStatement();
      skipNewlines();
    }
    return block;
  }

  template <class T>
  T *stmtAt(const Token &t) {
    T *s = u.makeStmt<T>();
    s->line = t.line;
    s->column = t.column;
    return s;
  }

  // Whether a Sub, Function, Property or Class definition starts here.
  bool startsDefinition() const {
    int k = 0;
    if (peek(k).kind == Tok::Keyword && (peek(k).keyword == Kw::Public || peek(k).keyword == Kw::Private)) {
      ++k;
      if (peekKw(k, Kw::Default)) ++k;
    }
    return peekKw(k, Kw::Sub) || peekKw(k, Kw::Function) || peekKw(k, Kw::Property) || (k == 0 && peekKw(0, Kw::Class));
  }

  void parseStatement(Block &out) {
    Nest nest(*this);
    // Procedures and classes are defined when the code is read, wherever they stand in the global
    // code: one inside an If block or a loop exists whether or not that code runs.
    if (!inProcedure() && !m_class && m_singleLineIf == 0 && startsDefinition()) {
      parseTopLevel();
      return;
    }
    const Token &t = cur();
    // Let and Resume start statements of the wider Basic family only; here they name nothing.
    if (t.kind == Tok::Keyword && (t.keyword == Kw::Let || t.keyword == Kw::Resume)) fail(1024);
    if (t.kind == Tok::Keyword && !isSoftKeyword(t.keyword)) {
      switch (t.keyword) {
        case Kw::Dim:
          advance();
          parseDeclarations();
          return;
        // At the top level parseTopLevel has already handled these words. Arriving here means they
        // stand in a block or a procedure, where variables are declared with Dim.
        case Kw::Public:
        case Kw::Private:
          fail(1024);
        case Kw::Const:
          parseConst();
          return;
        case Kw::ReDim:
          out.push_back(parseReDim());
          return;
        case Kw::If:
          out.push_back(parseIf());
          return;
        case Kw::Select:
          out.push_back(parseSelect());
          return;
        case Kw::For:
          out.push_back(parseFor());
          return;
        case Kw::Do:
          out.push_back(parseDo());
          return;
        case Kw::While:
          out.push_back(parseWhile());
          return;
        case Kw::Exit:
          out.push_back(parseExit());
          return;
        case Kw::On:
          out.push_back(parseOnError());
          return;
        case Kw::With:
          out.push_back(parseWith());
          return;
        case Kw::Set:
          out.push_back(parseAssignment(true));
          return;
        case Kw::Call:
          out.push_back(parseCallKeyword());
          return;
        // Accepted and dropped: no statement is recorded for it.
        case Kw::Stop:
          advance();
          return;
        case Kw::Me:
          out.push_back(parseAssignment(false));
          return;
        case Kw::Loop:
          fail(1038);
        case Kw::Next:
          fail(1055);
        default:
          fail(1024);
      }
    }
    // Erase can also be a name. Followed by "=", "." or "(" it is read as a variable or a call,
    // and otherwise as the statement.
    if (t.kind == Tok::Keyword && t.keyword == Kw::Erase && peek().kind != Tok::Eq && peek().kind != Tok::Dot &&
        peek().kind != Tok::LParen) {
      out.push_back(parseErase());
      return;
    }
    // Keywords that get this far are soft ones used as names. A leading dot begins a member of the
    // object of an enclosing With.
    if (t.kind == Tok::Ident || t.kind == Tok::Keyword || t.kind == Tok::Dot) {
      out.push_back(parseAssignment(false));
      return;
    }
    fail(1024);
  }

  // Unlike Dim, the bounds are expressions worked out when the statement runs, so this produces a
  // statement. A single ReDim can resize several arrays, each with its own list of bounds.
  Stmt *parseReDim() {
    const Token &start = advance();
    auto *s = stmtAt<ReDimStmt>(start);
    s->preserve = acceptKw(Kw::Preserve);
    for (;;) {
      const Token &nameTok = cur();
      const QString name = identName();
      // In a procedure the name may be a class field or a global: it resolves when it runs.
      if (!inProcedure() && m_mode == ParseMode::Code) {
        bool known = false;
        for (const GlobalVar &g : u.globalVars) known = known || g.name.compare(name, Qt::CaseInsensitive) == 0;
        if (!known) u.globalVars.push_back({name, {}, false, nameTok.line});
      }
      ReDimStmt::Item item;
      NameExpr *target = makeName(nameTok, name);
      target->declares = true;
      item.target = target;
      expect(Tok::LParen, 1005);
      for (;;) {
        item.bounds.push_back(parseExpr());
        if (accept(Tok::RParen)) break;
        expect(Tok::Comma, 1006);
      }
      s->items.push_back(std::move(item));
      if (!accept(Tok::Comma)) break;
    }
    return s;
  }

  Stmt *parseErase() {
    const Token &start = advance();
    auto *s = stmtAt<EraseStmt>(start);
    for (;;) {
      const Token &nameTok = cur();
      s->targets.push_back(makeName(nameTok, identName()));
      if (!accept(Tok::Comma)) break;
    }
    return s;
  }

  // Statements of a single-line If up to the end of the line or Else, or up to a word that
  // closes the enclosing block on the same line ("Sub F : If a Then b = 1 : End Sub").
  Block parseLineStatements() {
    Block block;
    // The counter has to be raised before the first statement is read, or the Else of "If a Then b
    // = 1 Else c = 2" would be rejected as text after the end of a statement.
    ++m_singleLineIf;
    for (;;) {
      // A colon arrives as a Newline token with its colon flag set. It separates statements on
      // this line, whereas a real line break ends the whole If.
      if (cur().kind == Tok::Newline && cur().colon) {
        advance();
        continue;
      }
      if (atEndOfStatement() || atBlockEnd()) break;
      parseStatement(block);
      if (cur().kind == Tok::Newline && cur().colon) continue;
      endOfStatement();
      break;
    }
    --m_singleLineIf;
    return block;
  }

  Stmt *parseIf() {
    const Token &start = advance();
    auto *s = stmtAt<IfStmt>(start);
    Expr *condition = parseExpr();
    expectKw(Kw::Then, 1017);
    // A real line break right after Then makes this the block form. A colon does not: "If a Then :
    // b = 1" is read as a single line.
    if (cur().kind == Tok::Newline && !cur().colon) {
      s->branches.push_back({condition, parseBlock()});
      // Any number of ElseIf branches may follow, then at most one Else. After the Else body the
      // loop ends, so a later ElseIf meets the demand for End and fails with 1014.
      for (;;) {
        if (acceptKw(Kw::ElseIf)) {
          Expr *c = parseExpr();
          expectKw(Kw::Then, 1017);
          endOfStatement();
          s->branches.push_back({c, parseBlock()});
          continue;
        }
        if (acceptKw(Kw::Else)) s->elseBody = parseBlock();
        break;
      }
      expectKw(Kw::End, 1014);
      expectKw(Kw::If, 1012);
      return s;
    }
    // Single-line form.
    s->branches.push_back({condition, parseLineStatements()});
    if (acceptKw(Kw::Else)) s->elseBody = parseLineStatements();
    // A closing End If is also accepted on one line, as in "If a Then b = 1 : End If".
    if (isKw(Kw::End) && peekKw(1, Kw::If)) {
      advance();
      advance();
    } else if (atBlockEnd() && cur().kind != Tok::End && toks[p - 1].kind == Tok::Newline && toks[p - 1].colon) {
      // The colon before the closing word ends this statement for the enclosing block.
      --p;
    }
    return s;
  }

  // Each Case holds a list of tests separated by commas: a plain value, a range with To, or a
  // comparison with Is. The order of the cases is kept. Case Else ends the loop, so another Case
  // after it fails with 1014.
  Stmt *parseSelect() {
    const Token &start = advance();
    expectKw(Kw::Case, 1021);
    auto *s = stmtAt<SelectStmt>(start);
    s->subject = parseExpr();
    endOfStatement();
    skipNewlines();
    while (isKw(Kw::Case)) {
      advance();
      if (acceptKw(Kw::Else)) {
        s->hasElse = true;
        s->elseBody = parseBlock();
        break;
      }
      SelectStmt::Case c;
      for (;;) {
        SelectStmt::Test test;
        if (acceptKw(Kw::Is)) {
          test.kind = SelectStmt::Test::Compare;
          switch (cur().kind) {
            case Tok::Eq: test.op = Op::Eq; break;
            case Tok::Ne: test.op = Op::Ne; break;
            case Tok::Lt: test.op = Op::Lt; break;
            case Tok::Gt: test.op = Op::Gt; break;
            case Tok::Le: test.op = Op::Le; break;
            case Tok::Ge: test.op = Op::Ge; break;
            default: fail(1002);
          }
          advance();
          // Level 8 stops before comparison and logical operators. "Case Is > 5 & x" takes "5 & x"
          // as the operand, while a second comparison sign is not absorbed into it.
          test.a = parseExpr(8);
        } else {
          test.a = parseExpr();
          if (acceptKw(Kw::To)) {
            test.kind = SelectStmt::Test::Range;
            test.b = parseExpr();
          }
        }
        c.tests.push_back(test);
        if (!accept(Tok::Comma)) break;
      }
      // No end of statement is demanded between the tests and the body, so "Case 1 x = 2" on one
      // line is read as a case with a statement.
      c.body = parseBlock();
      s->cases.push_back(std::move(c));
    }
    expectKw(Kw::End, 1014);
    expectKw(Kw::Select, 1022);
    return s;
  }

  // The control variable must be a simple name. A member such as "a.b" or an element such as
  // "a(1)" is refused with 1040 before the name is turned into a reference.
  NameExpr *parseLoopVariable() {
    const Token &t = cur();
    if (!isNameToken()) fail(1040);
    const QString name = advance().text;
    if (cur().kind == Tok::Dot || cur().kind == Tok::LParen) fail(1040);
    return makeName(t, name);
  }

  // A name after Next is consumed but not compared with the loop's variable.
  void parseNextTail() {
    expectKw(Kw::Next, 1020);
    if (isNameToken()) advance();
  }

  // Handles both For Each and the counting form. The depth is raised around the body alone, since
  // that is the part in which Exit For may appear. A step is attached only when the source has
  // one.
  Stmt *parseFor() {
    const Token &start = advance();
    if (acceptKw(Kw::Each)) {
      auto *s = stmtAt<ForEachStmt>(start);
      s->var = parseLoopVariable();
      expectKw(Kw::In, 1046);
      s->collection = parseExpr();
      endOfStatement();
      ++m_forDepth;
      s->body = parseBlock();
      --m_forDepth;
      parseNextTail();
      return s;
    }
    auto *s = stmtAt<ForStmt>(start);
    s->var = parseLoopVariable();
    expect(Tok::Eq, 1011);
    s->from = parseExpr();
    expectKw(Kw::To, 1013);
    s->to = parseExpr();
    if (acceptKw(Kw::Step)) s->step = parseExpr();
    endOfStatement();
    ++m_forDepth;
    s->body = parseBlock();
    --m_forDepth;
    parseNextTail();
    return s;
  }

  // The condition may stand after Do or after Loop, with atTop telling which. With neither, no
  // condition is set.
  Stmt *parseDo() {
    const Token &start = advance();
    auto *s = stmtAt<DoStmt>(start);
    if (isKw(Kw::While) || isKw(Kw::Until)) {
      s->until = isKw(Kw::Until);
      advance();
      s->condition = parseExpr();
      s->atTop = true;
    }
    endOfStatement();
    ++m_doDepth;
    s->body = parseBlock();
    --m_doDepth;
    expectKw(Kw::Loop, 1019);
    if (isKw(Kw::While) || isKw(Kw::Until)) {
      // A condition at the top rules out a second one at the bottom, so While or Until after Loop
      // is then surplus text.
      if (s->condition) fail(1025);
      s->until = isKw(Kw::Until);
      advance();
      s->condition = parseExpr();
      s->atTop = false;
    }
    return s;
  }

  // Shares DoStmt with the Do loop but does not raise m_doDepth. Exit Do directly inside a While
  // is therefore refused, unless a Do loop encloses both.
  Stmt *parseWhile() {
    const Token &start = advance();
    auto *s = stmtAt<DoStmt>(start);
    s->condition = parseExpr();
    s->isWhileWend = true;
    endOfStatement();
    s->body = parseBlock();
    expectKw(Kw::WEnd, 1018);
    return s;
  }

  // Checks while parsing that there is something to leave. The two loop counters are independent,
  // so Exit Do is legal inside a For that itself stands in a Do.
  Stmt *parseExit() {
    const Token &start = advance();
    auto *s = stmtAt<ExitStmt>(start);
    if (acceptKw(Kw::Do)) {
      if (m_doDepth == 0) failAt(1039, start);
      s->what = ExitStmt::Do;
    } else if (acceptKw(Kw::For)) {
      if (m_forDepth == 0) failAt(1039, start);
      s->what = ExitStmt::For;
    } else if (isKw(Kw::Sub) || isKw(Kw::Function) || isKw(Kw::Property)) {
      const Kw kw = cur().keyword;
      advance();
      // The word must match the kind of the procedure: "Exit Function" in a Sub fails with 1039.
      // All three words fail in global code, whose kind matches none of them.
      const ProcKind k = m_proc->kind;
      const bool ok = (kw == Kw::Sub && k == ProcKind::Sub) || (kw == Kw::Function && k == ProcKind::Function) ||
                      (kw == Kw::Property && (k == ProcKind::PropertyGet || k == ProcKind::PropertyLet ||
                                              k == ProcKind::PropertySet));
      if (!ok) failAt(1039, start);
      s->what = ExitStmt::Procedure;
    } else {
      fail(1039);
    }
    return s;
  }

  Stmt *parseOnError() {
    const Token &start = advance();
    expectKw(Kw::Error, 1002);
    auto *s = stmtAt<OnErrorStmt>(start);
    if (acceptKw(Kw::Resume)) {
      expectKw(Kw::Next, 1020);
      s->resumeNext = true;
    } else if (acceptKw(Kw::GoTo)) {
      // The sole target accepted after GoTo is the number 0, which leaves resumeNext unset. Labels
      // do not exist here.
      if (cur().kind != Tok::Number || cur().value.toDouble() != 0) fail(1002);
      advance();
    } else {
      fail(1002);
    }
    return s;
  }

  Stmt *parseWith() {
    const Token &start = advance();
    auto *s = stmtAt<WithStmt>(start);
    s->object = parseExpr();
    endOfStatement();
    s->body = parseBlock();
    expectKw(Kw::End, 1014);
    expectKw(Kw::With, 1029);
    return s;
  }

  // What may stand left of "=" or be called as a statement. Literals, parenthesised expressions,
  // New and a bare Me are excluded.
  static bool isCallable(const Expr *e) {
    return e->kind == EK::Name || e->kind == EK::Member || e->kind == EK::Call;
  }

  // The outermost argument list becomes the arguments of the statement: "Call F(1)(2)" calls F(1)
  // with 2. The arguments are taken as they are, without the ParenExpr that parseAssignment puts
  // around the x of "F(x)".
  Stmt *parseCallKeyword() {
    const Token &start = advance();
    auto *s = stmtAt<CallStmt>(start);
    Expr *chain = parsePostfix();
    if (chain->kind == EK::Call) {
      auto *c = static_cast<CallExpr *>(chain);
      s->callee = c->target;
      s->args = c->args;
    } else if (chain->kind == EK::Name || chain->kind == EK::Member) {
      s->callee = chain;
    } else {
      failAt(1010, start);
    }
    return s;
  }

  // Tells an assignment from a call without parentheses by what follows the first chain. The chain
  // is read with parsePostfix and not parseExpr, because parseExpr would take the "=" of "x = 1"
  // as a comparison. Text after a complete statement is left for the caller's endOfStatement to
  // refuse.
  Stmt *parseAssignment(bool isSet) {
    const Token &start = cur();
    if (isSet) advance();
    Expr *target = parsePostfix();
    if (accept(Tok::Eq)) {
      if (!isCallable(target)) failAt(1002, start);
      // Looks one level into the call, so that "(x)(1) = 2" is refused even though a call is
      // otherwise a legal target.
      if (target->kind == EK::Call && !isCallable(static_cast<CallExpr *>(target)->target)) failAt(1002, start);
      auto *s = stmtAt<AssignStmt>(start);
      s->target = target;
      s->isSet = isSet;
      if (isSet && isKw(Kw::New)) {
        const Token &n = advance();
        auto *e = u.makeExpr<NewExpr>();
        e->line = n.line;
        e->column = n.column;
        e->className = identName();
        s->value = e;
      } else {
        s->value = parseExpr();
      }
      return s;
    }
    if (isSet) fail(1011);
    auto *s = stmtAt<CallStmt>(start);
    if (atEndOfStatement()) {
      if (target->kind == EK::Call) {
        auto *c = static_cast<CallExpr *>(target);
        if (!isCallable(c->target)) failAt(1024, start);
        // "Foo()" and "Foo(x)" are legal as statements, but "Foo(1, 2)" needs Call or no
        // parentheses at all.
        if (c->args.size() > 1) failAt(1044, start);
        s->callee = c->target;
        if (c->args.size() == 1) {
          // "Foo(x)" passes the value of (x).
          auto *pe = u.makeExpr<ParenExpr>();
          pe->inner = c->args[0];
          pe->line = c->line;
          pe->column = c->column;
          s->args.push_back(pe);
        }
        return s;
      }
      if (!isCallable(target)) failAt(1024, start);
      s->callee = target;
      return s;
    }
    // Arguments without parentheses; a first one in parentheses may already sit in the chain.
    if (target->kind == EK::Call && static_cast<CallExpr *>(target)->parens &&
        static_cast<CallExpr *>(target)->args.size() == 1 && isCallable(static_cast<CallExpr *>(target)->target) &&
        cur().kind != Tok::Comma && !startsExpression()) {
      auto *c = static_cast<CallExpr *>(target);
      s->callee = c->target;
      auto *pe = u.makeExpr<ParenExpr>();
      pe->inner = c->args[0];
      pe->line = c->line;
      pe->column = c->column;
      s->args.push_back(parseBinaryRest(pe, 1));
      while (accept(Tok::Comma)) s->args.push_back(parseArgument(true));
      return s;
    }
    if (!isCallable(target)) failAt(1024, start);
    // For "Foo (a), b" the parentheses belong to the first argument and not to a call, so they are
    // unwrapped in the same way and the remaining arguments are appended.
    if (target->kind == EK::Call && static_cast<CallExpr *>(target)->parens &&
        static_cast<CallExpr *>(target)->args.size() == 1 && cur().kind == Tok::Comma) {
      auto *c = static_cast<CallExpr *>(target);
      s->callee = c->target;
      auto *pe = u.makeExpr<ParenExpr>();
      pe->inner = c->args[0];
      pe->line = c->line;
      pe->column = c->column;
      s->args.push_back(pe);
      while (accept(Tok::Comma)) s->args.push_back(parseArgument(true));
      return s;
    }
    // The chain itself is what gets called. "Foo -1" passes -1 instead of subtracting, as the sign
    // begins the argument, and "A(1) x" calls what A(1) yields with x.
    s->callee = target;
    s->args.push_back(parseArgument(true));
    while (accept(Tok::Comma)) s->args.push_back(parseArgument(true));
    return s;
  }

  // True when the current token can begin an expression (and so is no binary operator).
  bool startsExpression() const {
    switch (cur().kind) {
      case Tok::Ident:
      case Tok::Number:
      case Tok::String:
      case Tok::Date:
      case Tok::LParen:
      case Tok::Dot:
        return true;
      case Tok::Keyword:
        switch (cur().keyword) {
          case Kw::True: case Kw::False: case Kw::Empty: case Kw::Null: case Kw::Nothing:
          case Kw::Me: case Kw::New: case Kw::Not:
            return true;
          default:
            return isSoftKeyword(cur().keyword);
        }
      default:
        return false;
    }
  }

  // A gap in the list becomes a Missing node, which keeps later arguments in position. "Foo a, ,
  // c" has three arguments. With statement set, the end of the statement counts as a gap too, so
  // "Foo a," has two.
  Expr *parseArgument(bool statement) {
    if (cur().kind == Tok::Comma || cur().kind == Tok::RParen || (statement && atEndOfStatement())) {
      auto *m = u.makeExpr<PlainExpr>();
      m->kind = EK::Missing;
      m->line = cur().line;
      m->column = cur().column;
      return m;
    }
    return parseExpr();
  }

  // ---- expressions --------------------------------------------------------------------------
  static int precedence(const Token &t, Op &op) {
    switch (t.kind) {
      case Tok::Eq: op = Op::Eq; return 7;
      case Tok::Ne: op = Op::Ne; return 7;
      case Tok::Lt: op = Op::Lt; return 7;
      case Tok::Gt: op = Op::Gt; return 7;
      case Tok::Le: op = Op::Le; return 7;
      case Tok::Ge: op = Op::Ge; return 7;
      case Tok::Amp: op = Op::Concat; return 8;
      case Tok::Plus: op = Op::Add; return 9;
      case Tok::Minus: op = Op::Sub; return 9;
      case Tok::Backslash: op = Op::IntDiv; return 11;
      case Tok::Star: op = Op::Mul; return 12;
      case Tok::Slash: op = Op::Div; return 12;
      case Tok::Caret: op = Op::Pow; return 14;
      case Tok::Keyword:
        switch (t.keyword) {
          case Kw::Imp: op = Op::Imp; return 1;
          case Kw::Eqv: op = Op::Eqv; return 2;
          case Kw::Xor: op = Op::Xor; return 3;
          case Kw::Or: op = Op::Or; return 4;
          case Kw::And: op = Op::And; return 5;
          case Kw::Is: op = Op::Is; return 7;
          case Kw::Mod: op = Op::Mod; return 10;
          default: return 0;
        }
      default:
        return 0;
    }
  }

  // Reads operators of at least minPrec and leaves looser ones to the caller. The default of 1
  // takes in all of them.
  Expr *parseExpr(int minPrec = 1) {
    Nest nest(*this);
    return parseBinaryRest(parseOperand(), minPrec);
  }

  // Extends left with the operators that follow. The right side is read one level higher, so equal
  // operators group to the left: "10 - 4 - 3" is (10 - 4) - 3 = 3, and "2 ^ 3 ^ 2" is 8 ^ 2 = 64.
  // In "1 + 2 * 3" the right side of "+" is read from level 10, so it takes in "2 * 3".
  Expr *parseBinaryRest(Expr *left, int minPrec) {
    for (;;) {
      Op op;
      const int prec = precedence(cur(), op);
      if (prec == 0 || prec < minPrec) return left;
      const Token &t = advance();
      Expr *right = parseExpr(prec + 1);
      auto *b = u.makeExpr<BinaryExpr>();
      b->op = op;
      b->left = left;
      b->right = right;
      b->line = t.line;
      b->column = t.column;
      left = b;
    }
  }

  Expr *parseOperand() {
    Nest nest(*this);
    const Token &t = cur();
    if (isKw(Kw::Not)) {
      advance();
      auto *e = u.makeExpr<UnaryExpr>();
      e->op = Op::Not;
      e->line = t.line;
      e->column = t.column;
      // Not binds looser than comparisons and tighter than And: "Not a = b And c" is read as (Not
      // (a = b)) And c.
      e->operand = parseExpr(6);
      return e;
    }
    // A sign binds tighter than "^": -3 ^ 2 is 9. The exponent may carry a sign of its own.
    if (t.kind == Tok::Minus) {
      advance();
      auto *e = u.makeExpr<UnaryExpr>();
      e->op = Op::Neg;
      e->line = t.line;
      e->column = t.column;
      e->operand = parseOperand();
      return e;
    }
    if (t.kind == Tok::Plus) {
      advance();
      return parseOperand();
    }
    return parsePostfix();
  }

  Expr *literal(const Token &t, AutoVariant v) {
    auto *e = u.makeExpr<LiteralExpr>();
    e->value = std::move(v);
    e->line = t.line;
    e->column = t.column;
    return e;
  }

  // Called after "(" has been consumed, and consumes the ")". "f()" has no arguments, while "f(,)"
  // has two missing ones.
  std::vector<Expr *> parseArgsInParens() {
    std::vector<Expr *> args;
    if (accept(Tok::RParen)) return args;
    for (;;) {
      args.push_back(parseArgument(false));
      if (accept(Tok::RParen)) break;
      expect(Tok::Comma, 1006);
    }
    return args;
  }

  // Reads one primary followed by any run of ".name" and "(...)". Literals and New return at once
  // and take no such suffix.
  Expr *parsePostfix() {
    Nest nest(*this);
    const Token &t = cur();
    Expr *e = nullptr;
    bool chainable = true;
    switch (t.kind) {
      case Tok::Ident:
        advance();
        e = makeName(t, t.text);
        break;
      // The object is left unset, which marks the member as belonging to the object of a With
      // statement.
      case Tok::Dot: {
        advance();
        auto *m = u.makeExpr<MemberExpr>();
        m->line = t.line;
        m->column = t.column;
        m->name = memberName();
        e = m;
        break;
      }
      case Tok::LParen: {
        advance();
        // The parentheses stay in the tree as a node of their own, because a value in parentheses
        // is not the same argument as the bare variable.
        auto *pe = u.makeExpr<ParenExpr>();
        pe->line = t.line;
        pe->column = t.column;
        pe->inner = parseExpr();
        expect(Tok::RParen, 1006);
        e = pe;
        break;
      }
      case Tok::Number:
      case Tok::Date:
        advance();
        return literal(t, t.value);
      case Tok::String:
        advance();
        return literal(t, AutoVariant(t.text));
      case Tok::Keyword:
        switch (t.keyword) {
          case Kw::True: advance(); return literal(t, AutoVariant(true));
          case Kw::False: advance(); return literal(t, AutoVariant(false));
          case Kw::Empty: advance(); return literal(t, AutoVariant());
          case Kw::Null: advance(); return literal(t, AutoVariant::null());
          case Kw::Nothing: advance(); return literal(t, AutoVariant(AutoObject()));
          case Kw::Me: {
            // Me needs an instance: either a class is being read, or the text runs inside a
            // procedure that belongs to one.
            if (!m_class && !(m_executeScope && m_executeScope->owner)) fail(1037);
            advance();
            e = u.makeExpr<PlainExpr>();
            e->kind = EK::Me;
            e->line = t.line;
            e->column = t.column;
            break;
          }
          case Kw::New: {
            advance();
            auto *n = u.makeExpr<NewExpr>();
            n->line = t.line;
            n->column = t.column;
            n->className = identName();
            return n;
          }
          default:
            if (isSoftKeyword(t.keyword)) {
              advance();
              e = makeName(t, t.text);
              break;
            }
            fail(1023);
        }
        break;
      default:
        fail(1023);
    }
    while (chainable) {
      // A dot with a space before it does not continue the chain. Within a With block "Foo .Name"
      // passes the member Name to Foo, while "Foo.Name" is a member of Foo.
      if (cur().kind == Tok::Dot && !cur().spaceBefore) {
        const Token &d = advance();
        auto *m = u.makeExpr<MemberExpr>();
        m->line = d.line;
        m->column = d.column;
        m->object = e;
        m->name = memberName();
        e = m;
      } else if (cur().kind == Tok::LParen) {
        const Token &lp = advance();
        auto *c = u.makeExpr<CallExpr>();
        c->line = lp.line;
        c->column = lp.column;
        c->target = e;
        c->parens = true;
        c->args = parseArgsInParens();
        e = c;
      } else {
        break;
      }
    }
    return e;
  }

  // After a dot any keyword is a plain name, so members such as "obj.Next" or "obj.End" can be
  // reached.
  QString memberName() {
    if (cur().kind == Tok::Ident || cur().kind == Tok::Keyword) return advance().text;
    fail(1010);
  }
};

}  // namespace

// Both lexical and syntax errors leave here as CompileError, with the line as the tokens count it;
// firstLine is stored in the unit but not added. On an error the partly built unit is destroyed.
// The scope is kept as a plain pointer in the names, so it must live as long as they are used.
std::unique_ptr<Unit> parse(const QString &text, int firstLine, ParseMode mode, Procedure *scope) {
  auto unit = std::make_unique<Unit>();
  unit->firstLine = firstLine;
  // "\r\n" comes first in the pattern so that a Windows line end counts as one break and not two.
  unit->lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  std::vector<Token> tokens;
  try {
    tokens = tokenize(text);
  } catch (const LexError &e) {
    throw CompileError{e.number, e.line, e.column};
  }
  Parser parser(*unit, std::move(tokens), mode, scope);
  if (mode == ParseMode::Expression) {
    unit->isExpression = true;
    parser.parseExpressionOnly();
  } else {
    parser.parseCode();
  }
  return unit;
}

}  // namespace vbs
