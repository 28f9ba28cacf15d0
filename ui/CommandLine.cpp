#include "ui/CommandLine.h"

#include "platform/qt/ErrorText.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QList>
#include <QMessageLogContext>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace quorlane {

namespace {

constexpr auto HelpOption = QLatin1StringView("help");
constexpr auto HelpAllOption = QLatin1StringView("help-all");
constexpr auto VersionOption = QLatin1StringView("version");

// Listed for the usage; the render reads them, in the order given.
void AddRenderOptions(QCommandLineParser& AParser)
{
    AParser.addOptions({
        { QStringLiteral("render"),
            QStringLiteral("Writes the picture to <file> as Save Picture does (- writes PNG to "
                           "standard output) and ends."),
            QStringLiteral("file") },
        { QStringLiteral("size"),
            QStringLiteral("The drawing area's size in pixels (500x500 unless given)."),
            QStringLiteral("WxH") },
        { QStringLiteral("clear"), QStringLiteral("Clear All.") },
        { QStringLiteral("add"), QStringLiteral("Add Random with the count <N>."),
            QStringLiteral("N") },
        { QStringLiteral("angle"), QStringLiteral("The angle slider, -45 to 45 degrees."),
            QStringLiteral("A") },
        { QStringLiteral("shift"), QStringLiteral("The shift sliders, -300 to 300 pixels each."),
            QStringLiteral("X,Y") },
        { QStringLiteral("hide"), QStringLiteral("Hides the original or the transformed layer."),
            QStringLiteral("layer") },
        { QStringLiteral("stats"),
            QStringLiteral("Prints the points, the least height, the height and the average "
                           "root distance, one per line (to standard error with --render -).") },
        { QStringLiteral("sweep"),
            QStringLiteral("Writes a GIF animation instead: the slider (angle, xshift or yshift) "
                           "at each value from <from> to <to> in turn, in steps of 1 or <step>."),
            QStringLiteral("slider=from..to[:step]") },
        { QStringLiteral("fps"),
            QStringLiteral("The animation's frames per second, 1 to 50 (10 unless given)."),
            QStringLiteral("N") },
    });
}

} // namespace

void SetUpCommandLine(QCommandLineParser& AParser)
{
    AParser.setApplicationDescription(QStringLiteral(
        "Shows the moiré of a random dot pattern laid over a rotated and shifted copy of "
        "itself.\nWithout options it opens its window; --help-all lists Qt's own options too.\n"
        "With --render it needs no display: it writes the picture that the window's commands "
        "give, applied to a fresh start in the order given, and ends."));
    // A word after one dash is one option, as Qt's own are (-platform, -style), so that a wrong
    // one is named as typed rather than letter by letter.
    AParser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    AParser.addHelpOption();
    AParser.addVersionOption();
    AddRenderOptions(AParser);
}

namespace {

// The error holds the user's text (an unknown option's name, an argument): shown, never obeyed.
QString ErrorText(const QCommandLineParser& AParser, const QString& AError)
{
    return QCoreApplication::applicationName() + QStringLiteral(": ") + TerminalText(AError)
        + QLatin1Char('\n') + AParser.helpText();
}

// The error and the usage that a command line gets, read by AParser (AParsed: whether it could be
// parsed), or nothing when it is right.
QString ErrorOf(const QCommandLineParser& AParser, bool AParsed)
{
    if (!AParsed)
        return ErrorText(AParser, AParser.errorText());
    if (AParser.isSet(HelpOption) || AParser.isSet(HelpAllOption) || AParser.isSet(VersionOption))
        return {};
    // The program opens no files, so an argument is a mistake, not something to ignore.
    if (const QStringList Extra = AParser.positionalArguments(); !Extra.isEmpty())
        return ErrorText(AParser, QStringLiteral("Unexpected argument '%1'.").arg(Extra.front()));
    return {};
}

// AArguments without Qt's standard options, as the application object takes them out: with one
// dash or two, an option with a value takes the next argument when there is one or its value
// after "=".
QStringList WithoutQtOptions(const QStringList& AArguments)
{
    static const QStringList WithValue { QStringLiteral("platform"),
        QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"), QStringLiteral("geometry"),
        QStringLiteral("qwindowicon"), QStringLiteral("icon"), QStringLiteral("qwindowtitle"),
        QStringLiteral("title"), QStringLiteral("session"), QStringLiteral("style"),
        QStringLiteral("stylesheet"), QStringLiteral("display"), QStringLiteral("name"),
        QStringLiteral("visual"), QStringLiteral("cmap"), QStringLiteral("im"),
        QStringLiteral("qmljsdebugger") };
    static const QStringList Flags { QStringLiteral("reverse"), QStringLiteral("testability"),
        QStringLiteral("widgetcount"), QStringLiteral("nograb"), QStringLiteral("dograb"),
        QStringLiteral("sync") };
    QStringList Rest;
    for (qsizetype I = 0; I < AArguments.size(); ++I) {
        const QString& Argument = AArguments[I];
        if (I == 0 || !Argument.startsWith(QLatin1Char('-'))) {
            Rest.append(Argument);
            continue;
        }
        if (Argument == QStringLiteral("--")) {
            Rest.append(AArguments.sliced(I));
            break;
        }
        const QString Name = Argument.sliced(Argument.startsWith(QStringLiteral("--")) ? 2 : 1);
        const QString Key = Name.section(QLatin1Char('='), 0, 0);
        if (Flags.contains(Name))
            continue;
        if (WithValue.contains(Key) && Key != Name)
            continue;
        if (WithValue.contains(Name) && I + 1 < AArguments.size()) {
            ++I;
            continue;
        }
        Rest.append(Argument);
    }
    return Rest;
}

// What the program prints when its application object cannot start: the command line's error,
// when it has one.
QString StartFailureText;

QtMessageHandler QtHandler = nullptr;
struct THeldMessage {
    QtMsgType Type;
    QString Text;
};
QList<THeldMessage> HeldMessages;

void HoldMessage(QtMsgType AType, const QMessageLogContext&, const QString& AText)
{
    if (AType != QtFatalMsg) {
        HeldMessages.append({ AType, AText });
        return;
    }
    QString Line = StartFailureText;
    if (Line.isEmpty()) {
        // Qt's first word on it tells why (no display set, or one that does not answer).
        const QString Reason = HeldMessages.isEmpty() ? AText : HeldMessages.front().Text;
        Line = QCoreApplication::applicationName() + QStringLiteral(": cannot open a display (")
            + TerminalText(Reason.trimmed()) + QStringLiteral(")\n");
    }
    std::fputs(qPrintable(Line), stderr);
    std::fflush(stderr);
    // Qt is half started and cannot be left cleanly; nothing of the program's own is open yet.
    std::_Exit(1);
}

} // namespace

void PrintUsageError(const QString& AError)
{
    QCommandLineParser Parser;
    SetUpCommandLine(Parser);
    std::fputs(qPrintable(ErrorText(Parser, AError)), stderr);
}

TStartWatch::TStartWatch()
{
    QtHandler = qInstallMessageHandler(HoldMessage);
}

TStartWatch::~TStartWatch()
{
    qInstallMessageHandler(QtHandler);
    const QMessageLogContext Context;
    for (const THeldMessage& Message : std::exchange(HeldMessages, {}))
        if (QtHandler)
            QtHandler(Message.Type, Context, Message.Text);
        else
            qt_message_output(Message.Type, Context, Message.Text);
}

std::optional<int> AnswerBeforeStart(int& AArgc, char** AArgv)
{
    if (AArgc < 2)
        return std::nullopt;
    QStringList Arguments;
    for (int I = 0; I < AArgc; ++I)
        Arguments.append(QString::fromLocal8Bit(AArgv[I]));
    Arguments = WithoutQtOptions(Arguments);
    QCommandLineParser Parser;
    SetUpCommandLine(Parser);
    const bool Parsed = Parser.parse(Arguments);
    if (Parsed && Parser.isSet(HelpAllOption)) {
        // Qt's own options are listed only by the full application object. On the headless
        // platform it starts without a display and lists the same options; a platform named on
        // the command line is still the one started, and its failure told as any start's.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        std::optional<TStartWatch> Watch(std::in_place);
        QApplication Full(AArgc, AArgv);
        Watch.reset();
        return ProcessCommandLine(QCoreApplication::arguments());
    }
    const bool Answered = Parsed && (Parser.isSet(HelpOption) || Parser.isSet(VersionOption));
    if (Parsed && !Answered && Parser.positionalArguments().isEmpty())
        return std::nullopt;
    // The usage line names the program as it was started, which only an application object knows;
    // one without a window system needs no display.
    QCoreApplication Core(AArgc, AArgv);
    if (Answered)
        return ProcessCommandLine(Arguments);
    StartFailureText = ErrorOf(Parser, Parsed);
    return std::nullopt;
}

std::optional<int> ProcessCommandLine(const QStringList& AArguments)
{
    QCommandLineParser Parser;
    SetUpCommandLine(Parser);
    const bool Parsed = Parser.parse(AArguments);
    if (const QString Error = ErrorOf(Parser, Parsed); !Error.isEmpty()) {
        std::fputs(qPrintable(Error), stderr);
        return 1;
    }
    if (Parser.isSet(HelpOption) || Parser.isSet(HelpAllOption) || Parser.isSet(VersionOption)) {
        // Qt's own answers, in its standard form; process() prints one and ends the program.
        Parser.process(AArguments);
        return 0;
    }
    return std::nullopt;
}

} // namespace quorlane
