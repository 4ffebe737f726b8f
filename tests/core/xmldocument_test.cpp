// The XML document: parsing into the index, reading names, attributes and texts, navigation,
// building and editing (checked against a fresh parse of the edited text), damaged input, limits
// and UTF-8 files.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>

#include "core/xmldocument.h"
#include "tests/fuzz/xml_fuzz_driver.h"
#include "tests/support/testsupport.h"

namespace {

// An edited index must equal what parsing the edited text gives.
::testing::AssertionResult matchesReparse(const CXmlDocument &doc) {
  CXmlDocument fresh;
  // The edited text must parse at all before the trees can be compared; text that does not parse
  // is reported together with the parser's message.
  if (!fresh.SetText(doc.GetText()))
    return ::testing::AssertionFailure() << "edited text does not parse: " << qPrintable(fresh.GetLastError()) << "\n"
                                         << qPrintable(doc.GetText());
  // Comparing from both roots finds an index that has drifted from its text, for instance an
  // offset not moved after an insertion, which the text alone would not show.
  if (!xml_fuzz::sameTree(doc, doc.GetRootElement(), fresh, fresh.GetRootElement()))
    return ::testing::AssertionFailure() << "the index differs from a fresh parse of\n" << qPrintable(doc.GetText());
  return ::testing::AssertionSuccess();
}

// The index of the first element of that name in document order, 0 when none.
int findByName(const CXmlDocument &doc, const QString &name) {
  // Slot 0 stands for "no element", so the search starts at 1 and 0 is free to mean not found.
  for (int i = 1; i < doc.GetElementCount(); ++i)
    if (doc.GetElementName(i) == name) return i;
  return 0;
}

TEST(XmlDocument, ReadsAttributesAndTexts) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetText(QStringLiteral("<a><b x=\"1\"/><c>t&amp;u</c></a>")));
  // Right after SetText there is no current element; this first child lookup enters the root by
  // itself.
  ASSERT_TRUE(doc.FindNextChild(QStringLiteral("b")));
  EXPECT_EQ(doc.GetChildAttribute(QStringLiteral("x")), QStringLiteral("1"));
  EXPECT_EQ(doc.GetChildText(), QString()) << "an empty element has no text";
  ASSERT_TRUE(doc.FindNextChild(QStringLiteral("c")));
  EXPECT_EQ(doc.GetChildText(), QStringLiteral("t&u"));
  EXPECT_EQ(doc.GetElementText(doc.GetRootElement()), QString()) << "an element with children has no text";
  EXPECT_EQ(doc.GetElementName(doc.GetRootElement()), QStringLiteral("a"));
  // Index 0, an index past the end and a negative one give an empty string, so callers may pass on
  // a failed lookup without testing it first.
  EXPECT_EQ(doc.GetElementName(0), QString());
  EXPECT_EQ(doc.GetElementName(99), QString());
  EXPECT_EQ(doc.GetElementText(-1), QString());
}

TEST(XmlDocument, TextDecoding) {
  // Decoding knows the five named entities and makes one pass: "&amp;lt;" becomes "&lt;" and is
  // not decoded again to "<". CDATA is taken raw only when nothing but white space comes before it
  // in the element, and the blanks around it are then dropped. After other text the section is
  // ordinary text: its markers stay and the entities in it are decoded.
  struct Case { const char *name; QString xml; QString text; } cases[] = {
      {"five entities", QStringLiteral("<a>&lt;&amp;&gt;&apos;&quot;</a>"), QStringLiteral("<&>'\"")},
      {"numeric references stay", QStringLiteral("<a>&#65;&#x41;</a>"), QStringLiteral("&#65;&#x41;")},
      {"unknown entity stays", QStringLiteral("<a>&nbsp;&</a>"), QStringLiteral("&nbsp;&")},
      {"entity cut by the end tag stays", QStringLiteral("<a>x&lt</a>"), QStringLiteral("x&lt")},
      {"entities are replaced once", QStringLiteral("<a>&amp;lt;</a>"), QStringLiteral("&lt;")},
      {"white space kept", QStringLiteral("<a> x \r\n\t</a>"), QStringLiteral(" x \r\n\t")},
      {"empty content", QStringLiteral("<a></a>"), QString()},
      {"CDATA is raw", QStringLiteral("<a> \r\n<![CDATA[<b>&amp;</b>]]> </a>"), QStringLiteral("<b>&amp;</b>")},
      {"CDATA after text is not raw", QStringLiteral("<a>x<![CDATA[&amp;]]></a>"), QStringLiteral("x<![CDATA[&]]>")},
      {"comment inside text is kept", QStringLiteral("<a>x<!-- &lt; -->y</a>"), QStringLiteral("x<!-- < -->y")},
      {"wide characters", QString::fromUtf16(u"<a>\u00e9\u65e5\U0001F600</a>"), QString::fromUtf16(u"\u00e9\u65e5\U0001F600")},
  };
  for (const Case &c : cases) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText(c.xml)) << c.name << ": " << qPrintable(doc.GetLastError());
    EXPECT_EQ(doc.GetElementText(doc.GetRootElement()), c.text) << c.name;
  }
}

TEST(XmlDocument, AttributeReading) {
  // A value counts only in double quotes, and the search goes on past a name that has none: in x=1
  // x="2" the first x is followed by 1, so the second one gives 2. A quoted value is skipped as a
  // whole, so the x in y="x" is no match and the slash in "c:/d" does not end the search, while a
  // bare slash does.
  struct Case { const char *name; QString xml; QString attribute; QString value; } cases[] = {
      {"double quotes", QStringLiteral("<a x=\"1\"/>"), QStringLiteral("x"), QStringLiteral("1")},
      {"single quotes are not read", QStringLiteral("<a x='1'/>"), QStringLiteral("x"), QString()},
      {"unquoted is not read", QStringLiteral("<a x=1></a>"), QStringLiteral("x"), QString()},
      {"the first of two", QStringLiteral("<a x=\"1\" x=\"2\"/>"), QStringLiteral("x"), QStringLiteral("1")},
      {"unquoted first, quoted second", QStringLiteral("<a x=1 x=\"2\"/>"), QStringLiteral("x"), QStringLiteral("2")},
      {"blanks around =", QStringLiteral("<a\r\n x \t= \"v w\" />"), QStringLiteral("x"), QStringLiteral("v w")},
      {"entities decoded", QStringLiteral("<a x=\"&lt;&quot;&apos;&#9;\"/>"), QStringLiteral("x"), QStringLiteral("<\"'&#9;")},
      {"names match exactly", QStringLiteral("<a X=\"1\" xx=\"2\"/>"), QStringLiteral("x"), QString()},
      {"a value is no name", QStringLiteral("<a y=\"x\" z=\"3\"/>"), QStringLiteral("x"), QString()},
      {"an unquoted value may be the name", QStringLiteral("<a y=x x=\"4\"/>"), QStringLiteral("x"), QStringLiteral("4")},
      {"name without value", QStringLiteral("<a x y=\"5\"/>"), QStringLiteral("x"), QString()},
      {"stops at /", QStringLiteral("<a / x=\"1\"></a>"), QStringLiteral("x"), QString()},
      {"not read from the content", QStringLiteral("<a>x=\"1\"</a>"), QStringLiteral("x"), QString()},
      {"slash inside a value", QStringLiteral("<a p=\"c:/d\" x=\"1\"/>"), QStringLiteral("x"), QStringLiteral("1")},
      {"the element name is no attribute", QStringLiteral("<x x=\"7\"/>"), QStringLiteral("x"), QStringLiteral("7")},
      {"empty value", QStringLiteral("<a x=\"\"/>"), QStringLiteral("x"), QString()},
      {"missing value at the end", QStringLiteral("<a x=></a>"), QStringLiteral("x"), QString()},
  };
  for (const Case &c : cases) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText(c.xml)) << c.name << ": " << qPrintable(doc.GetLastError());
    // An absent attribute and an empty one both give an empty string; callers cannot tell them
    // apart through this method.
    EXPECT_EQ(doc.GetElementAttribute(doc.GetRootElement(), c.attribute), c.value) << c.name;
  }
}

TEST(XmlDocument, SkipsWhatPrecedesTheRootAndIgnoresWhatFollows) {
  // Parsing ends with the root's end tag, so damage behind it goes unnoticed. Before the root,
  // declarations, comments, CDATA and loose text are stepped over. The brackets of a doctype
  // count: the ">" that closes the entity declaration inside them does not close the doctype.
  struct Case { const char *name; QString xml; QString root; } cases[] = {
      {"declaration and comment", QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- c -->\r\n<r/>"),
       QStringLiteral("r")},
      {"doctype with an internal subset is not interpreted",
       QStringLiteral("<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>&e;</r>"), QStringLiteral("r")},
      {"byte-order mark and text", QString::fromUtf16(u"\ufeff junk <r/>"), QStringLiteral("r")},
      {"CDATA before the root", QStringLiteral("<![CDATA[<x/>]]><r/>"), QStringLiteral("r")},
      {"second top-level element ignored", QStringLiteral("<r/><s/>"), QStringLiteral("r")},
      {"damage after the root ignored", QStringLiteral("<r></r><s><t></s>"), QStringLiteral("r")},
  };
  for (const Case &c : cases) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText(c.xml)) << c.name << ": " << qPrintable(doc.GetLastError());
    EXPECT_EQ(doc.GetElementName(doc.GetRootElement()), c.root) << c.name;
    // Navigation starts before the root, so the first call moves onto it and the second looks for
    // a sibling, which a root never has.
    EXPECT_TRUE(doc.FindNextElement()) << c.name << ": the first lookup finds the root";
    EXPECT_FALSE(doc.FindNextElement()) << c.name << ": the root has no sibling";
  }
  // The doctype case once more: &e; is neither replaced nor resolved, so a document cannot pull in
  // the content of a file.
  CXmlDocument entity;
  ASSERT_TRUE(entity.SetText(cases[1].xml));
  EXPECT_EQ(entity.GetElementText(entity.GetRootElement()), QStringLiteral("&e;")) << "declared entities stay text";
}

TEST(XmlDocument, ElementStopsAtItsOwnEnd) {
  CXmlDocument doc;
  const QString xml = QStringLiteral("<a><b>1</b></a>\r\n<a><b>2</b></a>");
  ASSERT_TRUE(doc.SetText(xml));
  const XmlElementRecord *root = doc.GetElementRecord(doc.GetRootElement());
  ASSERT_NE(root, nullptr);
  // Offsets are those of the characters themselves: in <a><b>1</b></a> the first tag covers 0 to
  // 2, b runs from 3 to 10 and </a> covers 11 to 14. The line break takes 15 and 16, so nEnd,
  // unlike nEndTagEnd, lies past the element and its trailing blanks.
  EXPECT_EQ(root->nStart, 0);
  EXPECT_EQ(root->nStartTagEnd, 2);
  EXPECT_EQ(root->nEndTagStart, 11);
  EXPECT_EQ(root->nEndTagEnd, 14);
  EXPECT_EQ(root->nEnd, 17) << "the end is where the next element starts";
  // Slot 0 is counted too: it, a and b make 3.
  EXPECT_EQ(doc.GetElementCount(), 3) << "only the first top-level element is indexed";
  CXmlDocument e;
  ASSERT_TRUE(e.SetText(QStringLiteral("<a x=\"1\" />")));
  const XmlElementRecord *empty = e.GetElementRecord(e.GetRootElement());
  ASSERT_NE(empty, nullptr);
  // In an empty element the closing "/>" plays both parts: the slash at 9 is the start of the end
  // tag, and the ">" at 10 ends the start tag and the end tag alike. nEnd is 11, the length of the
  // text.
  EXPECT_EQ(empty->nStartTagEnd, 10);
  EXPECT_EQ(empty->nEndTagStart, 9);
  EXPECT_EQ(empty->nEndTagEnd, 10);
  EXPECT_EQ(empty->nEnd, 11);
}

// One damaged input and the message expected for it. The bytes are read as UTF-8.
struct Damaged {
  const char *name;
  QByteArray xml;
  const char *error;  // nullptr: any non-empty message
};

void expectRefused(const Damaged &c) {
  CXmlDocument doc;
  // The document first holds a good text and a current element, so the checks below show that a
  // refused text clears the old index and position instead of leaving them usable.
  ASSERT_TRUE(doc.SetText(QStringLiteral("<ok/>")));
  ASSERT_TRUE(doc.FindNextElement());
  EXPECT_FALSE(doc.SetText(QString::fromUtf8(c.xml))) << c.name;
  if (c.error) EXPECT_EQ(doc.GetLastError(), QString::fromUtf8(c.error)) << c.name;
  else EXPECT_FALSE(doc.GetLastError().isEmpty()) << c.name;
  EXPECT_FALSE(doc.IsValidDocument()) << c.name;
  EXPECT_EQ(doc.GetRootElement(), 0) << c.name;
  // The count never falls below 1, because slot 0 remains.
  EXPECT_EQ(doc.GetElementCount(), 1) << c.name << ": the index is left empty";
  EXPECT_FALSE(doc.FindNextElement()) << c.name;
  EXPECT_FALSE(doc.FindNextChild()) << c.name;
  EXPECT_FALSE(doc.EnterChild()) << c.name;
  EXPECT_EQ(doc.GetChildText(), QString()) << c.name;
  // With no current element left, an edit must fail too, or it would write into text that has no
  // index.
  EXPECT_FALSE(doc.AppendChild(QStringLiteral("x"))) << c.name;
}

TEST(XmlDocument, DamagedInputIsRefusedWithItsMessage) {
  // The messages depend on where parsing stops. An element whose content just ends gives "Element
  // tag not found", since the parser was looking for the next tag. A wrong end tag names the
  // innermost open element: in <a><b></a> that is b, not a. An end tag with the right name but
  // without its ">" straight after it is "not completed".
  const Damaged cases[] = {
      {"empty", "", "Element tag not found"},
      {"no tag", "hello", "Element tag not found"},
      {"lone <", "<", "Abrupt end within tag"},
      {"< and blanks", "< \r\n\t", "Abrupt end within tag"},
      {"quoted name", "<\"a\">", "Tag starts with quote"},
      {"open declaration", "<?xml version=\"1.0\"", "End of tag not found"},
      {"open comment", "<!-- c ->", "End of tag not found"},
      {"open CDATA", "<![CDATA[ x ]>", "End of tag not found"},
      {"open doctype", "<!DOCTYPE a", "End of tag not found"},
      {"lone <!", "<!", "End of tag not found"},
      {"open start tag", "<a x=\"1\"", "End of tag not found"},
      {"no end tag", "<a>", "Element tag not found"},
      {"no end tag after text", "<a>text", "Element tag not found"},
      {"wrong end tag", "<a></b>", "End tag does not correspond to a"},
      {"child closed by the parent's end tag", "<a><b></a>", "End tag does not correspond to b"},
      {"quoted end tag name", "<a></\"a\">", "End tag does not correspond to a"},
      {"end tag without >", "<a></a", "End tag not completed for element a"},
      {"end tag without name", "<a></", "End tag not completed for element a"},
      {"end tag with more", "<a></a x>", "End tag not completed for element a"},
      {"only an end tag", "</a>", "Element tag not found"},
      {"damaged grandchild", "<a><b><c></b></a>", "End tag does not correspond to c"},
      {"open comment in content", "<a><!-- </a>", "End of tag not found"},
      {"open CDATA in content", "<a><![CDATA[</a>", "End of tag not found"},
      {"unbalanced siblings", "<a><b></b><c></a>", "End tag does not correspond to c"},
  };
  for (const Damaged &c : cases) expectRefused(c);
}

TEST(XmlDocument, EveryPrefixOfADocumentIsRefused) {
  const QString xml = QString::fromUtf16(
      u"<?xml version=\"1.0\"?>\r\n<Picture a=\"1\"><File><Name>x&amp;\u00e9</Name></File>"
      u"<e/><!-- c --><Thumbnail><![CDATA[QUJD\r\n=]]></Thumbnail></Picture>");
  // Nothing follows the root's end tag here, so each shorter prefix lacks at least the last ">"
  // and must be refused. Text added behind the root would break this, because what follows the
  // root is ignored.
  const qsizetype rootEnd = xml.size();
  for (qsizetype n = 0; n < rootEnd; ++n) {
    CXmlDocument doc;
    EXPECT_FALSE(doc.SetText(xml.left(n))) << n;
    EXPECT_FALSE(doc.GetLastError().isEmpty()) << n;
    // However far the parser came, none of the elements it had already found may stay in the
    // index.
    EXPECT_EQ(doc.GetElementCount(), 1) << n;
  }
  CXmlDocument whole;
  ASSERT_TRUE(whole.SetText(xml));
  ASSERT_TRUE(whole.FindNextChild(QStringLiteral("Thumbnail")));
  // The line break inside the CDATA section is kept as it is, neither trimmed nor turned into a
  // single newline.
  EXPECT_EQ(whole.GetChildText(), QStringLiteral("QUJD\r\n="));
}

// Gives one chain of elements, each the only child of the one before; nested(2) is <a><a></a></a>.
QString nested(int levels) {
  return QStringLiteral("<a>").repeated(levels) + QStringLiteral("</a>").repeated(levels);
}

TEST(XmlDocument, NestingIsBounded) {
  CXmlDocument doc;
  EXPECT_TRUE(doc.SetText(nested(CXmlDocument::kMaxDepth))) << qPrintable(doc.GetLastError());
  // The root counts as the first level, so kMaxDepth levels are allowed, and slot 0 adds one to
  // the count.
  EXPECT_EQ(doc.GetElementCount(), CXmlDocument::kMaxDepth + 1);
  EXPECT_FALSE(doc.SetText(nested(CXmlDocument::kMaxDepth + 1)));
  EXPECT_EQ(doc.GetLastError(), QStringLiteral("Elements are nested too deeply"));
  // Far deeper than any stack could take by recursion.
  EXPECT_FALSE(doc.SetText(QStringLiteral("<a>").repeated(200000)));
  // None of these elements is closed, yet the message is about depth: the limit is applied while
  // descending, before the missing end tags can be noticed.
  EXPECT_EQ(doc.GetLastError(), QStringLiteral("Elements are nested too deeply"));
}

TEST(XmlDocument, ElementCountIsBounded) {
  CXmlDocument doc;
  // kMaxElements children and the root are one element too many. One child fewer, below, is
  // exactly the limit, so the root counts towards it and slot 0 does not.
  const QString many = QStringLiteral("<a>") + QStringLiteral("<b/>").repeated(CXmlDocument::kMaxElements) +
                       QStringLiteral("</a>");
  EXPECT_FALSE(doc.SetText(many));
  EXPECT_EQ(doc.GetLastError(), QStringLiteral("The document holds too many elements"));
  EXPECT_EQ(doc.GetElementCount(), 1);
  const QString enough = QStringLiteral("<a>") + QStringLiteral("<b/>").repeated(CXmlDocument::kMaxElements - 1) +
                         QStringLiteral("</a>");
  // The same object takes a good text after a refused one; the failure leaves no lasting state.
  EXPECT_TRUE(doc.SetText(enough)) << qPrintable(doc.GetLastError());
}

TEST(XmlDocument, Navigation) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetText(QStringLiteral("<r><a>1</a><b>2</b><a>3</a><e/><c><d>4</d></c></r>")));
  EXPECT_FALSE(doc.LeaveElement()) << "nothing to leave";
  // The first child lookup moves to the root.
  ASSERT_TRUE(doc.FindNextChild(QStringLiteral("a")));
  EXPECT_EQ(doc.GetCurrentElement(), doc.GetRootElement());
  EXPECT_EQ(doc.GetChildText(), QStringLiteral("1"));
  ASSERT_TRUE(doc.FindNextChild(QStringLiteral("a"))) << "lookups continue after the current child";
  EXPECT_EQ(doc.GetChildText(), QStringLiteral("3"));
  // Kept for the check below: a caller may try a name and, when it is not there, go on from where
  // it was.
  const int child = doc.GetCurrentChild();
  EXPECT_FALSE(doc.FindNextChild(QStringLiteral("b"))) << "b lies before the current child";
  EXPECT_EQ(doc.GetCurrentChild(), child) << "a failed lookup moves nothing";
  EXPECT_FALSE(doc.FindNextChild(QStringLiteral("A"))) << "names match with case";
  ASSERT_TRUE(doc.FindNextChild(QStringLiteral("e")));
  ASSERT_TRUE(doc.EnterChild());
  EXPECT_EQ(doc.GetDepth(), 1);
  EXPECT_FALSE(doc.FindNextChild()) << "an empty element has no child";
  EXPECT_FALSE(doc.EnterChild());
  // The current element is still e, so this searches e's siblings and lands on c. Moving to a
  // sibling keeps the depth but drops the current child, since that belonged to e.
  ASSERT_TRUE(doc.FindNextElement(QStringLiteral("c"))) << "siblings of the current element";
  EXPECT_EQ(doc.GetCurrentChild(), 0);
  // EnterChild raises the depth by one each time: 0 at the root, 1 at c, 2 at d.
  ASSERT_TRUE(doc.EnterChild()) << "enters the first child when there is no current child";
  EXPECT_EQ(doc.GetDepth(), 2);
  EXPECT_EQ(doc.GetElementName(doc.GetCurrentElement()), QStringLiteral("d"));
  EXPECT_FALSE(doc.FindNextElement());
  ASSERT_TRUE(doc.LeaveElement());
  EXPECT_EQ(doc.GetElementName(doc.GetCurrentElement()), QStringLiteral("c"));
  // Leaving d makes it the current child of c, so the next child lookup in c would continue after
  // d instead of starting again.
  EXPECT_EQ(doc.GetChildText(), QStringLiteral("4")) << "the element left becomes the current child";
  ASSERT_TRUE(doc.LeaveElement());
  EXPECT_EQ(doc.GetCurrentElement(), doc.GetRootElement());
  EXPECT_EQ(doc.GetDepth(), 0);
  EXPECT_FALSE(doc.LeaveElement()) << "depth 0";
  // SetText starts over.
  ASSERT_TRUE(doc.SetText(QStringLiteral("<x><y/></x>")));
  // A new text forgets the position in the old one. A kept index would point at an unrelated
  // element.
  EXPECT_EQ(doc.GetCurrentElement(), 0);
  EXPECT_EQ(doc.GetDepth(), 0);
  EXPECT_TRUE(doc.FindNextElement(QStringLiteral("x")));
  EXPECT_FALSE(doc.FindNextElement(QStringLiteral("x")));
}

TEST(XmlDocument, EscapeText) {
  // The flag is for attribute values, where quotes would end the value. In element text quotes are
  // harmless and stay readable.
  EXPECT_EQ(CXmlDocument::EscapeText(QStringLiteral("a<b&c>d'e\"f"), false), QStringLiteral("a&lt;b&amp;c&gt;d'e\"f"));
  EXPECT_EQ(CXmlDocument::EscapeText(QStringLiteral("a<b&c>d'e\"f"), true),
            QStringLiteral("a&lt;b&amp;c&gt;d&apos;e&quot;f"));
  EXPECT_EQ(CXmlDocument::EscapeText(QString(), true), QString());
  const QString many = QStringLiteral("&").repeated(1000);
  // Each & grows to five characters and the new ones are not escaped again, so the length is
  // exactly 5000.
  EXPECT_EQ(CXmlDocument::EscapeText(many, false), QStringLiteral("&amp;").repeated(1000));
}

TEST(XmlDocument, BuildsADocumentLineByLine) {
  CXmlDocument doc;
  // In an empty document the root has to come from AppendElement; only then is there an element to
  // hold children.
  EXPECT_FALSE(doc.AppendChild(QStringLiteral("x"))) << "no current element";
  ASSERT_TRUE(doc.AppendElement(QStringLiteral("Picture")));
  EXPECT_EQ(doc.GetText(), QStringLiteral("<Picture/>\r\n"));
  EXPECT_FALSE(doc.AppendElement(QStringLiteral("Other"))) << "one root";
  ASSERT_TRUE(doc.AppendChild(QStringLiteral("File")));
  // The first child opens the empty element up: <Picture/> becomes a start and an end tag with the
  // child on its own line between them.
  EXPECT_EQ(doc.GetText(), QStringLiteral("<Picture>\r\n<File/>\r\n</Picture>\r\n"));
  ASSERT_TRUE(doc.EnterChild());
  // An appended child becomes the current child but is not entered, so Name and Size end up side
  // by side in File.
  ASSERT_TRUE(doc.AppendChild(QStringLiteral("Name"), QStringLiteral("a<b&c")));
  ASSERT_TRUE(doc.AppendChild(QStringLiteral("Size"), QStringLiteral("12")));
  // This makes Picture current again with File as its current child, so Status goes after File.
  ASSERT_TRUE(doc.LeaveElement());
  ASSERT_TRUE(doc.AppendChild(QStringLiteral("Status"), QStringLiteral("-3")));
  // The attribute goes to Status, the child appended last. All five special characters are in the
  // value so that each has to be escaped.
  ASSERT_TRUE(doc.SetChildAttribute(QStringLiteral("k"), QStringLiteral("a\"b'<&>")));
  ASSERT_TRUE(doc.SetChildAttributeInt(QStringLiteral("n"), -42));
  ASSERT_TRUE(doc.AppendChild(QStringLiteral("Empty")));
  ASSERT_TRUE(doc.SetChildAttribute(QStringLiteral("k"), QStringLiteral("1")));
  // Setting an attribute adds one and does not look for an existing one of that name. Both stay in
  // the text, and reading returns the first, so this call cannot be used to change a value.
  ASSERT_TRUE(doc.SetChildAttribute(QStringLiteral("k"), QStringLiteral("2")));
  EXPECT_EQ(doc.GetChildAttribute(QStringLiteral("k")), QStringLiteral("1")) << "the first of two";
  EXPECT_EQ(doc.GetText(), QStringLiteral("<Picture>\r\n"
                                          "<File>\r\n"
                                          "<Name>a&lt;b&amp;c</Name>\r\n"
                                          "<Size>12</Size>\r\n"
                                          "</File>\r\n"
                                          "<Status k=\"a&quot;b&apos;&lt;&amp;&gt;\" n=\"-42\">-3</Status>\r\n"
                                          "<Empty k=\"1\" k=\"2\"/>\r\n"
                                          "</Picture>\r\n"));
  // The index was built by edits alone and never parsed, so this compares the bookkeeping of the
  // whole sequence with the parser's.
  EXPECT_TRUE(matchesReparse(doc));
  // What was written reads back.
  CXmlDocument read;
  ASSERT_TRUE(read.SetText(doc.GetText()));
  ASSERT_TRUE(read.FindNextElement(QStringLiteral("Picture")));
  ASSERT_TRUE(read.FindNextChild(QStringLiteral("File")));
  ASSERT_TRUE(read.EnterChild());
  ASSERT_TRUE(read.FindNextChild(QStringLiteral("Name")));
  EXPECT_EQ(read.GetChildText(), QStringLiteral("a<b&c"));
  ASSERT_TRUE(read.LeaveElement());
  ASSERT_TRUE(read.FindNextChild(QStringLiteral("Status")));
  EXPECT_EQ(read.GetChildAttribute(QStringLiteral("k")), QStringLiteral("a\"b'<&>"));
  EXPECT_EQ(read.GetChildAttribute(QStringLiteral("n")), QStringLiteral("-42"));
  EXPECT_EQ(read.GetChildText(), QStringLiteral("-3"));
}

TEST(XmlDocument, AppendChildToAnEmptyRoot) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetText(QStringLiteral("<a/>")));
  ASSERT_TRUE(doc.FindNextElement());
  ASSERT_TRUE(doc.AppendChild(QStringLiteral("b"), QStringLiteral("x")));
  // Line breaks are added around the new child only. The text had none after the root, and none is
  // added there.
  EXPECT_EQ(doc.GetText(), QStringLiteral("<a>\r\n<b>x</b>\r\n</a>"));
  EXPECT_TRUE(matchesReparse(doc));
  EXPECT_EQ(doc.GetChildText(), QStringLiteral("x"));
}

TEST(XmlDocument, AppendElementInsertsASiblingAfterTheCurrentElement) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetText(QStringLiteral("<r>\r\n<a/>\r\n<c/>\r\n</r>")));
  // Called without a current element or child, this takes the root as the current element and
  // enters its first child, a.
  ASSERT_TRUE(doc.EnterChild());
  // The new element becomes the current one and has no current child, so a further AppendElement
  // would go after b and not after a.
  ASSERT_TRUE(doc.AppendElement(QStringLiteral("b"), QStringLiteral("2")));
  EXPECT_EQ(doc.GetText(), QStringLiteral("<r>\r\n<a/>\r\n<b>2</b>\r\n<c/>\r\n</r>"));
  EXPECT_TRUE(matchesReparse(doc));
  EXPECT_EQ(doc.GetElementName(doc.GetCurrentElement()), QStringLiteral("b"));
  EXPECT_EQ(doc.GetCurrentChild(), 0);
  ASSERT_TRUE(doc.FindNextElement());
  EXPECT_EQ(doc.GetElementName(doc.GetCurrentElement()), QStringLiteral("c")) << "sibling links follow the text";
}

TEST(XmlDocument, SetElementText) {
  // CDATA cannot hold "]]>", because the section would end there; such a value is written escaped
  // even when CDATA is asked for. An empty element loses its slash and gets an end tag, even for
  // an empty text, so <a/> becomes <a></a>. Attributes and blanks in the start tag stay.
  struct Case { const char *name; QString xml; const char *element; QString value; bool cdata; QString result; } cases[] = {
      {"replaces content", QStringLiteral("<r><a>old</a><b/></r>"), "a", QStringLiteral("n<w"), false,
       QStringLiteral("<r><a>n&lt;w</a><b/></r>")},
      {"CDATA", QStringLiteral("<r><a>old</a></r>"), "a", QStringLiteral("<&>"), true,
       QStringLiteral("<r><a><![CDATA[<&>]]></a></r>")},
      {"CDATA that holds its own end is escaped", QStringLiteral("<r><a/></r>"), "a", QStringLiteral("x]]>y"), true,
       QStringLiteral("<r><a>x]]&gt;y</a></r>")},
      {"empty element gets an end tag", QStringLiteral("<r><a x=\"1\" /><b/></r>"), "a", QStringLiteral("t"), false,
       QStringLiteral("<r><a x=\"1\" >t</a><b/></r>")},
      {"empty text into an empty element", QStringLiteral("<r><a/></r>"), "a", QString(), false,
       QStringLiteral("<r><a></a></r>")},
      {"empty text", QStringLiteral("<r><a>x</a></r>"), "a", QString(), false, QStringLiteral("<r><a></a></r>")},
      {"the root", QStringLiteral("<r>x</r>"), "r", QStringLiteral("yy"), false, QStringLiteral("<r>yy</r>")},
  };
  for (const Case &c : cases) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText(c.xml)) << c.name;
    const int e = findByName(doc, QString::fromLatin1(c.element));
    ASSERT_TRUE(doc.SetElementText(e, c.value, c.cdata)) << c.name;
    EXPECT_EQ(doc.GetText(), c.result) << c.name;
    EXPECT_TRUE(matchesReparse(doc)) << c.name;
    // The index e was looked up before the edit and is used again after it: changing a text does
    // not renumber the elements.
    EXPECT_EQ(doc.GetElementText(e), c.value) << c.name;
  }
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetText(QStringLiteral("<r><a/></r>")));
  // Setting a text would wipe out the children, so an element that has some is refused. Index 0
  // and index 5, beyond the two elements, are refused as well, and none of these calls may touch
  // the text.
  EXPECT_FALSE(doc.SetElementText(doc.GetRootElement(), QStringLiteral("x"), false)) << "an element with children";
  EXPECT_FALSE(doc.SetElementText(0, QStringLiteral("x"), false));
  EXPECT_FALSE(doc.SetElementText(5, QStringLiteral("x"), false));
  EXPECT_EQ(doc.GetText(), QStringLiteral("<r><a/></r>"));
}

TEST(XmlDocument, EditsOfAParsedDocumentKeepTheIndexExact) {
  // Comments, declarations, CDATA, text between elements and blanks inside tags: every edit must
  // leave the index as a fresh parse of the edited text would build it.
  const QString xml = QStringLiteral(
      "<?xml version=\"1.0\"?><!-- head -->\n<r v=\"1\">lead<a>x</a><!-- mid --><b  k=\"2\" />tail"
      "<c><d>1</d><e><f/></e><![CDATA[<g>]]></c >\n</r>\n<!-- after -->");
  // An edit walks to its place and changes the document in one chain of &&, so it returns false as
  // soon as one step fails, and a failed walk is not mistaken for a failed comparison.
  struct Edit { const char *name; std::function<bool(CXmlDocument &)> apply; };
  const Edit edits[] = {
      {"text of a", [](CXmlDocument &d) { return d.SetElementText(findByName(d, "a"), "long text & more", false); }},
      {"text of empty b", [](CXmlDocument &d) { return d.SetElementText(findByName(d, "b"), "b", true); }},
      {"text of d", [](CXmlDocument &d) { return d.SetElementText(findByName(d, "d"), "", false); }},
      {"text of f", [](CXmlDocument &d) { return d.SetElementText(findByName(d, "f"), "deep", false); }},
      {"child after the last of c",
       [](CXmlDocument &d) { return d.FindNextChild("c") && d.EnterChild() && d.AppendChild("z", "9"); }},
      {"child into empty f",
       [](CXmlDocument &d) {
         return d.FindNextChild("c") && d.EnterChild() && d.FindNextChild("e") && d.EnterChild() &&
                d.AppendChild("z");
       }},
      {"child after a", [](CXmlDocument &d) { return d.FindNextChild("a") && d.AppendChild("z", "<>"); }},
      {"root child at the end", [](CXmlDocument &d) { return d.FindNextElement() && d.AppendChild("z"); }},
      {"attribute on empty b", [](CXmlDocument &d) { return d.FindNextChild("b") && d.SetChildAttribute("q", "1"); }},
      {"attribute on c with children",
       [](CXmlDocument &d) { return d.FindNextChild("c") && d.SetChildAttribute("q", "two words"); }},
      {"sibling after d",
       [](CXmlDocument &d) { return d.FindNextChild("c") && d.EnterChild() && d.AppendElement("z", "s"); }},
  };
  for (const Edit &e : edits) {
    // A new document for each edit, so that a failure points to that edit alone.
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText(xml));
    ASSERT_TRUE(e.apply(doc)) << e.name << ": " << qPrintable(doc.GetLastError());
    EXPECT_TRUE(matchesReparse(doc)) << e.name;
  }
  // All edits one after the other on one document.
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetText(xml));
  for (const Edit &e : edits) {
    // Setting the document's own text again keeps the edits so far but resets the position, which
    // the walks need: they start from a document without a current element. It also means that
    // each edit works on a freshly parsed index.
    doc.SetText(doc.GetText());
    ASSERT_TRUE(e.apply(doc)) << e.name;
    ASSERT_TRUE(matchesReparse(doc)) << e.name;
  }
}

TEST(XmlDocument, BuildersRefuseNamesThatWouldNotReadBack) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetText(QStringLiteral("<r><a/></r>")));
  ASSERT_TRUE(doc.FindNextChild(QStringLiteral("a")));
  // Each of these would be read back as something else: "a b" as a name and an attribute, "a/" as
  // the end of an empty element, "a>" as the end of the tag. Refusing them keeps the text and the
  // index in step.
  for (const QString &bad : {QString(), QStringLiteral("a b"), QStringLiteral("a/"), QStringLiteral("a>"),
                             QStringLiteral("x=y"), QStringLiteral("\"q\""), QStringLiteral("a&b"),
                             QStringLiteral("t\n")}) {
    EXPECT_FALSE(doc.AppendChild(bad)) << qPrintable(bad);
    EXPECT_FALSE(doc.SetChildAttribute(bad, QStringLiteral("1"))) << qPrintable(bad);
    // All three ways of writing a name are tried with each bad name, and the check after the loop
    // shows that not even a part of one was written.
    EXPECT_FALSE(doc.AppendElement(bad)) << qPrintable(bad);
  }
  EXPECT_EQ(doc.GetText(), QStringLiteral("<r><a/></r>"));
  CXmlDocument empty;
  EXPECT_FALSE(empty.AppendElement(QStringLiteral("a b")));
  EXPECT_EQ(empty.GetText(), QString());
}

TEST(XmlDocument, BuilderNestingIsBounded) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.AppendElement(QStringLiteral("a")));
  // The root is level 1. Each turn appends a child and enters it, and the loop ends at the first
  // refused append, so levels is the deepest level that was built.
  int levels = 1;
  while (doc.AppendChild(QStringLiteral("a")) && doc.EnterChild()) ++levels;
  EXPECT_EQ(levels, CXmlDocument::kMaxDepth);
  EXPECT_EQ(doc.GetLastError(), QStringLiteral("Elements are nested too deeply"));
  CXmlDocument read;
  // The builder and the parser must share one depth limit, or a document could be saved that
  // cannot be loaded again.
  EXPECT_TRUE(read.SetText(doc.GetText())) << "what the builder writes always parses";
}

// Gives each file test a temporary folder of its own, so that a listing of the folder shows just
// what that test wrote.
class XmlFile : public ::testing::Test {
 protected:
  testing_support::TempDir m_dir;
};

TEST_F(XmlFile, SavesUtf8WithoutMarkAndLoadsItBack) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.AppendElement(QStringLiteral("r"), QString::fromUtf16(u"\u00e9\u65e5\U0001F600")));
  const QString path = m_dir.file(QStringLiteral("doc.xml"));
  ASSERT_TRUE(doc.SaveUtf8File(path));
  // The three characters take two, three and four bytes in UTF-8; the last is a surrogate pair in
  // memory and must be written as one sequence. The file starts with "<" and has no byte-order
  // mark.
  EXPECT_EQ(m_dir.read(QStringLiteral("doc.xml")), QByteArray("<r>\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80</r>\r\n"));
  CXmlDocument read;
  ASSERT_TRUE(read.LoadUtf8File(path));
  EXPECT_EQ(read.GetElementText(read.GetRootElement()), QString::fromUtf16(u"\u00e9\u65e5\U0001F600"));
  // Hidden files are listed too, so that a temporary file left beside the saved one would be seen.
  EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("doc.xml")});
}

TEST_F(XmlFile, LoadKeepsTheByteOrderMarkBeforeTheRoot) {
  ASSERT_TRUE(m_dir.write(QStringLiteral("bom.xml"), QByteArray("\xef\xbb\xbf<r>x</r>")));
  CXmlDocument doc;
  ASSERT_TRUE(doc.LoadUtf8File(m_dir.file(QStringLiteral("bom.xml"))));
  // The mark stays in the text as one character: 1 and the 8 of <r>x</r> make 9. Saving the text
  // again would therefore not lose it.
  EXPECT_EQ(doc.GetText().size(), 9);
  EXPECT_EQ(doc.GetText().at(0), QChar(0xFEFF));
  EXPECT_EQ(doc.GetElementText(doc.GetRootElement()), QStringLiteral("x"));
}

TEST_F(XmlFile, FileErrorsAreRefusedWithAReason) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetText(QStringLiteral("<kept/>")));
  EXPECT_FALSE(doc.LoadUtf8File(m_dir.file(QStringLiteral("missing.xml"))));
  EXPECT_FALSE(doc.GetLastError().isEmpty());
  // This differs from text that is read but does not parse, which replaces the old document: here
  // there is nothing to put in its place.
  EXPECT_EQ(doc.GetText(), QStringLiteral("<kept/>")) << "a file that cannot be read changes nothing";
  EXPECT_FALSE(doc.LoadUtf8File(m_dir.path())) << "a folder";
  // Saving does not create missing folders.
  EXPECT_FALSE(doc.SaveUtf8File(m_dir.file(QStringLiteral("no/such/folder.xml"))));
  EXPECT_FALSE(doc.GetLastError().isEmpty());

  // A file larger than any document is refused before it is read (sparse: no disk used).
  const QString big = m_dir.file(QStringLiteral("big.xml"));
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte over the limit. The inner block closes the file before it is loaded.
    ASSERT_TRUE(f.resize(CXmlDocument::kMaxTextLength + 1));
  }
  EXPECT_FALSE(doc.LoadUtf8File(big));
  EXPECT_EQ(doc.GetLastError(), QStringLiteral("The document is too large"));

  // Invalid UTF-8 becomes replacement characters, never a failure of its own.
  ASSERT_TRUE(m_dir.write(QStringLiteral("bad.xml"), QByteArray("<r>\xff\xc3</r>")));
  ASSERT_TRUE(doc.LoadUtf8File(m_dir.file(QStringLiteral("bad.xml"))));
  // 0xFF is never valid and 0xC3 lacks its second byte, so each gives one replacement character.
  // The "<" after 0xC3 is not swallowed, or the end tag would be lost and the text would not
  // parse.
  EXPECT_EQ(doc.GetElementText(doc.GetRootElement()), QString::fromUtf16(u"\ufffd\ufffd"));
}

TEST(XmlDocument, SaveReplacesAnExistingFile) {
  testing_support::TempDir dir;
  ASSERT_TRUE(dir.write(QStringLiteral("d.xml"), QByteArray("old content that is longer")));
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetText(QStringLiteral("<n/>")));
  ASSERT_TRUE(doc.SaveUtf8File(dir.file(QStringLiteral("d.xml"))));
  // The new text is shorter than the old one, so equality shows that no tail of the old content
  // remains.
  EXPECT_EQ(dir.read(QStringLiteral("d.xml")), QByteArray("<n/>"));
}

TEST(XmlDocument, ContentForAnEmptyElementClosedByTwoSlashes) {
  // "//>" still reads as the end of an empty element once the last "/" becomes ">": a blank keeps
  // the edited element from reading as empty again.
  CXmlDocument doc;
  // Both elements are closed by "//>": a is opened up by adding a child, b by setting a text, so
  // each way of giving an empty element content is tried.
  ASSERT_TRUE(doc.SetText(QStringLiteral("<r><a x=1 //><b//></r>")));
  ASSERT_TRUE(doc.FindNextChild(QStringLiteral("a")));
  // Enters a, the current child, which has no children yet; the append below therefore goes into a
  // and not beside it.
  ASSERT_TRUE(doc.EnterChild());
  ASSERT_TRUE(doc.AppendChild(QStringLiteral("c")));
  EXPECT_TRUE(matchesReparse(doc));
  ASSERT_TRUE(doc.SetElementText(findByName(doc, QStringLiteral("b")), QStringLiteral("t"), false));
  // In both start tags the last slash is replaced by a blank, giving "/ >", so the tag no longer
  // ends in "/>". The child gets its own line while the text is put in without line breaks.
  EXPECT_EQ(doc.GetText(), QStringLiteral("<r><a x=1 / >\r\n<c/>\r\n</a><b/ >t</b></r>"));
  EXPECT_TRUE(matchesReparse(doc));
  EXPECT_EQ(doc.GetElementText(findByName(doc, QStringLiteral("b"))), QStringLiteral("t"));
}

// Inputs the fuzz target once failed on, replayed through the same steps.
TEST(XmlDocument, FuzzFindsReplay) {
  // The size is given because the input holds zero bytes, at which a plain C string would end, so
  // it must be changed together with the bytes. The literal is split before "D" since that letter
  // is a hex digit and would join the escape ahead of it.
  struct Case { const char *name; QByteArray input; } cases[] = {
      {"child into an empty element closed by //",
       QByteArray("OCTYPE$PE$ [;\x01\x00\x00\x00\x00\x00\x00 b=2 /><s\x01\x00\x00\x00\xea\x00\x00\x00\x00" "D@.OCTYPE$"
                  "r\xdb[<!\x9cNTI3\" b=2PE PE$r\xdb[<!\x9cNTI3\" b=2PE //>>",
                  91)},
  };
  for (const Case &c : cases) {
    // The driver returns a description of what went wrong, and an empty string means that the
    // input passed.
    const QString failure =
        xml_fuzz::run(reinterpret_cast<const std::uint8_t *>(c.input.constData()), std::size_t(c.input.size()));
    EXPECT_TRUE(failure.isEmpty()) << c.name << ": " << qPrintable(failure);
  }
}

}  // namespace
