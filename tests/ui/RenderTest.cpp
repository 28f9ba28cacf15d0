// `quorlane --render` as a user runs it: the built program, started with the display taken out of
// its environment, against the real window in this process (offscreen) after the same commands on
// a drawing area of the same size. The picture must be the window's "Copy Picture" pixel for pixel,
// with the resolution of its "Save Picture…", and --stats the boxes' texts.

#include "platform/qt/Panel.h"
#include "tests/support/SamePixels.h"
#include "tests/ui/WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlane {

namespace {

using testing::SamePixels;

using namespace std::chrono_literals;

// The environment of a plain terminal: no display, no platform, whatever else the session has.
QProcessEnvironment Terminal()
{
    // A child inherits its parent's environment, and this process has a platform of its own for
    // the offscreen window, so these names are taken out rather than passed on. A test that wants
    // one back inserts it into the result, as isTheSameOnAnyDesktop() does.
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    for (const char* Name : { "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY" })
        Environment.remove(QString::fromLatin1(Name));
    return Environment;
}

// What a run left behind. ExitCode stays -1 when the program did not start, ran out of time or
// crashed, so a comparison with 0 or 1 fails for each of these.
struct TRun {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

// Runs the program to its end and collects both streams as they came. QProcess keeps reading them
// while it waits, so a picture on standard output larger than a pipe's buffer does not block the
// child. The default environment is made anew at each call.
TRun Run(const QStringList& AArguments, const QProcessEnvironment& AEnvironment = Terminal())
{
    QProcess Process;
    Process.setProcessEnvironment(AEnvironment);
    Process.start(QStringLiteral(QUORLANE_BINARY), AArguments);
    TRun Result;
    if (!Process.waitForStarted() || !Process.waitForFinished(120000)) {
        // A child that is still running is killed and waited for, since a QProcess should not be
        // destroyed before its process has ended. The caller gets the empty result with code -1.
        Process.kill();
        Process.waitForFinished();
        qWarning("quorlane did not run to its end: %s", qPrintable(Process.errorString()));
        return Result;
    }
    // After a crash exitCode() means nothing, so the -1 stays, while the output is still handed
    // over for the failure message.
    if (Process.exitStatus() == QProcess::NormalExit)
        Result.ExitCode = Process.exitCode();
    Result.Out = Process.readAllStandardOutput();
    Result.Err = Process.readAllStandardError();
    return Result;
}

// Breaks a stream into lines that can be compared with a list of texts. The line end after the
// last text would otherwise add an empty entry: four lines, each with its line end, give 4 entries
// and not 5. Empty lines in the middle vanish as well.
QStringList Lines(const QByteArray& AText)
{
    return QString::fromLocal8Bit(AText).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Sets the program against the window. The picture tests run the program first, as a child that
// writes into FFolder, then replay the same arguments on the form that Open() made in this
// process, and compare pixels, resolution and statistics. The other tests need just the child and
// the folder: they look at its exit code, its streams and the files it left. Qt Test calls init()
// before and cleanup() after each row, so a row starts with a new window and an empty folder.
class TRenderTest : public QObject, public testing::TWindowFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void isTheWindowsPicture_data();
    void isTheWindowsPicture();
    void refuses_data();
    void refuses();
    void refusesWithoutItsFile();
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
    void showsTheUsersTextButNeverObeysIt_data();
    void showsTheUsersTextButNeverObeysIt();
    void failsWhenStandardOutputFails_data();
    void failsWhenStandardOutputFails();
    void statisticsFollowTheLocale_data();
    void statisticsFollowTheLocale();
    void loadsNoPlatformPlugin();
    void isTheSameOnAnyDesktop_data();
    void isTheSameOnAnyDesktop();

private:
    // Works the window as the command line AArguments asks, after a resize of the window that
    // gives its drawing area the size of --size; false when the window cannot take that size.
    [[nodiscard]] bool DoInTheWindow(const QStringList& AArguments);
    [[nodiscard]] bool ResizeAreaTo(const QSize& ASize);
    // The window's picture as "Copy Picture" gives it, and as "Save Picture…" writes it.
    [[nodiscard]] QImage Copied();
    [[nodiscard]] QImage Saved();

    // Made anew by init() and removed by cleanup(), so no row sees another's files. The optional
    // lets these two decide when QTemporaryDir's constructor creates the folder and its destructor
    // removes it.
    std::optional<QTemporaryDir> FFolder;
};

void TRenderTest::init()
{
    FFolder.emplace();
    QVERIFY(FFolder->isValid());
    QVERIFY(Open());
    // The progress dialog changes nothing the picture shows; kept away, a long add is one step.
    FForm->SetProgressDelay(std::chrono::hours(1));
}

void TRenderTest::cleanup()
{
    Close();
    FFolder.reset();
}

// Grows or shrinks the window by what the area lacks, taking the parts around the area to keep
// their size. From 500x500 to 301x199 the difference is -199 x -301.
bool TRenderTest::ResizeAreaTo(const QSize& ASize)
{
    auto* Area = Control<TPanel>(QStringLiteral("Panel2"));
    const QSize Missing = ASize - Area->Inside().size();
    FForm->resize(FForm->size() + Missing);
    // The layout follows the resize through events, so the size is awaited and not read at once.
    // If the window is held back by limits of its own, the wait runs out after 5 seconds and gives
    // false.
    return QTest::qWaitFor([&] { return Area->Inside().size() == ASize; }, 5000);
}

// Replays on the controls what the program does with its arguments. --size is looked up first,
// wherever it stands, because the area must have its size before a point is added; without it the
// area is 500x500. The arguments have to be complete: a value after each option that takes one,
// and two numbers in a size or a shift.
bool TRenderTest::DoInTheWindow(const QStringList& AArguments)
{
    const qsizetype SizeAt = AArguments.indexOf(QStringLiteral("--size"));
    QSize Size(500, 500);
    if (SizeAt >= 0) {
        const QStringList Sides = AArguments[SizeAt + 1].split(QLatin1Char('x'));
        Size = QSize(Sides[0].toInt(), Sides[1].toInt());
    }
    if (!ResizeAreaTo(Size))
        return false;
    for (qsizetype I = 0; I < AArguments.size(); ++I) {
        const QString& Option = AArguments[I];
        if (Option == u"--clear")
            ClearAll();
        else if (Option == u"--add")
            AddRandom(AArguments[++I]);
        else if (Option == u"--angle")
            Control<QSlider>(QStringLiteral("TrackBarAngle"))->setValue(AArguments[++I].toInt());
        else if (Option == u"--shift") {
            // 13,-4 sets X to 13 and Y to -4. A slider holds a value beyond its range at the
            // nearest end, and the rows with 1000 and -1000 expect the same of the program.
            const QStringList Shifts = AArguments[++I].split(QLatin1Char(','));
            Control<QSlider>(QStringLiteral("TrackBarX"))->setValue(Shifts[0].toInt());
            Control<QSlider>(QStringLiteral("TrackBarY"))->setValue(Shifts[1].toInt());
        } else if (Option == u"--hide") {
            // A click toggles the box, so hiding the same layer twice would show it again; the
            // rows name a layer once at most. A value other than original goes to CheckBox2.
            const QString Layer = AArguments[++I];
            QTest::mouseClick(
                Control<QCheckBox>(Layer == u"original" ? QStringLiteral("CheckBox1")
                                                        : QStringLiteral("CheckBox2")),
                Qt::LeftButton);
        }
    }
    return true;
}

QImage TRenderTest::Copied()
{
    // Emptied first, so that a copy that does nothing yields a null image rather than the picture
    // of an earlier call.
    QGuiApplication::clipboard()->clear();
    FForm->findChild<QAction*>(QStringLiteral("CopyPicture"))->trigger();
    return QGuiApplication::clipboard()->image();
}

QImage TRenderTest::Saved()
{
    const QString File = FFolder->filePath(QStringLiteral("window.png"));
    // Gives the form the name to save under, in place of a person's answer. The path is captured
    // by value, so the function does not depend on a local variable that is gone once Saved()
    // returns.
    FForm->SetFileNameQuery([File] { return File; });
    FForm->findChild<QAction*>(QStringLiteral("SavePicture"))->trigger();
    return QImage(File);
}

void TRenderTest::isTheWindowsPicture_data()
{
    // Commands go unchanged to the program and to DoInTheWindow(), so a row needs options that
    // both carry out; an option unknown to DoInTheWindow() would be passed over without a word.
    QTest::addColumn<QStringList>("Commands");

    // clang-format off
    QTest::newRow("a fresh start") << QStringList {};
    QTest::newRow("--add 1000") << QStringList { "--add", "1000" };
    // The smallest area that gives a picture; refuses_data() has the sizes with a side of 0.
    QTest::newRow("--size 1x1 --add 5") << QStringList { "--size", "1x1", "--add", "5" };
    QTest::newRow("--size 2x2 --add 5 --angle 45") << QStringList { "--size", "2x2", "--add", "5", "--angle", "45" };
    QTest::newRow("--size 333x217 (odd) --add 2000 --angle 7") << QStringList { "--size", "333x217", "--add", "2000", "--angle", "7" };
    QTest::newRow("--size 1501x120 (wide) --add 5000 --shift 13,-4") << QStringList { "--size", "1501x120", "--add", "5000", "--shift", "13,-4" };
    QTest::newRow("--size 120x900 (tall) --add 3000 --angle -30") << QStringList { "--size", "120x900", "--add", "3000", "--angle", "-30" };
    QTest::newRow("--add 100000 --angle 3") << QStringList { "--add", "100000", "--angle", "3" };
    // The 300 points added first must be gone from picture and statistics alike, and the 400 added
    // after the second --clear must be there.
    QTest::newRow("--clear --add 300 --clear --add 400") << QStringList { "--clear", "--add", "300", "--clear", "--add", "400" };
    QTest::newRow("--add 500 --clear") << QStringList { "--add", "500", "--clear" };
    QTest::newRow("--add 0") << QStringList { "--add", "0" };
    // Leading blanks and the $ are accepted, while refuses_data() has '25 ', with its trailing
    // blank, turned down.
    QTest::newRow("--add '  $19' (the count box's conversion)") << QStringList { "--add", "  $19" };
    // From -45 to 45 in steps of 5 makes 19 rows, with 0 among them. addRow() puts the angle into
    // the row's name, so a failure tells which one it was.
    for (int Degrees = -45; Degrees <= 45; Degrees += 5)
        QTest::addRow("--add 1500 --angle %d", Degrees) << QStringList { "--add", "1500", "--angle", QString::number(Degrees) };
    QTest::newRow("--add 1500 --shift 300,300") << QStringList { "--add", "1500", "--shift", "300,300" };
    QTest::newRow("--add 1500 --shift -300,-300") << QStringList { "--add", "1500", "--shift", "-300,-300" };
    QTest::newRow("--add 1500 --shift 300,-300 --angle 10") << QStringList { "--add", "1500", "--shift", "300,-300", "--angle", "10" };
    QTest::newRow("--add 1500 --angle 90 (as far as the slider goes)") << QStringList { "--add", "1500", "--angle", "90" };
    // The lowest int still converts, here with toInt() as in the program, and is then held at the
    // slider's lower end. One less would not fit an int, and toInt() would give 0.
    QTest::newRow("--add 1500 --angle -2147483648") << QStringList { "--add", "1500", "--angle", "-2147483648" };
    QTest::newRow("--add 1500 --shift 1000,-1000 (as far as the sliders go)") << QStringList { "--add", "1500", "--shift", "1000,-1000" };
    QTest::newRow("--add 1500 --angle 10 --hide original") << QStringList { "--add", "1500", "--angle", "10", "--hide", "original" };
    QTest::newRow("--add 1500 --angle 10 --hide transformed") << QStringList { "--add", "1500", "--angle", "10", "--hide", "transformed" };
    QTest::newRow("--add 1500 --hide original --hide transformed (both, as the window can)") << QStringList { "--add", "1500", "--hide", "original", "--hide", "transformed" };
    QTest::newRow("--size 640x480 --add 4000 --angle 2 --shift 5,5") << QStringList { "--size", "640x480", "--add", "4000", "--angle", "2", "--shift", "5,5" };
    // clang-format on
}

// Runs the program, then the window, with the same commands. The comparison rests on --add giving
// the same points in both, so each has to begin from a fresh start: a new process there, a new
// window from init() here.
void TRenderTest::isTheWindowsPicture()
{
    QFETCH(QStringList, Commands);

    const QString File = FFolder->filePath(QStringLiteral("rendered.png"));
    const TRun Rendered = Run(QStringList { "--render", File, "--stats" } + Commands);
    QVERIFY2(Rendered.ExitCode == 0, Rendered.Err.constData());
    QVERIFY2(Rendered.Err.isEmpty(), Rendered.Err.constData());
    QImage Picture;
    QVERIFY(Picture.load(File, "PNG"));

    QVERIFY(DoInTheWindow(Commands));
    // A message from the window would mean that it refused a command which the program carried
    // out.
    QVERIFY(FMessages.isEmpty());
    QVERIFY(SamePixels(Picture, Copied()));
    // Copying and saving are two ways out of the window, so both are compared. The resolution is
    // taken from the saved file, as that is what the program's file stands beside.
    const QImage Window = Saved();
    QVERIFY(SamePixels(Picture, Window));
    QCOMPARE(Picture.dotsPerMeterX(), Window.dotsPerMeterX());
    QCOMPARE(Picture.dotsPerMeterY(), Window.dotsPerMeterY());
    // Text against text, so the number format must agree as well as the numbers.
    QCOMPARE(Lines(Rendered.Out), Statistics());
}

void TRenderTest::refuses_data()
{
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<QString>("Message");
    // Tells two kinds of refusal apart: a command line that cannot be parsed is followed by the
    // usage text, while a value that is read and found wrong is not.
    QTest::addColumn<bool>("WithUsage");

    // clang-format off
    QTest::newRow("--add abc") << QStringList { "--add", "abc" } << "'abc' is not a valid integer value." << false;
    QTest::newRow("--add ''") << QStringList { "--add", "" } << "'' is not a valid integer value." << false;
    QTest::newRow("--add '25 '") << QStringList { "--add", "25 " } << "'25 ' is not a valid integer value." << false;
    // 2147483648 is one above the highest int, so the conversion itself fails. 2147483647 in the
    // next row converts, and fails in the sum with the points already there.
    QTest::newRow("--add 2147483648") << QStringList { "--add", "2147483648" } << "'2147483648' is not a valid integer value." << false;
    QTest::newRow("--add 2147483647 (the seeds overflow it)") << QStringList { "--add", "2147483647" } << "Integer overflow." << false;
    QTest::newRow("--add -5") << QStringList { "--add", "-5" } << "The number of points to add cannot be negative." << false;
    QTest::newRow("--add 10 --add -1 (after a good add)") << QStringList { "--add", "10", "--add", "-1" } << "The number of points to add cannot be negative." << false;
    // The message depends on where the run stops: with 0x0 the add is refused, while with 0x5 the
    // add goes through and the picture is refused.
    QTest::newRow("--size 0x0 --add 1") << QStringList { "--size", "0x0", "--add", "1" } << "The drawing area has no size, so no points can be added." << false;
    QTest::newRow("--size 0x0") << QStringList { "--size", "0x0" } << "The drawing area has no size, so it has no picture." << false;
    QTest::newRow("--size 0x5 --add 3") << QStringList { "--size", "0x5", "--add", "3" } << "The drawing area has no size, so it has no picture." << false;
    QTest::newRow("--size 500") << QStringList { "--size", "500" } << "--size: '500' is not a width and a height in pixels, such as 500x500, each from 0 to 16777215." << false;
    QTest::newRow("--size -1x5") << QStringList { "--size", "-1x5" } << "--size: '-1x5' is not a width and a height in pixels, such as 500x500, each from 0 to 16777215." << false;
    QTest::newRow("--size 16777216x1") << QStringList { "--size", "16777216x1" } << "--size: '16777216x1' is not a width and a height in pixels, such as 500x500, each from 0 to 16777215." << false;
    QTest::newRow("--size ٥x٥ (Arabic digits)") << QStringList { "--size", QStringLiteral("٥x٥") } << QStringLiteral("--size: '٥x٥' is not a width and a height in pixels, such as 500x500, each from 0 to 16777215.") << false;
    QTest::newRow("--angle ten") << QStringList { "--angle", "ten" } << "--angle: 'ten' is not a valid integer value." << false;
    QTest::newRow("--angle 1.5") << QStringList { "--angle", "1.5" } << "--angle: '1.5' is not a valid integer value." << false;
    QTest::newRow("--shift 5") << QStringList { "--shift", "5" } << "--shift: '5' is not two shifts in pixels, such as 10,-20." << false;
    QTest::newRow("--shift 5,y") << QStringList { "--shift", "5,y" } << "--shift: 'y' is not a valid integer value." << false;
    QTest::newRow("--hide both") << QStringList { "--hide", "both" } << "--hide: 'both' is not a layer: original or transformed." << false;
    // refuses() puts the row's arguments last on the command line, so --angle has nothing after it
    // to take as its value.
    QTest::newRow("--angle without its value") << QStringList { "--angle" } << "Missing value after '--angle'." << true;
    QTest::newRow("--clear=1") << QStringList { "--clear=1" } << "Unexpected value after '--clear'." << true;
    // refuses() passes --render and --stats itself, so one more of either is the second.
    QTest::newRow("--stats twice") << QStringList { "--stats" } << "Option '--stats' is given more than once." << true;
    QTest::newRow("--render twice") << QStringList { "--render", "other.png" } << "Option '--render' is given more than once." << true;
    QTest::newRow("--bogus") << QStringList { "--bogus" } << "Unknown option 'bogus'." << true;
    QTest::newRow("an argument") << QStringList { "more.png" } << "Unexpected argument 'more.png'." << true;
    // clang-format on
}

void TRenderTest::refuses()
{
    QFETCH(QStringList, Arguments);
    QFETCH(QString, Message);
    QFETCH(bool, WithUsage);

    const QString File = FFolder->filePath(QStringLiteral("refused.png"));
    const TRun Refused = Run(QStringList { "--render", File, "--stats" } + Arguments);
    QCOMPARE(Refused.ExitCode, 1);
    QCOMPARE(Refused.Out, QByteArray());
    const QString Err = QString::fromLocal8Bit(Refused.Err);
    const QString Expected = QStringLiteral("quorlane: ") + Message + QLatin1Char('\n');
    // Just the beginning of the usage text is checked, so its wording can change without touching
    // the rows. Without usage the message has to be all there is.
    if (WithUsage)
        QVERIFY2(Err.startsWith(Expected + QStringLiteral("Usage: ")), qPrintable(Err));
    else
        QCOMPARE(Err, Expected);
    // init() made the folder empty, so an empty list means that neither a picture nor a temporary
    // file was left in it.
    QCOMPARE(
        QDir(FFolder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TRenderTest::refusesWithoutItsFile()
{
    const TRun Refused = Run({ "--add", "5" });
    QCOMPARE(Refused.ExitCode, 1);
    QVERIFY2(Refused.Err.startsWith("quorlane: The option '--render FILE' is missing.\nUsage: "),
        Refused.Err.constData());
}

void TRenderTest::keepsTheTargetWhenItCannotSave_data()
{
    QTest::addColumn<QString>("Target");
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<QString>("Message");

    // clang-format off
    QTest::newRow("a folder that is not there") << "missing/picture.png" << QStringList {} << "Cannot save the picture to '%1': ";
    QTest::newRow("a folder in the way") << "folder" << QStringList {} << "Cannot save the picture to '%1': ";
    // The bad count comes to light after the target is named, and the three bytes the test wrote
    // into before.png must still be there.
    QTest::newRow("a picture there before, a bad count") << "before.png" << QStringList { "--add", "x" } << "'x' is not a valid integer value.";
    // The formats' own limits, told before any point is added (the bad count is never read).
    QTest::newRow("PNG, 1000001 pixels wide") << "wide.png" << QStringList { "--size", "1000001x1", "--add", "x" } << "Cannot save the picture to '%1': a PNG picture is at most 1000000 pixels wide and 1000000 high, and this one is 1000001 x 1.";
    QTest::newRow("a picture there before, PNG, 1000001 pixels high") << "before.png" << QStringList { "--size", "1x1000001" } << "Cannot save the picture to '%1': a PNG picture is at most 1000000 pixels wide and 1000000 high, and this one is 1 x 1000001.";
    QTest::newRow("JPEG, 65501 pixels wide") << "wide.jpg" << QStringList { "--size", "65501x1", "--add", "x" } << "Cannot save the picture to '%1': a JPEG picture is at most 65500 pixels wide and 65500 high, and this one is 65501 x 1.";
    // Rows are padded to 4 bytes, so 16777215 * 3 = 50331645 becomes 50331648, and 43 such rows
    // with 54 bytes of headers make 2164260918.
    QTest::newRow("BMP, a file beyond 2^31 - 1 bytes") << "huge.bmp" << QStringList { "--size", "16777215x43", "--add", "x" } << "Cannot save the picture to '%1': a BMP file holds at most 2147483647 bytes, and a picture of 16777215 x 43 pixels takes 2164260918.";
    QTest::newRow("an unknown suffix") << "notes.txt" << QStringList { "--add", "x" } << "Cannot save the picture to '%1': a name ending in \".txt\" names no picture format this program writes; use .png, .jpg, .jpeg or .bmp.";
    // clang-format on
}

void TRenderTest::keepsTheTargetWhenItCannotSave()
{
    QFETCH(QString, Target);
    QFETCH(QStringList, Arguments);
    QFETCH(QString, Message);

    // Both obstacles are made for each row, whatever its target, so one listing of the folder
    // serves all rows: before.png and folder.
    QVERIFY(QDir(FFolder->path()).mkdir(QStringLiteral("folder")));
    QFile Before(FFolder->filePath(QStringLiteral("before.png")));
    QVERIFY(Before.open(QIODevice::WriteOnly) && Before.write("old") == 3);
    Before.close();
    const QStringList Was
        = QDir(FFolder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);

    const QString File = FFolder->filePath(Target);
    const TRun Refused = Run(QStringList { "--render", File, "--stats" } + Arguments);
    QCOMPARE(Refused.ExitCode, 1);
    QCOMPARE(Refused.Out, QByteArray());
    const QString Err = QString::fromLocal8Bit(Refused.Err);
    // arg() is called just for messages with a %1, as Qt warns about an argument that has no place
    // marker to fill.
    QVERIFY2(Err.startsWith(QStringLiteral("quorlane: ")
                 + (Message.contains(QStringLiteral("%1")) ? Message.arg(File) : Message)),
        qPrintable(Err));
    // Nothing but the message: no library's noise about the format.
    if (Message.endsWith(QLatin1Char('.')))
        QCOMPARE(Err,
            QStringLiteral("quorlane: ")
                + (Message.contains(QStringLiteral("%1")) ? Message.arg(File) : Message)
                + QLatin1Char('\n'));
    // For the messages known by their beginning this is what keeps further lines out: the one line
    // end must be the last character.
    QVERIFY2(Err.endsWith(QLatin1Char('\n')) && Err.count(QLatin1Char('\n')) == 1, qPrintable(Err));
    QCOMPARE(QDir(FFolder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), Was);
    QVERIFY(QDir(FFolder->filePath(QStringLiteral("folder"))).isEmpty());
    QVERIFY(Before.open(QIODevice::ReadOnly));
    QCOMPARE(Before.readAll(), QByteArray("old"));
}

void TRenderTest::writesToStandardOutput()
{
    // Both runs share these commands, and the comparison rests on --add giving the same points in
    // each of them.
    const QStringList Commands { "--size", "301x199", "--add", "2500", "--angle", "-9", "--stats" };
    const QString File = FFolder->filePath(QStringLiteral("rendered.png"));
    const TRun ToFile = Run(QStringList { "--render", File } + Commands);
    QCOMPARE(ToFile.ExitCode, 0);
    const TRun Piped = Run(QStringList { "--render", "-" } + Commands);
    QVERIFY2(Piped.ExitCode == 0, Piped.Err.constData());

    QImage FromPipe;
    // Loading fails if anything but the picture leads the stream, such as a line of statistics
    // written first.
    QVERIFY(FromPipe.loadFromData(Piped.Out, "PNG"));
    QVERIFY(SamePixels(FromPipe, QImage(File)));
    // The resolution is stored beside the pixels in a PNG, so equal pixels alone would not show
    // that it came through the pipe.
    QCOMPARE(FromPipe.dotsPerMeterX(), QImage(File).dotsPerMeterX());
    // The statistics keep out of the picture's way.
    QCOMPARE(Lines(Piped.Err), Lines(ToFile.Out));
    QCOMPARE(Lines(Piped.Err).size(), 4);
}

void TRenderTest::writesIntoWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("Target");

    QTest::newRow("a FIFO, read by cat") << "fifo";
    QTest::newRow("/dev/stdout appended to a log (>>)") << "append";
    QTest::newRow("/dev/stdout into a pipe (| wc -c)") << "pipe";
}

void TRenderTest::writesIntoWhatIsNoRegularFile()
{
    QFETCH(QString, Target);

    const QStringList Commands { "--add", "1000", "--angle", "3" };
    const QString Plain = FFolder->filePath(QStringLiteral("plain.png"));
    QCOMPARE(Run(QStringList { "--render", Plain } + Commands).ExitCode, 0);
    QFile PlainFile(Plain);
    QVERIFY(PlainFile.open(QIODevice::ReadOnly));
    const QByteArray Picture = PlainFile.readAll();

    QProcess Process;
    Process.setProcessEnvironment(Terminal());
    QProcess Cat;
    QString File = QStringLiteral("/dev/stdout");
    const QString Log = FFolder->filePath(QStringLiteral("app.log"));
    if (Target == u"fifo") {
        File = FFolder->filePath(QStringLiteral("pipe.png"));
        QCOMPARE(::mkfifo(QFile::encodeName(File).constData(), 0600), 0);
        // The wait says that cat runs, not that it has opened the FIFO. No more is needed, as
        // whichever side opens first blocks until the other comes.
        Cat.start(QStringLiteral("cat"), { File });
        QVERIFY(Cat.waitForStarted());
    } else if (Target == u"append") {
        QFile Head(Log);
        QVERIFY(Head.open(QIODevice::WriteOnly) && Head.write("head\n") == 5);
        Head.close();
        Process.setStandardOutputFile(Log, QIODevice::Append);
    }
    Process.start(QStringLiteral(QUORLANE_BINARY), QStringList { "--render", File } + Commands);
    QVERIFY(Process.waitForFinished(60000));
    const QByteArray Err = Process.readAllStandardError();
    QVERIFY2(
        Process.exitStatus() == QProcess::NormalExit && Process.exitCode() == 0, Err.constData());
    QCOMPARE(Err, QByteArray());

    if (Target == u"fifo") {
        // cat reaches the end of its input when the last writer closes the FIFO; until then its
        // output may be incomplete.
        QVERIFY(Cat.waitForFinished(10000));
        QCOMPARE(Cat.readAllStandardOutput(), Picture);
        struct stat Status { };
        QCOMPARE(::stat(QFile::encodeName(File).constData(), &Status), 0);
        QVERIFY(S_ISFIFO(Status.st_mode));
        QCOMPARE(
            QDir(FFolder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
            QStringList({ QStringLiteral("pipe.png"), QStringLiteral("plain.png") }));
    } else if (Target == u"append") {
        QFile Appended(Log);
        QVERIFY(Appended.open(QIODevice::ReadOnly));
        QCOMPARE(Appended.readAll(), QByteArray("head\n") + Picture);
    } else {
        // No setup was needed for this row, as QProcess connects the child's standard output to a
        // pipe by default.
        QCOMPARE(Process.readAllStandardOutput(), Picture);
    }
}

void TRenderTest::neverReplacesADevice()
{
    // Devices made in a folder of this test's own, under a file system that only a mount
    // namespace of its own sees: the machine's devices are never touched.
    if (::geteuid() != 0)
        QSKIP("making devices needs the superuser");
    const QString Devices = FFolder->filePath(QStringLiteral("dev"));
    QVERIFY(QDir().mkpath(Devices));
    // The setup steps leave with 77 when they fail, while the program's exit codes are printed as
    // text, so a failing program is not taken for a missing privilege. The tests -c and ! -s ask
    // whether each name is still a character device without content.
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
    // Writing to null succeeds and to full fails, and after both runs ls finds the two devices
    // alone, sorted by name.
    const QString Expected
        = QStringLiteral("null 0\nfull 1\nnull device\nfull device\nfull\nnull\n");
    QCOMPARE(QString::fromLocal8Bit(Namespace.readAllStandardOutput()), Expected);
    // The full device says so, as a shell's redirection into it would. (Before it, libpng's own
    // word on the failed write, which Qt lets it print.)
    const QString Full = QStringLiteral("quorlane: Cannot save the picture to '%1/full': %2.\n")
                             .arg(Devices, qt_error_string(ENOSPC));
    // The program's prefix appears once although it ran twice, so the run on the null device
    // reported nothing.
    QVERIFY2(Err.endsWith(Full) && Err.count(QStringLiteral("quorlane:")) == 1, qPrintable(Err));
    // Outside the namespace the folder is as it was.
    QVERIFY(QDir(Devices).isEmpty());
}

void TRenderTest::replacesAFileWithTheLongestName_data()
{
    QTest::addColumn<QString>("Name");

    QTest::newRow("255 bytes") << QString(251, QLatin1Char('a')) + QStringLiteral(".png");
    // At 3 bytes each in UTF-8, 83 characters and the suffix take 83 * 3 + 4 = 253 bytes, 2 short
    // of the usual limit of 255.
    QTest::newRow("83 CJK characters, 253 bytes")
        << QString(83, QChar(0x6F22)) + QStringLiteral(".png");
}

void TRenderTest::replacesAFileWithTheLongestName()
{
    QFETCH(QString, Name);

    const QString File = FFolder->filePath(Name);
    QCOMPARE(Run({ "--render", File }).ExitCode, 0);
    // The first run created the file, so this one has to replace it; the 500 points it adds make
    // the two pictures differ.
    const TRun Again = Run({ "--render", File, "--add", "500" });
    QVERIFY2(Again.ExitCode == 0, Again.Err.constData());
    QCOMPARE(Again.Err, QByteArray());
    QCOMPARE(QDir(FFolder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
        QStringList { Name });
    const QString Other = FFolder->filePath(QStringLiteral("other.png"));
    QCOMPARE(Run({ "--render", Other, "--add", "500" }).ExitCode, 0);
    QVERIFY(SamePixels(QImage(File), QImage(Other)));
}

void TRenderTest::statisticsThatCannotBeWrittenLeaveNoPicture_data()
{
    QTest::addColumn<bool>("Closed"); // standard output closed, or a full disk (/dev/full)
    QTest::addColumn<bool>("Before"); // a picture there before
    QTest::addColumn<int>("Error");
    QTest::addColumn<QStringList>("Sweep");

    const QStringList Still;
    // With these arguments the target is a .gif, to which the rule for still pictures applies too.
    const QStringList Sweep { "--sweep", "angle=0..3" };
    QTest::newRow("> /dev/full, a new picture") << false << false << ENOSPC << Still;
    QTest::newRow("> /dev/full, a picture there before") << false << true << ENOSPC << Still;
    QTest::newRow(">&- (closed), a new picture") << true << false << EBADF << Still;
    QTest::newRow(">&- (closed), a picture there before") << true << true << EBADF << Still;
    QTest::newRow("--sweep > /dev/full, a new animation") << false << false << ENOSPC << Sweep;
    QTest::newRow("--sweep >&- (closed), an animation there before")
        << true << true << EBADF << Sweep;
}

void TRenderTest::statisticsThatCannotBeWrittenLeaveNoPicture()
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
    // Closing happens in the child, after QProcess has set up its streams and before the program
    // starts. This process keeps its own standard output.
    if (Closed)
        Process.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
    else
        Process.setStandardOutputFile(QStringLiteral("/dev/full"));
    Process.start(QStringLiteral(QUORLANE_BINARY),
        QStringList { "--render", File, "--add", "100", "--stats" } + Sweep);
    QVERIFY(Process.waitForFinished(60000));
    QCOMPARE(Process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Process.exitCode(), 1);
    // strerror() gives its text in this process's locale, so the comparison needs the test and the
    // child to use the same one.
    QCOMPARE(QString::fromLocal8Bit(Process.readAllStandardError()),
        QStringLiteral("quorlane: Cannot write the statistics: %1.\n")
            .arg(QString::fromLocal8Bit(std::strerror(Error))));
    const QStringList Left
        = QDir(FFolder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    QCOMPARE(Left, Before ? QStringList { Name } : QStringList());
    if (Before) {
        QFile Kept(File);
        QVERIFY(Kept.open(QIODevice::ReadOnly));
        QCOMPARE(Kept.readAll(), QByteArray("old"));
    }
}

void TRenderTest::showsTheUsersTextButNeverObeysIt_data()
{
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<QString>("Shown"); // what stands for the user's text in the message

    // Raw escape sequences here, and in TitleShown what may be printed for them. A control below
    // 0x20 becomes the sign at 0x2400 plus its code: 0x1B gives U+241B, and the bell, 0x07, gives
    // U+2407.
    const QString Title = QStringLiteral("\x1b]0;X\a\x1b[2J");
    const QString TitleShown = QStringLiteral("\u241b]0;X\u2407\u241b[2J");
    // clang-format off
    QTest::newRow("--add: title, bell, clear") << QStringList { "--add", Title } << "'" + TitleShown + "' is not a valid integer value.";
    // A bidi override has no such sign and becomes U+FFFD, the replacement character.
    QTest::newRow("--add: RLO") << QStringList { "--add", QStringLiteral("\u202E52") } << QStringLiteral("'\uFFFD52' is not a valid integer value.");
    // A C1 control turns into the escape sign and the character 0x40 below it, as in its
    // two-character form: 0x9B gives [ and 0x85 gives E.
    QTest::newRow("--add: C1 CSI and NEL") << QStringList { "--add", QStringLiteral("\u009B31m\u0085") } << QStringLiteral("'\u241b[31m\u241bE' is not a valid integer value.");
    // DEL has the sign U+2421 and the newline U+240A, so a newline from the user cannot break the
    // message in two.
    QTest::newRow("--add: DEL and a newline") << QStringList { "--add", QStringLiteral("1\x7f\n2") } << QStringLiteral("'1\u2421\u240a2' is not a valid integer value.");
    QTest::newRow("--size") << QStringList { "--size", "\x1b[31m" } << QStringLiteral("--size: '\u241b[31m' is not a width and a height in pixels, such as 500x500, each from 0 to 16777215.");
    QTest::newRow("--hide") << QStringList { "--hide", "\x1b[31m" } << QStringLiteral("--hide: '\u241b[31m' is not a layer: original or transformed.");
    QTest::newRow("--shift") << QStringList { "--shift", "\x1b[31m" } << QStringLiteral("--shift: '\u241b[31m' is not two shifts in pixels, such as 10,-20.");
    QTest::newRow("an unknown option") << QStringList { "--\x1b[31m" } << QStringLiteral("Unknown option '\u241b[31m'.");
    QTest::newRow("an argument") << QStringList { "\u202Egnp.txt" } << QStringLiteral("Unexpected argument '\uFFFDgnp.txt'.");
    // The file's name in "Cannot save": the folder is not there.
    QTest::newRow("the file's name") << QStringList { "--render", "missing\x1b[2J/\u202E.png" } << QStringLiteral("Cannot save the picture to 'missing\u241b[2J/\uFFFD.png': ");
    // clang-format on
}

void TRenderTest::showsTheUsersTextButNeverObeysIt()
{
    QFETCH(QStringList, Arguments);
    QFETCH(QString, Shown);

    // In the test's folder, where the relative name of the last row is looked for.
    QProcess Process;
    Process.setProcessEnvironment(Terminal());
    Process.setWorkingDirectory(FFolder->path());
    // A row that brings its own --render is used as it is, since a second one would be refused as
    // given more than once.
    const QStringList Render = Arguments.contains(QStringLiteral("--render"))
        ? Arguments
        : QStringList { "--render", "refused.png" } + Arguments;
    Process.start(QStringLiteral(QUORLANE_BINARY), Render);
    QVERIFY(Process.waitForFinished(60000));
    QCOMPARE(Process.exitCode(), 1);
    const QByteArray Err = Process.readAllStandardError();
    // The message's line, the usage after it where it has one.
    const QString Line = QString::fromUtf8(Err.left(Err.indexOf('\n')));
    QVERIFY2(Line.startsWith(QStringLiteral("quorlane: ") + Shown), qPrintable(Line));
    // Not one control of C0 (a line's end aside), DEL or C1, nor a bidi control, anywhere.
    for (const char Byte : Err)
        QVERIFY2(Byte == '\n' || static_cast<unsigned char>(Byte) >= 0x20, Err.constData());
    // The byte loop passes a C1 control, which UTF-8 writes as two bytes above 0x20: U+009B is C2
    // 9B. So the decoded text is looked through for these.
    for (const QChar C : QString::fromUtf8(Err)) {
        const char16_t Code = C.unicode();
        QVERIFY2(Code != 0x7F && (Code < 0x80 || Code > 0x9F), Err.constData());
        QVERIFY2(!(Code >= 0x202A && Code <= 0x202E) && !(Code >= 0x2066 && Code <= 0x2069)
                && Code != 0x200E && Code != 0x200F && Code != 0x061C,
            Err.constData());
    }
    QCOMPARE(
        QDir(FFolder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TRenderTest::failsWhenStandardOutputFails_data()
{
    QTest::addColumn<bool>("ClosedPipe");
    QTest::addColumn<int>("Error");

    QTest::newRow("a pipe whose reader has gone") << true << EPIPE;
    QTest::newRow("a full disk (/dev/full)") << false << ENOSPC;
}

void TRenderTest::failsWhenStandardOutputFails()
{
    QFETCH(bool, ClosedPipe);
    QFETCH(int, Error);

    QProcess Process;
    Process.setProcessEnvironment(Terminal());
    if (ClosedPipe) {
        // The child's standard output is the writing end of a pipe that nobody reads.
        Process.setChildProcessModifier([] {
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
    // A crash here would mean that SIGPIPE, raised by a write to a pipe without a reader, ended
    // the program before it could report EPIPE.
    QCOMPARE(Process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Process.exitCode(), 1);
    // The system's reason in the user's language; the message box's full stop may follow it.
    const QString Err = QString::fromLocal8Bit(Process.readAllStandardError());
    QVERIFY2(Err.startsWith(QStringLiteral("quorlane: Cannot write to standard output: ")
                 + QString::fromLocal8Bit(std::strerror(Error))),
        qPrintable(Err));
    QVERIFY2(Err.endsWith(QLatin1Char('\n')) && Err.count(QLatin1Char('\n')) == 1, qPrintable(Err));
}

void TRenderTest::statisticsFollowTheLocale_data()
{
    QTest::addColumn<QString>("Locale");
    // The text expected in the last of the four lines, the one with decimals, where the locale's
    // decimal sign shows.
    QTest::addColumn<QString>("Average");

    QTest::newRow("LC_ALL=de_DE.UTF-8") << "de_DE.UTF-8"
                                        << "1,00";
    QTest::newRow("LC_ALL=en_US.UTF-8") << "en_US.UTF-8"
                                        << "1.00";
}

void TRenderTest::statisticsFollowTheLocale()
{
    QFETCH(QString, Locale);
    QFETCH(QString, Average);

    QProcessEnvironment Environment = Terminal();
    // LC_ALL outranks LANG and the other LC_ variables, so what the session sets for those does
    // not matter.
    Environment.insert(QStringLiteral("LC_ALL"), Locale);
    const TRun Rendered = Run(
        { "--render", FFolder->filePath(QStringLiteral("seeds.png")), "--stats" }, Environment);
    QCOMPARE(Rendered.ExitCode, 0);
    QCOMPARE(Lines(Rendered.Out), QStringList({ "3", "2", "3", Average }));
}

void TRenderTest::loadsNoPlatformPlugin()
{
    QProcessEnvironment Environment = Terminal();
    // Makes Qt log its plugin lookups on standard error, so Err is the evidence in this test and
    // is not expected to be empty.
    Environment.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
    const TRun Rendered
        = Run({ "--render", FFolder->filePath(QStringLiteral("plain.png")), "--add", "100" },
            Environment);
    QCOMPARE(Rendered.ExitCode, 0);
    // The plugin log is on: the image formats are looked at, and no platform is.
    QVERIFY2(Rendered.Err.contains("plugins/imageformats"), Rendered.Err.constData());
    // Checked after the log has proved to be on, as an empty one would pass this too.
    QVERIFY2(!Rendered.Err.contains("platforms") && !Rendered.Err.contains("QPA"),
        Rendered.Err.constData());
}

void TRenderTest::isTheSameOnAnyDesktop_data()
{
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QString>("Value");

    QTest::newRow("QT_SCALE_FACTOR=1.5") << "QT_SCALE_FACTOR"
                                         << "1.5";
    QTest::newRow("QT_SCALE_FACTOR=1.25") << "QT_SCALE_FACTOR"
                                          << "1.25";
    // A program that loaded the platform named here would fail for want of a display; the picture
    // must come out all the same.
    QTest::newRow("QT_QPA_PLATFORM=xcb without a display") << "QT_QPA_PLATFORM"
                                                           << "xcb";
    QTest::newRow("QT_QPA_PLATFORM=offscreen") << "QT_QPA_PLATFORM"
                                               << "offscreen";
}

void TRenderTest::isTheSameOnAnyDesktop()
{
    QFETCH(QString, Name);
    QFETCH(QString, Value);

    // Odd sides: 211 * 1.5 = 316.5 and 211 * 1.25 = 263.75, so a scale factor that got through
    // would not land on whole pixels.
    const QStringList Commands { "--size", "211x157", "--add", "800", "--angle", "4" };
    const QString Plain = FFolder->filePath(QStringLiteral("plain.png"));
    QCOMPARE(Run(QStringList { "--render", Plain } + Commands).ExitCode, 0);
    QProcessEnvironment Environment = Terminal();
    // Inserted after Terminal() has taken QT_QPA_PLATFORM out; the other way round the row's value
    // would be lost.
    Environment.insert(Name, Value);
    const QString There = FFolder->filePath(QStringLiteral("there.png"));
    const TRun Rendered = Run(QStringList { "--render", There } + Commands, Environment);
    QVERIFY2(Rendered.ExitCode == 0, Rendered.Err.constData());
    QFile A(Plain);
    QFile B(There);
    QVERIFY(A.open(QIODevice::ReadOnly) && B.open(QIODevice::ReadOnly));
    // Byte for byte, so whatever else the PNG holds, such as the resolution, has to agree along
    // with the pixels.
    QCOMPARE(B.readAll(), A.readAll());
}

} // namespace quorlane

// The test class is defined in a .cpp file, so its meta-object code is included at the end, after
// the definition it needs; Qt Test calls the slots through it.
int main(int AArgc, char** AArgv)
{
    return quorlane::testing::RunWindowTests<quorlane::TRenderTest>(AArgc, AArgv);
}

#include "RenderTest.moc"
