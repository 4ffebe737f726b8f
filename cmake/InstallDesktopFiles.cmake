# Run by `cmake --install`: writes the desktop entry and the D-Bus service file with the path the
# program is installed at under the prefix of this install (`--prefix`, else the configured one),
# and installs them. The caller sets QUIRVEL_SOURCE_DIR, QUIRVEL_STAGE_DIR, QUIRVEL_BINDIR,
# QUIRVEL_DATADIR and QUIRVEL_DBUS_NAME.

if(IS_ABSOLUTE "${QUIRVEL_BINDIR}")
  set(program "${QUIRVEL_BINDIR}/Quirvel")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${QUIRVEL_BINDIR}/Quirvel")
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
string(REPLACE "%" "%%" desktopProgram "${program}")
quirvel_exec_argument("${desktopProgram}" QUIRVEL_EXEC)
string(REPLACE "\\" "\\\\" QUIRVEL_EXEC "${QUIRVEL_EXEC}")
configure_file("${QUIRVEL_SOURCE_DIR}/core/shell/quirvel.desktop.in" "${QUIRVEL_STAGE_DIR}/quirvel.desktop" @ONLY)

file(INSTALL "${QUIRVEL_STAGE_DIR}/quirvel.desktop" DESTINATION "${datadir}/applications")
file(INSTALL "${QUIRVEL_STAGE_DIR}/${QUIRVEL_DBUS_NAME}.service" DESTINATION "${datadir}/dbus-1/services")
