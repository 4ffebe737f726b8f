// The functions the program exports to plug-ins by name (app/hostexports.list is the linker's
// list of them). The linker keeps only what something refers to; this table refers to every
// exported function so that each one is in the program's dynamic symbol table.
#pragma once

#include <cstddef>

struct HostExport {
  const char *name;
  void *address;
};

const HostExport *HostExports(std::size_t *count);
