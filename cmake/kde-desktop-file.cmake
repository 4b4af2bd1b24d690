# Run by `cmake --install`: the desktop file through which KWin grants its fake input
# (and the lock state of the keyboard, which text needs) to the installed inputsynth, naming it by the prefix of this install (DESTDIR
# stages the file, not the path it names).
set(program "${CMAKE_INSTALL_PREFIX}/bin/inputsynth")
# A path with a character that a desktop file reserves goes in double quotes, the
# quote, backquote, dollar and backslash escaped there, each backslash doubled again
# for the file's string.
if(program MATCHES "[] \t\"'\\\\><~|&;$*?#()`[]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" program "${program}")
  string(REPLACE "\\" "\\\\" program "${program}")
  set(program "\"${program}\"")
endif()
set(file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/inputsynth.desktop")
message(STATUS "Installing: ${file}")
file(WRITE "${file}" "[Desktop Entry]
Type=Application
Name=inputsynth
Comment=Injects the input of its controller's commands
Exec=${program}
NoDisplay=true
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input,org_kde_kwin_keystate
")
