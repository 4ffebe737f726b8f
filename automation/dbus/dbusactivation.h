// D-Bus activation: the service file that lets the bus start the program, with its automation
// switch, when a client calls its name. An installed program has it from the install; a program
// run from anywhere else writes it into the user's data folder ($XDG_DATA_HOME/dbus-1/services)
// when it is missing or names a program that is gone.
#pragma once

#include <QtCore/QString>

// The service file that starts the program at that path for the bus name.
QString DBusActivationText(const QString &programPath, const QString &serviceName);
// Where the user's service file for the name lies.
QString DBusActivationPath(const QString &serviceName);
// Writes the user's service file where needed; false with the reason when it could not be written.
bool RegisterDBusActivation(const QString &programPath, const QString &serviceName, QString *error = nullptr);
