#include "Render.h"

#include "CommandLine.h"
#include "Convert.h"
#include "ErrorText.h"
#include "Errors.h"
#include "Main.h"
#include "Picture.h"
#include "QtCanvas.h"

#include <QBuffer>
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
#include <set>
#include <unistd.h>

namespace quorlane {

namespace {

constexpr auto KRender = QLatin1StringView("render");
constexpr auto KSize = QLatin1StringView("size");
constexpr auto KClear = QLatin1StringView("clear");
constexpr auto KAdd = QLatin1StringView("add");
constexpr auto KAngle = QLatin1StringView("angle");
constexpr auto KShift = QLatin1StringView("shift");
constexpr auto KHide = QLatin1StringView("hide");
constexpr auto KStats = QLatin1StringView("stats");

const QString KStandardOutput = QStringLiteral("-");

// The largest width or height a window can have.
constexpr int MaxAreaSide = 16777215;

struct TOption {
    QLatin1StringView Name;
    bool TakesValue;
    bool Repeatable;
};

constexpr TOption KOptions[] = {
    { KRender, true, false },
    { KSize, true, false },
    { KClear, false, true },
    { KAdd, true, true },
    { KAngle, true, false },
    { KShift, true, false },
    { KHide, true, false },
    { KStats, false, false },
};

// An argument written as an option: its name (without dashes and value) and the value after "=".
struct TWritten {
    QString Name;
    std::optional<QString> Value;
};

// "--name", "-name", "--name=value" and "-name=value", as the window's command line takes options.
std::optional<TWritten> AsOption(const QString& AArgument)
{
    if (AArgument.size() < 2 || AArgument.front() != QLatin1Char('-') || AArgument == u"--")
        return std::nullopt;
    QString Name = AArgument.mid(AArgument.startsWith(u"--") ? 2 : 1);
    std::optional<QString> Value;
    if (const qsizetype Equals = Name.indexOf(QLatin1Char('=')); Equals >= 0) {
        Value = Name.mid(Equals + 1);
        Name.truncate(Equals);
    }
    return TWritten { Name, Value };
}

const TOption* FindOption(const QString& AName)
{
    for (const TOption& Option : KOptions)
        if (AName == Option.Name)
            return &Option;
    return nullptr;
}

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
        RaiseBadValue(KSize,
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
        RaiseBadValue(
            KShift, QStringLiteral("'%1' is not two shifts in pixels, such as 10,-20").arg(AText));
    AJob.XShift = ParsePosition(KShift, AText.left(Comma), MinShift, MaxShift);
    AJob.YShift = ParsePosition(KShift, AText.mid(Comma + 1), MinShift, MaxShift);
}

void ParseHide(const QString& AText, TRenderJob& AJob)
{
    if (AText == u"original")
        AJob.ShowOriginal = false;
    else if (AText == u"transformed")
        AJob.ShowTransformed = false;
    else
        RaiseBadValue(
            KHide, QStringLiteral("'%1' is not a layer: original or transformed").arg(AText));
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
    bool Render = false;
    for (int I = 1; I < AArgc; ++I) {
        const std::optional<TWritten> Written = AsOption(QString::fromLocal8Bit(AArgv[I]));
        if (!Written)
            continue;
        if (Written->Name == u"help-all")
            return false;
        if (FindOption(Written->Name) != nullptr)
            Render = true;
    }
    return Render;
}

TRenderJob ParseRenderCommandLine(const QStringList& AArguments)
{
    TRenderJob Job;
    std::set<QString> Given;
    // Read first, checked after: a usage error is told before a bad value.
    std::vector<std::pair<const TOption*, QString>> Values;
    for (qsizetype I = 1; I < AArguments.size(); ++I) {
        const QString& Argument = AArguments[I];
        const std::optional<TWritten> Written = AsOption(Argument);
        if (!Written)
            throw TUsageError(
                QStringLiteral("Unexpected argument '%1'.").arg(Argument).toStdString());
        const TOption* Option = FindOption(Written->Name);
        if (Option == nullptr)
            throw TUsageError(
                QStringLiteral("Unknown option '%1'.").arg(Written->Name).toStdString());
        if (!Option->Repeatable && !Given.insert(Written->Name).second)
            throw TUsageError(QStringLiteral("Option '--%1' is given more than once.")
                                  .arg(Written->Name)
                                  .toStdString());
        QString Value;
        if (!Option->TakesValue) {
            if (Written->Value)
                throw TUsageError(QStringLiteral("Unexpected value after '--%1'.")
                                      .arg(Written->Name)
                                      .toStdString());
        } else if (Written->Value) {
            Value = *Written->Value;
        } else if (I + 1 < AArguments.size()) {
            Value = AArguments[++I];
        } else {
            throw TUsageError(
                QStringLiteral("Missing value after '--%1'.").arg(Written->Name).toStdString());
        }
        Values.emplace_back(Option, Value);
    }
    if (!Given.contains(KRender))
        throw TUsageError("The option '--render FILE' is missing.");

    for (const auto& [Option, Value] : Values) {
        const QLatin1StringView Name = Option->Name;
        if (Name == KRender)
            Job.FileName = Value;
        else if (Name == KSize)
            ParseSize(Value, Job);
        else if (Name == KClear)
            Job.Steps.push_back({ true, {} });
        else if (Name == KAdd)
            Job.Steps.push_back({ false, Value.toStdString() });
        else if (Name == KAngle)
            Job.Angle = ParsePosition(KAngle, Value, MinAngle, MaxAngle);
        else if (Name == KShift)
            ParseShift(Value, Job);
        else if (Name == KHide)
            ParseHide(Value, Job);
        else if (Name == KStats)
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
        const bool ToStandardOutput = Job.FileName == KStandardOutput;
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
