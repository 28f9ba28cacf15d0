#include "ui/Render.h"

#include "platform/Convert.h"
#include "platform/Errors.h"
#include "platform/qt/Animation.h"
#include "platform/qt/ErrorText.h"
#include "platform/qt/PictureFile.h"
#include "ui/CommandLine.h"
#include "ui/LayerPaint.h"
#include "ui/Sweep.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QImageWriter>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <unistd.h>

namespace quorlane {

namespace {

constexpr auto RenderOption = QLatin1StringView("render");
constexpr auto SizeOption = QLatin1StringView("size");
constexpr auto ClearOption = QLatin1StringView("clear");
constexpr auto AddOption = QLatin1StringView("add");
constexpr auto AngleOption = QLatin1StringView("angle");
constexpr auto ShiftOption = QLatin1StringView("shift");
constexpr auto HideOption = QLatin1StringView("hide");
constexpr auto StatsOption = QLatin1StringView("stats");
constexpr auto HelpAllOption = QLatin1StringView("help-all");
constexpr auto SweepOption = QLatin1StringView("sweep");
constexpr auto FpsOption = QLatin1StringView("fps");

constexpr QLatin1StringView RenderOptions[] = { RenderOption, SizeOption, ClearOption, AddOption,
    AngleOption, ShiftOption, HideOption, StatsOption, SweepOption, FpsOption };

const QString StandardOutputName = QStringLiteral("-");

// The largest width or height a window can have.
constexpr int MaxAreaSide = 16777215;

[[noreturn]] void RaiseBadValue(QLatin1StringView AOption, const QString& AReason)
{
    throw TError(QStringLiteral("--%1: %2").arg(AOption, AReason).toStdString());
}

// A width or height: decimal digits only, as a window's size is written.
std::optional<int> ParseSide(const QString& AText)
{
    const bool Digits
        = std::all_of(AText.begin(), AText.end(), [](QChar C) { return C >= u'0' && C <= u'9'; });
    if (AText.isEmpty() || AText.size() > 8 || !Digits)
        return std::nullopt;
    const int Side = AText.toInt();
    if (Side > MaxAreaSide)
        return std::nullopt;
    return Side;
}

void ParseSize(const QString& AText, TRenderJob& AJob)
{
    const QStringList Sides = AText.split(QLatin1Char('x'));
    const std::optional<int> Width = Sides.size() == 2 ? ParseSide(Sides[0]) : std::nullopt;
    const std::optional<int> Height = Sides.size() == 2 ? ParseSide(Sides[1]) : std::nullopt;
    if (!Width || !Height)
        RaiseBadValue(SizeOption,
            QStringLiteral("'%1' is not a width and a height in pixels, such as 500x500, each "
                           "from 0 to %2")
                .arg(AText)
                .arg(MaxAreaSide));
    AJob.Width = *Width;
    AJob.Height = *Height;
}

// A slider position, read as the count box reads a number and clamped as the slider clamps it.
std::int32_t ParsePosition(
    QLatin1StringView AOption, const QString& AText, std::int32_t AMin, std::int32_t AMax)
{
    try {
        return std::clamp(StrToInt(AText.toStdString()), AMin, AMax);
    } catch (const TError& E) {
        RaiseBadValue(AOption, QString::fromStdString(E.Message()));
    }
}

void ParseShift(const QString& AText, TRenderJob& AJob)
{
    const qsizetype Comma = AText.indexOf(QLatin1Char(','));
    if (Comma < 0)
        RaiseBadValue(ShiftOption,
            QStringLiteral("'%1' is not two shifts in pixels, such as 10,-20").arg(AText));
    AJob.XShift = ParsePosition(ShiftOption, AText.left(Comma), MinShift, MaxShift);
    AJob.YShift = ParsePosition(ShiftOption, AText.mid(Comma + 1), MinShift, MaxShift);
}

void ParseHide(const QString& AText, TRenderJob& AJob)
{
    if (AText == u"original")
        AJob.ShowOriginal = false;
    else if (AText == u"transformed")
        AJob.ShowTransformed = false;
    else
        RaiseBadValue(
            HideOption, QStringLiteral("'%1' is not a layer: original or transformed").arg(AText));
}

void ParseSweepOption(const QString& AText, TRenderJob& AJob)
{
    try {
        AJob.Sweep = ParseSweep(AText);
    } catch (const TError& E) {
        RaiseBadValue(SweepOption, QString::fromStdString(E.Message()));
    }
}

int ParseFramesPerSecond(const QString& AText)
{
    const std::optional<int> Rate = ParseSide(AText);
    if (!Rate || *Rate < 1 || *Rate > MaxFramesPerSecond)
        RaiseBadValue(FpsOption,
            QStringLiteral("'%1' is not a number of frames per second from 1 to %2")
                .arg(AText)
                .arg(MaxFramesPerSecond));
    return *Rate;
}

// The checks of a sweep that need the whole command line, before any work is done.
void CheckSweepJob(const TRenderJob& AJob, std::optional<int> AFramesPerSecond)
{
    if (!AJob.Sweep) {
        if (AFramesPerSecond)
            RaiseBadValue(FpsOption, QStringLiteral("only an animation (--sweep) has frames"));
        return;
    }
    CheckSweep(*AJob.Sweep);
    if (AJob.FileName != StandardOutputName)
        CheckAnimationName(AJob.FileName);
}

// A sweep's progress on a terminal, one line rewritten in place and wiped at the end; nothing
// where standard error is no terminal (a log file, a pipe).
class TTerminalProgress {
public:
    TTerminalProgress() = default;
    TTerminalProgress(const TTerminalProgress&) = delete;
    TTerminalProgress& operator=(const TTerminalProgress&) = delete;
    ~TTerminalProgress()
    {
        if (FWidth == 0)
            return;
        const std::string Blank = '\r' + std::string(static_cast<std::size_t>(FWidth), ' ') + '\r';
        std::fputs(Blank.c_str(), stderr);
        std::fflush(stderr);
    }

    bool operator()(int ADone, int ACount)
    {
        if (!FOn || ADone == FShown)
            return true;
        FShown = ADone;
        const QByteArray Line = (QCoreApplication::applicationName()
            + QStringLiteral(": frame %1 of %2").arg(ADone).arg(ACount))
                                    .toLocal8Bit();
        FWidth = std::max(FWidth, static_cast<int>(Line.size()));
        std::fputc('\r', stderr);
        std::fputs(Line.constData(), stderr);
        std::fflush(stderr);
        return true;
    }

private:
    bool FOn = ::isatty(STDERR_FILENO) == 1;
    int FShown = -1;
    int FWidth = 0;
};

// Writes all of AData to the file descriptor AFile, or raises with the system's reason.
void WriteAll(int AFile, const QByteArray& AData)
{
    for (qsizetype Done = 0; Done < AData.size();) {
        const ssize_t Written = ::write(
            AFile, AData.constData() + Done, static_cast<std::size_t>(AData.size() - Done));
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written <= 0)
            throw TError(QStringLiteral("Cannot write to standard output: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(Written < 0 ? errno : EIO)))
                             .toStdString());
        Done += Written;
    }
}

// Which of the standard streams (0 to 2) the caller left closed.
std::array<bool, 3> ClosedStreams {};

// Puts /dev/null in the place of each closed standard stream, so that no file the program opens
// takes its number: a picture's temporary file would otherwise be written with the statistics.
// Writing to such a stream is still the failure it would have been.
void HoldClosedStreams()
{
    for (int Stream = 0; Stream < 3; ++Stream) {
        if (::fcntl(Stream, F_GETFD) >= 0 || errno != EBADF)
            continue;
        ClosedStreams[static_cast<std::size_t>(Stream)] = true;
        // The lowest free number: the closed stream's.
        ::open("/dev/null", O_RDWR);
    }
}

[[noreturn]] void RaiseClosed(const char* AWhat)
{
    throw TError(QStringLiteral("%1: %2")
                     .arg(QLatin1String(AWhat), QString::fromLocal8Bit(std::strerror(EBADF)))
                     .toStdString());
}

void WritePictureToStandardOutput(const QImage& AImage)
{
    if (ClosedStreams[STDOUT_FILENO])
        RaiseClosed("Cannot write to standard output");
    QByteArray Png;
    QBuffer Buffer(&Png);
    Buffer.open(QIODevice::WriteOnly);
    QImageWriter Writer(&Buffer, QByteArrayLiteral("png"));
    if (!Writer.write(AImage))
        throw TError(QStringLiteral("Cannot write the picture to standard output: %1")
                         .arg(Writer.errorString())
                         .toStdString());
    WriteAll(STDOUT_FILENO, Png);
}

void PrintError(const QString& AMessage)
{
    // The message holds the user's text (an argument, a file name): shown, never obeyed.
    const QString Text = QCoreApplication::applicationName() + QStringLiteral(": ")
        + TerminalText(BoxText(AMessage)) + QLatin1Char('\n');
    std::fputs(Text.toLocal8Bit().constData(), stderr);
}

} // namespace

bool AsksForRender(int AArgc, char** AArgv)
{
    QStringList Arguments;
    for (int I = 0; I < AArgc; ++I)
        Arguments.append(QString::fromLocal8Bit(AArgv[I]));
    QCommandLineParser Parser;
    SetUpCommandLine(Parser);
    // A wrong command line with one of the render's options is the render's to refuse; the parser
    // finds every option it knows all the same.
    static_cast<void>(Parser.parse(Arguments));
    if (Parser.isSet(HelpAllOption))
        return false;
    const QStringList Found = Parser.optionNames();
    return std::any_of(std::begin(RenderOptions), std::end(RenderOptions),
        [&Found](QLatin1StringView AName) { return Found.contains(AName); });
}

TRenderJob ParseRenderCommandLine(const QStringList& AArguments)
{
    QCommandLineParser Parser;
    SetUpCommandLine(Parser);
    // Every usage error is told before a bad value.
    if (!Parser.parse(AArguments))
        throw TUsageError(Parser.errorText().toStdString());
    if (const QStringList Extra = Parser.positionalArguments(); !Extra.isEmpty())
        throw TUsageError(
            QStringLiteral("Unexpected argument '%1'.").arg(Extra.front()).toStdString());
    const QStringList Found = Parser.optionNames();
    for (const QString& Name : Found)
        // Both layers can be hidden, as in the window.
        if (Name != ClearOption && Name != AddOption && Name != HideOption && Found.count(Name) > 1)
            throw TUsageError(
                QStringLiteral("Option '--%1' is given more than once.").arg(Name).toStdString());
    if (!Parser.isSet(RenderOption))
        throw TUsageError("The option '--render FILE' is missing.");

    TRenderJob Job;
    std::optional<int> FramesPerSecond;
    const QStringList Counts = Parser.values(AddOption);
    qsizetype NextCount = 0;
    const QStringList Layers = Parser.values(HideOption);
    qsizetype NextLayer = 0;
    // In the order given, so that the first bad value is the one told.
    for (const QString& Name : Found) {
        if (Name == RenderOption)
            Job.FileName = Parser.value(RenderOption);
        else if (Name == SizeOption)
            ParseSize(Parser.value(SizeOption), Job);
        else if (Name == ClearOption)
            Job.Steps.push_back({ true, {} });
        else if (Name == AddOption)
            Job.Steps.push_back({ false, Counts.at(NextCount++).toStdString() });
        else if (Name == AngleOption)
            Job.Angle = ParsePosition(AngleOption, Parser.value(AngleOption), MinAngle, MaxAngle);
        else if (Name == ShiftOption)
            ParseShift(Parser.value(ShiftOption), Job);
        else if (Name == HideOption)
            ParseHide(Layers.at(NextLayer++), Job);
        else if (Name == StatsOption)
            Job.PrintStatistics = true;
        else if (Name == SweepOption)
            ParseSweepOption(Parser.value(SweepOption), Job);
        else if (Name == FpsOption)
            FramesPerSecond = ParseFramesPerSecond(Parser.value(FpsOption));
    }
    if (Job.Sweep && FramesPerSecond)
        Job.Sweep->FramesPerSecond = *FramesPerSecond;
    CheckSweepJob(Job, FramesPerSecond);
    return Job;
}

void RunCommands(const TRenderJob& AJob)
{
    // The window, too, seeds the set from its form before it is laid out, whatever size the area
    // takes then.
    SeedPointSet(FormAreaWidth, FormAreaHeight);
    for (const TRenderJob::TStep& Step : AJob.Steps) {
        if (Step.Clear) {
            ClearPoints();
            continue;
        }
        const std::int32_t Target = AddTarget(Step.Count, AJob.Width, AJob.Height);
        while (!AddRandomPoints(
            Target, AJob.Width, AJob.Height, std::numeric_limits<std::int32_t>::max())) { }
    }
}

TView ViewOf(const TRenderJob& AJob)
{
    return { AJob.Width, AJob.Height, AJob.Angle, AJob.XShift, AJob.YShift, AJob.ShowOriginal,
        AJob.ShowTransformed };
}

QImage RenderPicture(const TRenderJob& AJob)
{
    RunCommands(AJob);
    return PaintView(ViewOf(AJob));
}

namespace {

// The sweep's animation of the set as the commands left it, into its file or to standard output,
// as a picture is; ABeforeCommit as SavePicture's, or after the animation went out.
void WriteAnimationOf(const TRenderJob& AJob, const std::function<void()>& ABeforeCommit)
{
    if (AJob.FileName != StandardOutputName) {
        TTerminalProgress Progress;
        SaveSweep(ViewOf(AJob), *AJob.Sweep, AJob.FileName, std::ref(Progress), ABeforeCommit);
        return;
    }
    QByteArray Gif;
    QBuffer Buffer(&Gif);
    Buffer.open(QIODevice::WriteOnly);
    if (QString Error; !WriteSweep(Buffer, ViewOf(AJob), *AJob.Sweep, Error))
        throw TError(QStringLiteral("Cannot write the animation to standard output: %1")
                         .arg(Error)
                         .toStdString());
    WriteAll(STDOUT_FILENO, Gif);
    ABeforeCommit();
}

} // namespace

int RunRender(int& AArgc, char** AArgv)
{
    HoldClosedStreams();
    // No window system: this application object loads no platform.
    QCoreApplication Core(AArgc, AArgv);
    // A reader that goes away is a failed write, told as such, not the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
    TRenderJob Job;
    try {
        Job = ParseRenderCommandLine(QCoreApplication::arguments());
    } catch (const TUsageError& E) {
        PrintUsageError(QString::fromStdString(E.what()));
        return 1;
    } catch (...) {
        PrintError(MessageOf(std::current_exception()));
        return 1;
    }
    try {
        const bool ToStandardOutput = Job.FileName == StandardOutputName;
        const QSize Size(Job.Width, Job.Height);
        // Before the points are added: a format's limit is known from the size alone (a sweep's
        // is checked with the rest of the sweep, as the command line is read).
        if (Job.Sweep) {
        } else if (ToStandardOutput) {
            if (const QString Problem = PictureSizeProblem(QStringLiteral("-.png"), Size);
                !Problem.isEmpty())
                throw TError(QStringLiteral("Cannot write the picture to standard output: %1")
                                 .arg(Problem)
                                 .toStdString());
        } else {
            CheckPictureFile(Job.FileName, Size);
        }
        RunCommands(Job);
        // The statistics are made, and written, before the file is put in place: an error on
        // the way leaves no file written or changed.
        std::string Text;
        if (Job.PrintStatistics) {
            const TStatistics Shown = Statistics(QLocale().decimalPoint().toStdString());
            Text = Shown.Points + '\n' + Shown.MinHeight + '\n' + Shown.Height + '\n'
                + Shown.AvgRootDist + '\n';
        }
        const auto PrintStatistics = [&Job, &Text, ToStandardOutput] {
            if (!Job.PrintStatistics)
                return;
            std::FILE* Stream = ToStandardOutput ? stderr : stdout;
            if (ClosedStreams[static_cast<std::size_t>(::fileno(Stream))])
                RaiseClosed("Cannot write the statistics");
            if (std::fputs(Text.c_str(), Stream) < 0 || std::fflush(Stream) != 0)
                throw TError(QStringLiteral("Cannot write the statistics: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)))
                                 .toStdString());
        };
        if (Job.Sweep) {
            WriteAnimationOf(Job, PrintStatistics);
        } else if (ToStandardOutput) {
            WritePictureToStandardOutput(PaintView(ViewOf(Job)));
            PrintStatistics();
        } else {
            SavePicture(PaintView(ViewOf(Job)), Job.FileName, {}, PrintStatistics);
        }
    } catch (...) {
        PrintError(MessageOf(std::current_exception()));
        return 1;
    }
    return 0;
}

} // namespace quorlane
