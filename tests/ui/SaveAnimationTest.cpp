// The window's "Save Animation…": the sweep of what the window shows, the same file as the
// command line makes of it; its progress and its cancel; its refusals; and the dialog that
// proposes the range.

#include "tests/support/VisibleWindows.h"
#include "tests/ui/SweepFixture.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdint>
#include <optional>

namespace quorlane {

namespace {

using namespace testing::sweep;
using namespace std::chrono_literals;

} // namespace

// Each test drives the real form and reads the outcome from outside: the messages the fixture
// gathers in FMessages, the files in FFolder and the state of the controls. SaveAnimation swaps
// the form's question to the user for a fixed answer, then triggers the menu action; the last two
// tests leave the question alone and answer the real dialogs. Saving and asking both block the
// caller, so whatever must happen meanwhile is hooked in beforehand, on the event dispatcher or a
// timer, and unhooked right after the call returns.
class TSaveAnimationTest : public QObject, public testing::TProgramFixture {
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after each test function, and again for each data row,
    // so no row sees another's form or files.
    void init();
    void cleanup() { Finish(); }
    void theWindowSavesTheSweepOfWhatItShows();
    void theWindowsLongSweepShowsItsProgressAndCanBeCancelled_data();
    void theWindowsLongSweepShowsItsProgressAndCanBeCancelled();
    void theWindowTellsASweepItRefuses_data();
    void theWindowTellsASweepItRefuses();
    void theDialogProposesARangeAroundTheAngle_data();
    void theDialogProposesARangeAroundTheAngle();
    void theMenusDialogsTellAReversedRangeBeforeTheName();

private:
    // Answers the form's question with the given sweep and file name, then runs the menu action.
    // The save is over when it returns.
    void SaveAnimation(const QString& AFileName, const TSweep& ASweep);

    // Counts how often the form asked. A save refused before the question leaves it as it was.
    int FAsked = 0;
    // The angle the form passed with its last question; it means something only once FAsked is
    // above 0, as init does not reset it.
    std::int32_t FAskedAngle = 0;
};

void TSaveAnimationTest::init()
{
    Start();
    // One test object serves all the tests, so the count would otherwise carry over.
    FAsked = 0;
}

void TSaveAnimationTest::SaveAnimation(const QString& AFileName, const TSweep& ASweep)
{
    // The file name and sweep are captured by copy, because the form keeps the callback after this
    // method has returned.
    FForm->SetAnimationQuery([this, AFileName, ASweep](std::int32_t ACurrentAngle) {
        ++FAsked;
        FAskedAngle = ACurrentAngle;
        return std::optional<TForm1::TAnimationRequest>({ ASweep, AFileName });
    });
    FForm->findChild<QAction*>(QStringLiteral("SaveAnimation"))->trigger();
}

void TSaveAnimationTest::theWindowSavesTheSweepOfWhatItShows()
{
    // The command line below is given no size, so the area must have the size it renders by
    // itself, or the bytes would differ.
    QVERIFY(ResizeAreaTo(QSize(500, 500)));
    AddRandom(QStringLiteral("2000"));
    // 5 is not among the swept angles -2, 1 and 4, so a window left at a frame's angle would fail
    // the last check.
    Control<QSlider>(QStringLiteral("TrackBarAngle"))->setValue(5);
    Control<QSlider>(QStringLiteral("TrackBarX"))->setValue(3);
    Control<QSlider>(QStringLiteral("TrackBarY"))->setValue(-8);
    QTest::mouseClick(Control<QCheckBox>(QStringLiteral("CheckBox1")), Qt::LeftButton);
    const QString File = FFolder->filePath(QStringLiteral("window.gif"));
    SaveAnimation(File, TSweep { TSweptSlider::TrackBarAngle, -2, 4, 3, 20 });
    QVERIFY(FMessages.isEmpty());
    QCOMPARE(FAsked, 1);
    QCOMPARE(FAskedAngle, 5);

    // What the command line makes of the same commands, byte for byte.
    const QString Rendered = FFolder->filePath(QStringLiteral("rendered.gif"));
    const TRun Run = Quorlane({ "--render", Rendered, "--add", "2000", "--shift", "3,-8", "--hide",
        "original", "--sweep", "angle=-2..4:3", "--fps", "20" });
    QVERIFY2(Run.ExitCode == 0, Run.Err.constData());
    QCOMPARE(ContentOf(File), ContentOf(Rendered));
    const TAnimation Frames = ReadWithQt(File);
    // From -2 to 4 in steps of 3 gives -2, 1 and 4; at 20 frames per second each lasts 1000 / 20 =
    // 50 ms.
    QCOMPARE(Frames.Frames.size(), 3);
    QCOMPARE(Frames.Delays, QList<int>({ 50, 50, 50 }));
    // The window is as it was: the angle the user left, the original layer hidden.
    QCOMPARE(Control<QSlider>(QStringLiteral("TrackBarAngle"))->value(), 5);
}

void TSaveAnimationTest::theWindowsLongSweepShowsItsProgressAndCanBeCancelled_data()
{
    QTest::addColumn<bool>("Close"); // the window closed, as the window manager closes it
    QTest::newRow("Cancel") << false;
    QTest::newRow("the window's close") << true;
}

void TSaveAnimationTest::theWindowsLongSweepShowsItsProgressAndCanBeCancelled()
{
    QFETCH(bool, Close);
    // With no delay the progress dialog does not depend on how long the sweep takes on a given
    // machine.
    FForm->SetProgressDelay(0ms);
    AddRandom(QStringLiteral("5000"));
    const QString File = FFolder->filePath(QStringLiteral("older.gif"));
    // A file already under the chosen name shows whether a cancelled save touches it.
    WriteFile(File, "older");
    QString Title;
    QString Label;
    int Maximum = 0;
    bool ColumnEnabled = true;
    bool Pressed = false;
    // Runs inside the save, each time the dispatcher wakes. It only takes notes for the checks
    // below, since a failing QVERIFY in here would leave the lambda and not the test.
    const auto Look = [&] {
        for (QProgressDialog* Dialog : testing::VisibleWindows<QProgressDialog>()) {
            if (Pressed)
                continue;
            // Set before anything else: the trigger and the click below can process events and so
            // bring Look back in.
            Pressed = true;
            Title = Dialog->windowTitle();
            Label = Dialog->labelText();
            Maximum = Dialog->maximum();
            ColumnEnabled = Control(QStringLiteral("Panel1"))->isEnabled();
            // One command at a time: another save is refused.
            FForm->findChild<QAction*>(QStringLiteral("SaveAnimation"))->trigger();
            auto* Cancel = Dialog->findChild<QPushButton*>();
            QVERIFY(Cancel != nullptr);
            // Closing the QWindow goes through the platform window, as a close from outside does,
            // and must cancel the sweep too.
            if (Close)
                FForm->windowHandle()->close();
            else
                QTest::mouseClick(Cancel, Qt::LeftButton);
        }
    };
    const QMetaObject::Connection Watch = connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, FForm.get(), Look);
    SaveAnimation(File, TSweep { TSweptSlider::TrackBarAngle, -45, 45, 1, 10 });
    // Look refers to this function's locals, so it is cut off before the checks, any of which may
    // return early.
    disconnect(Watch);

    QVERIFY(Pressed);
    QCOMPARE(Title, QStringLiteral("Quorlane"));
    QCOMPARE(Label, QStringLiteral("Saving the animation…"));
    // One step for each frame: -45 to 45 by 1 is 91 angles.
    QCOMPARE(Maximum, 91);
    QVERIFY(!ColumnEnabled);
    // The second trigger, made while the sweep ran, never got as far as the question.
    QCOMPARE(FAsked, 1);
    // Cancelled: nothing said, nothing written, the old file kept.
    QVERIFY(FMessages.isEmpty());
    // The whole folder is compared, so a leftover partial file would fail too.
    QCOMPARE(Contents(FFolder->path()), QStringList { QStringLiteral("older.gif") });
    QCOMPARE(ContentOf(File), QByteArray("older"));
    QVERIFY(Control(QStringLiteral("Panel1"))->isEnabled());
    QCOMPARE(FForm->isVisible(), !Close);
}

void TSaveAnimationTest::theWindowTellsASweepItRefuses_data()
{
    QTest::addColumn<QString>("Name");
    QTest::addColumn<int>("From");
    QTest::addColumn<int>("To");
    QTest::addColumn<QString>("Message"); // %1: the file

    QTest::newRow("a reversed range") << "sweep.gif" << 10 << -10
                                      << "The sweep of angle from 10 to -10 runs backwards: give "
                                         "the smaller value first.";
    QTest::newRow("an empty range") << "sweep.gif" << 3 << 3
                                    << "The sweep of angle from 3 to 3 in steps of 1 has one "
                                       "frame only: an animation needs two or more.";
    // The range is sound here, three frames from -1 to 1, so only the name can be the cause.
    QTest::newRow("a picture's name") << "sweep.png" << -1 << 1
                                      << "Cannot save the animation to '%1': a name ending in "
                                         "\".png\" names no animation format this program "
                                         "writes; use .gif.";
}

void TSaveAnimationTest::theWindowTellsASweepItRefuses()
{
    QFETCH(QString, Name);
    QFETCH(int, From);
    QFETCH(int, To);
    QFETCH(QString, Message);

    const QString File = FFolder->filePath(Name);
    SaveAnimation(File, TSweep { TSweptSlider::TrackBarAngle, From, To, 1, 10 });
    // Exactly one message is expected. Only the row with %1 goes through arg, which warns when
    // there is no place marker to fill.
    QCOMPARE(FMessages,
        QStringList { Message.contains(QStringLiteral("%1"))
                ? Message.arg(QDir::toNativeSeparators(File))
                : Message });
    QCOMPARE(Contents(FFolder->path()), QStringList());
}

void TSaveAnimationTest::theDialogProposesARangeAroundTheAngle_data()
{
    QTest::addColumn<int>("Current");
    QTest::addColumn<int>("From");
    QTest::addColumn<int>("To");
    QTest::addColumn<bool>("Accept");

    // The proposal is 10 to either side of the angle, cut to the slider's -45 to 45: at 40 the
    // upper end would be 50 and becomes 45, at -45 the lower would be -55 and stays -45.
    QTest::newRow("at 0") << 0 << -10 << 10 << true;
    QTest::newRow("at 40 (the slider's end is near)") << 40 << 30 << 45 << true;
    QTest::newRow("at -45") << -45 << -45 << -35 << true;
    QTest::newRow("at 7, cancelled") << 7 << -3 << 17 << false;
}

void TSaveAnimationTest::theDialogProposesARangeAroundTheAngle()
{
    QFETCH(int, Current);
    QFETCH(int, From);
    QFETCH(int, To);
    QFETCH(bool, Accept);

    int ShownFrom = 0;
    int ShownTo = 0;
    QString FromName;
    bool Answered = false;
    // Answers the dialog as a user does, once it shows: a new step and rate, then OK or Cancel.
    QTimer Watch;
    Watch.setInterval(10);
    // AskAngleSweep does not return until the dialog is answered, so the answer comes from a timer
    // that fires in the dialog's own event loop and looks again every 10 ms until it is visible.
    connect(&Watch, &QTimer::timeout, this, [&] {
        auto* Dialog = FForm->findChild<QDialog*>(QStringLiteral("SweepDialog"));
        if (Dialog == nullptr || !Dialog->isVisible() || Answered)
            return;
        Answered = true;
        auto* Lower = Dialog->findChild<QSpinBox*>(QStringLiteral("SweepFrom"));
        ShownFrom = Lower->value();
        ShownTo = Dialog->findChild<QSpinBox*>(QStringLiteral("SweepTo"))->value();
        // The name a screen reader would speak for the field, which shows that its label is tied
        // to it.
        FromName = QAccessible::queryAccessibleInterface(Lower)->text(QAccessible::Name);
        Dialog->findChild<QSpinBox*>(QStringLiteral("SweepStep"))->setValue(2);
        Dialog->findChild<QSpinBox*>(QStringLiteral("SweepFramesPerSecond"))->setValue(25);
        auto* Buttons = Dialog->findChild<QDialogButtonBox*>();
        QTest::mouseClick(Buttons->button(Accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
            Qt::LeftButton);
    });
    Watch.start();
    const std::optional<TSweep> Sweep = AskAngleSweep(FForm.get(), Current);
    Watch.stop();

    QVERIFY(Answered);
    QCOMPARE(ShownFrom, From);
    QCOMPARE(ShownTo, To);
    QVERIFY2(FromName.startsWith(QStringLiteral("From")), qPrintable(FromName));
    QCOMPARE(Sweep.has_value(), Accept);
    // A cancelled dialog gives no sweep, so there is nothing to read below.
    if (!Accept)
        return;
    QCOMPARE(Sweep->Slider, TSweptSlider::TrackBarAngle);
    QCOMPARE(Sweep->From, From);
    QCOMPARE(Sweep->To, To);
    QCOMPARE(Sweep->Step, 2);
    QCOMPARE(Sweep->FramesPerSecond, 25);
}

void TSaveAnimationTest::theMenusDialogsTellAReversedRangeBeforeTheName()
{
    bool Answered = false;
    bool AskedForAName = false;
    // The user turns the range around and presses OK; a file dialog, should one come, is closed.
    QTimer Watch;
    Watch.setInterval(10);
    connect(&Watch, &QTimer::timeout, this, [&] {
        // Comes before the Answered check so that it still runs after OK; a file dialog left open
        // would block the trigger for good.
        for (QFileDialog* Files : testing::VisibleWindows<QFileDialog>()) {
            AskedForAName = true;
            Files->reject();
        }
        auto* Dialog = FForm->findChild<QDialog*>(QStringLiteral("SweepDialog"));
        if (Dialog == nullptr || !Dialog->isVisible() || Answered)
            return;
        Answered = true;
        Dialog->findChild<QSpinBox*>(QStringLiteral("SweepFrom"))->setValue(10);
        Dialog->findChild<QSpinBox*>(QStringLiteral("SweepTo"))->setValue(-10);
        QTest::mouseClick(
            Dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    Watch.start();
    // No query is set in this test, so the action opens the program's own dialog.
    FForm->findChild<QAction*>(QStringLiteral("SaveAnimation"))->trigger();
    Watch.stop();

    QVERIFY(Answered);
    // The range is checked between the two dialogs, so the user is not made to choose a name for a
    // sweep that cannot be saved.
    QVERIFY(!AskedForAName);
    QCOMPARE(FMessages,
        QStringList { QStringLiteral("The sweep of angle from 10 to -10 runs backwards: give the "
                                     "smaller value first.") });
}

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    return quorlane::testing::RunWindowTests<quorlane::TSaveAnimationTest>(AArgc, AArgv);
}

#include "SaveAnimationTest.moc"
