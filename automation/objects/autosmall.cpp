// The rectangle, keyword and plug-in objects, and the helpers every object of the model shares.
#include <QtCore/QRegularExpression>

#include "automation/objects/autoobjects_p.h"
#include "core/app.h"
#include "core/services.h"
#include "core/xtensionextras.h"

namespace autoobj {

// Works on the caller's own field through the reference, so a put changes the stored text directly
// and answers an empty variant. A put reads args[0] without looking at the size of args, so it
// must arrive with a value.
AutoVariant textMember(QString &field, unsigned kind, std::span<AutoVariant> args) {
  if (isPut(kind)) {
    field = args[0].stringValue();
    return AutoVariant();
  }
  return AutoVariant(field);
}

// The answer follows the member's declared type, so a caller still receives the kind of value it
// expects when there is nothing to report. number reaches only the Short and default cases; a put
// answers an empty variant whatever the type.
AutoVariant emptyResult(const AutoMember &member, unsigned kind, std::int32_t number) {
  if (isPut(kind)) return AutoVariant();
  switch (member.type) {
    case AutoType::String: return AutoVariant(QString());
    case AutoType::Object: return AutoVariant(AutoObject());
    case AutoType::Bool: return AutoVariant(false);
    case AutoType::Date: return AutoVariant::fromDate(0);
    case AutoType::Void: return AutoVariant();
    case AutoType::Short: return shortResult(number);
    default: return longResult(number);
  }
}

// No conversion is tried: a text holding 5 gives otherwise, just as a missing value does.
int integerArgument(const AutoVariant &value, int otherwise) {
  switch (value.type()) {
    case VarType::Integer: return value.integerValue();
    case VarType::Long: return value.longValue();
    default: return otherwise;
  }
}

// --- rectangle ---

AutoVariant AutoRect::call(int id, unsigned kind, std::span<AutoVariant> args) {
  // Member ids start at 1, so id 1 picks x and id 4 picks h. An id outside 1 to 4 would read
  // beyond the array; the caller must have checked it.
  std::int32_t *fields[] = {&x, &y, &w, &h};
  return intMember(*fields[id - 1], kind, args);
}

AutoRect *rectOf(const AutoVariant &value) {
  if (!value.isObject()) return nullptr;
  AutoDispatch *o = value.objectValue();
  // The address of the member table serves as the type test that makes the static_cast valid, so
  // no other class may answer with this table.
  return o && o->memberTableKey() == &RectangleMemberTable() ? static_cast<AutoRect *>(o) : nullptr;
}

// --- keyword ---

FieldDef *AutoKeyword::definition() const {
  if (!m_album) return nullptr;
  // The list is asked first, so nKeyID is read only through a pointer the album still holds.
  const FieldDefList &list = m_custom ? m_album->listCustomFields : m_album->listKeywords;
  // The id too: a definition made later at the address of a deleted one is another definition.
  return list.contains(m_def) && m_def->nKeyID == m_id ? m_def : nullptr;
}

AutoKeyword *keywordObjectOf(const AutoVariant &value) {
  if (!value.isObject()) return nullptr;
  AutoDispatch *o = value.objectValue();
  return o && o->memberTableKey() == &KeywordMemberTable() ? static_cast<AutoKeyword *>(o) : nullptr;
}

AutoVariant AutoKeyword::call(int id, unsigned kind, std::span<AutoVariant> args) {
  FieldDef *def = definition();
  const bool put = isPut(kind);
  // Once the definition is gone, reads answer an empty value of the member's type and puts are
  // dropped; the script gets no error.
  if (!def) return emptyResult(KeywordMemberTable().member(id), kind);
  switch (id) {
    case 1: return textMember(def->sName, kind, args);
    case 2:
    case 3: {
      std::uint16_t &field = id == 2 ? def->nKeyID : def->nType;
      if (put) {
        field = std::uint16_t(args[0].integerValue());
        // The object's own id must follow the new one, or definition() would compare the old id
        // and take this keyword for a deleted one.
        if (id == 2) m_id = field;
        return AutoVariant();
      }
      // The unsigned field is handed out as a signed short: a stored 40000 reads back as -25536.
      return shortResult(std::int16_t(field));
    }
    case 4:
      // Stored unchanged: any non-zero value stays that value.
      if (put) {
        def->bSelected = args[0].boolValue() ? -1 : 0;
        return AutoVariant();
      }
      return boolResult(def->bSelected != 0);
    case 5:
      if (put) {
        // Only the kKeywordTab bit changes here; member 9 reads and writes the whole of the same
        // nStatus.
        def->nStatus = args[0].boolValue() ? (def->nStatus | kKeywordTab) : (def->nStatus & ~kKeywordTab);
        return AutoVariant();
      }
      return boolResult(def->nStatus & kKeywordTab);
    case 6:
      if (put) {
        // A put replaces all choices. Skipping empty parts keeps CR LF pairs and blank lines from
        // using up numbers: "red\r\n\r\nblue" gives red 1 and blue 2.
        def->choices.clear();
        const QStringList lines = args[0].stringValue().split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
        for (int i = 0; i < lines.size(); ++i) def->choices.append(FieldChoice(lines[i], i + 1));
        return AutoVariant();
      }
      return AutoVariant(def->nType == kFieldList ? def->ListValues() : QString());
    case 7: return textMember(def->sComment, kind, args);
    case 8:
      if (put) {
        // Only a keyword of the same album can be a parent; anything else clears it, as Nothing does.
        AutoKeyword *parent = keywordObjectOf(args[0]);
        FieldDef *p = parent && parent->album() == m_album && !parent->isCustomField() ? parent->definition() : nullptr;
        // The link is stored as the parent's id, with 0 for no parent. A keyword named as its own
        // parent also gets 0.
        def->nParentID = p && p != def ? p->nKeyID : 0;
        return AutoVariant();
      }
      if (m_custom) return AutoVariant(AutoObject());
      return AutoVariant(KeywordObject(m_album, m_album->GetKeywordParent(*def), false));
    case 9: return intMember(def->nStatus, kind, args);
    case 10:
      if (put) {
        def->sDynExpression = args[0].stringValue();
        def->ResetMembers();
        return AutoVariant();
      }
      return AutoVariant(def->sDynExpression);
  }
  // Each case above returns, so only an id outside 1 to 10 gets here.
  throw AutoError(autoerr::kNoSuchMember);
}

// --- plug-in ---

QuirvelXtension *AutoPlugin::plugin() const { return theApp.m_plugins.contains(m_plugin) ? m_plugin : nullptr; }

AutoVariant AutoPlugin::call(int id, unsigned kind, std::span<AutoVariant> args) {
  // Looked up again on each call, so p is null once the plug-in has left the application's list,
  // and the members below answer empty values.
  QuirvelXtension *p = plugin();
  if (isPut(kind)) return AutoVariant();
  switch (id) {
    case 1: return AutoVariant(p ? p->m_strName : QString());
    case 2: return longResult(p ? std::int64_t(p->m_nFlags) : 0);
    case 3: {
      // The cast gives null both for a null p and for a plug-in without the extras, so p is known
      // to be set wherever extras is.
      auto *extras = dynamic_cast<XtensionExtras *>(p);
      return longResult(extras && p->IsLoaded() ? extras->GetState() : 0);
    }
    case 4: return AutoVariant(p && p->IsLoaded() ? p->GetResultText().value_or(QString()) : QString());
    case 5: return boolResult(p && p->IsLoaded() && p->Execute(args[0].stringValue()) != 0);
    case 6: {
      auto *extras = dynamic_cast<XtensionExtras *>(p);
      // Answers -1 when there is nothing to set up, where member 3 answers 0.
      return longResult(extras && p->IsLoaded() ? extras->Setup(g_pMainFrame ? g_pMainFrame->GetWindow() : nullptr) : -1);
    }
  }
  throw AutoError(autoerr::kNoSuchMember);
}

}  // namespace autoobj

using namespace autoobj;

AutoObject RectangleObject(int x, int y, int w, int h) { return AutoObject(new AutoRect(x, y, w, h)); }

AutoObject KeywordObject(CQuirvelDoc *album, FieldDef *definition, bool customField) {
  if (!album || !definition) return AutoObject();
  // The flag must match the definition's list: a keyword passed with customField true is not found
  // there and gives an empty object.
  if (!(customField ? album->listCustomFields : album->listKeywords).contains(definition)) return AutoObject();
  return AutoObject(new AutoKeyword(album, definition, customField));
}

AutoObject PictureObject(MyPicture *picture) {
  return picture ? AutoObject(new AutoPicture(picture)) : AutoObject();
}

FieldDef *KeywordOfObject(const AutoDispatch *object) {
  if (!object || object->memberTableKey() != &KeywordMemberTable()) return nullptr;
  // Goes through definition(), so an object that outlived its keyword gives null.
  return static_cast<const AutoKeyword *>(object)->definition();
}

MyPicture *PictureOfObject(const AutoDispatch *object) {
  if (!object || object->memberTableKey() != &PictureMemberTable()) return nullptr;
  return static_cast<const AutoPicture *>(object)->picture();
}

AutoPicture *autoobj::pictureObjectOf(const AutoVariant &value) {
  if (!value.isObject()) return nullptr;
  AutoDispatch *o = value.objectValue();
  return o && o->memberTableKey() == &PictureMemberTable() ? static_cast<AutoPicture *>(o) : nullptr;
}
