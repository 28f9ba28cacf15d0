#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace quorlane {

namespace {

constexpr auto KHelp = QLatin1StringView("help");
constexpr auto KHelpAll = QLatin1StringView("help-all");
constexpr auto KVersion = QLatin1StringView("version");

void AddRenderOptions(QCommandLineParser& AParser);

// Both calls build the same parser, so that the answer before the start is the answer after it.
void SetUp(QCommandLineParser& AParser)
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

// Listed for the usage; RunRender reads them, in their order.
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
    });
}

void PrintError(const QCommandLineParser& AParser, const QString& AError)
{
    const QString Text
        = QCoreApplication::applicationName() + QStringLiteral(": ") + AError + QLatin1Char('\n');
    std::fputs(qPrintable(Text + AParser.helpText()), stderr);
}

} // namespace

void PrintUsageError(const QString& AError)
{
    QCommandLineParser Parser;
    SetUp(Parser);
    PrintError(Parser, AError);
}

std::optional<int> AnswerBeforeStart(int& AArgc, char** AArgv)
{
    if (AArgc < 2)
        return std::nullopt;
    QStringList Arguments;
    for (int I = 0; I < AArgc; ++I)
        Arguments.append(QString::fromLocal8Bit(AArgv[I]));
    QCommandLineParser Parser;
    SetUp(Parser);
    // Qt's own options are not known yet and fail here; so does --help-all, whose list of them
    // only the full application object has. Both are answered after the start.
    if (!Parser.parse(Arguments) || Parser.isSet(KHelpAll)
        || !(Parser.isSet(KHelp) || Parser.isSet(KVersion)))
        return std::nullopt;
    // The usage line names the program as it was started, which only an application object knows;
    // one without a window system needs no display.
    QCoreApplication Core(AArgc, AArgv);
    return ProcessCommandLine(QCoreApplication::arguments());
}

std::optional<int> ProcessCommandLine(const QStringList& AArguments)
{
    QCommandLineParser Parser;
    SetUp(Parser);
    if (!Parser.parse(AArguments)) {
        PrintError(Parser, Parser.errorText());
        return 1;
    }
    if (Parser.isSet(KHelp) || Parser.isSet(KHelpAll) || Parser.isSet(KVersion)) {
        // Qt's own answers, in its standard form; process() prints one and ends the program.
        Parser.process(AArguments);
        return 0;
    }
    // The program opens no files, so an argument is a mistake, not something to ignore.
    if (const QStringList Extra = Parser.positionalArguments(); !Extra.isEmpty()) {
        PrintError(Parser, QStringLiteral("Unexpected argument '%1'.").arg(Extra.front()));
        return 1;
    }
    return std::nullopt;
}

} // namespace quorlane
