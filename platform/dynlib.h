// Loading shared libraries at run time and binding their functions by name (dlopen/dlsym).
#pragma once

#include <QtCore/QString>
#include <mutex>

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

// Makes a module's one object through its function (entryPoint), handing it the interface version
// and args; null with *why saying why (no module, no function, a module of another build).
template <typename Module, typename... Args>
Module *CreateProgramModule(const char *fileName, const char *entryPoint, int interfaceVersion, QString *why, Args... args) {
  const QString file = QString::fromLatin1(fileName);
  const auto entry = ProgramModuleFunction<Module *(*)(int, Args...)>(file, entryPoint, why);
  if (!entry) return nullptr;
  Module *module = entry(interfaceVersion, args...);
  if (!module) *why = QStringLiteral("%1 belongs to another build of the program").arg(file);
  return module;
}

// A module loaded the first time it is asked for, from whichever thread asks first.
template <typename Module>
class ProgramModuleOnce {
 public:
  // The module load gave (load runs once: it returns the module, or null with its *error), or
  // null with that error.
  template <typename Load>
  Module *Get(Load load, QString *error) {
    std::call_once(m_tried, [&] { m_module = load(&m_error); });
    if (!m_module && error) *error = m_error;
    return m_module;
  }

 private:
  std::once_flag m_tried;
  Module *m_module = nullptr;
  QString m_error;
};
