// Gives the application a language file's texts for the length of a scope (for the tests of
// localised texts; the table is read from the bytes given, with the file's first line added when
// they lack it).
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QByteArray>
#include <memory>

#include "core/app.h"
#include "platform/langfile.h"

class ScopedLanguage {
 public:
  explicit ScopedLanguage(const QByteArray &data) {
    auto table = std::make_unique<LanguageTable>();
    const QByteArray header = QByteArray(LanguageTable::kHeader) + ' ' + QByteArray::number(LanguageTable::kVersion);
    EXPECT_TRUE(table->load(data.startsWith(header) ? data : header + '\n' + data));
    theApp.m_hLangDll = std::move(table);
  }
  ~ScopedLanguage() { theApp.m_hLangDll.reset(); }
  ScopedLanguage(const ScopedLanguage &) = delete;
  ScopedLanguage &operator=(const ScopedLanguage &) = delete;
};
