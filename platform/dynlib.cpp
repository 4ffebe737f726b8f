// Run-time libraries through dlopen.
#include "platform/dynlib.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <dlfcn.h>

#ifndef QUIRVEL_MODULE_RELDIR
// Finds the program's modules, loads them with dlopen and looks up their functions by name.
// ProgramModulePath yields an absolute path, which DynamicLibrary::open requires, and
// ProgramModuleFunction chains the two with the symbol lookup, passing on the first failure as
// text.
#define QUIRVEL_MODULE_RELDIR "../lib/quirvel"
#endif

DynamicLibrary::~DynamicLibrary() { close(); }

bool DynamicLibrary::open(const QString &absolutePath) {
  // Any library already open is released first, even if the new path is then refused.
  close();
  m_error.clear();
  if (!QFileInfo(absolutePath).isAbsolute()) {
    m_error = QStringLiteral("Not an absolute library path: %1").arg(absolutePath);
    return false;
  }
  // Clears an older error, so that the text read below belongs to this dlopen.
  dlerror();
  // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL keeps
  // the library's symbols from serving libraries loaded later.
  m_handle = dlopen(QFile::encodeName(absolutePath).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!m_handle) {
    const char *e = dlerror();
    m_error = e ? QString::fromLocal8Bit(e) : QStringLiteral("cannot load %1").arg(absolutePath);
    return false;
  }
  m_path = absolutePath;
  return true;
}

void DynamicLibrary::close() {
  if (m_handle) dlclose(m_handle);
  m_handle = nullptr;
  m_path.clear();
}

void *DynamicLibrary::symbol(const char *name) const {
  if (!m_handle || !name) return nullptr;
  return dlsym(m_handle, name);
}

void *DynamicLibrary::programSymbol(const char *name) {
  void *self = dlopen(nullptr, RTLD_NOW);
  void *sym = self ? dlsym(self, name) : nullptr;
  // Closing only drops this reference; the program stays loaded, so the symbol remains valid.
  if (self) dlclose(self);
  return sym;
}

QString ProgramModulePath(const QString &fileName, QString *error) {
  const QString program = QCoreApplication::applicationDirPath();
  const QStringList candidates = {
      QDir(program).filePath(fileName),
      QDir::cleanPath(program + QLatin1Char('/') + QStringLiteral(QUIRVEL_MODULE_RELDIR) + QLatin1Char('/') + fileName),
  };
  // The copy beside the program wins over the installed one.
  for (const QString &path : candidates)
    if (QFileInfo(path).isFile()) return path;
  if (error) *error = QStringLiteral("%1 is in none of: %2").arg(fileName, candidates.join(QStringLiteral(", ")));
  return QString();
}

void *ProgramModuleFunction(const QString &fileName, const char *function, QString *error) {
  QString why;
  const QString path = ProgramModulePath(fileName, &why);
  void *symbol = nullptr;
  if (!path.isEmpty()) {
    auto *library = new DynamicLibrary;  // never closed
    if (!library->open(path)) why = library->errorString();
    else if (!(symbol = library->symbol(function)))
      why = QStringLiteral("%1 has no %2").arg(path, QString::fromLatin1(function));
  }
  if (!symbol && error) *error = why;
  return symbol;
}
