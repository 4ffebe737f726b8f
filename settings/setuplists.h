// The two lists that the main program's setup sheet and the album viewer's set-up dialog both show:
// the monitors, one checkable line each, and the loaded plug-ins with their description, name and
// path, their Setup and their Remove.
#pragma once

#include <QtCore/QString>
#include <cstdint>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QWidget;
class QuirvelXtension;

// One line per monitor of the application's table, "%2d - %d x %d" (number from 1, width,
// height), checked when its bit is set in chosen. Returns the number of monitors.
int FillMonitorList(QListWidget *list, std::uint32_t chosen);
// The list filled, the count shown, and the choice left to the user only with two monitors or
// more (the whole virtual screen otherwise); the list is usable while "Use this monitor" is chosen.
void ShowMonitorChoice(QListWidget *list, QLineEdit *count, QAbstractButton *whole, QAbstractButton *these,
                       std::uint32_t chosen);
// The bits of the checked lines (lines beyond 32 share bits modulo 32), or -1 when none is checked.
int CheckedMonitors(const QListWidget *list);

// The loaded plug-ins of the application, by title (their own, else their name), each item
// holding its plug-in.
void FillXtensionList(QListWidget *list);
QListWidgetItem *AddXtensionItem(QListWidget *list, QuirvelXtension *x);
QuirvelXtension *XtensionOf(const QListWidgetItem *item);
// The selected plug-in's description and "name (path)", and which of its buttons work.
void ShowXtension(QuirvelXtension *x, QLabel *description, QLineEdit *namePath, QAbstractButton *setup,
                  QAbstractButton *remove);
// The plug-in's set-up entry with the window as parent, when it has one.
void RunXtensionSetup(QuirvelXtension *x, QWidget *parent);
// Takes the current item's plug-in out of the application's list and unloads it; false when
// there was none. The profile's list is the caller's business.
bool RemoveCurrentXtension(QListWidget *list);
