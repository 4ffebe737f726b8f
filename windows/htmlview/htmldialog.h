// A page shown as a modal dialog, for scripts (the application object's HTMLDialog): the page
// finds what the script handed it in window.dialogArguments, and what it leaves in
// window.returnValue when its script closes the window (window.close()) goes back to the script.
#pragma once

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <optional>

class QWidget;

// The dialog's shape as the options text asks for it: "dialogWidth:400px; dialogHeight:300px;
// dialogLeft:10px; dialogTop:10px; center:yes; resizable:yes; scroll:no" (names in any case,
// ":" or "=", parts apart by ";" or ","). Sizes in px (the default), em, pt, in, cm or mm.
struct HtmlDialogFeatures {
  std::optional<int> width, height, left, top;
  bool center = true;
  bool resizable = false;
  bool scroll = true;
};
HtmlDialogFeatures ParseHtmlDialogFeatures(const QString &options);

// What a closed dialog gives back for the value its page left: a string cut to 259 characters,
// "-" for anything else (no value at all among them).
QString HtmlDialogResult(const QVariant &returnValue);

// Shows the page at address (a path on disk, a "file:" address or an address of the web; a path
// relative to nothing names no page) modally over owner (or over nothing) with the argument, and
// puts what it gives back in *result. The result is empty when the dialog is cancelled (Escape,
// the window's close button) or cannot be shown, which shows nothing. Always returns 0.
int RunHtmlDialog(QWidget *owner, const QString &address, const QString &argument, const QString &options,
                  QString *result);
