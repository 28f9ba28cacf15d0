// `quorlane --render` as a user runs it: the built program, started with the display taken out of
// its environment, against the real window in this process (offscreen) after the same commands on
// a drawing area of the same size. The picture must be the window's "Copy Picture" pixel for pixel,
// with the resolution of its "Save Picture…", and --stats the boxes' texts, in the locale's
// numbers and on any desktop.

#include "tests/support/SamePixels.h"
#include "tests/ui/RenderFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcessEnvironment>
#include <QSlider>
#include <QTest>

namespace quorlane {

namespace {

using testing::SamePixels;
using namespace testing::render;

} // namespace

// Each test starts the built program with a command line and checks the file and text it leaves.
// isTheWindowsPicture() also replays the same command line on this process's window through
// DoInTheWindow(), then takes the window's picture by Copied() and Saved(). The other tests need
// no replay: they compare with fixed texts, the plugin log or a second run.
class TRenderPictureTest : public QObject, public testing::TProgramFixture {
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around every data row, so each row starts from an unused
    // window and an empty folder, and rows can reuse file names. A failed check in Start() keeps
    // the row's test function from running.
    void init() { Start(); }
    void cleanup() { Finish(); }
    void isTheWindowsPicture_data();
    void isTheWindowsPicture();
    void statisticsFollowTheLocale_data();
    void statisticsFollowTheLocale();
    void loadsNoPlatformPlugin();
    void isTheSameOnAnyDesktop_data();
    void isTheSameOnAnyDesktop();

private:
    // Works the window as the command line AArguments asks, after a resize of the window that
    // gives its drawing area the size of --size; false when the window cannot take that size.
    [[nodiscard]] bool DoInTheWindow(const QStringList& AArguments);
    // The window's picture as "Copy Picture" gives it, and as "Save Picture…" writes it.
    [[nodiscard]] QImage Copied();
    [[nodiscard]] QImage Saved();
};

// Expects a well-formed command line: the value after an option, and both halves of a pair, are
// read without a check.
bool TRenderPictureTest::DoInTheWindow(const QStringList& AArguments)
{
    // The size is looked up before the other options are worked, so it applies first wherever it
    // stands. Without --size the area is 500x500; "333x217" gives 333 wide and 217 high.
    const qsizetype SizeAt = AArguments.indexOf(QStringLiteral("--size"));
    QSize Size(500, 500);
    if (SizeAt >= 0) {
        const QStringList Sides = AArguments[SizeAt + 1].split(QLatin1Char('x'));
        Size = QSize(Sides[0].toInt(), Sides[1].toInt());
    }
    if (!ResizeAreaTo(Size))
        return false;
    // The options are worked in their order, so "--add 500 --clear" ends empty. Each branch takes
    // its value with ++I, which keeps a value such as "-30" from being read as an option. --size
    // and its value match no branch and are passed over.
    for (qsizetype I = 0; I < AArguments.size(); ++I) {
        const QString& Option = AArguments[I];
        if (Option == u"--clear")
            ClearAll();
        else if (Option == u"--add")
            AddRandom(AArguments[++I]);
        else if (Option == u"--angle")
            Control<QSlider>(QStringLiteral("TrackBarAngle"))->setValue(AArguments[++I].toInt());
        else if (Option == u"--shift") {
            // "13,-4" sets X to 13 and Y to -4. A slider holds its value within its own range, so
            // 1000,-1000 ends at the X slider's maximum and the Y slider's minimum; the angle is
            // bounded the same way.
            const QStringList Shifts = AArguments[++I].split(QLatin1Char(','));
            Control<QSlider>(QStringLiteral("TrackBarX"))->setValue(Shifts[0].toInt());
            Control<QSlider>(QStringLiteral("TrackBarY"))->setValue(Shifts[1].toInt());
        } else if (Option == u"--hide") {
            // A click toggles the box, so this hides a layer only while it is shown; naming the
            // same layer twice would show it again. Any name other than "original" works
            // CheckBox2.
            const QString Layer = AArguments[++I];
            QTest::mouseClick(
                Control<QCheckBox>(Layer == u"original" ? QStringLiteral("CheckBox1")
                                                        : QStringLiteral("CheckBox2")),
                Qt::LeftButton);
        }
    }
    return true;
}

QImage TRenderPictureTest::Copied()
{
    // Emptied first, so that a copy that puts nothing there gives a null image and not the picture
    // of an earlier copy.
    QGuiApplication::clipboard()->clear();
    FForm->findChild<QAction*>(QStringLiteral("CopyPicture"))->trigger();
    return QGuiApplication::clipboard()->image();
}

QImage TRenderPictureTest::Saved()
{
    // The name differs from the program's "rendered.png" in the same folder, so the window's file
    // cannot replace the one it is compared with.
    const QString File = FFolder->filePath(QStringLiteral("window.png"));
    // The query answers in place of a user choosing a file. It holds its own copy of the name,
    // since the form keeps the query after this method returns.
    FForm->SetFileNameQuery([File] { return File; });
    FForm->findChild<QAction*>(QStringLiteral("SavePicture"))->trigger();
    return QImage(File);
}

void TRenderPictureTest::isTheWindowsPicture_data()
{
    // A row holds only the commands that both sides carry out; the test itself puts --render, the
    // file and --stats in front for the program.
    QTest::addColumn<QStringList>("Commands");

    // clang-format off
    QTest::newRow("a fresh start") << QStringList {};
    QTest::newRow("--add 1000") << QStringList { "--add", "1000" };
    QTest::newRow("--size 1x1 --add 5") << QStringList { "--size", "1x1", "--add", "5" };
    QTest::newRow("--size 2x2 --add 5 --angle 45") << QStringList { "--size", "2x2", "--add", "5", "--angle", "45" };
    // Both sides are odd, so the middle of the area falls on half a pixel: 333 / 2 = 166.5 and 217
    // / 2 = 108.5.
    QTest::newRow("--size 333x217 (odd) --add 2000 --angle 7") << QStringList { "--size", "333x217", "--add", "2000", "--angle", "7" };
    QTest::newRow("--size 1501x120 (wide) --add 5000 --shift 13,-4") << QStringList { "--size", "1501x120", "--add", "5000", "--shift", "13,-4" };
    QTest::newRow("--size 120x900 (tall) --add 3000 --angle -30") << QStringList { "--size", "120x900", "--add", "3000", "--angle", "-30" };
    QTest::newRow("--add 100000 --angle 3") << QStringList { "--add", "100000", "--angle", "3" };
    QTest::newRow("--clear --add 300 --clear --add 400") << QStringList { "--clear", "--add", "300", "--clear", "--add", "400" };
    QTest::newRow("--add 500 --clear") << QStringList { "--add", "500", "--clear" };
    QTest::newRow("--add 0") << QStringList { "--add", "0" };
    // AddRandom() gets this text as it stands, spaces and $ included, so the test does no
    // conversion of its own that could hide a difference.
    QTest::newRow("--add '  $19' (the count box's conversion)") << QStringList { "--add", "  $19" };
    // 19 rows, from -45 to 45 in steps of 5, with 0 among them.
    for (int Degrees = -45; Degrees <= 45; Degrees += 5)
        QTest::addRow("--add 1500 --angle %d", Degrees) << QStringList { "--add", "1500", "--angle", QString::number(Degrees) };
    QTest::newRow("--add 1500 --shift 300,300") << QStringList { "--add", "1500", "--shift", "300,300" };
    QTest::newRow("--add 1500 --shift -300,-300") << QStringList { "--add", "1500", "--shift", "-300,-300" };
    QTest::newRow("--add 1500 --shift 300,-300 --angle 10") << QStringList { "--add", "1500", "--shift", "300,-300", "--angle", "10" };
    QTest::newRow("--add 1500 --angle 90 (as far as the slider goes)") << QStringList { "--add", "1500", "--angle", "90" };
    // The smallest 32-bit integer: toInt() still reads it, where one less would fail and give 0,
    // and the slider then stops at its minimum.
    QTest::newRow("--add 1500 --angle -2147483648") << QStringList { "--add", "1500", "--angle", "-2147483648" };
    QTest::newRow("--add 1500 --shift 1000,-1000 (as far as the sliders go)") << QStringList { "--add", "1500", "--shift", "1000,-1000" };
    QTest::newRow("--add 1500 --angle 10 --hide original") << QStringList { "--add", "1500", "--angle", "10", "--hide", "original" };
    QTest::newRow("--add 1500 --angle 10 --hide transformed") << QStringList { "--add", "1500", "--angle", "10", "--hide", "transformed" };
    QTest::newRow("--add 1500 --hide original --hide transformed (both, as the window can)") << QStringList { "--add", "1500", "--hide", "original", "--hide", "transformed" };
    QTest::newRow("--size 640x480 --add 4000 --angle 2 --shift 5,5") << QStringList { "--size", "640x480", "--add", "4000", "--angle", "2", "--shift", "5,5" };
    // clang-format on
}

void TRenderPictureTest::isTheWindowsPicture()
{
    QFETCH(QStringList, Commands);

    const QString File = FFolder->filePath(QStringLiteral("rendered.png"));
    // The program runs in its own process, so its random points match the window's only if both
    // processes draw the same sequence; the pixel comparison below depends on that.
    const TRun Rendered = Run(QStringList { "--render", File, "--stats" } + Commands);
    QVERIFY2(Rendered.ExitCode == 0, Rendered.Err.constData());
    // Exit code 0 is not enough: a warning printed by a run that succeeds fails the row too.
    QVERIFY2(Rendered.Err.isEmpty(), Rendered.Err.constData());
    QImage Picture;
    QVERIFY(Picture.load(File, "PNG"));

    QVERIFY(DoInTheWindow(Commands));
    // A command that failed in the window would have left a message; checking here tells that
    // apart from a difference in the pictures.
    QVERIFY(FMessages.isEmpty());
    QVERIFY(SamePixels(Picture, Copied()));
    const QImage Window = Saved();
    QVERIFY(SamePixels(Picture, Window));
    // The resolution is compared with the saved file, not with the clipboard's image.
    QCOMPARE(Picture.dotsPerMeterX(), Window.dotsPerMeterX());
    QCOMPARE(Picture.dotsPerMeterY(), Window.dotsPerMeterY());
    // The order counts as well: the program must print its lines in the order in which
    // Statistics() lists the boxes.
    QCOMPARE(Lines(Rendered.Out), Statistics());
}

void TRenderPictureTest::statisticsFollowTheLocale_data()
{
    QTest::addColumn<QString>("Locale");
    QTest::addColumn<QString>("Average");

    QTest::newRow("LC_ALL=de_DE.UTF-8") << "de_DE.UTF-8"
                                        << "1,00";
    QTest::newRow("LC_ALL=en_US.UTF-8") << "en_US.UTF-8"
                                        << "1.00";
}

void TRenderPictureTest::statisticsFollowTheLocale()
{
    QFETCH(QString, Locale);
    QFETCH(QString, Average);

    // Only the child gets the locale. This process keeps its own, so the expected texts are
    // written out and not read from the window. LC_ALL outranks LANG and the other LC_ variables,
    // whatever the session sets.
    QProcessEnvironment Environment = Terminal();
    Environment.insert(QStringLiteral("LC_ALL"), Locale);
    const TRun Rendered = Run(
        { "--render", FFolder->filePath(QStringLiteral("seeds.png")), "--stats" }, Environment);
    QCOMPARE(Rendered.ExitCode, 0);
    // No commands are given, so these are the figures of the three starting points; only the
    // decimal sign differs between the rows.
    QCOMPARE(Lines(Rendered.Out), QStringList({ "3", "2", "3", Average }));
}

void TRenderPictureTest::loadsNoPlatformPlugin()
{
    QProcessEnvironment Environment = Terminal();
    // Makes Qt log its plugin search to the error output, which is why this test, unlike
    // isTheWindowsPicture(), does not ask for that output to be empty.
    Environment.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
    const TRun Rendered
        = Run({ "--render", FFolder->filePath(QStringLiteral("plain.png")), "--add", "100" },
            Environment);
    QCOMPARE(Rendered.ExitCode, 0);
    // The plugin log is on: the image formats are looked at, and no platform is.
    QVERIFY2(Rendered.Err.contains("plugins/imageformats"), Rendered.Err.constData());
    // This proves something only after the check above: with no log at all, both words would be
    // missing as well.
    QVERIFY2(!Rendered.Err.contains("platforms") && !Rendered.Err.contains("QPA"),
        Rendered.Err.constData());
}

void TRenderPictureTest::isTheSameOnAnyDesktop_data()
{
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QString>("Value");

    QTest::newRow("QT_SCALE_FACTOR=1.5") << "QT_SCALE_FACTOR"
                                         << "1.5";
    QTest::newRow("QT_SCALE_FACTOR=1.25") << "QT_SCALE_FACTOR"
                                          << "1.25";
    // Terminal() has removed DISPLAY and WAYLAND_DISPLAY, so a program that did load this platform
    // would find no display to connect to and would fail to start.
    QTest::newRow("QT_QPA_PLATFORM=xcb without a display") << "QT_QPA_PLATFORM"
                                                           << "xcb";
    QTest::newRow("QT_QPA_PLATFORM=offscreen") << "QT_QPA_PLATFORM"
                                               << "offscreen";
}

void TRenderPictureTest::isTheSameOnAnyDesktop()
{
    QFETCH(QString, Name);
    QFETCH(QString, Value);

    const QStringList Commands { "--size", "211x157", "--add", "800", "--angle", "4" };
    const QString Plain = FFolder->filePath(QStringLiteral("plain.png"));
    QCOMPARE(Run(QStringList { "--render", Plain } + Commands).ExitCode, 0);
    QProcessEnvironment Environment = Terminal();
    // Set after Terminal() has run, since that removes QT_QPA_PLATFORM and would undo the rows
    // that set it.
    Environment.insert(Name, Value);
    const QString There = FFolder->filePath(QStringLiteral("there.png"));
    const TRun Rendered = Run(QStringList { "--render", There } + Commands, Environment);
    QVERIFY2(Rendered.ExitCode == 0, Rendered.Err.constData());
    QFile A(Plain);
    QFile B(There);
    QVERIFY(A.open(QIODevice::ReadOnly) && B.open(QIODevice::ReadOnly));
    // The files are compared byte by byte, so what the PNG stores besides its pixels, such as the
    // resolution, must not change with the desktop either.
    QCOMPARE(B.readAll(), A.readAll());
}

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    return quorlane::testing::RunWindowTests<quorlane::TRenderPictureTest>(AArgc, AArgv);
}

#include "RenderPictureTest.moc"
