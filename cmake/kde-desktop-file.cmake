# Run by `cmake --install`: the desktop file through which KWin grants its fake input
# (and the lock state of the keyboard, which text needs) to the installed inputsynth,
# naming it by the prefix of this install (DESTDIR stages the file, not the path it
# names).
set(program "${CMAKE_INSTALL_PREFIX}/bin/inputsynth")
# KWin splits the line as Qt splits a command (QProcess::splitCommand): a path with a
# blank or another character that a desktop file reserves goes in double quotes, in
# which everything stands for itself but a quote, written as three; a backslash is
# doubled for the file's own string. (The desktop entry rules would escape `$` and
# backquotes too, which KWin would then take as part of the path.)
if(program MATCHES "[] \t\"'\\><~|&;$*?#()`[]")
  string(REPLACE "\\" "\\\\" program "${program}")
  string(REPLACE "\"" "\"\"\"" program "${program}")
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
