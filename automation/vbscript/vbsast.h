// The compiled form of VBScript code: expression and statement nodes with the call-site caches
// the interpreter fills (how a name resolved, which member id a name has on objects of one
// member table), procedures with their variables compiled to slotIndex, classes and the unit that
// owns all nodes of one piece of code.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <memory>
#include <vector>

#include "automation/autovariant.h"

namespace vbs {

struct Procedure;
struct ClassDef;
struct Unit;
struct GlobalEntry;

enum class Op {
  Neg, Not,
  Add, Sub, Mul, Div, IntDiv, Mod, Pow, Concat,
  Eq, Ne, Lt, Gt, Le, Ge, Is,
  And, Or, Xor, Eqv, Imp,
};

enum class EK { Literal, Name, Member, Call, Unary, Binary, New, Me, Paren, Missing };

struct Expr {
  explicit Expr(EK k) : kind(k) {}
  virtual ~Expr() = default;
  EK kind;
  int line = 0;
  int column = 0;
};

// Me, or an argument left out.
struct PlainExpr : Expr {
  PlainExpr() : Expr(EK::Missing) {}
};

struct LiteralExpr : Expr {
  LiteralExpr() : Expr(EK::Literal) {}
  AutoVariant value;
};

// How a name resolved, kept at the site after the first use.
enum class RK { Unresolved, Local, Const, Field, ClassMember, Global, Implicit, Dynamic };

struct NameExpr : Expr {
  NameExpr() : Expr(EK::Name) {}
  QString name;
  QString key;                  // lower case
  Procedure *scope = nullptr;   // the procedure the name appears in
  bool inExecute = false;       // code given to Execute inside a procedure
  bool declares = false;        // the name of a ReDim, which declares it where nothing else does
  // Resolution cache.
  RK rk = RK::Unresolved;
  int slot = -1;
  GlobalEntry *entry = nullptr;
  const AutoVariant *constValue = nullptr;
  unsigned generation = 0;
};

struct MemberExpr : Expr {
  MemberExpr() : Expr(EK::Member) {}
  Expr *object = nullptr;  // null: the object of the enclosing With
  QString name;
  // Member id cache for objects of one member table.
  const void *cacheKey = nullptr;
  int cacheId = -1;
};

struct CallExpr : Expr {
  CallExpr() : Expr(EK::Call) {}
  Expr *target = nullptr;
  std::vector<Expr *> args;
  bool parens = false;
};

struct UnaryExpr : Expr {
  UnaryExpr() : Expr(EK::Unary) {}
  Op op = Op::Neg;
  Expr *operand = nullptr;
};

struct BinaryExpr : Expr {
  BinaryExpr() : Expr(EK::Binary) {}
  Op op = Op::Add;
  Expr *left = nullptr;
  Expr *right = nullptr;
};

struct NewExpr : Expr {
  NewExpr() : Expr(EK::New) {}
  QString className;
};

struct ParenExpr : Expr {
  ParenExpr() : Expr(EK::Paren) {}
  Expr *inner = nullptr;
};

enum class SK { Call, Assign, ReDim, Erase, If, Select, For, ForEach, Do, Exit, OnError, With };

struct Stmt {
  explicit Stmt(SK k) : kind(k) {}
  virtual ~Stmt() = default;
  SK kind;
  int line = 0;
  int column = 0;
};
using Block = std::vector<Stmt *>;

struct CallStmt : Stmt {
  CallStmt() : Stmt(SK::Call) {}
  Expr *callee = nullptr;  // a name, a member or another expression
  std::vector<Expr *> args;
};

struct AssignStmt : Stmt {
  AssignStmt() : Stmt(SK::Assign) {}
  Expr *target = nullptr;  // a name, a member or a call (element or indexed property)
  Expr *value = nullptr;
  bool isSet = false;
};

struct ReDimStmt : Stmt {
  ReDimStmt() : Stmt(SK::ReDim) {}
  struct Item {
    Expr *target;
    std::vector<Expr *> bounds;
  };
  std::vector<Item> items;
  bool preserve = false;
};

struct EraseStmt : Stmt {
  EraseStmt() : Stmt(SK::Erase) {}
  std::vector<Expr *> targets;
};

struct IfStmt : Stmt {
  IfStmt() : Stmt(SK::If) {}
  struct Branch {
    Expr *condition;
    Block body;
  };
  std::vector<Branch> branches;
  Block elseBody;
};

struct SelectStmt : Stmt {
  SelectStmt() : Stmt(SK::Select) {}
  struct Test {
    enum Kind { Value, Range, Compare } kind = Value;
    Op op = Op::Eq;
    Expr *a = nullptr;
    Expr *b = nullptr;
  };
  struct Case {
    std::vector<Test> tests;
    Block body;
  };
  Expr *subject = nullptr;
  std::vector<Case> cases;
  Block elseBody;
  bool hasElse = false;
};

struct ForStmt : Stmt {
  ForStmt() : Stmt(SK::For) {}
  NameExpr *var = nullptr;
  Expr *from = nullptr;
  Expr *to = nullptr;
  Expr *step = nullptr;
  Block body;
};

struct ForEachStmt : Stmt {
  ForEachStmt() : Stmt(SK::ForEach) {}
  NameExpr *var = nullptr;
  Expr *collection = nullptr;
  Block body;
};

struct DoStmt : Stmt {
  DoStmt() : Stmt(SK::Do) {}
  Expr *condition = nullptr;  // null: loops until Exit Do
  bool atTop = true;
  bool until = false;
  bool isWhileWend = false;
  Block body;
};

struct ExitStmt : Stmt {
  ExitStmt() : Stmt(SK::Exit) {}
  enum What { Do, For, Procedure } what = Do;
};

struct OnErrorStmt : Stmt {
  OnErrorStmt() : Stmt(SK::OnError) {}
  bool resumeNext = false;
};

struct WithStmt : Stmt {
  WithStmt() : Stmt(SK::With) {}
  Expr *object = nullptr;
  Block body;
};

struct Param {
  QString name;
  bool byRef = true;
};

enum class ProcKind { Global, Sub, Function, PropertyGet, PropertyLet, PropertySet };

struct FixedArray {
  int slot;
  std::vector<int> upperBounds;
};

struct Procedure {
  ProcKind kind = ProcKind::Global;
  QString name;
  bool isPublic = true;
  bool isDefault = false;
  std::vector<Param> params;
  int returnSlot = -1;
  QHash<QString, int> slotIndex;          // lower-case name to slot: parameters first
  int slotCount = 0;
  std::vector<FixedArray> fixedArrays;
  QHash<QString, AutoVariant> consts;  // local constants
  QHash<QString, int> implicitSlots;   // names used but not declared
  Block body;
  ClassDef *owner = nullptr;
  Unit *unit = nullptr;
  int line = 0;

  bool isFunctionLike() const { return kind == ProcKind::Function || kind == ProcKind::PropertyGet; }
};

struct ClassMember {
  enum Kind { Field, Method, Property } kind = Field;
  QString name;
  bool isPublic = true;
  int fieldSlot = -1;
  std::vector<int> fieldBounds;  // a field declared as a fixed array
  bool fieldIsArray = false;
  Procedure *method = nullptr;
  Procedure *get = nullptr;
  Procedure *let = nullptr;
  Procedure *set = nullptr;
};

struct ClassDef {
  QString name;
  Unit *unit = nullptr;
  std::vector<ClassMember> members;  // a member's id is its position + 1
  QHash<QString, int> index;         // lower-case name to position
  int fieldCount = 0;
  int defaultMember = 0;             // id, 0 for none
  Procedure *initialize = nullptr;
  Procedure *terminate = nullptr;
  int line = 0;
};

struct GlobalVar {
  QString name;
  std::vector<int> upperBounds;  // a fixed array
  bool isArray = false;
  int line = 0;
};

// One piece of code read by the engine: owns every node, procedure and class made from it.
struct Unit {
  QStringList lines;
  int firstLine = 1;
  bool optionExplicit = false;
  bool isExpression = false;  // code given to Eval
  Expr *expression = nullptr;
  Procedure globalCode;
  std::vector<std::unique_ptr<Procedure>> procedures;
  std::vector<std::unique_ptr<ClassDef>> classes;
  std::vector<GlobalVar> globalVars;
  std::vector<std::pair<QString, AutoVariant>> globalConsts;
  std::vector<std::unique_ptr<Expr>> exprs;
  std::vector<std::unique_ptr<Stmt>> stmts;

  template <class T>
  T *makeExpr() {
    auto p = std::make_unique<T>();
    T *raw = p.get();
    exprs.push_back(std::move(p));
    return raw;
  }
  template <class T>
  T *makeStmt() {
    auto p = std::make_unique<T>();
    T *raw = p.get();
    stmts.push_back(std::move(p));
    return raw;
  }
  QString sourceLine(int line) const {
    const int i = line - 1;
    return i >= 0 && i < lines.size() ? lines[i] : QString();
  }
};

}  // namespace vbs
