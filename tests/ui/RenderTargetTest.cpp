// Where `quorlane --render` writes its picture and its statistics: files it replaces or keeps,
// standard output, FIFOs and devices, and outputs that fail.

#include "tests/support/SamePixels.h"
#include "tests/ui/RenderFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlane {

namespace {

using testing::SamePixels;
using namespace testing::render;

} // namespace

// Runs the built program as a child process against targets of many kinds and judges it from
// outside, by its exit code, its two output streams and what is left in the folder. Qt Test pairs
// a slot ending in _data with the slot of the same name without it: the first lays out rows by
// column name, the second fetches them by that name and runs once for a row. The folder behind
// FFolder is the state that the steps of a row share; a usual row fills it, runs the program, then
// lists it again to catch stray or lost files.
class TRenderTargetTest : public QObject, public testing::TProgramFixture {
    Q_OBJECT

private slots:
    void init() { Start(); }
    void cleanup() { Finish(); }
    void keepsTheTargetWhenItCannotSave_data();
    void keepsTheTargetWhenItCannotSave();
    void writesToStandardOutput();
    void writesIntoWhatIsNoRegularFile_data();
    void writesIntoWhatIsNoRegularFile();
    void neverReplacesADevice();
    void replacesAFileWithTheLongestName_data();
    void replacesAFileWithTheLongestName();
    void statisticsThatCannotBeWrittenLeaveNoPicture_data();
    void statisticsThatCannotBeWrittenLeaveNoPicture();
    void failsWhenStandardOutputFails_data();
    void failsWhenStandardOutputFails();
};

void TRenderTargetTest::keepsTheTargetWhenItCannotSave_data()
{
    // Target is relative to the test's folder, and %1 in Message stands for its full path. A
    // Message that ends in a full stop is the whole text; one that ends in a colon and a blank is
    // a beginning, as the system's reason follows it.
    QTest::addColumn<QString>("Target");
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<QString>("Message");

    // clang-format off
    QTest::newRow("a folder that is not there") << "missing/picture.png" << QStringList {} << "Cannot save the picture to '%1': ";
    QTest::newRow("a folder in the way") << "folder" << QStringList {} << "Cannot save the picture to '%1': ";
    QTest::newRow("a picture there before, a bad count") << "before.png" << QStringList { "--add", "x" } << "'x' is not a valid integer value.";
    // The formats' own limits, told before any point is added (the bad count is never read).
    QTest::newRow("PNG, 1000001 pixels wide") << "wide.png" << QStringList { "--size", "1000001x1", "--add", "x" } << "Cannot save the picture to '%1': a PNG picture is at most 1000000 pixels wide and 1000000 high, and this one is 1000001 x 1.";
    QTest::newRow("a picture there before, PNG, 1000001 pixels high") << "before.png" << QStringList { "--size", "1x1000001" } << "Cannot save the picture to '%1': a PNG picture is at most 1000000 pixels wide and 1000000 high, and this one is 1 x 1000001.";
    QTest::newRow("JPEG, 65501 pixels wide") << "wide.jpg" << QStringList { "--size", "65501x1", "--add", "x" } << "Cannot save the picture to '%1': a JPEG picture is at most 65500 pixels wide and 65500 high, and this one is 65501 x 1.";
    // A row of 24-bit pixels takes 16777215 * 3 = 50331645 bytes, rounded up to a multiple of 4 as
    // BMP wants: 50331648. Times 43, plus 54 bytes of headers, that is 2164260918. With 42 rows it
    // would be 2113929270, still under the limit, so 43 is the lowest height that passes it at
    // this width.
    QTest::newRow("BMP, a file beyond 2^31 - 1 bytes") << "huge.bmp" << QStringList { "--size", "16777215x43", "--add", "x" } << "Cannot save the picture to '%1': a BMP file holds at most 2147483647 bytes, and a picture of 16777215 x 43 pixels takes 2164260918.";
    QTest::newRow("an unknown suffix") << "notes.txt" << QStringList { "--add", "x" } << "Cannot save the picture to '%1': a name ending in \".txt\" names no picture format this program writes; use .png, .jpg, .jpeg or .bmp.";
    // clang-format on
}

void TRenderTargetTest::keepsTheTargetWhenItCannotSave()
{
    QFETCH(QString, Target);
    QFETCH(QStringList, Arguments);
    QFETCH(QString, Message);

    QVERIFY(QDir(FFolder->path()).mkdir(QStringLiteral("folder")));
    QFile Before(FFolder->filePath(QStringLiteral("before.png")));
    QVERIFY(Before.open(QIODevice::WriteOnly) && Before.write("old") == 3);
    Before.close();
    // Taken before the run and compared after it, the listing shows a file left behind as well as
    // one that has gone.
    const QStringList Was
        = QDir(FFolder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);

    const QString File = FFolder->filePath(Target);
    const TRun Refused = Run(QStringList { "--render", File, "--stats" } + Arguments);
    QCOMPARE(Refused.ExitCode, 1);
    QCOMPARE(Refused.Out, QByteArray());
    const QString Err = QString::fromLocal8Bit(Refused.Err);
    QVERIFY2(Err.startsWith(QStringLiteral("quorlane: ")
                 + (Message.contains(QStringLiteral("%1")) ? Message.arg(File) : Message)),
        qPrintable(Err));
    // Nothing but the message: no library's noise about the format.
    if (Message.endsWith(QLatin1Char('.')))
        QCOMPARE(Err,
            QStringLiteral("quorlane: ")
                + (Message.contains(QStringLiteral("%1")) ? Message.arg(File) : Message)
                + QLatin1Char('\n'));
    QVERIFY2(Err.endsWith(QLatin1Char('\n')) && Err.count(QLatin1Char('\n')) == 1, qPrintable(Err));
    QCOMPARE(QDir(FFolder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), Was);
    // The listing above does not look into folders, so a file left inside the one in the way needs
    // a check of its own.
    QVERIFY(QDir(FFolder->filePath(QStringLiteral("folder"))).isEmpty());
    QVERIFY(Before.open(QIODevice::ReadOnly));
    QCOMPARE(Before.readAll(), QByteArray("old"));
}

void TRenderTargetTest::writesToStandardOutput()
{
    const QStringList Commands { "--size", "301x199", "--add", "2500", "--angle", "-9", "--stats" };
    const QString File = FFolder->filePath(QStringLiteral("rendered.png"));
    const TRun ToFile = Run(QStringList { "--render", File } + Commands);
    QCOMPARE(ToFile.ExitCode, 0);
    const TRun Piped = Run(QStringList { "--render", "-" } + Commands);
    QVERIFY2(Piped.ExitCode == 0, Piped.Err.constData());

    QImage FromPipe;
    QVERIFY(FromPipe.loadFromData(Piped.Out, "PNG"));
    QVERIFY(SamePixels(FromPipe, QImage(File)));
    QCOMPARE(FromPipe.dotsPerMeterX(), QImage(File).dotsPerMeterX());
    // The statistics keep out of the picture's way.
    QCOMPARE(Lines(Piped.Err), Lines(ToFile.Out));
    // Two empty lists would be equal too; the count of four proves that there were statistics to
    // compare.
    QCOMPARE(Lines(Piped.Err).size(), 4);
}

void TRenderTargetTest::writesIntoWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("Target");

    QTest::newRow("a FIFO, read by cat") << "fifo";
    QTest::newRow("/dev/stdout appended to a log (>>)") << "append";
    QTest::newRow("/dev/stdout into a pipe (| wc -c)") << "pipe";
}

void TRenderTargetTest::writesIntoWhatIsNoRegularFile()
{
    QFETCH(QString, Target);

    const QStringList Commands { "--add", "1000", "--angle", "3" };
    const QString Plain = FFolder->filePath(QStringLiteral("plain.png"));
    QCOMPARE(Run(QStringList { "--render", Plain } + Commands).ExitCode, 0);
    QFile PlainFile(Plain);
    QVERIFY(PlainFile.open(QIODevice::ReadOnly));
    // The bytes of a plain file are the yardstick: the three targets must receive exactly these,
    // not just an equal image.
    const QByteArray Picture = PlainFile.readAll();

    QProcess Process;
    Process.setProcessEnvironment(Terminal());
    QProcess Cat;
    QString File = QStringLiteral("/dev/stdout");
    const QString Log = FFolder->filePath(QStringLiteral("app.log"));
    if (Target == u"fifo") {
        File = FFolder->filePath(QStringLiteral("pipe.png"));
        // The FIFO must exist before cat and the program open it. Opening a FIFO blocks until its
        // other end is open too, so cat waits there for the program to start writing.
        QCOMPARE(::mkfifo(QFile::encodeName(File).constData(), 0600), 0);
        Cat.start(QStringLiteral("cat"), { File });
        QVERIFY(Cat.waitForStarted());
    } else if (Target == u"append") {
        QFile Head(Log);
        QVERIFY(Head.open(QIODevice::WriteOnly) && Head.write("head\n") == 5);
        Head.close();
        // What a shell's >> does: the child's standard output is opened for appending. The line
        // already in the log shows later whether the program truncated the file through
        // /dev/stdout.
        Process.setStandardOutputFile(Log, QIODevice::Append);
    }
    Process.start(QStringLiteral(QUORLANE_BINARY), QStringList { "--render", File } + Commands);
    QVERIFY(Process.waitForFinished(60000));
    const QByteArray Err = Process.readAllStandardError();
    QVERIFY2(
        Process.exitStatus() == QProcess::NormalExit && Process.exitCode() == 0, Err.constData());
    QCOMPARE(Err, QByteArray());

    if (Target == u"fifo") {
        QVERIFY(Cat.waitForFinished(10000));
        QCOMPARE(Cat.readAllStandardOutput(), Picture);
        struct stat Status { };
        QCOMPARE(::stat(QFile::encodeName(File).constData(), &Status), 0);
        QVERIFY(S_ISFIFO(Status.st_mode));
        // Without QDir::System the listing would pass over the FIFO. The two names, in QDir's
        // order by name, leave no room for a temporary file beside them.
        QCOMPARE(
            QDir(FFolder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
            QStringList({ QStringLiteral("pipe.png"), QStringLiteral("plain.png") }));
    } else if (Target == u"append") {
        QFile Appended(Log);
        QVERIFY(Appended.open(QIODevice::ReadOnly));
        QCOMPARE(Appended.readAll(), QByteArray("head\n") + Picture);
    } else {
        QCOMPARE(Process.readAllStandardOutput(), Picture);
    }
}

void TRenderTargetTest::neverReplacesADevice()
{
    // Devices made in a folder of this test's own, under a file system that only a mount
    // namespace of its own sees: the machine's devices are never touched.
    if (::geteuid() != 0)
        QSKIP("making devices needs the superuser");
    const QString Devices = FFolder->filePath(QStringLiteral("dev"));
    QVERIFY(QDir().mkpath(Devices));
    // In the script $1 is the folder and $2 the program. Exit code 77 stands for a setup that
    // failed; the program's own codes are printed by echo instead, so the two cannot be confused.
    // The loop then checks that both names are still character devices of size 0, and ls -A, which
    // shows hidden names too, would reveal a temporary file.
    const QString Script = QStringLiteral(
        "mount -t tmpfs tmpfs \"$1\" || exit 77\n"
        "mknod -m 666 \"$1/null\" c 1 3 && mknod -m 666 \"$1/full\" c 1 7 || exit 77\n"
        "\"$2\" --render \"$1/null\" --add 1000; echo \"null $?\"\n"
        "\"$2\" --render \"$1/full\" --add 1000; echo \"full $?\"\n"
        "for d in null full; do [ -c \"$1/$d\" ] && [ ! -s \"$1/$d\" ] && echo \"$d device\"; "
        "done\n"
        "ls -A \"$1\"\n");
    QProcess Namespace;
    Namespace.setProcessEnvironment(Terminal());
    // Private propagation keeps the mount from spreading to the namespace the test runs in. The
    // second sh is the script's $0, so that Devices becomes $1 and the binary $2.
    Namespace.start(QStringLiteral("unshare"),
        { "--mount", "--propagation", "private", "sh", "-c", Script, "sh", Devices,
            QStringLiteral(QUORLANE_BINARY) });
    if (!Namespace.waitForStarted())
        QSKIP("no unshare");
    QVERIFY(Namespace.waitForFinished(60000));
    if (Namespace.exitCode() == 77 || Namespace.exitStatus() != QProcess::NormalExit)
        QSKIP(qPrintable(QStringLiteral("no mount namespace of its own here: ")
            + QString::fromLocal8Bit(Namespace.readAllStandardError())));
    const QString Err = QString::fromLocal8Bit(Namespace.readAllStandardError());
    const QString Expected
        = QStringLiteral("null 0\nfull 1\nnull device\nfull device\nfull\nnull\n");
    QCOMPARE(QString::fromLocal8Bit(Namespace.readAllStandardOutput()), Expected);
    // The full device says so, as a shell's redirection into it would. (Before it, libpng's own
    // word on the failed write, which Qt lets it print.)
    const QString Full = QStringLiteral("quorlane: Cannot save the picture to '%1/full': %2.\n")
                             .arg(Devices, qt_error_string(ENOSPC));
    QVERIFY2(Err.endsWith(Full) && Err.count(QStringLiteral("quorlane:")) == 1, qPrintable(Err));
    // Outside the namespace the folder is as it was.
    QVERIFY(QDir(Devices).isEmpty());
}

void TRenderTargetTest::replacesAFileWithTheLongestName_data()
{
    QTest::addColumn<QString>("Name");

    // 251 letters and the 4 characters of .png fill the 255 bytes that common Linux file systems
    // allow a name. A temporary file named by adding to the target's name would be too long here.
    QTest::newRow("255 bytes") << QString(251, QLatin1Char('a')) + QStringLiteral(".png");
    // U+6F22 takes 3 bytes in UTF-8, so the name has 83 * 3 + 4 = 253 bytes, and an 84th such
    // character would make 256. Counted in characters it is just 87 long, far from any limit.
    QTest::newRow("83 CJK characters, 253 bytes")
        << QString(83, QChar(0x6F22)) + QStringLiteral(".png");
}

void TRenderTargetTest::replacesAFileWithTheLongestName()
{
    QFETCH(QString, Name);

    const QString File = FFolder->filePath(Name);
    QCOMPARE(Run({ "--render", File }).ExitCode, 0);
    const TRun Again = Run({ "--render", File, "--add", "500" });
    QVERIFY2(Again.ExitCode == 0, Again.Err.constData());
    QCOMPARE(Again.Err, QByteArray());
    QCOMPARE(QDir(FFolder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
        QStringList { Name });
    const QString Other = FFolder->filePath(QStringLiteral("other.png"));
    QCOMPARE(Run({ "--render", Other, "--add", "500" }).ExitCode, 0);
    // Equal to a picture written under a new name, so the second run's picture took the place of
    // the first.
    QVERIFY(SamePixels(QImage(File), QImage(Other)));
}

void TRenderTargetTest::statisticsThatCannotBeWrittenLeaveNoPicture_data()
{
    QTest::addColumn<bool>("Closed"); // standard output closed, or a full disk (/dev/full)
    QTest::addColumn<bool>("Before"); // a picture there before
    QTest::addColumn<int>("Error");
    QTest::addColumn<QStringList>("Sweep");

    const QStringList Still;
    const QStringList Sweep { "--sweep", "angle=0..3" };
    QTest::newRow("> /dev/full, a new picture") << false << false << ENOSPC << Still;
    QTest::newRow("> /dev/full, a picture there before") << false << true << ENOSPC << Still;
    QTest::newRow(">&- (closed), a new picture") << true << false << EBADF << Still;
    QTest::newRow(">&- (closed), a picture there before") << true << true << EBADF << Still;
    QTest::newRow("--sweep > /dev/full, a new animation") << false << false << ENOSPC << Sweep;
    QTest::newRow("--sweep >&- (closed), an animation there before")
        << true << true << EBADF << Sweep;
}

void TRenderTargetTest::statisticsThatCannotBeWrittenLeaveNoPicture()
{
    QFETCH(bool, Closed);
    QFETCH(bool, Before);
    QFETCH(int, Error);
    QFETCH(QStringList, Sweep);

    const QString Name = Sweep.isEmpty() ? QStringLiteral("s.png") : QStringLiteral("s.gif");
    const QString File = FFolder->filePath(Name);
    if (Before) {
        QFile Old(File);
        QVERIFY(Old.open(QIODevice::WriteOnly) && Old.write("old") == 3);
    }
    QProcess Process;
    Process.setProcessEnvironment(Terminal());
    // The modifier runs in the child after its standard streams are set up and before the program
    // starts, so the program finds descriptor 1 closed. The next file it opens could get that
    // lowest free number, and the statistics would then go into that file; the expected EBADF
    // rules this out.
    if (Closed)
        Process.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
    else
        Process.setStandardOutputFile(QStringLiteral("/dev/full"));
    Process.start(QStringLiteral(QUORLANE_BINARY),
        QStringList { "--render", File, "--add", "100", "--stats" } + Sweep);
    QVERIFY(Process.waitForFinished(60000));
    QCOMPARE(Process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Process.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(Process.readAllStandardError()),
        QStringLiteral("quorlane: Cannot write the statistics: %1.\n")
            .arg(QString::fromLocal8Bit(std::strerror(Error))));
    const QStringList Left
        = QDir(FFolder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    // A failed run leaves the folder as it was: the old file alone, or nothing if there was none.
    QCOMPARE(Left, Before ? QStringList { Name } : QStringList());
    if (Before) {
        QFile Kept(File);
        QVERIFY(Kept.open(QIODevice::ReadOnly));
        QCOMPARE(Kept.readAll(), QByteArray("old"));
    }
}

void TRenderTargetTest::failsWhenStandardOutputFails_data()
{
    QTest::addColumn<bool>("ClosedPipe");
    QTest::addColumn<int>("Error");

    QTest::newRow("a pipe whose reader has gone") << true << EPIPE;
    QTest::newRow("a full disk (/dev/full)") << false << ENOSPC;
}

void TRenderTargetTest::failsWhenStandardOutputFails()
{
    QFETCH(bool, ClosedPipe);
    QFETCH(int, Error);

    QProcess Process;
    Process.setProcessEnvironment(Terminal());
    if (ClosedPipe) {
        // The child's standard output is the writing end of a pipe that nobody reads.
        Process.setChildProcessModifier([] {
            // Once the child drops the reading end, no reader is left, and the copy on descriptor
            // 1 is the writing end that remains. Between fork and exec just plain system calls
            // like these belong here.
            int Ends[2];
            if (::pipe(Ends) == 0) {
                ::dup2(Ends[1], STDOUT_FILENO);
                ::close(Ends[0]);
                ::close(Ends[1]);
            }
        });
    } else {
        Process.setStandardOutputFile(QStringLiteral("/dev/full"));
    }
    Process.start(
        QStringLiteral(QUORLANE_BINARY), { "--render", "-", "--add", "20000", "--stats" });
    QVERIFY(Process.waitForFinished(60000));
    // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process. A
    // normal exit with code 1 shows that the program met EPIPE as an error it could report.
    QCOMPARE(Process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Process.exitCode(), 1);
    // The system's reason in the user's language; the message box's full stop may follow it.
    const QString Err = QString::fromLocal8Bit(Process.readAllStandardError());
    QVERIFY2(Err.startsWith(QStringLiteral("quorlane: Cannot write to standard output: ")
                 + QString::fromLocal8Bit(std::strerror(Error))),
        qPrintable(Err));
    // --stats was asked for as well, yet the single line leaves no room for statistics, which go
    // to standard error when the picture goes to standard output.
    QVERIFY2(Err.endsWith(QLatin1Char('\n')) && Err.count(QLatin1Char('\n')) == 1, qPrintable(Err));
}

} // namespace quorlane

// The .moc file included below holds the meta-object code that Q_OBJECT calls for; it comes after
// the class because it needs the full definition, and Qt Test finds the slots through it.
int main(int AArgc, char** AArgv)
{
    return quorlane::testing::RunWindowTests<quorlane::TRenderTargetTest>(AArgc, AArgv);
}

#include "RenderTargetTest.moc"
