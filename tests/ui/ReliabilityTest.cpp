// The main window when things go wrong or take long: every kind of handler failing, a paint that
// fails, memory running out, and an add long enough to show its progress. Faults come from real
// causes where the program has one (a small memory budget, a point beyond the pixel range). Where
// it has none, the user's action comes inside a command of the test's own that fails: a command
// handler is refused there, as every command inside another is, so it does nothing and the one
// error is that of the enclosing command; a slider's or check box's follower waits for the
// enclosing command to end and runs then. A handler that did not run inside the application's
// guard would run at once and show its effect.

#include "model/PointSets.h"
#include "platform/Errors.h"
#include "platform/qt/Application.h"
#include "platform/qt/Panel.h"
#include "tests/support/VisibleWindows.h"
#include "tests/ui/WindowFixture.h"
#include "ui/Main.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace quorlane {

using testing::DotAt;
using testing::TPixelSet;
using testing::Union;

namespace {

// Runs AAction inside a command that then fails with "Injected failure".
template <typename TAction> void InsideAFailingCommand(TAction&& AAction)
{
    Application().Guard([&AAction] {
        AAction();
        throw TError("Injected failure");
    });
}

const TPixelSet Seeds = Union({ DotAt(250, 250), DotAt(300, 250), DotAt(250, 300) });

QProgressDialog* VisibleProgress()
{
    const auto Shown = testing::VisibleWindows<QProgressDialog>();
    return Shown.isEmpty() ? nullptr : Shown.front();
}

// Watches for progress dialogs being shown, what they show, and optionally presses Cancel on one
// as soon as the add that owns it next handles events, as a user would.
class TProgressWatch final : public QObject {
public:
    struct TSeen {
        QString Title;
        QString Label;
        int Minimum;
        int Maximum;
        // Whether the window's controls took no input while it showed.
        bool ControlsDisabled;
    };

    explicit TProgressWatch(bool ACancel)
        : FCancel(ACancel)
    {
        qApp->installEventFilter(this);
    }
    ~TProgressWatch() override { qApp->removeEventFilter(this); }

    [[nodiscard]] const QList<TSeen>& Seen() const noexcept { return FSeen; }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        auto* Dialog = qobject_cast<QProgressDialog*>(AWatched);
        if (Dialog == nullptr || AEvent->type() != QEvent::Show)
            return false;
        const auto* Controls
            = Dialog->parentWidget()->findChild<QWidget*>(QStringLiteral("Panel1"));
        FSeen.append({ Dialog->windowTitle(), Dialog->labelText(), Dialog->minimum(),
            Dialog->maximum(), Controls != nullptr && !Controls->isEnabled() });
        if (FCancel)
            QMetaObject::invokeMethod(
                Dialog,
                [Dialog] {
                    auto* Cancel = Dialog->findChild<QPushButton*>();
                    QVERIFY(Cancel != nullptr);
                    QCOMPARE(Cancel->text(), QStringLiteral("Cancel"));
                    QTest::mouseClick(Cancel, Qt::LeftButton);
                },
                Qt::QueuedConnection);
        return false;
    }

private:
    bool FCancel;
    QList<TSeen> FSeen;
};

// Counts the paints each of some widgets receives.
class TPaintCount final : public QObject {
public:
    explicit TPaintCount(std::initializer_list<QWidget*> AWidgets)
    {
        for (QWidget* Widget : AWidgets)
            Widget->installEventFilter(this);
    }

    [[nodiscard]] int Of(const QWidget* AWidget) const { return FCounts.value(AWidget); }
    void Reset() { FCounts.clear(); }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Paint)
            ++FCounts[AWatched];
        return false;
    }

private:
    QHash<const QObject*, int> FCounts;
};

} // namespace

class TReliabilityTest;
// What a row does to the window, and how it reads the state the row is about.
using TAction = std::function<void(TReliabilityTest&)>;
using TReading = std::function<QString(const TReliabilityTest&)>;

} // namespace quorlane

Q_DECLARE_METATYPE(quorlane::TAction)
Q_DECLARE_METATYPE(quorlane::TReading)

namespace quorlane {

class TReliabilityTest : public QObject, private testing::TWindowFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void aRefusedCommandIsShownOnceAndTheWindowGoesOn_data();
    void aRefusedCommandIsShownOnceAndTheWindowGoesOn();
    void aFollowerOfAFailingCommandRunsAfterIt_data();
    void aFollowerOfAFailingCommandRunsAfterIt();
    void aFailingStartIsShownOnceAndTheWindowWorks();
    void aFailingPaintIsShownOnceAfterThePaintAndEndsTheRepaint();
    void runningOutOfMemoryKeepsTheAddedPointsAndTheOldStatistics();
    void runningOutOfMemoryDuringALongAddClosesTheProgressFirst();
    void cancellingALongAddKeepsThePointsAddedSoFar();
    void aShortAddShowsNoProgress();

private:
    // Also notes whether the message came while a progress dialog was up.
    void MessageShown(const QString& AText) override;
    void VerifyEventLoopRuns();

    bool FShownOverProgress = false;
};

void TReliabilityTest::init()
{
    FShownOverProgress = false;
    QVERIFY(Open());
}

void TReliabilityTest::cleanup()
{
    // A message still queued after a failed check belongs to this test, not the next.
    QCoreApplication::processEvents();
    Close();
}

void TReliabilityTest::MessageShown(const QString& AText)
{
    TWindowFixture::MessageShown(AText);
    if (VisibleProgress() != nullptr)
        FShownOverProgress = true;
}

void TReliabilityTest::VerifyEventLoopRuns()
{
    // Shared, since the call may still come after a failed wait.
    const auto Ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        FForm.get(), [Ran] { *Ran = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(*Ran);
}

void TReliabilityTest::aRefusedCommandIsShownOnceAndTheWindowGoesOn_data()
{
    QTest::addColumn<TAction>("Action");
    QTest::addColumn<TReading>("Reading");
    QTest::addColumn<QString>("Unchanged");
    const TReading PointsInTheSet
        = [](const TReliabilityTest&) { return QString::number(PointSet->Count()); };
    QTest::newRow("Add Random click")
        << TAction([](TReliabilityTest& ATest) { ATest.AddRandom(QStringLiteral("10")); })
        << PointsInTheSet << QStringLiteral("3");
    QTest::newRow("Clear All click") << TAction([](TReliabilityTest& ATest) { ATest.ClearAll(); })
                                     << PointsInTheSet << QStringLiteral("3");
    QTest::newRow("EditX double-click") << TAction([](TReliabilityTest& ATest) {
        QTest::mouseDClick(ATest.Control<QLineEdit>("EditX"), Qt::LeftButton);
    }) << TReading([](const TReliabilityTest& ATest) {
        return QString::number(ATest.Control<QSlider>("TrackBarX")->value());
    }) << QStringLiteral("20");
}

void TReliabilityTest::aRefusedCommandIsShownOnceAndTheWindowGoesOn()
{
    QFETCH(TAction, Action);
    QFETCH(TReading, Reading);
    QFETCH(QString, Unchanged);
    Control<QSlider>("TrackBarX")->setValue(20);
    // A command inside another is refused before it has done anything, now and later.
    InsideAFailingCommand([&] { Action(*this); });
    QCOMPARE(Reading(*this), Unchanged);
    // Shown at once, outside any paint.
    QCOMPARE(FMessages, QStringList { "Injected failure." });
    VerifyEventLoopRuns();
    QCOMPARE(Reading(*this), Unchanged);
    QCOMPARE(FMessages.size(), 1);

    AddRandom(QStringLiteral("1"));
    QCOMPARE(Text("EditPoints"), QStringLiteral("4"));
    QCOMPARE(FMessages.size(), 1);
}

void TReliabilityTest::aFollowerOfAFailingCommandRunsAfterIt_data()
{
    QTest::addColumn<TAction>("Action");
    QTest::addColumn<TReading>("Reading");
    QTest::addColumn<QString>("Before");
    QTest::addColumn<QString>("After");
    const TReading AngleShown
        = [](const TReliabilityTest& ATest) { return ATest.Text("EditAngle"); };
    const TReading OriginalLayer = [](const TReliabilityTest& ATest) {
        return ATest.Control<QWidget>("PaintBox1")->isVisible() ? QStringLiteral("shown")
                                                                : QStringLiteral("hidden");
    };
    QTest::newRow("angle slider change") << TAction([](TReliabilityTest& ATest) {
        ATest.Control<QSlider>("TrackBarAngle")->setValue(10);
    }) << AngleShown << QStringLiteral("0")
                                         << QStringLiteral("10");
    QTest::newRow("CheckBox1 click")
        << TAction([](TReliabilityTest& ATest) { ATest.Control<QCheckBox>("CheckBox1")->click(); })
        << OriginalLayer << QStringLiteral("shown") << QStringLiteral("hidden");
}

void TReliabilityTest::aFollowerOfAFailingCommandRunsAfterIt()
{
    QFETCH(TAction, Action);
    QFETCH(TReading, Reading);
    QFETCH(QString, Before);
    QFETCH(QString, After);
    // A slider or check box that changed during a command follows once the command is over,
    // even one that failed: the control already shows its new state.
    InsideAFailingCommand([&] { Action(*this); });
    QCOMPARE(Reading(*this), Before);
    QCOMPARE(FMessages, QStringList { "Injected failure." });
    QTRY_COMPARE(Reading(*this), After);
    VerifyEventLoopRuns();
    QCOMPARE(FMessages.size(), 1);

    AddRandom(QStringLiteral("1"));
    QCOMPARE(Text("EditPoints"), QStringLiteral("4"));
    QCOMPARE(FMessages.size(), 1);
}

void TReliabilityTest::aFailingStartIsShownOnceAndTheWindowWorks()
{
    Close();
    PointSet = std::make_unique<TPointSet>(); // the empty set the program starts with
    InsideAFailingCommand([this] { FForm = std::make_unique<TForm1>(); }); // its FormCreate fails
    QCOMPARE(FMessages, QStringList { "Injected failure." });
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    // The window shows its form: no seeds, statistics as laid out (texts of the form, whatever
    // the locale).
    QCOMPARE(Statistics(), QStringList({ "0", "0", "0", "0.00" }));
    QCOMPARE(Dots(), TPixelSet {});

    AddRandom(QStringLiteral("2"));
    QCOMPARE(Text("EditPoints"), QStringLiteral("2"));
    VerifyEventLoopRuns();
    QCOMPARE(FMessages.size(), 1);
}

void TReliabilityTest::aFailingPaintIsShownOnceAfterThePaintAndEndsTheRepaint()
{
    // Turned 45 degrees, the transformed layer would show the seeds at other places.
    Control<QSlider>("TrackBarAngle")->setValue(45);
    QCoreApplication::processEvents();
    // Drawn unturned, this point lies beyond the 32-bit pixel range ("Range check error"); turned,
    // it would fit. It comes last in order, after the seeds.
    PointSet->Add({ 3e9, 0 });

    // The original layer draws the seeds and fails; the transformed layer is left undrawn.
    QCOMPARE(Dots(), Seeds);
    // Repaints failing again while the message is pending add no second one. Each of these paints
    // is over when it returns, and nothing has been shown yet: the message waits for the loop.
    auto* Area = Control<TPanel>("Panel2");
    Area->repaint();
    Area->repaint();
    QVERIFY(FMessages.isEmpty());
    QTRY_COMPARE(FMessages, QStringList { "Range check error." });
    VerifyEventLoopRuns();
    QCOMPARE(FMessages.size(), 1);

    ClearAll();
    QCOMPARE(Statistics(), QStringList({ "0", "0", "0", Decimal("0.00") }));
    QCOMPARE(Dots(), TPixelSet {});
    VerifyEventLoopRuns();
    QCOMPARE(FMessages.size(), 1);
}

// A budget far below the machine's: room for this many nodes and no more.
constexpr std::int32_t SmallBudgetNodes = 100'000;
const std::size_t SmallBudget = TPointSet::BudgetFor(SmallBudgetNodes);

void TReliabilityTest::runningOutOfMemoryKeepsTheAddedPointsAndTheOldStatistics()
{
    PointSet = std::make_unique<TPointSet>(SmallBudget);
    const std::int32_t Asked = 2 * SmallBudgetNodes;
    QCoreApplication::processEvents(); // the paints still due from the start
    auto* Original = Control<QWidget>("PaintBox1");
    auto* Transformed = Control<QWidget>("PaintBox2");
    TPaintCount Paints { Original, Transformed };
    AddRandom(QString::number(Asked));

    QCOMPARE(FMessages, QStringList { "Out of memory." });
    QVERIFY(PointSet->Count() > 0);
    QVERIFY(PointSet->Count() < Asked);
    QCOMPARE(PointSet->Count(), SmallBudgetNodes);
    QVERIFY(PointSet->MemoryUsed() <= SmallBudget);
    // Neither the statistics nor the layers are refreshed.
    QCOMPARE(Statistics(), QStringList({ "3", "2", "3", Decimal("1.00") }));
    VerifyEventLoopRuns();
    QCOMPARE(Paints.Of(Original), 0);
    QCOMPARE(Paints.Of(Transformed), 0);

    ClearAll();
    QCOMPARE(Statistics(), QStringList({ "0", "0", "0", Decimal("0.00") }));
    AddRandom(QStringLiteral("10"));
    QCOMPARE(Text("EditPoints"), QStringLiteral("10"));
    QCOMPARE(FMessages.size(), 1);
}

void TReliabilityTest::runningOutOfMemoryDuringALongAddClosesTheProgressFirst()
{
    FForm->SetProgressDelay(0ms);
    PointSet = std::make_unique<TPointSet>(SmallBudget);
    TProgressWatch Watch(false);
    AddRandom(QString::number(2 * SmallBudgetNodes));

    QCOMPARE(Watch.Seen().size(), 1);
    QCOMPARE(FMessages, QStringList { "Out of memory." });
    QVERIFY(!FShownOverProgress);
    QVERIFY(PointSet->Count() > 0);
    QCOMPARE(Statistics(), QStringList({ "3", "2", "3", Decimal("1.00") }));
    QCOMPARE(VisibleProgress(), nullptr);
}

void TReliabilityTest::cancellingALongAddKeepsThePointsAddedSoFar()
{
    FForm->SetProgressDelay(0ms);
    TProgressWatch Watch(true);
    auto* Original = Control<QWidget>("PaintBox1");
    auto* Transformed = Control<QWidget>("PaintBox2");
    TPaintCount Paints { Original, Transformed };
    const std::int32_t Asked = 2'000'000;
    AddRandom(QString::number(Asked));

    QCOMPARE(Watch.Seen().size(), 1);
    const TProgressWatch::TSeen& Shown = Watch.Seen().front();
    QCOMPARE(Shown.Title, QStringLiteral("Quorlane"));
    QCOMPARE(Shown.Label, QStringLiteral("Adding random points…"));
    QCOMPARE(Shown.Minimum, 0);
    QCOMPARE(Shown.Maximum, Asked);
    QVERIFY(Shown.ControlsDisabled);
    QCOMPARE(VisibleProgress(), nullptr);

    const std::int32_t Count = PointSet->Count();
    QVERIFY(Count > 3);
    QVERIFY(Count < 3 + Asked);
    QVERIFY(FMessages.isEmpty());
    // The statistics and both layers show the points that were added.
    QCOMPARE(Text("EditPoints"), QString::number(Count));
    QCOMPARE(Text("EditHeight"), QString::number(TreeHeight(PointSet.get())));
    Paints.Reset();
    QTRY_VERIFY(Paints.Of(Original) > 0 && Paints.Of(Transformed) > 0);

    AddRandom(QStringLiteral("1"));
    QCOMPARE(Text("EditPoints"), QString::number(Count + 1));
    QVERIFY(FMessages.isEmpty());
}

void TReliabilityTest::aShortAddShowsNoProgress()
{
    TProgressWatch Watch(false);
    // A few batches of points, in far less than the half second that would show the progress.
    AddRandom(QStringLiteral("20000"));
    QCOMPARE(Text("EditPoints"), QStringLiteral("20003"));
    QVERIFY(Watch.Seen().isEmpty());
    QVERIFY(FMessages.isEmpty());
}

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    return quorlane::testing::RunWindowTests<quorlane::TReliabilityTest>(AArgc, AArgv);
}

#include "ReliabilityTest.moc"
