// What the program installs so that the script host's runs have their window: the Run script
// window as the host's site (requests that show or edit a script, failed runs), the objects
// scripts see, the trace members of the application object, and the Run script and Customize
// commands of the main frame.
#pragma once

class QWidget;
class CRunScriptDlg;

// Opens an interactive Run script window and shows it.
CRunScriptDlg *OpenRunScriptWindow(QWidget *parent);

void InstallScriptWindow();
