// One command at a time: while an add shows its progress or a message box is up, commands that
// reach the window by other paths than the blocked mouse (a screen reader's press action, the
// window manager's close) must not run inside the command that is still running. The presses
// and the close come from a small script that runs in whatever event loop is current, the add's
// or the message box's, as those events would.

#include "model/PointSets.h"
#include "platform/qt/Application.h"
#include "tests/support/VisibleWindows.h"
#include "tests/support/VisitedPoints.h"
#include "tests/ui/WindowFixture.h"
#include "ui/Main.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

using namespace std::chrono_literals;

namespace quorlane {

namespace {

// So large that no test waits for it to finish: each add here ends by a cancel or a close.
constexpr std::int32_t LongAdd = 10'000'000;

using testing::VisibleWindows;

// A screen reader's "Press" on a button: its accessible press action, which the modality that
// blocks the mouse does not stop. The action clicks the button 100 ms later, from whatever event
// loop runs then, unless the button refuses it at once; CarriedOut() tells when either is over.
class TScreenReaderPress final : public QObject {
public:
    explicit TScreenReaderPress(QPushButton* AButton)
        : FButton(AButton)
    {
        FButton->installEventFilter(this);
    }

    void operator()()
    {
        QAccessibleInterface* Button = QAccessible::queryAccessibleInterface(FButton);
        QVERIFY(Button != nullptr && Button->actionInterface() != nullptr);
        FClicking = false;
        Button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        FPending = FButton->isDown();
    }
    [[nodiscard]] bool CarriedOut() const noexcept { return !FPending || FClicking; }

protected:
    bool eventFilter(QObject* /*AWatched*/, QEvent* AEvent) override
    {
        // The delayed click comes as the button's timer event.
        if (AEvent->type() == QEvent::Timer && FPending)
            FClicking = true;
        return false;
    }

private:
    QPushButton* FButton;
    bool FPending = false;
    bool FClicking = false;
};

// The window manager's close button: the request arrives from the window system, as it does for
// a title bar or Alt+F4, and not through QWidget::close().
void CloseAsTheWindowManagerDoes(QWidget* AWindow)
{
    QWindowSystemInterface::handleCloseEvent(AWindow->windowHandle());
}

void CancelEveryProgress()
{
    for (QProgressDialog* Progress : VisibleWindows<QProgressDialog>())
        Progress->cancel();
}

void CloseTheTopMessageBox()
{
    if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        Box->button(QMessageBox::Ok)->click();
}

// Steps run in order, each once its condition holds, checked every few milliseconds from any
// event loop. Alongside, it notes the most progress dialogs and message boxes seen at once. A
// step that waits for longer than a test could need ends the script: it then cancels every add
// and closes every box, so that the test fails instead of hanging.
class TScript final : public QObject {
public:
    using TCondition = std::function<bool()>;
    using TAction = std::function<void()>;

    TScript()
    {
        FTimer.setInterval(2ms);
        connect(&FTimer, &QTimer::timeout, this, &TScript::Tick);
    }

    TScript& When(TCondition ACondition, TAction AAction)
    {
        FSteps.push_back({ std::move(ACondition), std::move(AAction) });
        return *this;
    }
    TScript& Then(TAction AAction)
    {
        return When([] { return true; }, std::move(AAction));
    }

    void Start()
    {
        FStepDeadline = QDeadlineTimer(StepLimit);
        FTimer.start();
    }
    [[nodiscard]] bool Done() const noexcept { return FNext == FSteps.size(); }
    [[nodiscard]] bool TimedOut() const noexcept { return FTimedOut; }
    [[nodiscard]] int MostProgressAtOnce() const noexcept { return FMostProgress; }
    [[nodiscard]] int MostBoxesAtOnce() const noexcept { return FMostBoxes; }

private:
    struct TStep {
        TCondition Condition;
        TAction Action;
    };

    static constexpr std::chrono::seconds StepLimit { 10 };

    void Tick()
    {
        FMostProgress = std::max<int>(FMostProgress, VisibleWindows<QProgressDialog>().size());
        FMostBoxes = std::max<int>(FMostBoxes, VisibleWindows<QMessageBox>().size());
        if (FTimedOut) {
            CancelEveryProgress();
            CloseTheTopMessageBox();
            return;
        }
        if (Done())
            return;
        if (FStepDeadline.hasExpired()) {
            qWarning("script step %zu never came about", FNext + 1);
            FTimedOut = true;
            return;
        }
        const TStep& Step = FSteps[FNext];
        if (!Step.Condition())
            return;
        ++FNext;
        FStepDeadline = QDeadlineTimer(StepLimit);
        Step.Action();
    }

    QTimer FTimer;
    std::vector<TStep> FSteps;
    std::size_t FNext = 0;
    QDeadlineTimer FStepDeadline;
    bool FTimedOut = false;
    int FMostProgress = 0;
    int FMostBoxes = 0;
};

bool ProgressShown()
{
    return !VisibleWindows<QProgressDialog>().isEmpty();
}

// Whether the point set still holds its first seed, the centre of the drawing area.
} // namespace

class TCommandOrderTest : public QObject, private testing::TWindowFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void clearAllPressedDuringAnAddIsRefused();
    void addRandomPressedDuringAnAddStartsNoSecondAdd();
    void pressesWhileAMessageBoxIsUpOpenNoFurtherBox();
    void controlsSetWhileAMessageBoxIsUpAreFollowedAfterIt();
    void theDisabledColumnRefusesAScreenReaderDuringAnAdd();
    void closingTheWindowDuringAnAddEndsTheAddAndClosesIt();
    void closingTheWindowDuringAnAddEndsTheProgramWithExitCodeZero();

private:
    // Counts the progress dialogs shown.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    [[nodiscard]] QPushButton* Button(const char* AName) const
    {
        return Control<QPushButton>(QString::fromLatin1(AName));
    }

    int FProgressShown = 0;
};

void TCommandOrderTest::init()
{
    FProgressShown = 0;
    QVERIFY(Open());
    FForm->SetProgressDelay(20ms);
    qApp->installEventFilter(this);
}

void TCommandOrderTest::cleanup()
{
    qApp->removeEventFilter(this);
    Close();
}

bool TCommandOrderTest::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::Show && qobject_cast<QProgressDialog*>(AWatched) != nullptr)
        ++FProgressShown;
    return false;
}

void TCommandOrderTest::clearAllPressedDuringAnAddIsRefused()
{
    QPushButton* Clear = Button("ClearButton");
    TScreenReaderPress Press(Clear);
    TScript Script;
    Script.When(ProgressShown, [&Press] { Press(); })
        .When([&Press] { return Press.CarriedOut(); }, [] {})
        // A command run inside the add would have shown its result by now.
        .Then([] {})
        .Then(CancelEveryProgress);
    Script.Start();
    AddRandom(QString::number(LongAdd));
    QVERIFY(!Script.TimedOut());
    QVERIFY(Script.Done());

    const auto Points = testing::VisitedPoints(*PointSet);
    QVERIFY2(std::ranges::any_of(Points,
                 [](const TVector& APoint) { return APoint.X() == 250 && APoint.Y() == 250; }),
        "the set was cleared inside the add");
    QVERIFY(PointSet->Count() > 3);
    QVERIFY(PointSet->Count() < 3 + LongAdd);
    QCOMPARE(Text("EditPoints"), QString::number(PointSet->Count()));
    QCOMPARE(FProgressShown, 1);
    QVERIFY(FMessages.isEmpty());
    // The window takes commands again.
    QVERIFY(Clear->isEnabled());
    ClearAll();
    QCOMPARE(Text("EditPoints"), QStringLiteral("0"));
}

void TCommandOrderTest::addRandomPressedDuringAnAddStartsNoSecondAdd()
{
    auto* Count = Control<QLineEdit>(QStringLiteral("EditAddPoints"));
    TScreenReaderPress Press(Button("AddButton"));
    TScript Script;
    Script
        .When(ProgressShown,
            [&Press, Count] {
                Count->setText(QStringLiteral("1000000"));
                Press();
            })
        .When([&Press] { return Press.CarriedOut(); }, [] {})
        // A second add would show its own progress at once: give it a few turns of the loop.
        .Then([] {})
        .Then([] {})
        .Then(CancelEveryProgress);
    Script.Start();
    AddRandom(QString::number(LongAdd));
    QVERIFY(!Script.TimedOut());
    QVERIFY(Script.Done());

    QCOMPARE(Script.MostProgressAtOnce(), 1);
    QCOMPARE(FProgressShown, 1);
    QVERIFY(PointSet->Count() < 3 + LongAdd);
    QCOMPARE(Text("EditPoints"), QString::number(PointSet->Count()));
    QVERIFY(FMessages.isEmpty());
    QCOMPARE(VisibleWindows<QProgressDialog>().size(), 0);
}

void TCommandOrderTest::pressesWhileAMessageBoxIsUpOpenNoFurtherBox()
{
    // The real message box, with its own event loop, in place of the fixture's list.
    int BoxesShown = 0;
    Application().SetErrorDisplay([&BoxesShown](const QString& AText) {
        ++BoxesShown;
        Application().ShowMessageBox(AText);
    });
    TScreenReaderPress Press(Button("AddButton"));
    const auto BoxUp = [] { return !VisibleWindows<QMessageBox>().isEmpty(); };
    const auto Pressed = [&Press] { return Press.CarriedOut(); };
    const auto PressAgain = [&Press] { Press(); };
    TScript Script;
    Script.When(BoxUp, PressAgain)
        .When(Pressed, PressAgain)
        .When(Pressed, PressAgain)
        .When(Pressed, PressAgain)
        .When(Pressed, [] {})
        .Then([] {})
        // One box per turn, the top one first, until none is left.
        .When(
            [] {
                CloseTheTopMessageBox();
                return VisibleWindows<QMessageBox>().isEmpty();
            },
            [] {});
    Script.Start();
    AddRandom(QStringLiteral("abc"));
    QVERIFY(!Script.TimedOut());
    QVERIFY(Script.Done());

    QCOMPARE(Script.MostBoxesAtOnce(), 1);
    QCOMPARE(BoxesShown, 1);
    QCOMPARE(Text("EditPoints"), QStringLiteral("3"));
    // The window goes on: a command after the box runs.
    Application().SetErrorDisplay([this](const QString& AText) { MessageShown(AText); });
    AddRandom(QStringLiteral("1"));
    QCOMPARE(Text("EditPoints"), QStringLiteral("4"));
    QVERIFY(FMessages.isEmpty());
}

void TCommandOrderTest::controlsSetWhileAMessageBoxIsUpAreFollowedAfterIt()
{
    Application().SetErrorDisplay(
        [](const QString& AText) { Application().ShowMessageBox(AText); });
    // A screen reader sets a slider's value and toggles a check box without the blocked mouse.
    auto* Slider = Control<QSlider>(QStringLiteral("TrackBarX"));
    auto* Layer = Control<QCheckBox>(QStringLiteral("CheckBox1"));
    QString ReadOutWhileUp;
    bool LayerShownWhileUp = false;
    TScript Script;
    Script
        .When([] { return !VisibleWindows<QMessageBox>().isEmpty(); },
            [&] {
                QAccessible::queryAccessibleInterface(Slider)->valueInterface()->setCurrentValue(
                    120);
                QAccessible::queryAccessibleInterface(Layer)->actionInterface()->doAction(
                    QAccessibleActionInterface::toggleAction());
                ReadOutWhileUp = Text("EditX");
                LayerShownWhileUp = Control<QWidget>(QStringLiteral("PaintBox1"))->isVisible();
            })
        .Then(CloseTheTopMessageBox);
    Script.Start();
    AddRandom(QStringLiteral("abc"));
    QVERIFY(!Script.TimedOut());
    QVERIFY(Script.Done());
    // Nothing ran inside the box; once it is gone, the window follows its controls.
    QCOMPARE(ReadOutWhileUp, QStringLiteral("0"));
    QVERIFY(LayerShownWhileUp);
    QCOMPARE(Slider->value(), 120);
    QVERIFY(!Layer->isChecked());
    QTRY_COMPARE(Text("EditX"), QStringLiteral("120"));
    QTRY_VERIFY(!Control<QWidget>(QStringLiteral("PaintBox1"))->isVisible());
}

void TCommandOrderTest::theDisabledColumnRefusesAScreenReaderDuringAnAdd()
{
    // While the add runs, the column is disabled: what a screen reader sets there is refused as
    // a disabled control refuses it, and nothing of it is carried out after the add.
    const QStringList Sliders { QStringLiteral("TrackBarAngle"), QStringLiteral("TrackBarX"),
        QStringLiteral("TrackBarY") };
    const QStringList Layers { QStringLiteral("CheckBox1"), QStringLiteral("CheckBox2") };
    auto* Count = Control<QLineEdit>(QStringLiteral("EditAddPoints"));
    bool Disabled = false;
    TScript Script;
    Script
        .When(ProgressShown,
            [&] {
                Disabled = !Count->isEnabled();
                for (const QString& Name : Sliders)
                    QAccessible::queryAccessibleInterface(Control(Name))
                        ->valueInterface()
                        ->setCurrentValue(40);
                for (const QString& Name : Layers)
                    QAccessible::queryAccessibleInterface(Control(Name))
                        ->actionInterface()
                        ->doAction(QAccessibleActionInterface::toggleAction());
                QAccessible::queryAccessibleInterface(Count)->editableTextInterface()->replaceText(
                    0, int(Count->text().size()), QStringLiteral("5"));
            })
        .Then([] {})
        .Then(CancelEveryProgress);
    Script.Start();
    AddRandom(QString::number(LongAdd));
    QVERIFY(!Script.TimedOut());
    QVERIFY(Script.Done());
    QVERIFY(Disabled);

    // A few turns of the event loop, in which a follower would have run.
    for (int I = 0; I < 3; ++I)
        QCoreApplication::processEvents();
    for (const QString& Name : Sliders)
        QCOMPARE(Control<QSlider>(Name)->value(), 0);
    for (const char* ReadOut : { "EditAngle", "EditX", "EditY" })
        QCOMPARE(Text(QString::fromLatin1(ReadOut)), QStringLiteral("0"));
    for (const QString& Name : Layers)
        QVERIFY(Control<QCheckBox>(Name)->isChecked());
    QVERIFY(Control(QStringLiteral("PaintBox1"))->isVisible());
    QVERIFY(Control(QStringLiteral("PaintBox2"))->isVisible());
    QCOMPARE(Count->text(), QString::number(LongAdd));
    QVERIFY(FMessages.isEmpty());
}

void TCommandOrderTest::closingTheWindowDuringAnAddEndsTheAddAndClosesIt()
{
    QWidget* Window = FForm.get();
    QElapsedTimer SinceClose;
    TScript Script;
    Script
        .When(ProgressShown,
            [Window, &SinceClose] {
                SinceClose.start();
                CloseAsTheWindowManagerDoes(Window);
            })
        .When([Window] { return !Window->isVisible(); }, [] {});
    Script.Start();
    AddRandom(QString::number(LongAdd));
    QTRY_VERIFY(Script.Done() || Script.TimedOut());
    QVERIFY(!Script.TimedOut());
    qInfo("window closed %lld ms after the close request", SinceClose.elapsed());

    QVERIFY(!Window->isVisible());
    QVERIFY(PointSet->Count() < 3 + LongAdd);
    QCOMPARE(VisibleWindows<QProgressDialog>().size(), 0);
    QVERIFY(FMessages.isEmpty());
}

void TCommandOrderTest::closingTheWindowDuringAnAddEndsTheProgramWithExitCodeZero()
{
    QProcess Program;
    Program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Program.start(
        QCoreApplication::applicationFilePath(), { QStringLiteral("--close-during-add") });
    QVERIFY(Program.waitForStarted());
    const auto Stop = qScopeGuard([&Program] {
        if (Program.state() != QProcess::NotRunning) {
            Program.kill();
            Program.waitForFinished();
        }
    });
    // Without the close the add would run for a long time, and the window stay after it.
    QTRY_VERIFY_WITH_TIMEOUT(Program.state() == QProcess::NotRunning, 30000);
    QCOMPARE(Program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Program.exitCode(), 0);
    // The program tells how many points the set held when it ended, and what the time since the
    // close request was.
    const QStringList Report = QString::fromUtf8(Program.readAllStandardOutput()).split(u' ');
    QCOMPARE(Report.size(), 2);
    const int Count = Report[0].toInt();
    QVERIFY(Count > 3);
    QVERIFY(Count < 3 + LongAdd);
    qInfo("the program ended %s ms after the close request", qPrintable(Report[1].trimmed()));
}

// The program as a user runs it, with one long add that the window manager's close ends. Writes
// the number of points and the milliseconds from the close request to the end of the message
// loop; a message box would stop the run, so every message is an error here.
int RunCloseDuringAdd(int AArgc, char** AArgv)
{
    TApplication Application(AArgc, AArgv);
    Application.SetTitle(QStringLiteral("Quorlane"));
    Application.SetErrorDisplay([](const QString& AText) {
        std::fprintf(stderr, "message shown: %s\n", qPrintable(AText));
        std::_Exit(2);
    });
    TForm1 Form;
    Form.SetProgressDelay(20ms);
    Form.show();
    TScreenReaderPress Press(Form.findChild<QPushButton*>(QStringLiteral("AddButton")));
    Form.findChild<QLineEdit*>(QStringLiteral("EditAddPoints"))->setText(QString::number(LongAdd));
    QElapsedTimer SinceClose;
    TScript Script;
    Script
        .When([&Form] { return Form.windowHandle() && Form.windowHandle()->isExposed(); },
            [&Press] { Press(); })
        .When(ProgressShown, [&Form, &SinceClose] {
            SinceClose.start();
            CloseAsTheWindowManagerDoes(&Form);
        });
    Script.Start();
    const int Result = Application.Run();
    std::printf("%d %lld\n", PointSet->Count(), SinceClose.elapsed());
    return Result;
}

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    if (AArgc == 2 && std::string_view(AArgv[1]) == "--close-during-add")
        return quorlane::RunCloseDuringAdd(AArgc, AArgv);
    return quorlane::testing::RunWindowTests<quorlane::TCommandOrderTest>(AArgc, AArgv);
}

#include "CommandOrderTest.moc"
