// A slider's sweep as an animation, as a user gets it: `quorlane --render FILE.gif ... --sweep`
// run as a process without a display, its frames decoded by Qt's GIF reader and by ImageMagick
// and held against the stills of `--render` with the slider at each value; its refusals; a sweep
// cut short by the signals of a logout, Ctrl+C and a closed terminal; and its progress on a real
// terminal (a pseudo-terminal) and on nothing else.

#include "tests/support/SamePixels.h"
#include "tests/ui/SweepFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

namespace quorlane {

namespace {

using testing::SamePixels;
using namespace testing::sweep;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// The animation as ImageMagick composes it (-coalesce), and its delays by identify.
TAnimation ReadWithImageMagick(const QString& AFile, const QString& AFolder)
{
    TAnimation Animation;
    const QString Convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    const QString Identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    if (Convert.isEmpty() || Identify.isEmpty()) {
        qWarning("ImageMagick is not installed (scripts/debian-packages.txt lists it)");
        return Animation;
    }
    const QString Pattern = QDir(AFolder).filePath(QStringLiteral("magick-%04d.png"));
    if (Run(Convert, { AFile, QStringLiteral("-coalesce"), Pattern }).ExitCode != 0)
        return Animation;
    for (int I = 0;; ++I) {
        const QString Frame = QString::asprintf(qPrintable(Pattern), I);
        if (!QFile::exists(Frame))
            break;
        Animation.Frames.append(QImage(Frame));
        QFile::remove(Frame);
    }
    const TRun Delays
        = Run(Identify, { QStringLiteral("-format"), QStringLiteral("%T\\n"), AFile });
    for (const QByteArray& Delay : Delays.Out.split('\n'))
        if (!Delay.isEmpty())
            Animation.Delays.append(Delay.toInt() * 10);
    return Animation;
}

// A child's standard error on a terminal of its own: the far end of a pseudo-terminal, whose near
// end the test reads.
class TPseudoTerminal {
public:
    TPseudoTerminal()
    {
        if (::openpty(&FNear, &FFar, nullptr, nullptr, nullptr) == 0)
            ::fcntl(FNear, F_SETFL, ::fcntl(FNear, F_GETFL) | O_NONBLOCK);
    }
    ~TPseudoTerminal()
    {
        CloseFar();
        if (FNear >= 0)
            ::close(FNear);
    }
    TPseudoTerminal(const TPseudoTerminal&) = delete;
    TPseudoTerminal& operator=(const TPseudoTerminal&) = delete;

    [[nodiscard]] bool IsOpen() const noexcept { return FNear >= 0 && FFar >= 0; }
    void AttachAsStandardError(QProcess& AProcess)
    {
        const int Far = FFar;
        AProcess.setChildProcessModifier([Far] { ::dup2(Far, STDERR_FILENO); });
    }
    // Once the child has started: the child holds the only far end then.
    void CloseFar()
    {
        if (FFar >= 0)
            ::close(FFar);
        FFar = -1;
    }
    // Reads what has come, waiting up to AWait for more.
    QByteArray Read(std::chrono::milliseconds AWait)
    {
        pollfd Wait { FNear, POLLIN, 0 };
        ::poll(&Wait, 1, static_cast<int>(AWait.count()));
        QByteArray Text;
        char Buffer[4096];
        for (ssize_t Got; (Got = ::read(FNear, Buffer, sizeof Buffer)) > 0;)
            Text.append(Buffer, Got);
        return Text;
    }

private:
    int FNear = -1;
    int FFar = -1;
};

} // namespace

class TRenderSweepTest : public QObject, public testing::TProgramFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { Finish(); }
    void framesAreTheStills_data();
    void framesAreTheStills();
    void refuses_data();
    void refuses();
    void writesToStandardOutput();
    void aDiskThatFillsUpLeavesNoFile();
    void showsItsProgressOnATerminal();
    void anEndSignalLeavesNoFile_data();
    void anEndSignalLeavesNoFile();
};

void TRenderSweepTest::init()
{
    Start();
}

void TRenderSweepTest::framesAreTheStills_data()
{
    QTest::addColumn<QStringList>("Commands"); // without the sliders
    QTest::addColumn<QList<int>>("Sliders"); // angle, x shift, y shift beside the sweep
    QTest::addColumn<QString>("Sweep");
    QTest::addColumn<int>("FramesPerSecond"); // 0: not given
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QList<int>>("Values");
    QTest::addColumn<int>("Delay"); // ms

    // clang-format off
    QTest::newRow("--add 3000 --sweep angle=-3..3") << QStringList { "--add", "3000" } << QList<int> { 0, 0, 0 } << "angle=-3..3" << 0 << "sweep.gif" << QList<int> { -3, -2, -1, 0, 1, 2, 3 } << 100;
    QTest::newRow("--size 333x217 --shift 5,-4 --sweep angle=-45..45:15 --fps 25") << QStringList { "--size", "333x217", "--add", "2000" } << QList<int> { 0, 5, -4 } << "angle=-45..45:15" << 25 << "sweep.gif" << QList<int> { -45, -30, -15, 0, 15, 30, 45 } << 40;
    QTest::newRow("--angle 7 --shift 100,30 --sweep xshift=-300..-297 (the slider's end) --fps 3") << QStringList { "--add", "2000" } << QList<int> { 7, 100, 30 } << "xshift=-300..-297" << 3 << "sweep.gif" << QList<int> { -300, -299, -298, -297 } << 330;
    QTest::newRow("--hide original --sweep yshift=10..20:4 (not a whole number of steps) --fps 50") << QStringList { "--add", "2500", "--hide", "original" } << QList<int> { 3, 0, 0 } << "yshift=10..20:4" << 50 << "sweep.gif" << QList<int> { 10, 14, 18 } << 20;
    QTest::newRow("--hide transformed --sweep angle=0..2 (the frames alike)") << QStringList { "--add", "1500", "--hide", "transformed" } << QList<int> { 0, 0, 0 } << "angle=0..2" << 0 << "sweep.gif" << QList<int> { 0, 1, 2 } << 100;
    QTest::newRow("--add 100000 --sweep angle=-1..1 (nearly black)") << QStringList { "--add", "100000" } << QList<int> { 0, 0, 0 } << "angle=-1..1" << 0 << "sweep.gif" << QList<int> { -1, 0, 1 } << 100;
    QTest::newRow("--size 1x1 --sweep angle=44..45") << QStringList { "--size", "1x1", "--add", "5" } << QList<int> { 0, 0, 0 } << "angle=44..45" << 0 << "sweep.gif" << QList<int> { 44, 45 } << 100;
    QTest::newRow("--size 1501x120 (wide) --sweep xshift=-2..2:2") << QStringList { "--size", "1501x120", "--add", "4000" } << QList<int> { 10, 0, 0 } << "xshift=-2..2:2" << 0 << "sweep.gif" << QList<int> { -2, 0, 2 } << 100;
    QTest::newRow("a fresh start, SWEEP.GIF (the suffix in capitals)") << QStringList {} << QList<int> { 0, 0, 0 } << "angle=-45..45:45" << 0 << "SWEEP.GIF" << QList<int> { -45, 0, 45 } << 100;
    QTest::newRow("a name without a suffix") << QStringList { "--add", "500" } << QList<int> { 0, 0, 0 } << "yshift=299..300" << 0 << "sweep" << QList<int> { 299, 300 } << 100;
    // clang-format on
}

void TRenderSweepTest::framesAreTheStills()
{
    QFETCH(QStringList, Commands);
    QFETCH(QList<int>, Sliders);
    QFETCH(QString, Sweep);
    QFETCH(int, FramesPerSecond);
    QFETCH(QString, Name);
    QFETCH(QList<int>, Values);
    QFETCH(int, Delay);

    const auto SliderOptions = [](int AAngle, int AX, int AY) {
        return QStringList { QStringLiteral("--angle"), QString::number(AAngle),
            QStringLiteral("--shift"), QStringLiteral("%1,%2").arg(AX).arg(AY) };
    };
    const QString File = FFolder->filePath(Name);
    QStringList Arguments = QStringList { "--render", File } + Commands
        + SliderOptions(Sliders[0], Sliders[1], Sliders[2]) + QStringList { "--sweep", Sweep };
    if (FramesPerSecond != 0)
        Arguments << QStringLiteral("--fps") << QString::number(FramesPerSecond);
    const TRun Swept = Quorlane(Arguments);
    QVERIFY2(Swept.ExitCode == 0, Swept.Err.constData());
    // Standard error is a pipe here, not a terminal: no progress on it.
    QCOMPARE(Swept.Err, QByteArray());
    QVERIFY(ContentOf(File).startsWith("GIF89a"));

    const TAnimation ByQt = ReadWithQt(File);
    const TAnimation ByMagick = ReadWithImageMagick(File, FFolder->path());
    QCOMPARE(ByQt.Loops, -1);
    QCOMPARE(ByQt.Frames.size(), Values.size());
    QCOMPARE(ByMagick.Frames.size(), Values.size());
    QCOMPARE(ByQt.Delays, QList<int>(Values.size(), Delay));
    QCOMPARE(ByMagick.Delays, QList<int>(Values.size(), Delay));
    const char Swept0 = Sweep.front().toLatin1();
    for (qsizetype I = 0; I < Values.size(); ++I) {
        QList<int> At = Sliders;
        At[Swept0 == 'a' ? 0 : Swept0 == 'x' ? 1 : 2] = Values[I];
        const QString Still = FFolder->filePath(QStringLiteral("still.png"));
        const TRun Rendered = Quorlane(
            QStringList { "--render", Still } + Commands + SliderOptions(At[0], At[1], At[2]));
        QVERIFY2(Rendered.ExitCode == 0, Rendered.Err.constData());
        const QImage Expected(Still);
        QVERIFY2(SamePixels(ByQt.Frames[I], Expected), qPrintable(QString::number(Values[I])));
        QVERIFY2(SamePixels(ByMagick.Frames[I], Expected), qPrintable(QString::number(Values[I])));
    }
}

void TRenderSweepTest::refuses_data()
{
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QString>("Message"); // %1: the file
    QTest::addColumn<bool>("WithUsage");

    // clang-format off
    QTest::newRow("--sweep zoom=1..2") << QStringList { "--sweep", "zoom=1..2" } << "old.gif" << "--sweep: 'zoom' is not a slider: angle, xshift or yshift." << false;
    QTest::newRow("--sweep Angle=1..2 (in capitals)") << QStringList { "--sweep", "Angle=1..2" } << "old.gif" << "--sweep: 'Angle' is not a slider: angle, xshift or yshift." << false;
    QTest::newRow("--sweep angle") << QStringList { "--sweep", "angle" } << "old.gif" << "--sweep: 'angle' is not a sweep, such as angle=-10..10 or angle=-45..45:5." << false;
    QTest::newRow("--sweep angle=-10") << QStringList { "--sweep", "angle=-10" } << "old.gif" << "--sweep: 'angle=-10' is not a sweep, such as angle=-10..10 or angle=-45..45:5." << false;
    QTest::newRow("--sweep angle=x..3") << QStringList { "--sweep", "angle=x..3" } << "old.gif" << "--sweep: 'x' is not a valid integer value." << false;
    QTest::newRow("--sweep angle=1..3: (no step)") << QStringList { "--sweep", "angle=1..3:" } << "old.gif" << "--sweep: '' is not a valid integer value." << false;
    QTest::newRow("--sweep angle=-46..10") << QStringList { "--sweep", "angle=-46..10" } << "old.gif" << "The sweep of angle from -46 to 10 goes beyond the slider's range, -45 to 45." << false;
    QTest::newRow("--sweep yshift=0..301") << QStringList { "--sweep", "yshift=0..301" } << "old.gif" << "The sweep of yshift from 0 to 301 goes beyond the slider's range, -300 to 300." << false;
    QTest::newRow("--sweep angle=10..-10 (reversed)") << QStringList { "--sweep", "angle=10..-10" } << "old.gif" << "The sweep of angle from 10 to -10 runs backwards: give the smaller value first." << false;
    QTest::newRow("--sweep angle=5..5 (empty)") << QStringList { "--sweep", "angle=5..5" } << "old.gif" << "The sweep of angle from 5 to 5 in steps of 1 has one frame only: an animation needs two or more." << false;
    QTest::newRow("--sweep xshift=0..3:4 (one step too long)") << QStringList { "--sweep", "xshift=0..3:4" } << "old.gif" << "The sweep of xshift from 0 to 3 in steps of 4 has one frame only: an animation needs two or more." << false;
    QTest::newRow("--sweep angle=0..3:0") << QStringList { "--sweep", "angle=0..3:0" } << "old.gif" << "A sweep's step must be 1 or more, not 0." << false;
    QTest::newRow("--sweep angle=0..3:-1") << QStringList { "--sweep", "angle=0..3:-1" } << "old.gif" << "A sweep's step must be 1 or more, not -1." << false;
    QTest::newRow("--fps 0") << QStringList { "--sweep", "angle=0..3", "--fps", "0" } << "old.gif" << "--fps: '0' is not a number of frames per second from 1 to 50." << false;
    QTest::newRow("--fps 51") << QStringList { "--sweep", "angle=0..3", "--fps", "51" } << "old.gif" << "--fps: '51' is not a number of frames per second from 1 to 50." << false;
    QTest::newRow("--fps 2.5") << QStringList { "--sweep", "angle=0..3", "--fps", "2.5" } << "old.gif" << "--fps: '2.5' is not a number of frames per second from 1 to 50." << false;
    QTest::newRow("--fps without --sweep") << QStringList { "--fps", "10" } << "old.gif" << "--fps: only an animation (--sweep) has frames." << false;
    QTest::newRow("a .png name") << QStringList { "--sweep", "angle=0..1" } << "sweep.png" << "Cannot save the animation to '%1': a name ending in \".png\" names no animation format this program writes; use .gif." << false;
    QTest::newRow("a .gif.txt name") << QStringList { "--sweep", "angle=0..1" } << "sweep.gif.txt" << "Cannot save the animation to '%1': a name ending in \".txt\" names no animation format this program writes; use .gif." << false;
    QTest::newRow("--size 70000x10 (beyond GIF)") << QStringList { "--size", "70000x10", "--sweep", "angle=0..1" } << "old.gif" << "Cannot save the animation to '%1': a GIF animation is 1 to 65535 pixels wide and high, not 70000 x 10." << false;
    QTest::newRow("--size 0x10") << QStringList { "--size", "0x10", "--sweep", "angle=0..1" } << "old.gif" << "The drawing area has no size, so it has no picture." << false;
    QTest::newRow("--add x, then a good sweep") << QStringList { "--add", "x", "--sweep", "angle=0..1" } << "old.gif" << "'x' is not a valid integer value." << false;
    QTest::newRow("--sweep twice") << QStringList { "--sweep", "angle=0..1", "--sweep", "xshift=0..1" } << "old.gif" << "Option '--sweep' is given more than once." << true;
    QTest::newRow("--sweep without its value") << QStringList { "--sweep" } << "old.gif" << "Missing value after '--sweep'." << true;
    // clang-format on
}

void TRenderSweepTest::refuses()
{
    QFETCH(QStringList, Arguments);
    QFETCH(QString, Name);
    QFETCH(QString, Message);
    QFETCH(bool, WithUsage);

    const QString Old = FFolder->filePath(QStringLiteral("old.gif"));
    WriteFile(Old, "old");
    const QString File = FFolder->filePath(Name);
    const TRun Refused = Quorlane(QStringList { "--render", File } + Arguments);
    QCOMPARE(Refused.ExitCode, 1);
    QCOMPARE(Refused.Out, QByteArray());
    const QString Err = QString::fromLocal8Bit(Refused.Err);
    const QString Expected = QStringLiteral("quorlane: ")
        + (Message.contains(QStringLiteral("%1")) ? Message.arg(File) : Message)
        + QLatin1Char('\n');
    if (WithUsage)
        QVERIFY2(Err.startsWith(Expected + QStringLiteral("Usage: ")), qPrintable(Err));
    else
        QCOMPARE(Err, Expected);
    QCOMPARE(Contents(FFolder->path()), QStringList { QStringLiteral("old.gif") });
    QCOMPARE(ContentOf(Old), QByteArray("old"));
}

void TRenderSweepTest::writesToStandardOutput()
{
    const QStringList Commands { "--size", "201x99", "--add", "700", "--sweep", "angle=-4..4:2" };
    const QString File = FFolder->filePath(QStringLiteral("sweep.gif"));
    QCOMPARE(Quorlane(QStringList { "--render", File } + Commands).ExitCode, 0);
    const TRun Piped = Quorlane(QStringList { "--render", "-", "--stats" } + Commands);
    QVERIFY2(Piped.ExitCode == 0, Piped.Err.constData());
    QCOMPARE(Piped.Out, ContentOf(File));
    // The statistics keep out of the animation's way.
    QCOMPARE(Piped.Err.split('\n').size(), 5);
}

void TRenderSweepTest::aDiskThatFillsUpLeavesNoFile()
{
    const QString Old = FFolder->filePath(QStringLiteral("old.gif"));
    WriteFile(Old, "old");
    QProcess Child;
    Child.setProcessEnvironment(::quorlane::Terminal());
    // The disk is full once the file reaches 64 KiB: a write beyond fails as on a full disk, with
    // the signal it would send ignored.
    Child.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit Limit { 64 * 1024, 64 * 1024 };
        ::setrlimit(RLIMIT_FSIZE, &Limit);
    });
    Child.start(QStringLiteral(QUORLANE_BINARY),
        { "--render", Old, "--add", "10000", "--sweep", "angle=-45..45" });
    QVERIFY(Child.waitForFinished(60000));
    QCOMPARE(Child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Child.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(Child.readAllStandardError()),
        QStringLiteral("quorlane: Cannot save the animation to '%1': %2.\n")
            .arg(Old, QString::fromLocal8Bit(std::strerror(EFBIG))));
    QCOMPARE(Contents(FFolder->path()), QStringList { QStringLiteral("old.gif") });
    QCOMPARE(ContentOf(Old), QByteArray("old"));
}

void TRenderSweepTest::showsItsProgressOnATerminal()
{
    TPseudoTerminal Terminal;
    QVERIFY(Terminal.IsOpen());
    const QString File = FFolder->filePath(QStringLiteral("sweep.gif"));
    QProcess Child;
    Child.setProcessEnvironment(::quorlane::Terminal());
    Terminal.AttachAsStandardError(Child);
    Child.start(QStringLiteral(QUORLANE_BINARY),
        { "--render", File, "--size", "300x200", "--add", "2000", "--sweep", "angle=-45..45" });
    QVERIFY(Child.waitForStarted());
    Terminal.CloseFar();
    QByteArray Shown;
    while (!Child.waitForFinished(10))
        Shown += Terminal.Read(10ms);
    Shown += Terminal.Read(10ms);
    QCOMPARE(Child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Child.exitCode(), 0);
    QCOMPARE(Child.readAllStandardOutput(), QByteArray());
    // Rewritten in place as the frames go, and wiped at the end, so the prompt comes back clean.
    QVERIFY2(Shown.startsWith("\rquorlane: frame 1 of 91"), Shown.constData());
    QVERIFY2(Shown.contains("\rquorlane: frame 91 of 91"), Shown.constData());
    const QByteArray Wipe
        = '\r' + QByteArray(static_cast<int>(qstrlen("quorlane: frame 91 of 91")), ' ') + '\r';
    QVERIFY2(Shown.endsWith(Wipe), Shown.constData());
    QVERIFY(!Shown.contains('\n'));
    QCOMPARE(ReadWithQt(File).Frames.size(), 91);
}

void TRenderSweepTest::anEndSignalLeavesNoFile_data()
{
    QTest::addColumn<int>("Signal");
    QTest::addColumn<QString>("Name");

    QTest::newRow("SIGTERM replacing an animation") << SIGTERM << "old.gif";
    QTest::newRow("SIGINT replacing an animation") << SIGINT << "old.gif";
    QTest::newRow("SIGHUP (the terminal closed) replacing an animation") << SIGHUP << "old.gif";
    QTest::newRow("SIGTERM saving a new one") << SIGTERM << "new.gif";
}

void TRenderSweepTest::anEndSignalLeavesNoFile()
{
    QFETCH(int, Signal);
    QFETCH(QString, Name);

    const QString Old = FFolder->filePath(QStringLiteral("old.gif"));
    WriteFile(Old, "old");
    TPseudoTerminal Terminal;
    QVERIFY(Terminal.IsOpen());
    QProcess Child;
    QProcessEnvironment Environment = ::quorlane::Terminal();
    Environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUORLANE_NO_UNNAMED_FILES));
    // A sanitized build's run-time would insist on coming first.
    Environment.insert(QStringLiteral("ASAN_OPTIONS"),
        Environment.value(QStringLiteral("ASAN_OPTIONS"))
            + QStringLiteral(":verify_asan_link_order=0"));
    Child.setProcessEnvironment(Environment);
    Terminal.AttachAsStandardError(Child);
    // Seconds of frames: the signal comes in the middle of them.
    Child.start(QStringLiteral(QUORLANE_BINARY),
        { "--render", FFolder->filePath(Name), "--size", "2000x2000", "--add", "100000", "--sweep",
            "angle=-45..45" });
    QVERIFY(Child.waitForStarted());
    Terminal.CloseFar();
    QByteArray Shown;
    QVERIFY(QTest::qWaitFor(
        [&] {
            Shown += Terminal.Read(10ms);
            return Shown.contains("frame 2 of 91") || Child.state() != QProcess::Running;
        },
        60000));
    QVERIFY2(Child.state() == QProcess::Running, Shown.constData());
    // The frames go into a temporary file with a name, beside the target.
    const QStringList During = Contents(FFolder->path());
    QCOMPARE(During.size(), 2);
    QVERIFY2(
        During.filter(QRegularExpression(u"^"_s + QRegularExpression::escape(Name) + u"\\.\\w+$"_s))
                .size()
            == 1,
        qPrintable(During.join(u' ')));
    QCOMPARE(::kill(static_cast<pid_t>(Child.processId()), Signal), 0);
    QVERIFY(Child.waitForFinished(30000));
    // Ended by the signal, as it would have been without a save.
    QCOMPARE(Child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(Child.exitCode(), Signal);
    QCOMPARE(Contents(FFolder->path()), QStringList { QStringLiteral("old.gif") });
    QCOMPARE(ContentOf(Old), QByteArray("old"));
}

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    return quorlane::testing::RunWindowTests<quorlane::TRenderSweepTest>(AArgc, AArgv);
}

#include "RenderSweepTest.moc"
