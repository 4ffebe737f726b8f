// The desktop wallpaper, set through the running desktop's own setting: GNOME, Budgie and the
// desktops built on GNOME's settings, Cinnamon and MATE through gsettings, KDE Plasma through its
// scripting call on the session bus, Xfce through xfconf-query. Only the desktop that
// XDG_CURRENT_DESKTOP names is changed, and only when its tool or service is there; programs are
// started with argument lists. Tests replace the system (desktop name, programs, bus) with a fake.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>

struct WallpaperSystem {
  // The desktop names of XDG_CURRENT_DESKTOP (a ":"-separated list).
  std::function<QString()> currentDesktop;
  // The full path of a program found on the PATH, or empty.
  std::function<QString(const QString &program)> findProgram;
  // Runs a program to its end; its exit code (-1 when it could not start or did not finish) and
  // what it wrote to its output and error output.
  std::function<int(const QString &program, const QStringList &arguments, QString *output, QString *errors)> run;
  // Whether a service is on the session bus.
  std::function<bool(const QString &service)> hasBusService;
  // Calls a method with one text argument on the session bus; false with the bus's error text.
  std::function<bool(const QString &service, const QString &path, const QString &interface, const QString &method,
                     const QString &argument, QString *error)>
      callBus;
};

// The system's own, or a fake installed by a test; returns the one it replaces.
WallpaperSystem SetWallpaperSystem(WallpaperSystem system);
WallpaperSystem DefaultWallpaperSystem();

enum class WallpaperResult { Set, Unsupported, Failed };

// The desktop whose wallpaper setting can be changed here ("gnome", "cinnamon", "mate", "plasma",
// "xfce"), or empty.
QString DetectWallpaperDesktop();

// Makes the picture file the wallpaper of the running desktop. Unsupported when no desktop whose
// setting is known runs (or its tool is missing); Failed with the reason in *error otherwise.
WallpaperResult SetDesktopWallpaper(const QString &file, QString *error = nullptr);

// The script that Plasma runs to show the file on every desktop (the path as a script string).
QString PlasmaWallpaperScript(const QString &file);
