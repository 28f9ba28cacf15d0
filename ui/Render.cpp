#include "ui/Render.h"

#include "platform/Convert.h"
#include "platform/Errors.h"
#include "platform/qt/ErrorText.h"
#include "platform/qt/Picture.h"
#include "platform/qt/QtCanvas.h"
#include "ui/CommandLine.h"
#include "ui/LayerPaint.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QImageWriter>
#include <QLocale>
#include <QPainter>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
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

constexpr QLatin1StringView RenderOptions[] = { RenderOption, SizeOption, ClearOption, AddOption,
    AngleOption, ShiftOption, HideOption, StatsOption };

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

void WritePictureToStandardOutput(const QImage& AImage)
{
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
    const QString Text = QCoreApplication::applicationName() + QStringLiteral(": ")
        + BoxText(AMessage) + QLatin1Char('\n');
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
        if (Name != ClearOption && Name != AddOption && Found.count(Name) > 1)
            throw TUsageError(
                QStringLiteral("Option '--%1' is given more than once.").arg(Name).toStdString());
    if (!Parser.isSet(RenderOption))
        throw TUsageError("The option '--render FILE' is missing.");

    TRenderJob Job;
    const QStringList Counts = Parser.values(AddOption);
    qsizetype NextCount = 0;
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
            ParseHide(Parser.value(HideOption), Job);
        else if (Name == StatsOption)
            Job.PrintStatistics = true;
    }
    return Job;
}

QImage RenderPicture(const TRenderJob& AJob)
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
    CheckPictureSize(AJob.Width, AJob.Height);
    // The area's inside as the window shows it at a scale of 1: white, then the layers over it.
    QImage Image = BlankPicture(QSize(AJob.Width, AJob.Height), 1);
    QPainter Painter(&Image);
    TQtCanvas Canvas;
    if (AJob.ShowOriginal) {
        Canvas.Begin(Painter, AJob.Width, AJob.Height);
        const auto Done = qScopeGuard([&Canvas] { Canvas.End(); });
        PaintOriginalLayer(Canvas);
    }
    if (AJob.ShowTransformed) {
        Canvas.Begin(Painter, AJob.Width, AJob.Height);
        const auto Done = qScopeGuard([&Canvas] { Canvas.End(); });
        PaintTransformedLayer(
            Canvas, AJob.XShift, AJob.YShift, AJob.Width, AJob.Height, AJob.Angle);
    }
    return Image;
}

int RunRender(int& AArgc, char** AArgv)
{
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
        const QImage Image = RenderPicture(Job);
        const bool ToStandardOutput = Job.FileName == StandardOutputName;
        if (ToStandardOutput) {
            WritePictureToStandardOutput(Image);
        } else {
            SavePicture(Image, Job.FileName);
        }
        if (Job.PrintStatistics) {
            const TStatistics Shown = Statistics(QLocale().decimalPoint().toStdString());
            const std::string Text = Shown.Points + '\n' + Shown.MinHeight + '\n' + Shown.Height
                + '\n' + Shown.AvgRootDist + '\n';
            std::FILE* Stream = ToStandardOutput ? stderr : stdout;
            if (std::fputs(Text.c_str(), Stream) < 0 || std::fflush(Stream) != 0)
                throw TError(QStringLiteral("Cannot write the statistics: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)))
                                 .toStdString());
        }
    } catch (...) {
        PrintError(MessageOf(std::current_exception()));
        return 1;
    }
    return 0;
}

} // namespace quorlane
