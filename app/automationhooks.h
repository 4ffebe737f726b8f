// The program's automation server on the session bus, installed at start-up.
#pragma once

#include <QtCore/QString>

// Under the program's bus name (the main program's when none is given).
void InstallAutomationServer(const QString &serviceName = QString());
// Takes the server down after the program's exit, while the toolkit and its bus thread still run.
void RemoveAutomationServer();
