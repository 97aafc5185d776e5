// Where the program was installed, as the installation recorded it, and the help file
// found there.
#pragma once

#include <QString>

// The recorded installation directory; empty when there is no record, no value, or a value
// that is not a string. Only read: nothing is ever created.
QString ReadInstallDir();

// The help file below an installation directory, appended unchanged and not checked.
QString HelpFileIn(const QString& installDir);

// The program's help file: the one below the recorded directory; where nothing is recorded
// (a copy unpacked, not installed), the one beside the program when it is there, else the one
// below the empty directory.
QString ProgramHelpFile();
