// The localisation of dialogs: the texts of a window and its controls replaced from the language
// file by the window's dialog id. In the language file, section [Dialog D] gives a control's text
// under its control id and the caption under 0; the string table serves the numbering that the
// language files of earlier versions used:
//
//   caption                                   [Dialog D] 0, else string D, else string D x 100
//   controls without an id of their own (-1)  D x 100 + 1, D x 100 + 2, ... in child order; a control
//   and controls 2001 .. 2099                 with an id takes [Dialog D] <its id> first
//   other buttons, check boxes, group boxes   [Dialog D] <its id>, else string <its id>
//   and labels
//   anything else (edits, lists, ...)         untouched: its text is data
//
// With dialog id -1 (a window that is no dialog) the caption stays, nothing is numbered, and
// buttons and labels take the string of their own id. Nothing changes without a language file; a
// missing text leaves the built-in one.
#pragma once

class LanguageTable;
class QWidget;

// The program's form: uses the loaded language file (theApp.m_hLangDll), nothing without one.
void InitDlgBoxText(QWidget *window, int dialogId);
// The same with a given language table.
void ApplyDialogTexts(QWidget *window, int dialogId, const LanguageTable &library);
// The last number the control numbering handed out (one value for the whole program).
int LastDialogTextNumber();

// The function plug-ins call: hWnd is a window of the program (a QWidget); anything that is not a
// live window of the program is ignored.
extern "C" void InitDlgBoxText(void *hWnd, int id);
