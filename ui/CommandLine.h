#pragma once

// The program's command line: -h and --help (the usage), --help-all (the usage with Qt's own
// options), -v and --version ("quorlane 1.0.0"), and the options of a picture made without the
// window (--render and its companions, which Render.h reads; the usage lists them). No argument.
// Qt's standard options (-platform, -style, -reverse, -qwindowgeometry, ...) belong to the
// application object, whose constructor takes them out of the arguments before these are parsed.
//
// The application's name and version (QCoreApplication) must be set before either call.

#include <QStringList>

class QCommandLineParser;

#include <optional>

namespace quorlane {

// Sets AParser up for the program's command line: its description, its options and how it reads
// them. Every reading of the command line builds its parser with it, so that the answer before the
// start, the answer after it and the picture made without the window read the same options.
void SetUpCommandLine(QCommandLineParser& AParser);

// Answers a command line of nothing but the help or the version (beside Qt's standard options)
// before the application object exists, so that neither needs a display; --help-all is answered
// by a full application object of its own on the headless platform (unless the command line names
// another), which needs no display either. Returns the exit status
// (0) once it has answered, and nothing for any other command line, which is then left to
// ProcessCommandLine. A command line with an error is answered after the start too, where the
// application object has taken out exactly the options it knows; its answer is kept for
// TStartWatch, in case the application object cannot start. May create and destroy an
// application object of its own: always before the program's own one exists.
[[nodiscard]] std::optional<int> AnswerBeforeStart(int& AArgc, char** AArgv);

// Watches the creation of the application object, for as long as it lives. Where no window
// system can be reached (no display: a shell over ssh, a build machine), Qt cannot go on and
// would abort the process with its advice to reinstall; instead the process prints the error of a
// wrong command line and the usage, or one line that says that there is no display, to standard
// error and ends with status 1. Qt's messages meanwhile are held back, and passed on once the
// application object has started.
class TStartWatch {
public:
    TStartWatch();
    ~TStartWatch();
    TStartWatch(const TStartWatch&) = delete;
    TStartWatch& operator=(const TStartWatch&) = delete;
};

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
