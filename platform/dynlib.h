// Loading shared libraries at run time and binding their functions by name (dlopen/dlsym).
#pragma once

#include <QtCore/QString>

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary &) = delete;
  DynamicLibrary &operator=(const DynamicLibrary &) = delete;

  // Loads the library at an absolute path; a bare or relative name is refused, so that nothing is
  // ever picked up from the current folder or the search path by accident.
  bool open(const QString &absolutePath);
  void close();
  bool isOpen() const { return m_handle != nullptr; }
  const QString &path() const { return m_path; }
  QString errorString() const { return m_error; }

  void *symbol(const char *name) const;
  template <typename Fn>
  Fn resolve(const char *name) const { return reinterpret_cast<Fn>(symbol(name)); }

  // The program itself, for binding functions it exports.
  static void *programSymbol(const char *name);

 private:
  void *m_handle = nullptr;
  QString m_path;
  QString m_error;
};

// A module of the program's own (the browser engine, the media code, the JScript engine): the file
// beside the program (the build tree) or in the installed library folder, or empty with *error
// naming where it was looked for.
QString ProgramModulePath(const QString &fileName, QString *error);
// Loads such a module for good (its threads, types and memory outlive any unloading) and returns
// its function of that name; null with *error saying why. Call it once per module.
void *ProgramModuleFunction(const QString &fileName, const char *function, QString *error);
template <typename Fn>
Fn ProgramModuleFunction(const QString &fileName, const char *function, QString *error) {
  return reinterpret_cast<Fn>(ProgramModuleFunction(fileName, function, error));
}
