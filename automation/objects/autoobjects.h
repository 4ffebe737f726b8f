// The program's object model as automation objects: the application (one for the whole run),
// albums (one object per open album), pictures, keywords and custom fields, rectangles and the
// loaded plug-ins. Scripts, plug-ins and the D-Bus server reach every object through AutoDispatch
// and the member tables of automation/objects/autoclasses.h.
//
// Objects that stand for a part of an album hold it by identity, never by a bare address: a
// picture object by its picture handle, a keyword object by its album and definition. Once the
// picture, the definition or the album is gone the object holds nothing, and its members answer
// as for a missing record (an empty text, 0, FALSE or Nothing, and -1 where a member counts
// positions); writes then change nothing. Nothing a script holds can reach freed memory.
#pragma once

#include <QtCore/QString>

#include "automation/autodispatch.h"

class CQuirvelDoc;
class FieldDef;
class MyPicture;
class QuirvelXtension;

// The application object with one reference added for the caller (release it when done); plug-ins
// get the same object through the exported GetAppDispatch.
AutoDispatch *GetAppDispatch();

// The album's object (the same object for every request while the album is open); Nothing for null.
AutoObject AlbumObject(CQuirvelDoc *album);
// A new picture object for a picture of an album; Nothing for null.
AutoObject PictureObject(MyPicture *picture);
// A new keyword (customField false) or custom-field object for a definition of the album's lists;
// Nothing when the definition is not in that list.
AutoObject KeywordObject(CQuirvelDoc *album, FieldDef *definition, bool customField);
// A new rectangle object.
AutoObject RectangleObject(int x = 0, int y = 0, int w = 0, int h = 0);

// What an object stands for, or null when it is of another class or holds nothing any more.
CQuirvelDoc *AlbumOfObject(const AutoDispatch *object);
MyPicture *PictureOfObject(const AutoDispatch *object);
FieldDef *KeywordOfObject(const AutoDispatch *object);

// A new object of the program's own by its programmatic id ("Quirvel.Application" gives the one
// application object, "Quirvel.Rect" a new rectangle); Nothing for any other id. Script engines
// create objects through this and nothing else.
AutoObject CreateProgramObject(const QString &progId);

// What the album's AddPicture member and the exported qpxAddPicture do: a file is added (kind
// from its extension; the picture it already is when the album holds it) and its picture returned;
// a folder is added through the album's thumbnail view and gives null, as does a missing path or
// a file of no known kind.
MyPicture *AddPictureToAlbum(CQuirvelDoc &album, const QString &path);
// What the album's ReDraw member and the exported ReDrawDoc do: every window of the album lays its
// pictures out again and repaints, and so does the full-screen window.
void RedrawAlbum(CQuirvelDoc &album);

// Installs the application object as what the exported GetAppDispatch hands to plug-ins.
void InstallAutomationObjects();
