# Run by `cmake --install`: writes the desktop entry and the D-Bus service file with the path the
# program is installed at under the prefix of this install (`--prefix`, else the configured one),
# and the screen saver's desktop entry and autostart entry with its path, and installs them. The
# caller sets QUIRVEL_SOURCE_DIR, QUIRVEL_STAGE_DIR, QUIRVEL_BINDIR, QUIRVEL_DATADIR,
# QUIRVEL_SYSCONFDIR and QUIRVEL_DBUS_NAME.

if(IS_ABSOLUTE "${QUIRVEL_BINDIR}")
  set(bindir "${QUIRVEL_BINDIR}")
else()
  set(bindir "${CMAKE_INSTALL_PREFIX}/${QUIRVEL_BINDIR}")
endif()
set(program "${bindir}/Quirvel")
set(saver "${bindir}/quirvel-screensaver")
# The desktop reads autostart entries from the system's configuration folder: /etc for a program
# installed under /usr, as GNUInstallDirs has it.
if(IS_ABSOLUTE "${QUIRVEL_SYSCONFDIR}")
  set(sysconfdir "${QUIRVEL_SYSCONFDIR}")
elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(sysconfdir "/${QUIRVEL_SYSCONFDIR}")
else()
  set(sysconfdir "${CMAKE_INSTALL_PREFIX}/${QUIRVEL_SYSCONFDIR}")
endif()
if(IS_ABSOLUTE "${QUIRVEL_DATADIR}")
  set(datadir "${QUIRVEL_DATADIR}")
else()
  set(datadir "${CMAKE_INSTALL_PREFIX}/${QUIRVEL_DATADIR}")
endif()

# An Exec argument as both files read it: quoted when it holds a reserved character, with ", `, $
# and \ escaped inside the quotes (the program writes its own copies the same way).
function(quirvel_exec_argument path out)
  if(path MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
    string(REPLACE "\\" "\\\\" path "${path}")
    string(REPLACE "\"" "\\\"" path "${path}")
    string(REPLACE "`" "\\`" path "${path}")
    string(REPLACE "$" "\\$" path "${path}")
    set(path "\"${path}\"")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# The bus reads the Exec line as it stands.
quirvel_exec_argument("${program}" QUIRVEL_EXEC)
configure_file("${QUIRVEL_SOURCE_DIR}/automation/dbus/quirvel-dbus.service.in"
               "${QUIRVEL_STAGE_DIR}/${QUIRVEL_DBUS_NAME}.service" @ONLY)
# In a desktop entry "%" starts a field code and the value is a string whose backslashes are
# doubled.
function(quirvel_desktop_entry template program output)
  string(REPLACE "%" "%%" desktopProgram "${program}")
  quirvel_exec_argument("${desktopProgram}" QUIRVEL_EXEC)
  string(REPLACE "\\" "\\\\" QUIRVEL_EXEC "${QUIRVEL_EXEC}")
  configure_file("${QUIRVEL_SOURCE_DIR}/${template}" "${output}" @ONLY)
endfunction()
quirvel_desktop_entry(core/shell/quirvel.desktop.in "${program}" "${QUIRVEL_STAGE_DIR}/quirvel.desktop")
quirvel_desktop_entry(screensaver/shell/quirvel-screensaver.desktop.in "${saver}"
                      "${QUIRVEL_STAGE_DIR}/quirvel-screensaver.desktop")
quirvel_desktop_entry(screensaver/shell/quirvel-screensaver-autostart.desktop.in "${saver}"
                      "${QUIRVEL_STAGE_DIR}/autostart/quirvel-screensaver.desktop")

file(INSTALL "${QUIRVEL_STAGE_DIR}/quirvel.desktop" "${QUIRVEL_STAGE_DIR}/quirvel-screensaver.desktop"
     DESTINATION "${datadir}/applications")
file(INSTALL "${QUIRVEL_STAGE_DIR}/autostart/quirvel-screensaver.desktop" DESTINATION "${sysconfdir}/xdg/autostart")
file(INSTALL "${QUIRVEL_STAGE_DIR}/${QUIRVEL_DBUS_NAME}.service" DESTINATION "${datadir}/dbus-1/services")
