// Keywords and custom fields: definitions and choices, typed values and their formatting, the
// template of new albums, the keyword hierarchy with cycles and deleted keywords, and dynamic
// keywords with and without a script engine.
#include <gtest/gtest.h>

#include "core/albumdoc.h"
#include "core/albumservices.h"
#include "core/app.h"
#include "core/datepicture.h"
#include "core/scriptpermission.h"
#include "platform/scopedhook.h"
#include "tests/core/albumfixtures.h"
#include "tests/support/testsupport.h"

using namespace album_fixtures;

namespace {

// Plays both the view an album knows and the tab access the keyword evaluation uses. It starts on
// tab 7 and logs each change, so a test can see which tabs were switched to and whether the first
// one came back.
class FakeView : public CView, public AlbumViewAccess {
 public:
  int tab = 7;
  QList<int> tabsSet;
  void OnUpdate(CView *, std::intptr_t, void *) override {}
  int GetVisiblePictureCount() const override { return 0; }
  MyPicture *GetVisiblePicture(int) const override { return nullptr; }
  int GetActiveTab() const override { return tab; }
  void SetActiveTab(int id) override {
    tab = id;
    tabsSet << id;
  }
};

// A script host that runs the dynamic-keyword script by marking the pictures wider than high.
class FakeScriptHost : public ScriptHost {
 public:
  QList<int> installed = {2, 3};
  bool fail = false;
  // Called in the middle of a script call, before the failure or the marking, so that a test can
  // change the album while an evaluation is under way.
  std::function<void(CQuirvelDoc *)> during;
  QStringList scripts;
  QList<int> languages;
  bool IsEngineInstalled(int language) const override { return installed.contains(language); }
  // Logs the script and its engine, runs the hook, then either fails or sets DynamicMember on the
  // matching pictures. The evaluation reads its members from that mark, not from the returned
  // text. The expression itself is not interpreted: the result is the same whatever it says.
  CallResult CallScriptFunction(const QString &script, const QString &function, CQuirvelDoc *album, MyPicture *,
                                long, int language) override {
    scripts << script;
    languages << language;
    EXPECT_EQ(function, QStringLiteral("CheckDynKW"));
    if (during) during(album);
    if (fail) return {false, QStringLiteral("Error:800a000d: Type mismatch")};
    for (MyPicture *p = album->pFirstPicture; p; p = p->pNext)
      if (p->w > p->h) p->lStatus |= PictureStatus::DynamicMember;
    return {true, QStringLiteral("1")};
  }
  bool RunScript(const QString &, int, bool, bool, bool) override { return false; }
};

// The service holds a plain pointer, so a test declares the host first and this object after it;
// the host then outlives its use here.
class ScopedScriptHost : public ScopedValue<ScriptHost *> {
 public:
  explicit ScopedScriptHost(ScriptHost *host) : ScopedValue(Services().scriptHost, host) {}
};

// The picture is handed to the album, and the tests do not delete it. The width and height decide
// whether FakeScriptHost marks it.
MyPicture *picture(CQuirvelDoc &album, int w, int h) {
  auto *p = new MyPicture(&album, QString(), PictureKind::Jpeg);
  p->w = w;
  p->h = h;
  album.AppendPicture(p);
  return p;
}

}  // namespace

// Unknown type numbers, such as 5 and -1, read as String. In the other direction the letters count
// by case: 'D' is a date, but 'd' falls back to text like an unknown letter.
TEST(FieldDefinitions, TypeNamesAndLetters) {
  const struct {
    int type;
    const char *name, *letter;
  } names[] = {{0, "String", "S"}, {1, "Date", "D"}, {2, "Time", "T"}, {6, "List", "L"}, {5, "String", "S"}, {-1, "String", "S"}};
  for (const auto &n : names) {
    EXPECT_EQ(GetFieldTypeName(n.type, false), QString::fromLatin1(n.name));
    EXPECT_EQ(GetFieldTypeName(n.type, true), QString::fromLatin1(n.letter));
  }
  const struct {
    char letter;
    int type;
  } letters[] = {{'D', 1}, {'T', 2}, {'L', 6}, {'S', 0}, {'d', 0}, {'X', 0}};
  for (const auto &l : letters) EXPECT_EQ(FieldTypeFromLetter(QLatin1Char(l.letter)), l.type) << l.letter;
}

TEST(FieldDefinitions, ChoicesNumberedInOrderAndCopiesAreDeep) {
  // Choices made without an id take the next number of a running counter, while a given id such as
  // 77 is kept as it is.
  FieldChoice a(QStringLiteral("a"));
  FieldChoice b(QStringLiteral("b"));
  EXPECT_EQ(b.nID, a.nID + 1);
  EXPECT_EQ(FieldChoice(QStringLiteral("c"), 77).nID, 77);
  FieldDef list(QStringLiteral("L"), 4, kFieldList);
  list.choices = {a, b};
  // A null pointer is enough to make the cached member list non-empty; it only has to show what
  // copying does with the cache.
  list.members = {nullptr};
  list.bMembersValid = 1;
  // A copy keeps the ids of the choices but starts with an empty, invalid member cache. Assignment
  // differs: it only marks the cache invalid, so code must check bMembersValid before it uses
  // members.
  const FieldDef copy(list);
  EXPECT_EQ(copy.choices.size(), 2);
  EXPECT_EQ(copy.choices[1].nID, b.nID);
  EXPECT_TRUE(copy.members.isEmpty());
  EXPECT_FALSE(copy.bMembersValid);
  FieldDef assigned;
  assigned.members = {nullptr};
  assigned.bMembersValid = 1;
  assigned = list;
  EXPECT_FALSE(assigned.bMembersValid) << "an assignment invalidates the cached members";
  EXPECT_EQ(assigned.members.size(), 1) << "without emptying them";
  EXPECT_EQ(list.ListValues(), QStringLiteral("a\r\nb"));
  // Lists hold their definitions at fixed addresses.
  FieldDefList defs;
  // A hundred appends would move the elements of a contiguous array. The first address must still
  // hold, since code keeps FieldDef pointers while keywords are added.
  FieldDef *first = &defs.append(FieldDef(QStringLiteral("x"), 1));
  for (int i = 0; i < 100; ++i) defs.append(FieldDef(QStringLiteral("y"), std::uint16_t(i + 2)));
  EXPECT_EQ(&defs[0], first);
  FieldDefList deep = defs;
  deep[0].sName = QStringLiteral("changed");
  EXPECT_EQ(first->sName, QStringLiteral("x"));
}

TEST(CustomFieldValues, ComparisonAndEmptiness) {
  auto value = [](int type, const char *text, int time) {
    CustomFieldValue v(std::uint16_t(type), 1);
    v.sText = QString::fromLatin1(text);
    v.lTime = time;
    return v;
  };
  struct Case {
    CustomFieldValue a, b;
    bool equal;
  };
  // Text and list values compare by text, with case, and ignore the time; dates and times compare
  // by time and ignore the text. Values of different types differ, and a value of the unknown type
  // 5 does not even equal its twin.
  const QList<Case> cases = {
      {value(0, "abc", 0), value(0, "ABC", 0), false}, {value(0, "abc", 0), value(0, "abc", 5), true},
      {value(6, "x", 0), value(6, "x", 0), true},      {value(1, "a", 10), value(1, "b", 10), true},
      {value(1, "", 10), value(2, "", 10), false},     {value(5, "", 0), value(5, "", 0), false},
  };
  for (const Case &c : cases) EXPECT_EQ(c.a.IsEqual(c.b), c.equal);
  // Emptiness looks at the same member as the comparison: the text for types 0 and 6, the time for
  // 1 and 2. An unknown type counts as empty whatever it holds.
  EXPECT_TRUE(value(0, "", 9).IsEmpty());
  EXPECT_FALSE(value(6, "x", 0).IsEmpty());
  EXPECT_TRUE(value(1, "x", 0).IsEmpty());
  EXPECT_FALSE(value(2, "", 1).IsEmpty());
  EXPECT_TRUE(value(4, "x", 1).IsEmpty());
}

TEST(CustomFieldValues, DatesAndTimesFormatAsUtcWithTheAlbumsFormats) {
  CQuirvelDoc album;
  album.sDateFormat = QStringLiteral("dd.MM.yyyy");
  album.sTimeFormat = QStringLiteral("HH:mm:ss");
  CustomFieldValue date(kFieldDate, 1);
  date.lTime = 1230000000;  // 2008-12-23 02:40:00 UTC
  EXPECT_EQ(date.GetText(&album), QStringLiteral("23.12.2008"));
  // GetText also stores the formatted date in sText, so the call changes the value it is made on.
  EXPECT_EQ(date.sText, QStringLiteral("23.12.2008"));
  CustomFieldValue time(kFieldTime, 1);
  // A time is kept as seconds from midnight: 50400 + 300 + 9 = 50709 reads as 14:05:09.
  time.lTime = 14 * 3600 + 5 * 60 + 9;
  EXPECT_EQ(time.GetText(&album), QStringLiteral("14:05:09"));
  // Inside quotes a doubled quote stands for one quote, and h counts in twelve hours, so 14 gives
  // 2. With a format passed in, no album is needed.
  const QString format = QStringLiteral("h 'o''clock' tt");
  EXPECT_EQ(time.GetText(nullptr, &format), QStringLiteral("2 o'clock ") + QLocale().pmText());
  date.lTime = 0;
  EXPECT_EQ(date.GetText(&album), QString()) << "a time of 0 is empty";
  date.lTime = 1230000000;
  // Without a format in the album, the default short date picture is used.
  album.sDateFormat.clear();
  SystemTime st;
  ASSERT_TRUE(TimeToSystemTime(date.lTime, &st));
  EXPECT_EQ(date.GetText(&album), FormatDatePicture(st, DefaultShortDatePicture(), false));
  CustomFieldValue text(kFieldList, 1);
  text.sText = QStringLiteral("Fuji");
  EXPECT_EQ(text.GetText(&album), QStringLiteral("Fuji"));
  EXPECT_EQ(CustomFieldValue(3, 1).GetText(&album), QString());
}

TEST(CustomFieldValues, DatePictures) {
  SystemTime st;
  ASSERT_TRUE(TimeToSystemTime(1230000000, &st));  // Tuesday 2008-12-23 02:40:00
  // Days count from Sunday as 0, so Tuesday is 2. QLocale counts from Monday as 1, which gives the
  // same number for Tuesday.
  EXPECT_EQ(st.wDayOfWeek, 2);
  const QLocale locale;
  struct Case {
    const char *picture;
    bool time;
    QString expected;
  };
  // One letter gives the number without padding and two letters pad it: 2008 is 8 with y and 08
  // with yy, and 0 seconds is 0 with s. A single t takes the first letter of the AM or PM text.
  const QList<Case> cases = {
      {"d/M/y", false, QStringLiteral("23/12/8")},
      {"dd MMM yyyy", false, QStringLiteral("23 ") + locale.monthName(12, QLocale::ShortFormat) + QStringLiteral(" 2008")},
      {"dddd", false, locale.dayName(2, QLocale::LongFormat)},
      {"'day' d", false, QStringLiteral("day 23")},
      {"yy-MM", false, QStringLiteral("08-12")},
      {"h:m:s t", true, QStringLiteral("2:40:0 ") + locale.amText().left(1)},
      {"HH'h'mm", true, QStringLiteral("02h40")},
      {"hh 'it''s'", true, QStringLiteral("02 it's")},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FormatDatePicture(st, QString::fromLatin1(c.picture), c.time), c.expected) << c.picture;
  // In Qt a lone h means 24 hours unless AM/PM is shown, so it becomes H in the third case but
  // stays h in the first. The time zone t has no counterpart and goes together with the blank
  // before it.
  EXPECT_EQ(QtFormatToDatePicture(QStringLiteral("h:mm AP")), QStringLiteral("h:mm tt"));
  EXPECT_EQ(QtFormatToDatePicture(QStringLiteral("HH:mm:ss t")), QStringLiteral("HH:mm:ss"));
  EXPECT_EQ(QtFormatToDatePicture(QStringLiteral("h:mm:ss")), QStringLiteral("H:mm:ss"));
}

TEST(NewAlbum, DefaultsAndTheCustomFieldTemplate) {
  testing_support::ScopedProfile profile;
  // After the template's name come pairs of field name and type letter. A list's choices follow
  // its letter, separated by ¶, and the last name, which has no type, adds no field.
  theApp.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("UserCFTemplate_3"),
                            QStringLiteral("User_3|Place|S|Film|L¶Agfa¶Fuji|Odd"));
  ListViewColumn column{80, QStringLiteral("Name"), QStringLiteral("%FN"), QString(), 0};
  // The application keeps the address of this local column, so the list has to be cleared before
  // the test returns.
  theApp.m_listColumns = {&column};
  struct Case {
    int templateId;
    QStringList names;
    QList<int> types;
  };
  // From 1000 on, the number selects a stored template: 1003 reads UserCFTemplate_3. For 1009
  // nothing is stored, and the album starts without fields, as with 0.
  const QList<Case> cases = {
      {0, {}, {}},
      {1, {"Author", "Date", "Time"}, {0, 1, 2}},
      {6, {"Type", "Film", "Iso"}, {6, 6, 6}},
      {1003, {"Place", "Film"}, {0, 6}},
      {1009, {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.templateId);
    theApp.settings().nDefaultCFTemplate = c.templateId;
    CQuirvelDoc album;
    // The template number is read while the new document is set up, so the setting has to be in
    // place before this call.
    ASSERT_TRUE(album.OnNewDocument());
    ASSERT_EQ(album.listCustomFields.size(), c.names.size());
    for (qsizetype i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(album.listCustomFields[i].sName, c.names[i]);
      EXPECT_EQ(album.listCustomFields[i].nType, c.types[i]);
      EXPECT_EQ(album.listCustomFields[i].nKeyID, i + 1);
      EXPECT_TRUE(album.listCustomFields[i].choices.isEmpty()) << "choices of a template are not taken over";
    }
    EXPECT_EQ(album.llAlbumFlags, 0x80100005ull);
    EXPECT_EQ(album.nDelaySlideshow, 50);
    EXPECT_EQ(album.nMarginSize, 4);
    EXPECT_EQ(album.nStretchMode, 4);
    EXPECT_EQ(album.bSortAscending, 1);
    EXPECT_EQ(album.nThumbSize, theApp.settings().nThumbSize);
    EXPECT_EQ(album.listColumns, QList<ListViewColumn>{column});
    EXPECT_EQ(album.sDSPictureInfo, QStringLiteral("%p# of %V# - %PS - %AS selected"));
  }
  theApp.settings().nDefaultCFTemplate = 0;
  theApp.m_listColumns.clear();
}

TEST(KeywordHierarchy, CyclesAndDeletedParentsEndEveryWalk) {
  CQuirvelDoc album;
  FieldDef *a = album.AppendKeyword(QStringLiteral("A"));
  FieldDef *b = album.AppendKeyword(QStringLiteral("B"));
  FieldDef *c = album.AppendKeyword(QStringLiteral("C"));
  FieldDef *self = album.AppendKeyword(QStringLiteral("Self"));
  // Parents are held as ids, so nothing stops a cycle. From C the walk goes to A, then B, and ends
  // where A would come again. The keyword asked about is left out too, so A has only B above it
  // and Self has nobody.
  a->nParentID = b->nKeyID;
  b->nParentID = a->nKeyID;  // a cycle
  c->nParentID = a->nKeyID;
  self->nParentID = self->nKeyID;
  EXPECT_EQ(album.GetKeywordParent(*c), a);
  EXPECT_EQ(album.GetKeywordAncestors(*c), (QList<FieldDef *>{a, b}));
  EXPECT_EQ(album.GetKeywordAncestors(*a), QList<FieldDef *>{b});
  EXPECT_TRUE(album.GetKeywordAncestors(*self).isEmpty());
  // Stored and read back, the cycle stays a cycle and still ends every walk.
  auto *p = picture(album, 4, 3);
  p->keywords = {a->nKeyID, b->nKeyID};
  CQuirvelDoc read;
  ASSERT_FALSE(ReadAlbumBytes(read, WriteAlbumBytes(album)).isError());
  EXPECT_EQ(read.GetKeywordAncestors(*read.FindKeywordByName(QStringLiteral("C"))).size(), 2);
  // Deleting a keyword takes it from its children and from every picture.
  const std::uint16_t aId = a->nKeyID;
  ASSERT_TRUE(album.DeleteKeyword(aId));
  // A parent id of 0 means no parent. B and C both had A above them, so both become top keywords
  // instead of pointing at an id that is gone.
  EXPECT_EQ(b->nParentID, 0);
  EXPECT_EQ(c->nParentID, 0);
  EXPECT_EQ(album.GetKeywordParent(*c), nullptr);
  EXPECT_EQ(p->keywords, QList<std::uint16_t>{b->nKeyID});
  EXPECT_FALSE(album.DeleteKeyword(aId));
  EXPECT_EQ(album.GetKeywordName(aId), QString());
  // A picture may still carry an id no keyword has (an old file): lookups and sorting see no name.
  p->keywords = {99};
  EXPECT_TRUE(album.SortPictures(SortCommand::ByFirstKeyword, true));
  EXPECT_EQ(album.FindKeyword(99), nullptr);
}

TEST(KeywordHierarchy, DeletingACustomFieldRemovesItsValues) {
  CQuirvelDoc album;
  FieldDef *f = album.AppendCustomField(QStringLiteral("F"), kFieldText);
  FieldDef *g = album.AppendCustomField(QStringLiteral("G"), kFieldDate);
  EXPECT_EQ(g->nKeyID, 2);
  auto *p = picture(album, 1, 1);
  p->setCustomFieldText(f->nKeyID, QStringLiteral("x"));
  p->setCustomFieldTime(g->nKeyID, 100000, false);
  ASSERT_TRUE(album.DeleteCustomField(1));
  EXPECT_EQ(p->findCustomField(1), nullptr);
  EXPECT_TRUE(p->findCustomField(2));
  EXPECT_EQ(album.FindCustomFieldByName(QStringLiteral("F")), nullptr);
  // The deleted id 1 is not given out again: the new field takes the number after the highest one
  // in use, 2 + 1 = 3.
  EXPECT_EQ(album.AppendCustomField(QStringLiteral("H"), 0)->nKeyID, 3);
}

TEST(KeywordHierarchy, NewIdsStopWhereTheAlbumFileStops) {
  // A keyword id is read back from 15 bits: one past 0x7FFF would come back as another keyword.
  CQuirvelDoc album;
  // Adding the definition directly brings the ids next to the limit without thousands of appends:
  // 0x7FFE + 1 is the last usable keyword id.
  album.listKeywords.append(FieldDef(QStringLiteral("High"), 0x7FFE));
  FieldDef *last = album.AppendKeyword(QStringLiteral("Last"));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->nKeyID, 0x7FFF);
  EXPECT_EQ(album.AppendKeyword(QStringLiteral("None left")), nullptr);
  // Custom fields have their own limit: after 0xFFFE no further id is given. A refused append
  // returns null and leaves the list as long as it was.
  album.listCustomFields.append(FieldDef(QStringLiteral("High"), 0xFFFE));
  EXPECT_EQ(album.AppendCustomField(QStringLiteral("None left"), kFieldText), nullptr);
  EXPECT_EQ(album.listKeywords.size(), 2);
  EXPECT_EQ(album.listCustomFields.size(), 1);
  CQuirvelDoc read;
  ASSERT_FALSE(ReadAlbumBytes(read, WriteAlbumBytes(album)).isError());
  EXPECT_EQ(read.FindKeywordByName(QStringLiteral("Last"))->nKeyID, 0x7FFF);
  // A picture text naming an unknown keyword adds none, and the picture gets none.
  CQuirvelDoc other;
  MyPicture incoming(&other, QString(), PictureKind::Untyped);
  incoming.addKeyword(other.AppendKeyword(QStringLiteral("Unknown"))->nKeyID);
  MyPicture p(&album, QString(), PictureKind::Untyped);
  // Decoding still succeeds; only the keyword that this album does not know is left out.
  ASSERT_TRUE(p.xmlDecode(incoming.xmlEncode(1), QString()));
  EXPECT_TRUE(p.keywords.isEmpty());
  EXPECT_EQ(album.listKeywords.size(), 2);
}

TEST(DynamicKeywords, MembersComeFromTheScriptOfTheKeywordsEngine) {
  CQuirvelDoc album;
  FakeView view;
  album.AddView(&view);
  MyPicture *wide = picture(album, 400, 300);
  picture(album, 300, 400);
  MyPicture *wide2 = picture(album, 500, 10);
  FakeScriptHost host;
  ScopedScriptHost scope(&host);
  struct Case {
    std::int32_t status;
    int engine;
  };
  // The engine number sits from bit 24 of the status upward: 3 << 24 selects engine 3, and 0 there
  // means engine 2. The order of the cases matters, because the script texts are later taken from
  // the front and the back of the log.
  for (Case c : {Case{kKeywordTab | kKeywordDynamic | (3 << 24), 3}, Case{kKeywordTab | kKeywordDynamic, 2}}) {
    FieldDef *k = album.AppendKeyword(QStringLiteral("Wide"));
    k->nStatus = c.status;
    k->sDynExpression = QStringLiteral("pic.w > pic.h");
    ASSERT_TRUE(AllowAlbumScripts(&album));
    host.languages.clear();
    // Without the reset flag the script runs only when the members are not valid, which holds for
    // a new keyword.
    k->EvaluateDynamicKeyword(&view, false);
    EXPECT_EQ(host.languages, QList<int>{c.engine});
    EXPECT_EQ(k->members, (QList<MyPicture *>{wide, wide2}));
    EXPECT_TRUE(k->bMembersValid);
    EXPECT_EQ(view.tabsSet, (QList<int>{0, 7})) << "all pictures for the run, then the tab as it was";
    view.tabsSet.clear();
    k->EvaluateDynamicKeyword(&view, false);
    EXPECT_EQ(host.languages.size(), 1) << "valid members are not computed again";
    // The reset flag forces a new run. The member list is replaced, not added to, so it still has
    // two pictures and not four.
    k->EvaluateDynamicKeyword(&view, true);
    EXPECT_EQ(host.languages.size(), 2);
    EXPECT_EQ(k->members.size(), 2);
    view.tabsSet.clear();
  }
  // Each engine gets the routine in its own language, around the expression written in it.
  const QString &jscript = host.scripts.front();
  EXPECT_TRUE(jscript.startsWith(QStringLiteral("function CheckDynKW( alb, pic, uType ) {\r\n")));
  EXPECT_TRUE(jscript.contains(QStringLiteral("\r\n    if (pic.w > pic.h) {\r\n       pic.lStatus = pic.lStatus | 0x80000;\r\n")));
  EXPECT_TRUE(jscript.endsWith(QStringLiteral("  return nbFound;\r\n}\r\n")));
  const QString &script = host.scripts.back();
  EXPECT_TRUE(script.startsWith(QStringLiteral("Option Explicit\r\nFunction CheckDynKW( alb, pic, uType )\r\n")));
  EXPECT_TRUE(script.contains(QStringLiteral("\r\n    if (pic.w > pic.h) then\r\n       pic.lStatus = pic.lStatus or &h80000\r\n")));
  EXPECT_TRUE(script.endsWith(QStringLiteral("  CheckDynKW = nbFound\r\nEnd Function\r\n")));
  album.RemoveView(&view);
}

TEST(DynamicKeywords, WithoutEngineOrWithAnErrorTheKeywordHasNoMembersUntilReset) {
  CQuirvelDoc album;
  FakeView view;
  album.AddView(&view);
  picture(album, 400, 300);
  FieldDef *k = album.AppendKeyword(QStringLiteral("Wide"));
  // Engine 9 is not in the fake host's list. The script error case has to add it, or the
  // evaluation would stop before the call that is meant to fail.
  k->nStatus = kKeywordDynamic | (9 << 24);
  k->sDynExpression = QStringLiteral("pic.w > pic.h");
  ASSERT_TRUE(AllowAlbumScripts(&album));
  struct Case {
    const char *name;
    bool hostInstalled;
    bool engine9;
    bool fail;
  };
  for (Case c : {Case{"no script host", false, false, false}, Case{"engine not installed", true, false, false},
                 Case{"script error", true, true, true}}) {
    SCOPED_TRACE(c.name);
    FakeScriptHost host;
    if (c.engine9) host.installed << 9;
    host.fail = c.fail;
    ScopedScriptHost scope(c.hostInstalled ? &host : nullptr);
    // Each turn passes the reset flag, because the turn before left the empty member list marked
    // as valid.
    k->EvaluateDynamicKeyword(&view, true);
    EXPECT_TRUE(k->members.isEmpty());
    EXPECT_TRUE(k->bMembersValid) << "a failing expression does not run again until a reset";
    EXPECT_EQ(view.tab, 7);
  }
  // Not dynamic, no expression or no view: nothing runs.
  FakeScriptHost host;
  // This host works and has the default engine, so an empty log can only come from the evaluation
  // turning back by itself. The three calls lack the dynamic flag, the view and the expression in
  // turn.
  ScopedScriptHost scope(&host);
  k->nStatus = 0;
  k->EvaluateDynamicKeyword(&view, true);
  k->nStatus = kKeywordDynamic;
  k->EvaluateDynamicKeyword(nullptr, true);
  k->sDynExpression.clear();
  k->EvaluateDynamicKeyword(&view, true);
  EXPECT_TRUE(host.scripts.isEmpty());
  // The album knows the view only by its address, and the view, declared later, is destroyed
  // first. It is taken out while both still exist.
  album.RemoveView(&view);
}

TEST(DynamicKeywords, AScriptThatChangesTheKeywordsCannotBreakTheEvaluation) {
  CQuirvelDoc album;
  FakeView view;
  album.AddView(&view);
  picture(album, 400, 300);
  // As the album's first keyword it gets id 1, which the deleting script below relies on.
  FieldDef *k = album.AppendKeyword(QStringLiteral("Wide"));
  k->nStatus = kKeywordDynamic;
  k->sDynExpression = QStringLiteral("true");
  ASSERT_TRUE(AllowAlbumScripts(&album));
  FakeScriptHost host;
  ScopedScriptHost scope(&host);
  // Many keywords added while the script runs: the keyword being evaluated stays where it is.
  host.during = [](CQuirvelDoc *a) {
    for (int i = 0; i < 200; ++i) a->AppendKeyword(QStringLiteral("k%1").arg(i));
  };
  k->EvaluateDynamicKeyword(&view, true);
  // The pointer k is used again after 200 appends made during the run, which works only because
  // definitions keep their address.
  EXPECT_EQ(k->members.size(), 1);
  // The keyword deleted by its own script: nothing is recorded, the tab comes back.
  host.during = [](CQuirvelDoc *a) { a->DeleteKeyword(1); };
  // The keyword is gone when this call returns, so k must not be used from here on. The checks go
  // through the album and the view instead.
  k->EvaluateDynamicKeyword(&view, true);
  EXPECT_EQ(album.FindKeyword(1), nullptr);
  EXPECT_EQ(view.tab, 7);
  album.RemoveView(&view);
}
