#pragma once

// The program's command line: -h and --help (the usage), --help-all (the usage with Qt's own
// options), -v and --version ("quorlane 1.0.0"), and the options of a picture made without the
// window (--render and its companions, which Render.h reads; the usage lists them). No argument.
// Qt's standard options (-platform, -style, -reverse, -qwindowgeometry, ...) belong to the
// application object, whose constructor takes them out of the arguments before these are parsed.
//
// The application's name and version (QCoreApplication) must be set before either call.

#include <QStringList>

#include <optional>

namespace quorlane {

// Answers a command line of nothing but the help or the version before the application object
// exists, so that neither needs a display. Returns the exit status (0) once it has answered, and
// nothing for any other command line, which is then left to ProcessCommandLine. May create and
// destroy an application object of its own, but only when the program ends right after.
[[nodiscard]] std::optional<int> AnswerBeforeStart(int& AArgc, char** AArgv);

// Parses AArguments (the program name first), what the application object left of the command
// line. An unknown option or an option with a value it does not take prints the error and the
// usage to standard error and returns 1. Otherwise the help or the version, when asked for, is
// printed to standard output in Qt's standard form and the program ends there with status 0, even
// with arguments beside it. Any argument that is not an option is an error as above. Returns
// nothing when the command line asks for the window: no arguments, or "--" alone.
[[nodiscard]] std::optional<int> ProcessCommandLine(const QStringList& AArguments);

// Prints "quorlane: " and AError, then the usage, to standard error, as for a wrong option.
void PrintUsageError(const QString& AError);

} // namespace quorlane
