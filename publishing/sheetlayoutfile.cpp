// The ".slt" file of a sheet layout and the clipboard's one-area form: UTF-8 XML without a
// declaration, one element a line (the XML document's own form), in the order below. The reader
// searches forward among an element's children from the one it read last, so the elements must
// come in the writer's order; others are passed over, and a missing one keeps the value the
// layout had.
//
//   <SheetLayout>
//   <Name>..</Name> <Width>..</Width> <Height>..</Height>
//   <Margins> <Left/Top/Right/Bottom> </Margins>
//   <TitleDS/> <FooterDS/> <PictInfoDS/> <TitleFont/> <FooterFont/> <PictInfoFont/>
//   <Items> <Item type=".." ID=".."> <Size/> <Alignment/> <Status/> <RefID/> [<Text/>] [<Font/>] [<Color/>] </Item> </Items>
//   </SheetLayout>
#include "core/app.h"
#include "core/valueforms.h"
#include "core/xmldocument.h"
#include "publishing/sheetlayout.h"
#include "resources/ids.h"

namespace {

const QString kRoot = QStringLiteral("SheetLayout");
const QString kClipboardRoot = QStringLiteral("SheetItemInfo");
const QString kItem = QStringLiteral("Item");

QString Number(std::int64_t value) { return QString::number(value); }

// The child's text when the next child of that name is found; the value stays otherwise.
void ReadChildText(CXmlDocument &doc, const QString &name, QString &value) {
  if (doc.FindNextChild(name)) value = doc.GetChildText();
}
template <typename T>
void ReadNumber(CXmlDocument &doc, const QString &name, T &value) {
  if (doc.FindNextChild(name)) value = T(ReadSheetNumber(doc.GetChildText()));
}
void ReadFont(CXmlDocument &doc, const QString &name, LOGFONT &value) {
  if (!doc.FindNextChild(name)) return;
  const QString text = doc.GetChildText();
  // A font without a face name (a text area read without a Font is written so) starts with its
  // comma: the font text reader, which skips empty fields, would take the height for the face.
  if (text.startsWith(QLatin1Char(','))) {
    value = StringToLogFont(QLatin1Char('-') + text);
    value.lfFaceName.clear();
  } else {
    value = StringToLogFont(text);
  }
}

// Reads the item that is the document's current child into the area (type and ID from its
// attributes, the rest from its children).
void ReadItem(CXmlDocument &doc, SheetArea &area) {
  area = SheetArea();
  area.nType = ReadSheetNumber(doc.GetChildAttribute(QStringLiteral("type")));
  area.nID = ReadSheetNumber(doc.GetChildAttribute(QStringLiteral("ID")));
  if (!doc.EnterChild()) return;
  if (doc.FindNextChild(QStringLiteral("Size"))) area.rect = ReadSheetRect(doc.GetChildText());
  ReadNumber(doc, QStringLiteral("Alignment"), area.dwAlignment);
  ReadNumber(doc, QStringLiteral("Status"), area.dwStatus);
  ReadNumber(doc, QStringLiteral("RefID"), area.nRefID);
  ReadChildText(doc, QStringLiteral("Text"), area.sText);
  ReadFont(doc, QStringLiteral("Font"), area.font);
  if (doc.FindNextChild(QStringLiteral("Color"))) area.color = StringToColor(doc.GetChildText());
  doc.LeaveElement();
}

}  // namespace

void SheetArea::WriteXml(CXmlDocument &doc, bool withRoot) const {
  if (withRoot) doc.AppendElement(kClipboardRoot);
  doc.AppendChild(kItem);
  doc.SetChildAttributeInt(QStringLiteral("type"), nType);
  doc.SetChildAttributeInt(QStringLiteral("ID"), nID);
  doc.EnterChild();
  doc.AppendChild(QStringLiteral("Size"),
                  QStringLiteral("%1,%2,%3,%4").arg(rect.left).arg(rect.top).arg(rect.right).arg(rect.bottom));
  // The words are written as the signed 32-bit numbers they are.
  doc.AppendChild(QStringLiteral("Alignment"), Number(std::int32_t(dwAlignment)));
  doc.AppendChild(QStringLiteral("Status"), Number(std::int32_t(dwStatus)));
  doc.AppendChild(QStringLiteral("RefID"), Number(nRefID));
  if (!sText.isEmpty()) doc.AppendChild(QStringLiteral("Text"), sText);
  if (IsText()) doc.AppendChild(QStringLiteral("Font"), LogFontToString(font));
  if (IsText() || IsShape()) doc.AppendChild(QStringLiteral("Color"), ColorToString(color));
  doc.LeaveElement();
}

bool SheetArea::ReadXml(CXmlDocument &doc) {
  const int root = doc.GetRootElement();
  if (!root || doc.GetElementName(root) != kClipboardRoot) return false;
  if (!doc.FindNextElement(kClipboardRoot) || !doc.FindNextChild(kItem)) return false;
  ReadItem(doc, *this);
  return true;
}

QString SheetLayout::WriteText() const {
  CXmlDocument doc;
  doc.AppendElement(kRoot);
  doc.AppendChild(QStringLiteral("Name"), strName);
  doc.AppendChild(QStringLiteral("Width"), Number(nWidth));
  doc.AppendChild(QStringLiteral("Height"), Number(nHeight));
  doc.AppendChild(QStringLiteral("Margins"));
  doc.EnterChild();
  doc.AppendChild(QStringLiteral("Left"), Number(rcMargins.left));
  doc.AppendChild(QStringLiteral("Top"), Number(rcMargins.top));
  doc.AppendChild(QStringLiteral("Right"), Number(rcMargins.right));
  doc.AppendChild(QStringLiteral("Bottom"), Number(rcMargins.bottom));
  doc.LeaveElement();
  doc.AppendChild(QStringLiteral("TitleDS"), strTitleDS);
  doc.AppendChild(QStringLiteral("FooterDS"), strFooterDS);
  doc.AppendChild(QStringLiteral("PictInfoDS"), strPictInfoDS);
  doc.AppendChild(QStringLiteral("TitleFont"), LogFontToString(lfTitle));
  doc.AppendChild(QStringLiteral("FooterFont"), LogFontToString(lfFooter));
  doc.AppendChild(QStringLiteral("PictInfoFont"), LogFontToString(lfPictInfo));
  doc.AppendChild(QStringLiteral("Items"));
  doc.EnterChild();
  for (const auto &area : m_areas) area->WriteXml(doc, false);
  doc.LeaveElement();
  return doc.GetText();
}

bool SheetLayout::WriteFile(const QString &path, QString *error) const {
  CXmlDocument doc;
  if (doc.SetText(WriteText()) && doc.SaveUtf8File(path)) return true;
  if (error) *error = doc.GetLastError();
  return false;
}

bool SheetLayout::ReadText(const QString &text, QString *error) {
  CXmlDocument doc;
  if (!doc.SetText(text)) {
    if (error) *error = doc.GetLastError();
    return false;
  }
  return ReadDocument(doc, error);
}

bool SheetLayout::ReadFile(const QString &path, QString *error) {
  CXmlDocument doc;
  if (!doc.LoadUtf8File(path)) {
    if (error) *error = doc.GetLastError();
    return false;
  }
  return ReadDocument(doc, error);
}

bool SheetLayout::ReadDocument(CXmlDocument &doc, QString *error) {
  // Any root name is read, but a document that has none of a layout's elements under its root is
  // no layout: taking it for an empty one would have the next save write over that file.
  const int root = doc.GetRootElement();
  bool isLayout = false;
  for (int c = doc.GetElementRecord(root)->nFirstChild; c != 0 && !isLayout; c = doc.GetElementRecord(c)->nNextSibling) {
    const QString name = doc.GetElementName(c);
    for (const char *known : {"Name", "Width", "Height", "Margins", "Items"}) isLayout = isLayout || name == QLatin1String(known);
  }
  if (!isLayout) {
    if (error) *error = theApp.LoadString(ids::IDS_SHEET_NOT_A_LAYOUT);
    return false;
  }
  doc.FindNextElement();
  ReadChildText(doc, QStringLiteral("Name"), strName);
  ReadNumber(doc, QStringLiteral("Width"), nWidth);
  ReadNumber(doc, QStringLiteral("Height"), nHeight);
  if (doc.FindNextChild(QStringLiteral("Margins")) && doc.EnterChild()) {
    ReadNumber(doc, QStringLiteral("Left"), rcMargins.left);
    ReadNumber(doc, QStringLiteral("Top"), rcMargins.top);
    ReadNumber(doc, QStringLiteral("Right"), rcMargins.right);
    ReadNumber(doc, QStringLiteral("Bottom"), rcMargins.bottom);
    doc.LeaveElement();
  }
  ReadChildText(doc, QStringLiteral("TitleDS"), strTitleDS);
  ReadChildText(doc, QStringLiteral("FooterDS"), strFooterDS);
  ReadChildText(doc, QStringLiteral("PictInfoDS"), strPictInfoDS);
  ReadFont(doc, QStringLiteral("TitleFont"), lfTitle);
  ReadFont(doc, QStringLiteral("FooterFont"), lfFooter);
  ReadFont(doc, QStringLiteral("PictInfoFont"), lfPictInfo);
  if (doc.FindNextChild(QStringLiteral("Items")) && doc.EnterChild()) {
    while (doc.FindNextChild(kItem)) {
      auto area = std::make_unique<SheetArea>();
      ReadItem(doc, *area);
      AppendArea(std::move(area));
    }
    doc.LeaveElement();
  }
  return true;
}
