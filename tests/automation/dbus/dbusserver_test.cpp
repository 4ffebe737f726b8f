// The automation server on a real session bus: gdbus (a client no one here wrote) calls members by
// name and by number and reads the introspection data; the test's own connections check objects
// passing as paths, the error names, and the references of clients that release or leave.
#include <QtCore/QRegularExpression>
#include <QtCore/QXmlStreamReader>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusObjectPath>

#include "tests/automation/dbus/dbusbus.h"

namespace dbustest {
namespace {

QString props() { return QString::fromLatin1(dbusauto::kPropertiesInterface); }

// Takes the object path out of a reply, whether it is the bare result of a method such as
// GetPicture or wrapped in a variant as Echo returns it. The type is tested first because reading
// a bare path as a QDBusVariant would give an empty one. A reply that holds no path gives an empty
// string, so callers check the result before they rely on it.
QString pathOf(const QDBusMessage &reply) {
  const QVariant v = reply.arguments().value(0);
  if (v.metaType().id() == qMetaTypeId<QDBusVariant>()) return v.value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
  return v.value<QDBusObjectPath>().path();
}

// The path in gdbus's printing of an object path result.
QString gdbusPath(const QString &out) {
  // For "(objectpath '/a/b',)" the captured part is /a/b. Without a match captured(1) is empty,
  // which callers take as no object.
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("objectpath '([^']+)'")).match(out);
  return m.captured(1);
}

// Properties go through the standard Properties interface and methods through the album's own one.
// The expected texts are gdbus's printing of the reply: (x,) is a tuple of one value and <x> is a
// value inside a variant, so a property read shows both.
TEST_F(BusTest, GdbusReadsWritesAndCallsMembersByName) {
  QUIRVEL_REQUIRE_TOOL(haveGdbus(), "gdbus (libglib2.0-bin)");
  const QString get = props() + QStringLiteral(".Get"), set = props() + QStringLiteral(".Set");
  EXPECT_EQ(gdbus(app(), get, {albumIface(), QStringLiteral("sAlbumTitle")}).out, QStringLiteral("(<'Holidays'>,)"));
  EXPECT_EQ(gdbus(app(), set, {albumIface(), QStringLiteral("sAlbumTitle"), QStringLiteral("<'Trip'>")}).code, 0);
  // The server works on the very object the test holds, so a write over the bus can be checked on
  // the C++ side without another call.
  EXPECT_EQ(album->title, QStringLiteral("Trip"));
  EXPECT_EQ(gdbus(app(), get, {albumIface(), QStringLiteral("nbPicture")}).out, QStringLiteral("(<3>,)"));
  // A date travels as a plain double, the day number with the time as its fraction: 45000.5 is
  // noon on 15 March 2023.
  EXPECT_EQ(gdbus(app(), get, {albumIface(), QStringLiteral("dateCreated")}).out, QStringLiteral("(<45000.5>,)"));
  // A read-only property is not set, and the client hears so (it once heard success); one that
  // refuses writes says so itself.
  const GdbusResult readOnly = gdbus(app(), set, {albumIface(), QStringLiteral("nbPicture"), QStringLiteral("<7>")});
  EXPECT_NE(readOnly.code, 0);
  EXPECT_TRUE(readOnly.err.contains(QLatin1String("org.freedesktop.DBus.Error.PropertyReadOnly"))) << readOnly.err.toStdString();
  // Reading again shows that the refused write left the count at 3 and did not store the 7.
  EXPECT_EQ(gdbus(app(), get, {albumIface(), QStringLiteral("nbPicture")}).out, QStringLiteral("(<3>,)"));
  // nbPicture and bLocked are both announced as readable only, yet the errors differ: the first
  // gets the standard bus error, the second an error under the program's own prefix. Clients may
  // match on these names, so the two must stay apart.
  const GdbusResult refused = gdbus(app(), set, {albumIface(), QStringLiteral("bLocked"), QStringLiteral("<false>")});
  EXPECT_NE(refused.code, 0);
  EXPECT_TRUE(refused.err.contains(QLatin1String("com.corvantis.Quirvel.Error.ReadOnlyProperty"))) << refused.err.toStdString();
  // Methods with their declared types: gdbus takes the types from the introspection data.
  EXPECT_EQ(gdbus(app(), albumIface() + QStringLiteral(".Scale"), {QStringLiteral("2"), QStringLiteral("3"),
                                                                    QStringLiteral("0.5"), QStringLiteral("true")}).out,
            QStringLiteral("(3.0,)"));
  // A method without a result answers with an empty tuple, not with an empty value.
  EXPECT_EQ(gdbus(app(), albumIface() + QStringLiteral(".Touch")).out, QStringLiteral("()"));
  EXPECT_EQ(album->touched, 1);
  // The parameter is a variant, so the type the client chose survives: a 16-bit integer arrives as
  // Integer and is not widened to Long.
  EXPECT_EQ(gdbus(app(), albumIface() + QStringLiteral(".TypeOf"), {QStringLiteral("<int16 5>")}).out, QStringLiteral("('Integer',)"));
  // An array of strings goes in, but an array of variants comes back, since the elements of an
  // automation array each carry their own type.
  EXPECT_EQ(gdbus(app(), albumIface() + QStringLiteral(".Echo"), {QStringLiteral("<['a', 'b']>")}).out,
            QStringLiteral("(<[<'a'>, <'b'>]>,)"));
  // An empty array has no element to tell its type from, so gdbus has to be given it, and prints
  // it, as @av.
  EXPECT_EQ(gdbus(app(), albumIface() + QStringLiteral(".Echo"), {QStringLiteral("<@av []>")}).out, QStringLiteral("(<@av []>,)"));
  const GdbusResult picture = gdbus(app(), albumIface() + QStringLiteral(".GetPicture"), {QStringLiteral("2")});
  EXPECT_TRUE(gdbusPath(picture.out).startsWith(root() + QStringLiteral("/Picture/"))) << picture.out.toStdString();
  // The album has 3 pictures, so asking for the ninth gives no object. D-Bus has no null path, and
  // "/" stands for it.
  EXPECT_EQ(gdbus(app(), albumIface() + QStringLiteral(".GetPicture"), {QStringLiteral("9")}).out, QStringLiteral("(objectpath '/',)"));
}

TEST_F(BusTest, GdbusCallsByMemberNumber) {
  QUIRVEL_REQUIRE_TOOL(haveGdbus(), "gdbus (libglib2.0-bin)");
  const QString invoke = dispatch() + QStringLiteral(".Invoke");
  struct Case {
    // The number is the member's id in the table, here 8 for Scale, 6 for TypeOf and 12 for Touch,
    // with 0 for the default member. Flag 1 calls a method, 2 reads a property and 4 writes one.
    QStringList args;  // number, flags, arguments
    // Invoke is declared to return a variant whatever the member does, so a member that gives
    // nothing back answers with an empty array inside the variant.
    const char *out;
  } cases[] = {
      {{QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("[]")}, "(<3>,)"},             // nbPicture
      {{QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("[]")}, "(<'Holidays'>,)"},    // the default member
      {{QStringLiteral("8"), QStringLiteral("1"), QStringLiteral("[<int16 2>, <3>, <0.5>, <true>]")}, "(<3.0>,)"},
      // Arguments convert to the declared types; the result comes in the declared one.
      {{QStringLiteral("8"), QStringLiteral("1"), QStringLiteral("[<'2'>, <'3'>, <1>, <1>]")}, "(<6.0>,)"},
      {{QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("[<uint32 7>]")}, "(<'Long'>,)"},
      {{QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("[]")}, "(<'Missing'>,)"},
      {{QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("[]")}, "(<@av []>,)"},  // nothing back
      {{QStringLiteral("0"), QStringLiteral("4"), QStringLiteral("[<'By number'>]")}, "(<@av []>,)"},
  };
  // The order of the cases matters, because they share one album: the last one writes the title
  // that the second one still expects to be Holidays.
  for (const Case &c : cases) EXPECT_EQ(gdbus(app(), invoke, c.args).out, QLatin1String(c.out)) << c.args.join(u' ').toStdString();
  // Member 0 written with flag 4 has reached sAlbumTitle, which is the album's default member.
  EXPECT_EQ(album->title, QStringLiteral("By number"));
  EXPECT_EQ(album->touched, 1);
  // Numbers by name, without regard to case, and calls by name through the same interface.
  EXPECT_EQ(gdbus(app(), dispatch() + QStringLiteral(".GetIDOfName"), {QStringLiteral("SCALE")}).out, QStringLiteral("(8,)"));
  // Calling by name takes the same flags as calling by number, and the name matches although its
  // case differs from nbPicture.
  EXPECT_EQ(gdbus(app(), dispatch() + QStringLiteral(".InvokeByName"),
                  {QStringLiteral("nbpicture"), QStringLiteral("2"), QStringLiteral("[]")}).out,
            QStringLiteral("(<3>,)"));
  const GdbusResult unknown = gdbus(app(), invoke, {QStringLiteral("99"), QStringLiteral("1"), QStringLiteral("[]")});
  EXPECT_NE(unknown.code, 0);
  // The hexadecimal code is 0x800a0000 plus the error number: 438 is 0x1b6.
  EXPECT_TRUE(unknown.err.contains(QLatin1String("com.corvantis.Quirvel.Error.MemberNotFound: Error 438 (0x800a01b6): "
                                                 "Object doesn't support this property or method")))
      << unknown.err.toStdString();
}

// Errors raised by automation rules, such as a wrong argument count or a failed conversion, carry
// the program's own prefix. Requests that fit no object, interface, member or automation value
// carry the standard org.freedesktop names, which general bus clients understand.
TEST_F(BusTest, FailuresComeBackAsNamedErrorsWithNumberAndText) {
  const QString invoke = QStringLiteral("Invoke");
  // Builds the argument array of Invoke. The items are returned as a single QVariant, so {8, 1,
  // dbusArgs(...)} stays a call with three arguments however many items are in the list.
  auto dbusArgs = [](std::initializer_list<QVariant> items) {
    QVariantList list;
    for (const QVariant &v : items) list << QVariant::fromValue(QDBusVariant(v));
    return QVariant::fromValue(list);
  };
  struct Case {
    QString path, iface, method;
    // For Invoke these are number, flags and argument array. Number 8 is Scale, with the
    // parameters n, i, d and b: one item is too few, "abc" is not a number, and 70000 is above
    // 32767, where the 16-bit first parameter ends.
    QVariantList args;
    const char *error;
    // The blank after the number in "Error 13 " matters: without it a message with error 130 would
    // match as well.
    const char *text;  // a part of the message
  } cases[] = {
      {app(), albumIface(), QStringLiteral("Fail"), {5}, "com.corvantis.Quirvel.Error.InvalidCall",
       "Error 5 (0x800a0005): Invalid procedure call or argument"},
      {app(), albumIface(), QStringLiteral("Fail"), {13}, "com.corvantis.Quirvel.Error.TypeMismatch", "Error 13 "},
      {app(), dispatch(), invoke, {8, 1, dbusArgs({1})}, "com.corvantis.Quirvel.Error.BadParamCount", "Error 450 "},
      {app(), dispatch(), invoke, {8, 1, dbusArgs({QStringLiteral("abc"), 1, 1.0, true})},
       "com.corvantis.Quirvel.Error.TypeMismatch", "Type mismatch"},
      {app(), dispatch(), invoke, {8, 1, dbusArgs({70000, 1, 1.0, true})}, "com.corvantis.Quirvel.Error.Overflow", "Error 6 "},
      {app(), albumIface(), QStringLiteral("Scale"), {1, 2}, "com.corvantis.Quirvel.Error.BadParamCount", "Error 450 "},
      {app(), albumIface(), QStringLiteral("Echo"), {QVariant::fromValue(QDBusVariant(QVariantMap{{QStringLiteral("k"), 1}}))},
       "org.freedesktop.DBus.Error.InvalidArgs", "no automation value"},
      {app(), albumIface(), QStringLiteral("Echo"), {QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusObjectPath(root() + QStringLiteral("/Picture/999")))))},
       "org.freedesktop.DBus.Error.UnknownObject", "No object at"},
      {app(), albumIface(), QStringLiteral("Explode"), {}, "org.freedesktop.DBus.Error.UnknownMethod", "Explode"},
      {app(), albumIface(), QStringLiteral("nbPicture"), {}, "org.freedesktop.DBus.Error.UnknownMethod", "properties go through"},
      {app(), QStringLiteral("com.corvantis.Quirvel.Other"), QStringLiteral("Touch"), {}, "org.freedesktop.DBus.Error.UnknownInterface", ""},
      {app(), props(), QStringLiteral("Get"), {albumIface(), QStringLiteral("nbPictures")}, "org.freedesktop.DBus.Error.UnknownProperty", "nbPictures"},
      {app(), props(), QStringLiteral("Get"), {albumIface(), QStringLiteral("Scale")}, "org.freedesktop.DBus.Error.UnknownProperty", "Scale"},
      {root() + QStringLiteral("/Picture/12345"), props(), QStringLiteral("Get"), {pictureIface(), QStringLiteral("w")},
       "org.freedesktop.DBus.Error.UnknownObject", "never handed out"},
      {root(), QString::fromLatin1(dbusauto::kFactoryInterface), QStringLiteral("CreateObject"), {QStringLiteral("Quirvel.Nothing")},
       "com.corvantis.Quirvel.Error.ClassNotRegistered", "Quirvel.Nothing"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.method.toStdString());
    const QDBusMessage r = call(c.path, c.iface, c.method, c.args);
    // A reply that is no error ends the test here, as the name and text checked below would mean
    // nothing for it.
    ASSERT_EQ(r.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(r.errorName(), QLatin1String(c.error));
    EXPECT_TRUE(r.errorMessage().contains(QLatin1String(c.text))) << r.errorMessage().toStdString();
  }
  // The server goes on answering.
  EXPECT_EQ(getProperty(app(), albumIface(), QStringLiteral("nbPicture")), QVariant(3));
}

TEST_F(BusTest, ObjectsTravelAsPathsBothWays) {
  const QString p1 = pathOf(call(app(), albumIface(), QStringLiteral("GetPicture"), {1}));
  const QString again = pathOf(call(app(), albumIface(), QStringLiteral("GetPicture"), {1}));
  // The rest of the test calls this path, so it stops here if no picture was handed out.
  ASSERT_TRUE(p1.startsWith(root() + QStringLiteral("/Picture/")));
  EXPECT_NE(p1, again);  // a new wrapper per request, each at its own path
  const auto path = [](const QString &p) { return QVariant::fromValue(QDBusObjectPath(p)); };
  // The server must turn a path it receives back into the object it handed out. The same path
  // twice is the same object, while two wrappers of one picture are different ones.
  EXPECT_EQ(call(app(), albumIface(), QStringLiteral("IsSame"), {path(p1), path(p1)}).arguments().value(0), QVariant(true));
  EXPECT_EQ(call(app(), albumIface(), QStringLiteral("IsSame"), {path(p1), path(again)}).arguments().value(0), QVariant(false));
  // "/" is read as no object on the way in too, and no object equals no object.
  EXPECT_EQ(call(app(), albumIface(), QStringLiteral("IsSame"), {path(QStringLiteral("/")), path(QStringLiteral("/"))}).arguments().value(0),
            QVariant(true));
  // The picture's album is the application object at its own path.
  EXPECT_EQ(getProperty(p1, pictureIface(), QStringLiteral("album")).value<QDBusObjectPath>().path(), app());
  EXPECT_EQ(getProperty(p1, pictureIface(), QStringLiteral("sFileName")), QVariant(QStringLiteral("/photos/img_1.jpg")));
  // The declared 16-bit type is kept on the wire; comparing the value alone would not notice a
  // widening to int.
  EXPECT_EQ(getProperty(p1, pictureIface(), QStringLiteral("nKind")).metaType().id(), QMetaType::Short);

  // An object a client made goes into a property and comes back at the same path; "/" clears it.
  const QString rect = pathOf(call(root(), QString::fromLatin1(dbusauto::kFactoryInterface), QStringLiteral("CreateObject"),
                                   {QStringLiteral("quirvel.rect")}));
  // The class is registered as Quirvel.Rect and was asked for as quirvel.rect, so class names
  // match without case. The path carries the name of the class.
  ASSERT_TRUE(rect.startsWith(root() + QStringLiteral("/Rect/")));
  const QString set = QStringLiteral("Set");
  EXPECT_EQ(call(p1, props(), set, {pictureIface(), QStringLiteral("rcCrop"), QVariant::fromValue(QDBusVariant(path(rect)))}).type(),
            QDBusMessage::ReplyMessage);
  // The rectangle comes back under the path it already had; a second path for the same object
  // would break comparisons by path in clients.
  EXPECT_EQ(getProperty(p1, pictureIface(), QStringLiteral("rcCrop")).value<QDBusObjectPath>().path(), rect);
  // The reply is not looked at, because the read that follows shows whether the property was
  // cleared.
  call(p1, props(), set, {pictureIface(), QStringLiteral("rcCrop"), QVariant::fromValue(QDBusVariant(path(QStringLiteral("/"))))});
  EXPECT_EQ(getProperty(p1, pictureIface(), QStringLiteral("rcCrop")).value<QDBusObjectPath>().path(), QStringLiteral("/"));
  // Echoed through a variant, an object is the same object.
  EXPECT_EQ(pathOf(call(app(), albumIface(), QStringLiteral("Echo"), {QVariant::fromValue(QDBusVariant(path(p1)))})), p1);
}

// The steps build on each other's counts. The test's client takes two pictures and gives one back,
// a second client comes and goes, then gdbus does the same, and in the end the last picture is
// released. Moving a step changes the numbers expected after it.
TEST_F(BusTest, ReferencesAreCountedPerClientAndGoWhenItLeaves) {
  // The unique name the bus gave this connection, under which the server keeps the client's
  // references.
  const QString me = client->baseService();
  const QString p = pathOf(call(app(), albumIface(), QStringLiteral("GetPicture"), {2}));
  const QString p3 = pathOf(call(app(), albumIface(), QStringLiteral("GetPicture"), {3}));
  // Handing out an object already counts as one reference for the caller, so two pictures make 2
  // without a call to AddRef.
  EXPECT_EQ(server->referenceCount(me), 2);
  EXPECT_EQ(TestPicture::alive, 2);
  // AddRef and Release count the caller's references; the last one takes the object off the bus.
  EXPECT_EQ(call(p, dispatch(), QStringLiteral("AddRef")).arguments().value(0), QVariant(2));
  // Both calls answer with the count that is left. AddRef took this picture from 1 to 2, so the
  // two Release calls give 1 and then 0.
  EXPECT_EQ(call(p, dispatch(), QStringLiteral("Release")).arguments().value(0), QVariant(1));
  EXPECT_EQ(call(p, dispatch(), QStringLiteral("Release")).arguments().value(0), QVariant(0));
  // The server held the wrapper only for the client, so it is destroyed with the last reference,
  // and just the picture at p3 is left.
  EXPECT_EQ(TestPicture::alive, 1);
  EXPECT_EQ(call(p, props(), QStringLiteral("Get"), {pictureIface(), QStringLiteral("w")}).errorName(),
            QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"));

  // A second client locks the application and holds a rectangle; both go when it leaves.
  {
    // The connection object lives in a block of its own because QtDBus closes a connection only
    // when no QDBusConnection refers to it any more. Were it still in scope, the disconnect below
    // would not make the client leave.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("leaving"));
    const QString factory = QString::fromLatin1(dbusauto::kFactoryInterface);
    // Creating Quirvel.Application makes nothing new: it gives the running application at its
    // fixed path, yet counts as a reference of the caller.
    EXPECT_EQ(pathOf(call(root(), factory, QStringLiteral("CreateObject"), {QStringLiteral("Quirvel.Application")}, &other)), app());
    EXPECT_FALSE(pathOf(call(root(), factory, QStringLiteral("CreateObject"), {QStringLiteral("Quirvel.Rect")}, &other)).isEmpty());
    // One reference for the application and one for the rectangle.
    EXPECT_EQ(server->referenceCount(other.baseService()), 2);
    EXPECT_EQ(TestRect::alive, 1);
  }
  int unlocked = 0;
  QObject::connect(server.get(), &DBusAutomationServer::unlocked, [&] { ++unlocked; });
  QString left;
  // Connected before the client goes, so that the signal cannot be missed; the name it brings
  // tells the waits below that the server has noticed.
  QObject::connect(server.get(), &DBusAutomationServer::clientLeft, [&](const QString &c) { left = c; });
  QDBusConnection::disconnectFromBus(QStringLiteral("leaving"));
  // The bus reports a departure some time after the disconnect, so the counts may be checked only
  // once the server has dealt with it.
  ASSERT_TRUE(waitFor([&] { return !left.isEmpty(); }));
  EXPECT_EQ(TestRect::alive, 0);
  EXPECT_EQ(server->referenceCount(), 1);  // the test's own picture
  // The signal is about the references of all clients together. One client has left, but the test
  // still holds p3, so it must not come yet.
  EXPECT_EQ(unlocked, 0);
  // The application stays on the bus without references.
  EXPECT_EQ(getProperty(app(), albumIface(), QStringLiteral("nbPicture")), QVariant(3));

  // gdbus, as a client of its own, locks and leaves at once; with the test's last reference given
  // back no client holds anything.
  if (haveGdbus()) {
    // Cleared before the call and not after it: gdbus() keeps the event loop going until the tool
    // has ended, so clientLeft may arrive while it is still running.
    left.clear();
    const GdbusResult r = gdbus(root(), QString::fromLatin1(dbusauto::kFactoryInterface) + QStringLiteral(".CreateObject"),
                                {QStringLiteral("Quirvel.Rect")});
    const QString made = gdbusPath(r.out);
    // Without a path the call on it further down would test nothing, so the test ends here and
    // shows what gdbus wrote.
    ASSERT_FALSE(made.isEmpty()) << r.err.toStdString();
    ASSERT_TRUE(waitFor([&] { return !left.isEmpty(); }));
    EXPECT_EQ(TestRect::alive, 0);
    EXPECT_EQ(call(made, props(), QStringLiteral("Get"), {QStringLiteral("com.corvantis.Quirvel.Rect"), QStringLiteral("x")}).errorName(),
              QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"));
  }
  // The rectangle of gdbus came and went while p3 was still held, so the total did not reach 0.
  EXPECT_EQ(unlocked, 0);
  call(p3, dispatch(), QStringLiteral("Release"));
  EXPECT_EQ(server->referenceCount(), 0);
  // The last Release brings the total from 1 to 0, and this must be reported exactly once.
  EXPECT_EQ(unlocked, 1);
  EXPECT_EQ(TestPicture::alive, 0);
  // What a client still holds goes with the server.
  pathOf(call(app(), albumIface(), QStringLiteral("GetPicture"), {1}));
  EXPECT_EQ(TestPicture::alive, 1);
  // The client is still connected and has not released its picture, so it is the end of the server
  // that must let the object go. TearDown resets the pointer again, which does nothing once it is
  // empty.
  server.reset();
  EXPECT_EQ(TestPicture::alive, 0);
}

TEST_F(BusTest, CallsOfANewClientRunInTheOrderItSentThem) {
  // A client that does not wait for its answers: the first call admits it, and none of the
  // others may overtake that one.
  QDBusConnection eager = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("eager"));
  // One answer from the bus itself first: QtDBus sends the first calls of a connection it has only
  // just made through the event loop, so that later calls can reach the bus before them. What the
  // server must keep is the order the calls reach it in.
  QDBusPendingCall warm = eager.asyncCall(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
  // Only when this answer is in does the connection send directly, so that the loop's order is the
  // order on the bus.
  ASSERT_TRUE(waitFor([&] { return warm.isFinished(); }));
  QList<QDBusPendingCall> pending;
  // The calls are sent without waiting in between. If the first one were held back while the
  // client is admitted and the others ran, the title would end as 1 instead of 20.
  for (int i = 1; i <= 20; ++i) {
    QDBusMessage m = QDBusMessage::createMethodCall(name, app(), props(), QStringLiteral("Set"));
    m.setArguments({albumIface(), QStringLiteral("sAlbumTitle"), QVariant::fromValue(QDBusVariant(QString::number(i)))});
    pending << eager.asyncCall(m);
  }
  QDBusMessage get = QDBusMessage::createMethodCall(name, app(), props(), QStringLiteral("Get"));
  get.setArguments({albumIface(), QStringLiteral("sAlbumTitle")});
  // Sent last, the read must also run last: its answer is 20 only if all the writes were done
  // before it.
  pending << eager.asyncCall(get);
  // A single wait covers all 21 calls, the 20 writes and the read.
  ASSERT_TRUE(waitFor([&] { return std::all_of(pending.begin(), pending.end(), [](const QDBusPendingCall &c) { return c.isFinished(); }); }));
  EXPECT_EQ(pending.last().reply().arguments().value(0).value<QDBusVariant>().variant(), QVariant(QStringLiteral("20")));
  EXPECT_EQ(album->title, QStringLiteral("20"));
  QDBusConnection::disconnectFromBus(QStringLiteral("eager"));
}

TEST_F(BusTest, CallsWaitWhileTheProgramIsBusyAndAreAnsweredInTheirOrderAfter) {
  // A long task keeps the windows painting, and calls from the bus used to run in the middle of
  // it, changing the album under the task.
  bool busy = true;
  // The server asks this function whether the program is busy. It reads the local variable by
  // reference, so the test starts and ends a task just by setting busy.
  server->setBusyCheck([&] { return busy; });
  // Sends without waiting for the answer. The fixture's call() would not do here: it waits for a
  // reply, which cannot come while busy is set.
  const auto send = [&](const QString &method, const QVariantList &args) {
    QDBusMessage m = QDBusMessage::createMethodCall(name, app(), props(), method);
    m.setArguments(args);
    return client->asyncCall(m, 20000);
  };
  QDBusPendingCall set = send(QStringLiteral("Set"), {albumIface(), QStringLiteral("sAlbumTitle"),
                                                      QVariant::fromValue(QDBusVariant(QStringLiteral("during")))});
  QDBusPendingCall get = send(QStringLiteral("Get"), {albumIface(), QStringLiteral("sAlbumTitle")});
  // Both calls must have arrived and be held before the check that nothing happens means
  // something; otherwise they might simply still be on their way.
  ASSERT_TRUE(waitFor([&] { return server->waitingCalls() == 2; }));
  // While the task runs, nothing is answered and nothing changes.
  waitFor([] { return false; }, 300);
  // The wait above has a condition that is never true, so it just runs the event loop for 300 ms,
  // time in which a call that is not held back would be answered.
  EXPECT_FALSE(set.isFinished());
  EXPECT_FALSE(get.isFinished());
  EXPECT_EQ(album->title, QStringLiteral("Holidays"));
  // Nothing tells the server that the task is over; it has to find out through the busy check by
  // itself.
  busy = false;
  ASSERT_TRUE(waitFor([&] { return set.isFinished() && get.isFinished(); }));
  EXPECT_EQ(set.reply().type(), QDBusMessage::ReplyMessage);
  // The read sees the new title, so the held calls ran in the order they came, the write first.
  EXPECT_EQ(get.reply().arguments().value(0).value<QDBusVariant>().variant(), QVariant(QStringLiteral("during")));
  EXPECT_EQ(server->waitingCalls(), 0);

  // A task longer than a client waits: the call is answered with a clear error, and never runs.
  busy = true;
  // The limit of 200 ms lies far below the 20 seconds the client waits, so the answer comes from
  // the server and not from the client's own timeout.
  server->setBusyWaitLimit(200);
  QDBusPendingCall late = send(QStringLiteral("Set"), {albumIface(), QStringLiteral("sAlbumTitle"),
                                                       QVariant::fromValue(QDBusVariant(QStringLiteral("late")))});
  // busy is still true here, so the only thing that can end the call is the limit.
  ASSERT_TRUE(waitFor([&] { return late.isFinished(); }));
  EXPECT_EQ(late.reply().errorName(), QStringLiteral("com.corvantis.Quirvel.Error.Busy"));
  EXPECT_TRUE(late.reply().errorMessage().contains(QStringLiteral("busy"))) << late.reply().errorMessage().toStdString();
  busy = false;
  // Gives the server 200 ms of event loop without a task. Had the refused write stayed in the
  // queue it would run now and the title would become "late".
  waitFor([] { return false; }, 200);
  EXPECT_EQ(album->title, QStringLiteral("during"));
}

// The client keeps its reference while the picture behind it is deleted. The path is therefore
// still known, and calls on it must answer ObjectGone, not the UnknownObject of a path without an
// object.
TEST_F(BusTest, APathOfADeletedPictureAnswersWithAnError) {
  const QString p = pathOf(call(app(), albumIface(), QStringLiteral("GetPicture"), {2}));
  ASSERT_FALSE(p.isEmpty());
  EXPECT_EQ(call(app(), albumIface(), QStringLiteral("DeletePicture"), {QVariant::fromValue(QDBusObjectPath(p))}).arguments().value(0),
            QVariant(true));
  for (const QString &method : {QStringLiteral("Get"), QStringLiteral("Set")}) {
    QVariantList args{pictureIface(), QStringLiteral("sComment")};
    // Set takes a third argument, the new value in a variant; Get ends with the property's name.
    if (method == QLatin1String("Set")) args << QVariant::fromValue(QDBusVariant(QStringLiteral("x")));
    EXPECT_EQ(call(p, props(), method, args).errorName(), QStringLiteral("com.corvantis.Quirvel.Error.ObjectGone"));
  }
  EXPECT_EQ(call(p, pictureIface(), QStringLiteral("SetKeyword"), {QStringLiteral("k"), true}).errorName(),
            QStringLiteral("com.corvantis.Quirvel.Error.ObjectGone"));
  if (haveGdbus()) {
    // The same error is expected on the third way in: member 1 read by number, after the
    // properties and the method by name.
    const GdbusResult r = gdbus(p, dispatch() + QStringLiteral(".Invoke"), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("[]")});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QLatin1String("ObjectGone"))) << r.err.toStdString();
  }
  // One of the 3 pictures is gone, and the application itself answers as before.
  EXPECT_EQ(getProperty(app(), albumIface(), QStringLiteral("nbPicture")), QVariant(2));
  // Its reference can still be given back.
  EXPECT_EQ(call(p, dispatch(), QStringLiteral("Release")).arguments().value(0), QVariant(0));
}

// The interfaces, members and annotations of the introspection data of a path.
struct Introspected {
  QMap<QString, QStringList> members;  // by interface: "method Scale(nidb)->d #8", "property nbPicture i read #2"
  QMap<QString, QString> defaults;     // default member by interface
  // Names of the child nodes, relative to the path that was read.
  QStringList nodes;
};

// Reads the XML in one pass. The start of a method or property clears what was collected, its
// child elements add argument types and the member number, and its end writes the finished line.
// So for Scale the types n, i, d and b join to "nidb". An argument counts as input unless its
// direction is out.
Introspected parseIntrospection(const QString &xml) {
  Introspected out;
  QXmlStreamReader r(xml);
  QString iface, current, in, outSig, id;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) {
      const auto a = r.attributes();
      if (r.name() == QLatin1String("interface")) iface = a.value(QLatin1String("name")).toString();
      else if (r.name() == QLatin1String("node") && a.hasAttribute(QLatin1String("name"))) out.nodes << a.value(QLatin1String("name")).toString();
      else if (r.name() == QLatin1String("method")) current = QStringLiteral("method ") + a.value(QLatin1String("name")).toString(), in.clear(), outSig.clear(), id.clear();
      else if (r.name() == QLatin1String("property"))
        current = QStringLiteral("property %1 %2 %3").arg(a.value(QLatin1String("name")), a.value(QLatin1String("type")), a.value(QLatin1String("access"))), id.clear();
      else if (r.name() == QLatin1String("arg"))
        (a.value(QLatin1String("direction")) == QLatin1String("out") ? outSig : in) += a.value(QLatin1String("type"));
      else if (r.name() == QLatin1String("annotation")) {
        if (a.value(QLatin1String("name")) == QLatin1String(dbusauto::kMemberIdAnnotation)) id = a.value(QLatin1String("value")).toString();
        // An empty current means the annotation stands directly in the interface and not in a
        // member. This is why current is cleared at the end of each method and property.
        if (a.value(QLatin1String("name")) == QLatin1String(dbusauto::kDefaultMemberAnnotation) && current.isEmpty())
          out.defaults[iface] = a.value(QLatin1String("value")).toString();
      }
    } else if (r.isEndElement()) {
      if (r.name() == QLatin1String("method")) {
        // The line can be written only here, since arguments and annotations come after the start
        // tag. A method without a number annotation ends in a bare "#".
        out.members[iface] << QStringLiteral("%1(%2)->%3 #%4").arg(current, in, outSig, id);
        current.clear();
      } else if (r.name() == QLatin1String("property")) {
        out.members[iface] << QStringLiteral("%1 #%2").arg(current, id);
        current.clear();
      }
    }
  }
  // Malformed XML also ends the loop, so the test is marked as failed here while the part read so
  // far is still returned.
  EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
  return out;
}

TEST_F(BusTest, IntrospectionComesFromTheMemberTables) {
  QUIRVEL_REQUIRE_TOOL(haveGdbus(), "gdbus (libglib2.0-bin)");
  // Runs gdbus introspect on a path of the server. With xml it returns the raw data for
  // parseIntrospection, without it gdbus's own listing with the property values.
  auto introspect = [&](const QString &path, bool xml = true) {
    QStringList args{QStringLiteral("introspect"), QStringLiteral("--session"), QStringLiteral("--dest"), name,
                     QStringLiteral("--object-path"), path};
    if (xml) args << QStringLiteral("--xml");
    const GdbusResult r = runGdbus(args);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return r.out;
  };
  // This local hides the fixture's album pointer for the rest of the test.
  const Introspected album = parseIntrospection(introspect(app()));
  const QStringList &members = album.members[albumIface()];
  for (const char *expected : {"property sAlbumTitle s readwrite #1", "property nbPicture i read #2",
                               "method GetPicture(i)->o #3", "method DeletePicture(o)->b #4", "method Echo(v)->v #5",
                               "method Fail(i)-> #7", "method Scale(nidb)->d #8", "property dateCreated d readwrite #10",
                               "property bLocked b read #11", "method Touch()-> #12"})
    EXPECT_TRUE(members.contains(QLatin1String(expected))) << expected << "\n" << members.join(u'\n').toStdString();
  // The list above shows only some of the members; comparing the count with the table also catches
  // members that are missing from the data or appear twice.
  EXPECT_EQ(members.size(), albumTable().count());
  EXPECT_EQ(album.defaults.value(albumIface()), QStringLiteral("sAlbumTitle"));
  // The members of the dispatch interface are not in the object's table and have no number, so
  // nothing follows the "#".
  EXPECT_TRUE(album.members[dispatch()].contains(QStringLiteral("method Invoke(iiav)->v #")));
  EXPECT_TRUE(album.members[dispatch()].contains(QStringLiteral("method GetIDOfName(s)->i #")));

  // Fetched through the test's own client, which stays connected. A picture fetched by gdbus would
  // be released as soon as that process ended, before it could be introspected.
  const QString p = pathOf(call(app(), albumIface(), QStringLiteral("GetPicture"), {1}));
  const Introspected picture = parseIntrospection(introspect(p));
  // A property that holds an object is announced as an object path, o, whatever the class of the
  // object.
  EXPECT_TRUE(picture.members[pictureIface()].contains(QStringLiteral("property rcCrop o readwrite #7")));
  EXPECT_TRUE(picture.members[pictureIface()].contains(QStringLiteral("property nKind n readwrite #4")));
  EXPECT_EQ(picture.defaults.value(pictureIface()), QStringLiteral("sFileName"));
  // The root lists what is on the bus and offers the class factory.
  const Introspected top = parseIntrospection(introspect(root()));
  EXPECT_TRUE(top.nodes.contains(QStringLiteral("Application")));
  // Picture is listed because the test still holds the one at p.
  EXPECT_TRUE(top.nodes.contains(QStringLiteral("Picture")));
  EXPECT_TRUE(top.members[QString::fromLatin1(dbusauto::kFactoryInterface)].contains(QStringLiteral("method CreateObject(s)->o #")));
  // Without --xml gdbus reads every property through GetAll and prints the values.
  const QString plain = introspect(app(), false);
  // The values come from the live album, so this checks the reading of all properties at once as
  // well as their declared types and access.
  EXPECT_TRUE(plain.contains(QLatin1String("readwrite s sAlbumTitle = 'Holidays';"))) << plain.toStdString();
  EXPECT_TRUE(plain.contains(QLatin1String("readonly i nbPicture = 3;"))) << plain.toStdString();
}

}  // namespace
}  // namespace dbustest
