// The member tables of the object model, in their binding order: a member's id is its position.
#include "automation/objects/autoclasses.h"

#include <array>

namespace {

using T = AutoType;

// A property scripts may read and assign. These three helpers keep the tables below to one line
// per member; the empty braces mean no arguments.
AutoMember rw(const char *name, AutoType type) {
  return {QString::fromLatin1(name), AutoMemberKind::Property, type, {}};
}
// Differs from rw only in the kind, ReadOnly, which marks the member as one that scripts may not
// assign.
AutoMember ro(const char *name, AutoType type) {
  return {QString::fromLatin1(name), AutoMemberKind::ReadOnly, type, {}};
}
// A method with its result type and its argument types in calling order. The list is taken by
// value and moved into the member, which saves a copy; left out, it means a method without
// arguments.
AutoMember fn(const char *name, AutoType result, std::vector<AutoType> arguments = {}) {
  return {QString::fromLatin1(name), AutoMemberKind::Method, result, std::move(arguments)};
}

}  // namespace

// Ids count from 1, so Visible is 1, Monitors 34 and LoadAlbum 35, and the switches in
// AutoApplication use these numbers directly. Inserting, removing or moving a row shifts every
// later id and sends calls to the wrong case; new members belong at the end.
const AutoMemberTable &ApplicationMemberTable() {
  // Built once, on the first call. The names are what scripts write, so respelling one breaks the
  // scripts that use it. No default member is given here, unlike for albums and pictures.
  static const AutoMemberTable table({
      rw("Visible", T::Bool),
      rw("nTrackRectInfoType", T::Long),
      rw("nTrackRectInfoSize", T::Long),
      ro("Version", T::String),
      ro("nbAlbum", T::Long),
      rw("nJPEGQuality", T::Short),
      rw("bJPEGProgresive", T::Bool),
      rw("nMultiX", T::Short),
      rw("nMultiY", T::Short),
      rw("nMultiPercentage", T::Short),
      rw("nMarginLeft", T::Long),
      rw("nMarginRight", T::Long),
      rw("nMarginTop", T::Long),
      rw("nMarginBottom", T::Long),
      rw("nSlideSizePrt", T::Long),
      rw("sFontPrinterThumbnail", T::String),
      rw("sFontPrinterTitle", T::String),
      ro("nbQPX", T::Long),
      rw("nUseNavigation", T::Long),
      rw("sFontPrinterFooter", T::String),
      ro("nState", T::Long),
      rw("StatusBarText", T::String),
      rw("bMultiMode", T::Bool),
      rw("nMultiSubMode", T::Long),
      rw("hwndExternalFullView", T::Long),
      ro("nSlideshowMode", T::Long),
      rw("sInfo", T::String),
      rw("FullScreenRect", T::Object),
      rw("lLastKeyPressed", T::Long),
      rw("nStretchMode", T::Long),
      ro("sScriptFile", T::String),
      rw("sDateTimeFormat", T::String),
      rw("bJPEGNoChromaSubsampling", T::Bool),
      rw("Monitors", T::Long),
      fn("LoadAlbum", T::Object, {T::String}),
      fn("ClearTrace", T::Void),
      fn("GetCurrentAlbum", T::Object),
      fn("GetAlbum", T::Object, {T::Long}),
      fn("Run", T::Long, {T::String, T::Bool, T::Long}),
      fn("NewAlbum", T::Object),
      fn("GetQPX", T::Object, {T::String}),
      fn("GetQPXByNum", T::Object, {T::Long}),
      fn("Wait", T::Void, {T::Long}),
      fn("TimeValueToDate", T::Date, {T::Long}),
      fn("DateToTimeValue", T::Long, {T::Date}),
      fn("HTMLDialog", T::String, {T::String, T::String, T::String}),
      fn("PlaySound", T::Bool, {T::String, T::Long, T::Long}),
      fn("SendMessage", T::Long, {T::Bool, T::Short, T::Long, T::Long, T::Long}),
      fn("AddRef", T::Long),
      fn("Release", T::Long),
      fn("GetTickCount", T::Long),
      fn("DecodeBase64ToFile", T::Bool, {T::String, T::String}),
      fn("HTTPGet", T::Long, {T::String, T::String}),
      fn("HTTPGetString", T::String, {T::String}),
      fn("GetFullScreenView", T::Object),
      fn("AddCustomTool", T::Bool, {T::String, T::String, T::Long, T::Long, T::Bool}),
      fn("RemoveCustomTool", T::Bool, {T::String, T::Bool}),
      fn("CaptureScreen", T::Bool, {T::Short, T::Short, T::Short, T::Short}),
      fn("CreateObject", T::Object, {T::String, T::String}),
      fn("ConvertString", T::String, {T::String, T::Short}),
      fn("GetFilename", T::String, {T::String, T::Long, T::String, T::String, T::Long}),
      fn("Trace", T::Void, {T::String, T::Variant, T::Variant}),
      fn("HTMLFileName", T::String, {T::String, T::String, T::Variant}),
      fn("TimeToString", T::String, {T::Long, T::Long, T::Variant}),
      fn("CopyString", T::Bool, {T::String}),
      fn("PasteString", T::String),
  });
  // A reference to the static itself. Callers must not copy the table where its identity matters,
  // since AutoClassOf compares addresses.
  return table;
}

// The 38 properties come first and the methods start at id 39 with Close. AddRef and Release stand
// at 61 and 68, among the other methods, and must keep those places even though they look out of
// order.
const AutoMemberTable &AlbumMemberTable() {
  // The default member, 21, is sAlbumTitle, counted from 1. A row added above it would silently
  // make another member the default, so the number has to follow any such change.
  static const AutoMemberTable table(
      {
          rw("nMarginSize", T::Long),
          rw("bRandomMode", T::Bool),
          rw("bDisplayComment", T::Bool),
          rw("sDSThumbnail", T::String),
          rw("sDSFullScreen", T::String),
          rw("bSilent", T::Bool),
          rw("nDelaySlideshow", T::Long),
          rw("sPlayCmd", T::String),
          rw("sDSToolTip", T::String),
          rw("sDSFullComment", T::String),
          rw("lCommentFlags", T::Long),
          rw("nSlideSize", T::Long),
          rw("nThumbSize", T::Long),
          rw("sDSPictureInfo", T::String),
          rw("nCropMode", T::Long),
          rw("nStretchMode", T::Long),
          rw("sAlbumCopyright", T::String),
          rw("sDateFormat", T::String),
          rw("sTimeFormat", T::String),
          rw("sLastFolder", T::String),
          rw("sAlbumTitle", T::String),
          rw("sAlbumComment", T::String),
          rw("nCurrentPicture", T::Long),
          rw("FullName", T::String),
          rw("Name", T::String),
          rw("nbSelectedPicture", T::Long),
          rw("Saved", T::Bool),
          ro("nbVisiblePicture", T::Long),
          rw("nActiveTab", T::Long),
          rw("nDisplayMode", T::Long),
          rw("sICMInfo", T::String),
          ro("nbCustomField", T::Long),
          ro("nbPicture", T::Long),
          ro("nbKeyword", T::Long),
          rw("dateCreated", T::Date),
          rw("dateLastSaved", T::Date),
          rw("nbFlaggedPicture", T::Long),
          rw("nDisplayMode2", T::Long),
          fn("Close", T::Bool, {T::Bool}),
          fn("Save", T::Bool),
          fn("DisplayPicture", T::Bool, {T::Long}),
          fn("CloseDisplay", T::Bool),
          fn("GetPicture", T::Object, {T::Long}),
          fn("AddPicture", T::Object, {T::String}),
          fn("DeletePicture", T::Bool, {T::Object}),
          fn("ReDraw", T::Void),
          fn("ExpandMacro", T::String, {T::Object, T::String}),
          fn("SetMacroValue", T::Bool, {T::Object, T::String, T::String}),
          fn("GetCustomField", T::Object, {T::Long}),
          fn("GetKeyword", T::Object, {T::Long}),
          fn("MovePicture", T::Bool, {T::Object, T::Long, T::Bool}),
          fn("AddKeyword", T::Object, {T::String}),
          fn("AddCustomField", T::Object, {T::String, T::Short}),
          fn("Activate", T::Void),
          fn("SaveAs", T::Bool, {T::String}),
          fn("PrintOut", T::Bool, {T::Short, T::Short}),
          fn("PrintPreview", T::Bool),
          fn("RemoveOrphans", T::Long),
          fn("Paste", T::Bool, {T::String}),
          fn("GetVisiblePicture", T::Object, {T::Long}),
          fn("AddRef", T::Long),
          fn("SetFSDisplayMode", T::Bool, {T::Long, T::Bool}),
          fn("CvtNumPic", T::Long, {T::Long, T::Bool}),
          fn("DeleteKeyword", T::Bool, {T::Object}),
          fn("DeleteCustomField", T::Bool, {T::Object}),
          fn("ReDrawFullScreen", T::Void),
          fn("NewPicture", T::Object, {T::Long, T::Long, T::Short, T::Long}),
          fn("Release", T::Long),
          fn("GetPictureByFileName", T::Object, {T::String, T::Variant}),
          fn("xmlDecodePicture", T::Object, {T::String, T::String}),
          fn("EnsureVisible", T::Bool, {T::Object}),
      },
      /*defaultMember=*/21);
  return table;
}

// Properties take ids 1 to 29 and methods follow from SetCustomField at 30. The members album,
// next, prev and rcCrop give objects, so a script can go from one picture to its neighbours or its
// album without an index.
const AutoMemberTable &PictureMemberTable() {
  // Each name stands for one argument list. ConvertAndResize, with four arguments, and
  // ConvertAndResize2, with seven, are therefore separate members with their own ids, and widening
  // the first would change the call for existing scripts. The default member, 2, is sFileName.
  static const AutoMemberTable table(
      {
          rw("sComment", T::String),
          rw("sFileName", T::String),
          ro("sShortFileName", T::String),
          rw("sURL", T::String),
          rw("sPlayCmd", T::String),
          rw("dwFileSize", T::Long),
          rw("lFileTime", T::Long),
          rw("w", T::Long),
          rw("h", T::Long),
          rw("bpp", T::Long),
          rw("bSelected", T::Bool),
          ro("sCommentFirstLine", T::String),
          ro("album", T::Object),
          rw("lStatus", T::Long),
          ro("num", T::Long),
          ro("next", T::Object),
          ro("prev", T::Object),
          ro("nPicDataCount", T::Long),
          rw("rcCrop", T::Object),
          rw("nRotation", T::Long),
          rw("lTransition", T::Long),
          rw("lDisplayMode", T::Long),
          ro("nbKeyword", T::Long),
          ro("nbCustomField", T::Long),
          rw("transitionID", T::String),
          rw("sTransitionParameters", T::String),
          rw("hDIB", T::Long),
          ro("wR", T::Long),
          ro("hR", T::Long),
          fn("SetCustomField", T::Void, {T::String, T::String}),
          fn("SetCustomFieldDate", T::Void, {T::String, T::Long}),
          fn("HasKeyword", T::Bool, {T::String}),
          fn("SetKeyword", T::Bool, {T::String, T::Bool}),
          fn("ConvertAndResize", T::Bool, {T::String, T::Long, T::Long, T::Long}),
          fn("SaveThumbnail", T::Bool, {T::String, T::Long}),
          fn("GetCustomField", T::String, {T::String}),
          fn("GetCustomFieldDate", T::Long, {T::String}),
          fn("UpdateThumbnail", T::Bool, {T::Bool}),
          fn("Copy", T::Bool, {T::Long}),
          fn("CopyRect", T::Bool, {T::Long, T::Long, T::Long, T::Long, T::Long}),
          fn("PasteToThumbnail", T::Bool, {T::Bool}),
          fn("SetTextStampInfo", T::Bool, {T::String, T::String, T::Long, T::Long, T::Long}),
          fn("SetPictureStampInfo", T::Bool, {T::String, T::Long, T::Long}),
          fn("ConvertAndResize2", T::Bool, {T::String, T::Long, T::Long, T::Long, T::Long, T::Long, T::Long}),
          fn("SetCropRect", T::Void, {T::Long, T::Long, T::Long, T::Long}),
          fn("Paste", T::Bool, {T::Long, T::Long}),
          fn("DrawText", T::Long, {T::String, T::Object, T::String, T::Long, T::Long, T::Long}),
          fn("DrawLine", T::Bool, {T::Long, T::Long, T::Long, T::Long, T::Long, T::Long, T::Long}),
          fn("DrawRectangle", T::Bool, {T::Object, T::Long, T::Long, T::Long, T::Long, T::Long, T::Long}),
          fn("GetPicDataType", T::Long, {T::Long}),
          fn("GetPicDataSize", T::Long, {T::Long}),
          fn("SavePicData", T::Bool, {T::Long, T::String}),
          fn("Load", T::Bool, {T::Bool}),
          fn("xmlEncode", T::String, {T::Long, T::Variant}),
          fn("GetPixel", T::Long, {T::Short, T::Short}),
          fn("SetPixel", T::Void, {T::Short, T::Short, T::Long}),
          fn("MakeAnaglyph", T::Bool, {T::Object, T::Object, T::Short, T::Short, T::Short}),
          fn("Save", T::Bool, {T::String, T::Bool}),
          fn("SetAsWallpaper", T::Bool, {T::Bool}),
          fn("Mirror", T::Bool),
          fn("Flip", T::Bool),
          fn("Resize", T::Bool, {T::Long, T::Long, T::Long, T::Long, T::Long}),
          fn("BrightnessContrast", T::Bool, {T::Short, T::Short}),
      },
      /*defaultMember=*/2);
  return table;
}

// Holds properties only, ten of them, so a keyword is changed by assigning to it. Adding and
// deleting keywords is done through the album's AddKeyword and DeleteKeyword.
const AutoMemberTable &KeywordMemberTable() {
  // The default member is the first row, sName. The parent, kwParent, is declared as an object and
  // not as an id.
  static const AutoMemberTable table(
      {
          rw("sName", T::String),
          rw("nKeyID", T::Short),
          rw("nType", T::Short),
          rw("bSelected", T::Bool),
          rw("bIsTab", T::Bool),
          rw("sListValues", T::String),
          rw("sComment", T::String),
          rw("kwParent", T::Object),
          rw("nStatus", T::Long),
          rw("sDynExpression", T::String),
      },
      /*defaultMember=*/1);
  return table;
}

// The type scripts use for areas, such as the application's FullScreenRect. It is described by
// position and size, while the program's RECT holds corners, so code that passes values between
// them has to convert.
const AutoMemberTable &RectangleMemberTable() {
  // All four members are assignable and none is named as the default.
  static const AutoMemberTable table({rw("x", T::Long), rw("y", T::Long), rw("w", T::Long), rw("h", T::Long)});
  return table;
}

// Properties hold ids 1 to 11 and methods 12 to 19. Of the properties only hWnd is read-only.
const AutoMemberTable &FullScreenViewMemberTable() {
  // The zoom is declared as two whole numbers, a multiplier and a divisor, so a script sets it
  // through two separate assignments.
  static const AutoMemberTable table({
      rw("xPos", T::Long),
      rw("yPos", T::Long),
      rw("w", T::Long),
      rw("h", T::Long),
      rw("xOrg", T::Long),
      rw("yOrg", T::Long),
      rw("zoomMultiplier", T::Long),
      rw("zoomDivisor", T::Long),
      rw("nDisplayMode", T::Long),
      rw("pic", T::Object),
      ro("hWnd", T::Long),
      fn("ModifySlideShowMode", T::Long, {T::Long, T::Bool}),
      fn("StopAllSounds", T::Void, {T::Bool}),
      fn("ReDraw", T::Void),
      fn("MoveImage", T::Void, {T::Long, T::Bool}),
      fn("ReloadPicture", T::Bool, {T::Bool}),
      fn("PlayTransition", T::Bool, {T::Object, T::String, T::Long, T::Bool, T::String}),
      fn("GetMousePos", T::String, {T::Long, T::Long, T::Long}),
      fn("GotoPicture", T::Bool, {T::Long}),
  });
  return table;
}

// Describes the objects that GetQPX and GetQPXByNum return. The three properties are all
// read-only; a script acts on a plug-in through the methods, ids 4 to 6, where Execute takes a
// string and GetResult returns one.
const AutoMemberTable &PluginMemberTable() {
  // The default member is the first row, Name.
  static const AutoMemberTable table(
      {
          ro("Name", T::String),
          ro("nType", T::Long),
          ro("nState", T::Long),
          fn("GetResult", T::String),
          fn("Execute", T::Bool, {T::String}),
          fn("Setup", T::Long),
      },
      /*defaultMember=*/1);
  return table;
}

// Ties each class id to its script name, class identifier, program id and member table. The array
// is static, so the returned span and pointers into it stay valid for the whole run.
std::span<const AutoClassInfo> AutoClasses() {
  // The rows must stand in the order of the AutoClassId values, because AutoClass uses the id as
  // an index. A new class needs its enumerator, its row and the array size changed together. An
  // empty program id means the class has no name to be created by; such objects are reached
  // through others, as an album is through GetAlbum.
  static const std::array<AutoClassInfo, 7> classes = {{
      {AutoClassId::Application, QStringLiteral("Application"), QStringLiteral("{93F81F16-D25E-11D3-8EB4-0020182848C8}"),
       QStringLiteral("Quirvel.Application"), &ApplicationMemberTable()},
      {AutoClassId::Album, QStringLiteral("Album"), QStringLiteral("{B2A58F17-7D28-11D2-8D9A-0020182848C8}"),
       QString(), &AlbumMemberTable()},
      {AutoClassId::Picture, QStringLiteral("Picture"), QStringLiteral("{93F81F13-D25E-11D3-8EB4-0020182848C8}"),
       QString(), &PictureMemberTable()},
      {AutoClassId::Keyword, QStringLiteral("Keyword"), QStringLiteral("{B83B6016-DA68-11D3-8FF0-204C4F4F5020}"),
       QString(), &KeywordMemberTable()},
      {AutoClassId::Rectangle, QStringLiteral("Rect"), QStringLiteral("{6845B8A0-AC12-47D6-AC55-B785E5B74059}"),
       QStringLiteral("Quirvel.Rect"), &RectangleMemberTable()},
      {AutoClassId::FullScreenView, QStringLiteral("FullScreenView"),
       QStringLiteral("{D46C288F-CDEA-4C0D-87E8-EFAE0139BB89}"), QString(), &FullScreenViewMemberTable()},
      {AutoClassId::Plugin, QStringLiteral("QPX"), QStringLiteral("{9FBA8E21-E97B-11D3-9022-204C4F4F5020}"), QString(),
       &PluginMemberTable()},
  }};
  return classes;
}

// A plain index without a range check, so id must be one of the seven listed classes. If row order
// and enumerator order differ, it returns the description of another class.
const AutoClassInfo &AutoClass(AutoClassId id) { return AutoClasses()[std::size_t(id)]; }

// Finds an object's class by its member table, without needing to know its C++ type. A null object
// and an object whose table is not listed both give null, so callers have to check the result.
const AutoClassInfo *AutoClassOf(const AutoDispatch *object) {
  if (!object) return nullptr;
  // The key is compared as an address, not by content. It works because each table function
  // returns the same static table every time; two tables with equal rows would still count as
  // different classes.
  const void *key = object->memberTableKey();
  // A linear search is enough for seven rows, and as each row has its own table, at most one can
  // match.
  for (const AutoClassInfo &c : AutoClasses())
    if (c.table == key) return &c;
  return nullptr;
}

// Gives the type name as text for describing a member. The mixture of upper and lower case, such
// as BOOL beside long, is part of the result, so keep it when adding a type.
QString AutoTypeText(AutoType type) {
  // There is no default case, which lets compilers warn when a new AutoType value is not handled
  // here.
  switch (type) {
    case T::Void: return QStringLiteral("void");
    case T::Bool: return QStringLiteral("BOOL");
    case T::Short: return QStringLiteral("short");
    case T::Long: return QStringLiteral("long");
    case T::Double: return QStringLiteral("double");
    case T::Date: return QStringLiteral("DATE");
    case T::String: return QStringLiteral("string");
    case T::Object: return QStringLiteral("object");
    case T::Variant: return QStringLiteral("VARIANT");
  }
  // Reached only for a value outside the listed types, for example one cast from a number; the
  // result is then an empty string.
  return QString();
}
