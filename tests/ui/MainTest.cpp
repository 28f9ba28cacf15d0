// The main window driven as a user drives it: through its widgets, found by name, with mouse and
// key events; what is checked is what a user sees (the boxes, the message shown, the pixels).

#include "ui/Main.h"

#include "platform/Errors.h"
#include "platform/Random.h"
#include "platform/qt/Application.h"
#include "tests/support/VisitedPoints.h"
#include "tests/ui/WindowFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStyle>
#include <QTest>

#include <clocale>
#include <utility>
#include <vector>

Q_DECLARE_METATYPE(quorlane::testing::TPixelSet)

namespace quorlane {

using testing::DotAt;
using testing::TPixelSet;
using testing::Union;

class TMainTest : public QObject, private testing::TWindowFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsWithTheThreeSeeds();
    void startsWithTheFormsLayout();
    void controlsHaveTheirSettings();
    void tabOrderRunsThroughTheControls();
    void addRandomDrawsTheFixedSequence();
    void addRandomReadsTheCount_data();
    void addRandomReadsTheCount();
    void addRandomRefusesACountThatOverflows();
    void addRandomOfZeroRefreshesTheStatistics();
    void anAverageThatOverflowsLeavesTheOtherStatisticsShown();
    void clearAllEmptiesTheSetAndTheRandomSequenceRunsOn();
    void slidersShowTheirPositionAndResetOnDoubleClick_data();
    void slidersShowTheirPositionAndResetOnDoubleClick();
    void theTransformedLayerTurnsAndShifts();
    void aShiftBeyondTheAreaDrawsNothingAndFailsNothing();
    void checkBoxesHideTheLayers();
    void resizingKeepsTheColumnAndAHiddenLayersSize();
    void statisticsUseTheLocalesDecimalSeparator();
    void runsInTheLocaleOfItsEnvironment();
    void aTinyWindowNeverGivesANegativeSize_data();
    void aTinyWindowNeverGivesANegativeSize();
    void aDrawingAreaWithoutSizeIsRefused();
};

void TMainTest::init()
{
    QVERIFY(Open());
}

void TMainTest::cleanup()
{
    Close();
}

void TMainTest::startsWithTheThreeSeeds()
{
    QCOMPARE(Statistics(), QStringList({ "3", "2", "3", Decimal("1.00") }));
    // Both layers cover each other: one set of dots, at (250, 250), (300, 250) and (250, 300).
    QCOMPARE(Dots(), Union({ DotAt(250, 250), DotAt(300, 250), DotAt(250, 300) }));
    QVERIFY(FMessages.isEmpty());
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Quorlane"));
}

void TMainTest::startsWithTheFormsLayout()
{
    QCOMPARE(FForm->size(), QSize(671, 502));
    QCOMPARE(Control<QWidget>("Panel1")->geometry(), QRect(502, 0, 169, 502));
    QCOMPARE(Control<QWidget>("Panel2")->geometry(), QRect(0, 0, 502, 502));
    QCOMPARE(Control<QWidget>("PaintBox1")->geometry(), QRect(1, 1, 500, 500));
    QCOMPARE(Control<QWidget>("PaintBox2")->geometry(), QRect(1, 1, 500, 500));
    QCOMPARE(Control<QWidget>("AddButton")->geometry(), QRect(8, 8, 75, 25));
    QCOMPARE(Control<QWidget>("TrackBarY")->geometry(), QRect(48, 312, 45, 150));
    QCOMPARE(Control<QWidget>("EditMinHeight")->geometry(), QRect(88, 58, 41, 21));
    // EditY, made later, lies over the right edge of TrackBarY.
    QVERIFY(Control<QWidget>("EditY")->geometry().intersects(
        Control<QWidget>("TrackBarY")->geometry()));
    auto* Siblings = &Control<QWidget>("Panel1")->children();
    QVERIFY(Siblings->indexOf(Control<QWidget>("EditY"))
        > Siblings->indexOf(Control<QWidget>("TrackBarY")));
    // Right-justified labels end where they were laid out to end.
    QCOMPARE(Control<QLabel>("Label7")->geometry().right(), 27 + 54 - 1);
    QCOMPARE(Control<QLabel>("Label6")->text(), QStringLiteral("Avg. Root Dist"));
    QCOMPARE(QApplication::focusWidget(), Control<QWidget>("ClearButton"));
}

void TMainTest::controlsHaveTheirSettings()
{
    // What a user sees of the controls; their hints are checked with their descriptions, and
    // their keys by the accessibility tests.
    struct TSlider {
        const char* Name;
        int Min, Max;
    };
    for (const TSlider& S : { TSlider { "TrackBarAngle", -45, 45 },
             TSlider { "TrackBarX", -300, 300 }, TSlider { "TrackBarY", -300, 300 } }) {
        auto* Slider = Control<QSlider>(S.Name);
        QCOMPARE(Slider->minimum(), S.Min);
        QCOMPARE(Slider->maximum(), S.Max);
        QCOMPARE(Slider->value(), 0);
    }
    // The vertical slider has its minimum at the top.
    QCOMPARE(Control<QSlider>("TrackBarY")->orientation(), Qt::Vertical);
    QVERIFY(Control<QSlider>("TrackBarY")->invertedAppearance());
    // A hint shows after half a second.
    QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);

    for (const char* Name : { "EditPoints", "EditMinHeight", "EditHeight", "EditAvgRootDist",
             "EditAngle", "EditX", "EditY" })
        QVERIFY2(Control<QLineEdit>(Name)->isReadOnly(), Name);
    QVERIFY(!Control<QLineEdit>("EditAddPoints")->isReadOnly());
    QCOMPARE(Text("EditAddPoints"), QStringLiteral("100"));
    QCOMPARE(Control<QPushButton>("AddButton")->text(), QStringLiteral("Add Random"));
    QCOMPARE(Control<QPushButton>("ClearButton")->text(), QStringLiteral("Clear All"));
    QCOMPARE(Control<QCheckBox>("CheckBox1")->text(), QStringLiteral("Show Original Layer"));
    QCOMPARE(Control<QCheckBox>("CheckBox2")->text(), QStringLiteral("Show Transformed Layer"));
    QVERIFY(Control<QCheckBox>("CheckBox1")->isChecked());
    QVERIFY(Control<QCheckBox>("CheckBox2")->isChecked());
}

void TMainTest::tabOrderRunsThroughTheControls()
{
    const QStringList Expected { "ClearButton", "AddButton", "EditAddPoints", "CheckBox1",
        "TrackBarX", "TrackBarY", "TrackBarAngle", "CheckBox2", "EditAngle", "EditX", "EditY",
        "EditPoints", "EditHeight", "EditAvgRootDist", "EditMinHeight", "ClearButton" };
    QStringList Seen { QApplication::focusWidget()->objectName() };
    for (int I = 1; I < Expected.size(); ++I) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        Seen << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(Seen, Expected);
}

void TMainTest::addRandomDrawsTheFixedSequence()
{
    AddRandom(QStringLiteral("2"));
    QCOMPARE(Statistics(), QStringList({ "5", "3", "3", Decimal("1.20") }));
    // (0.000000116..., 15.689969...) and (430.524233..., 101.290482...): dots at (0, 16), whose
    // left column lies outside the area, and (431, 101).
    const TPixelSet Seeds = Union({ DotAt(250, 250), DotAt(300, 250), DotAt(250, 300) });
    QCOMPARE(Dots(), Union({ Seeds, { { 0, 15 }, { 0, 16 } }, DotAt(431, 101) }));

    AddRandom(QStringLiteral("100"));
    QCOMPARE(Text("EditPoints"), QStringLiteral("105"));
    QCOMPARE(Text("EditMinHeight"), QStringLiteral("7"));
    QCOMPARE(Text("EditHeight"), QStringLiteral("12"));
    QVERIFY(FMessages.isEmpty());
}

void TMainTest::addRandomReadsTheCount_data()
{
    QTest::addColumn<QString>("Text");
    QTest::addColumn<int>("Added"); // -1: refused
    QTest::newRow("25") << "25" << 25;
    QTest::newRow("spaces then 25") << "   25" << 25;
    QTest::newRow("$19") << "$19" << 25;
    QTest::newRow("0X19") << "0X19" << 25;
    QTest::newRow("+7") << "+7" << 7;
    QTest::newRow("25 then a space") << "25 " << -1;
    QTest::newRow("tab then 25") << "\t25" << -1;
    QTest::newRow("-$10") << "-$10" << -1;
    QTest::newRow("abc") << "abc" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("2147483648") << "2147483648" << -1;
}

void TMainTest::addRandomReadsTheCount()
{
    QFETCH(QString, Text);
    QFETCH(int, Added);
    AddRandom(Text);
    if (Added >= 0) {
        QVERIFY(FMessages.isEmpty());
        QCOMPARE(this->Text("EditPoints"), QString::number(3 + Added));
        return;
    }
    QCOMPARE(FMessages, QStringList { "'" + Text + "' is not a valid integer value." });
    QCOMPARE(Statistics(), QStringList({ "3", "2", "3", Decimal("1.00") }));
    QCOMPARE(GlobalRandom().State(), 0u);
}

void TMainTest::addRandomRefusesACountThatOverflows()
{
    AddRandom(QStringLiteral("2147483645"));
    QCOMPARE(FMessages, QStringList { "Integer overflow." });
    QCOMPARE(Text("EditPoints"), QStringLiteral("3"));
    QCOMPARE(GlobalRandom().State(), 0u);
    // A negative count would never be reached by adding: it is refused, and nothing freezes.
    FMessages.clear();
    AddRandom(QStringLiteral("-5"));
    QCOMPARE(FMessages, QStringList { "The number of points to add cannot be negative." });
    QCOMPARE(Text("EditPoints"), QStringLiteral("3"));
    // The window goes on: the next command works.
    AddRandom(QStringLiteral("1"));
    QCOMPARE(Text("EditPoints"), QStringLiteral("4"));
}

void TMainTest::addRandomOfZeroRefreshesTheStatistics()
{
    Control<QLineEdit>("EditHeight")->setText(QStringLiteral("stale"));
    AddRandom(QStringLiteral("0"));
    QCOMPARE(Statistics(), QStringList({ "3", "2", "3", Decimal("1.00") }));
    QCOMPARE(GlobalRandom().State(), 0u);
}

void TMainTest::anAverageThatOverflowsLeavesTheOtherStatisticsShown()
{
    // A chain below the seeds: the depths' sum leaves 32 bits with 65,537 points more.
    for (int I = 0; I < 65537; ++I)
        PointSet->Add({ 1000.0 + I, 1000.0 + I });
    QVERIFY_THROWS_EXCEPTION(TIntOverflowError, (void)AverageRootDistance(PointSet.get()));
    AddRandom(QStringLiteral("0"));
    QCOMPARE(FMessages, QStringList { "Integer overflow." });
    QCOMPARE(Statistics().mid(0, 3),
        QStringList({ "65540", "17", QString::number(TreeHeight(PointSet.get())) }));
    QVERIFY(TreeHeight(PointSet.get()) > 65537);
}

void TMainTest::clearAllEmptiesTheSetAndTheRandomSequenceRunsOn()
{
    AddRandom(QStringLiteral("1"));
    ClearAll();
    QCOMPARE(Statistics(), QStringList({ "0", "0", "0", Decimal("0.00") }));
    QCOMPARE(Dots(), TPixelSet {});
    // The second random point of the run, not the first again.
    AddRandom(QStringLiteral("1"));
    QCOMPARE(Dots(), DotAt(431, 101));
    QCOMPARE(Statistics(), QStringList({ "1", "1", "1", Decimal("0.00") }));
}

void TMainTest::slidersShowTheirPositionAndResetOnDoubleClick_data()
{
    QTest::addColumn<QString>("Slider");
    QTest::addColumn<QString>("Edit");
    QTest::addColumn<int>("Position");
    // The transformed layer's dots there; what lies above the area is cut off.
    QTest::addColumn<TPixelSet>("Moved");
    QTest::newRow("angle") << "TrackBarAngle"
                           << "EditAngle" << -30
                           << Union({ DotAt(250, 250), DotAt(293, 225), DotAt(275, 293) });
    QTest::newRow("x") << "TrackBarX"
                       << "EditX" << 120
                       << Union({ DotAt(370, 250), DotAt(420, 250), DotAt(370, 300) });
    QTest::newRow("y") << "TrackBarY"
                       << "EditY" << -250
                       << Union({ { { 249, 0 }, { 250, 0 }, { 299, 0 }, { 300, 0 } },
                              DotAt(250, 50) });
}

void TMainTest::slidersShowTheirPositionAndResetOnDoubleClick()
{
    QFETCH(QString, Slider);
    QFETCH(QString, Edit);
    QFETCH(int, Position);
    QFETCH(TPixelSet, Moved);
    auto* Bar = Control<QSlider>(Slider);
    auto* Box = Control<QLineEdit>(Edit);
    Bar->setValue(Position);
    QCOMPARE(Box->text(), QString::number(Position));
    QCOMPARE(Dots(), Union({ DotAt(250, 250), DotAt(300, 250), DotAt(250, 300), Moved }));
    QTest::mouseDClick(Box, Qt::LeftButton);
    QCOMPARE(Bar->value(), 0);
    QCOMPARE(Box->text(), QStringLiteral("0"));
    QCOMPARE(Dots(), Union({ DotAt(250, 250), DotAt(300, 250), DotAt(250, 300) }));
    // At 0 already, a double-click changes nothing.
    Box->setText(QStringLiteral("untouched"));
    QTest::mouseDClick(Box, Qt::LeftButton);
    QCOMPARE(Box->text(), QStringLiteral("untouched"));
}

void TMainTest::theTransformedLayerTurnsAndShifts()
{
    Control<QCheckBox>("CheckBox1")->click(); // the transformed layer alone
    Control<QSlider>("TrackBarAngle")->setValue(45);
    // (300, 250) turned 45 degrees clockwise about (250, 250) lands at (285.36, 285.36);
    // (250, 300) at (214.64, 285.36); the centre stays.
    QCOMPARE(Dots(), Union({ DotAt(250, 250), DotAt(285, 285), DotAt(215, 285) }));
    Control<QSlider>("TrackBarX")->setValue(-20);
    Control<QSlider>("TrackBarY")->setValue(7);
    QCOMPARE(Dots(), Union({ DotAt(230, 257), DotAt(265, 292), DotAt(195, 292) }));
    Control<QSlider>("TrackBarAngle")->setValue(-45);
    Control<QCheckBox>("CheckBox1")->click();
    QCOMPARE(Dots(),
        Union({ DotAt(250, 250), DotAt(300, 250), DotAt(250, 300), DotAt(230, 257), DotAt(265, 222),
            DotAt(265, 292) }));
}

void TMainTest::aShiftBeyondTheAreaDrawsNothingAndFailsNothing()
{
    Control<QCheckBox>("CheckBox1")->click();
    Control<QSlider>("TrackBarX")->setValue(300);
    Control<QSlider>("TrackBarY")->setValue(-300);
    // (250, 250) goes to (550, -50), (300, 250) to (600, -50), (250, 300) to (550, 0).
    QCOMPARE(Dots(), TPixelSet {});
    QVERIFY(FMessages.isEmpty());
}

void TMainTest::checkBoxesHideTheLayers()
{
    Control<QSlider>("TrackBarAngle")->setValue(10);
    const TPixelSet Both = Dots();
    Control<QCheckBox>("CheckBox2")->click();
    QVERIFY(!Control<QWidget>("PaintBox2")->isVisible());
    const TPixelSet Original = Union({ DotAt(250, 250), DotAt(300, 250), DotAt(250, 300) });
    QCOMPARE(Dots(), Original);
    // With the transformed layer hidden the sliders only change their read-outs.
    Control<QSlider>("TrackBarAngle")->setValue(20);
    QCOMPARE(Text("EditAngle"), QStringLiteral("20"));
    QCOMPARE(Dots(), Original);
    Control<QCheckBox>("CheckBox1")->click();
    QCOMPARE(Dots(), TPixelSet {});
    Control<QCheckBox>("CheckBox2")->click();
    Control<QSlider>("TrackBarAngle")->setValue(10);
    QVERIFY(Dots() != Both);
    Control<QCheckBox>("CheckBox1")->click();
    QCOMPARE(Dots(), Both);
}

void TMainTest::resizingKeepsTheColumnAndAHiddenLayersSize()
{
    FForm->resize(800, 600);
    QTRY_COMPARE(Control<QWidget>("Panel1")->geometry(), QRect(800 - 169, 0, 169, 600));
    QCOMPARE(Control<QWidget>("Panel2")->geometry(), QRect(0, 0, 631, 600));
    QCOMPARE(Control<QWidget>("PaintBox1")->geometry(), QRect(1, 1, 629, 598));
    QCOMPARE(Control<QWidget>("PaintBox2")->geometry(), QRect(1, 1, 629, 598));
    // The points stay where they are; the transformed layer turns about the new centre (314, 299).
    Control<QSlider>("TrackBarAngle")->setValue(45);
    Control<QCheckBox>("CheckBox1")->click();
    // (250, 250) - (314, 299) = (-64, -49), turned 45 degrees: (-10.61, -79.90) + centre.
    QCOMPARE(Dots(), Union({ DotAt(303, 219), DotAt(268, 254), DotAt(339, 254) }));

    // A hidden layer keeps its size, and "Add Random" scales its points by it.
    FForm->resize(400, 300);
    QTRY_COMPARE(Control<QWidget>("PaintBox2")->size(), QSize(229, 298));
    QCOMPARE(Control<QWidget>("PaintBox1")->size(), QSize(629, 598));
    GlobalRandom() = TRandomSource();
    AddRandom(QStringLiteral("2"));
    Control<QCheckBox>("CheckBox1")->click();
    QCOMPARE(Control<QWidget>("PaintBox1")->size(), QSize(229, 298));
    Control<QSlider>("TrackBarAngle")->setValue(0);
    // The second point, 0.861... x 629 and 0.202... x 598, lies beyond the now smaller area.
    FForm->resize(900, 700);
    QTRY_COMPARE(Control<QWidget>("PaintBox1")->size(), QSize(729, 698));
    // The first point, 0.0000001... x 629 and 0.0313... x 598, is cut to its right column.
    QCOMPARE(Dots(),
        Union({ DotAt(250, 250), DotAt(300, 250), DotAt(250, 300), { { 0, 18 }, { 0, 19 } },
            DotAt(542, 121) }));
}

void TMainTest::statisticsUseTheLocalesDecimalSeparator()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    AddRandom(QStringLiteral("0"));
    QCOMPARE(Text("EditAvgRootDist"), QStringLiteral("1,00"));
    QCOMPARE(Text("EditPoints"), QStringLiteral("3"));
    QLocale::setDefault(QLocale::c());
    ClearAll();
    QCOMPARE(Text("EditAvgRootDist"), QStringLiteral("0.00"));
}

void TMainTest::runsInTheLocaleOfItsEnvironment()
{
    // Run once more by CTest as on a German desktop: the application object has then set the C
    // library's locale from the environment, as it does for a user.
    if (!qgetenv("LC_ALL").startsWith("de_DE"))
        QSKIP("the process runs in its default locale");
    QCOMPARE(QString::fromLatin1(std::localeconv()->decimal_point), QStringLiteral(","));
    QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));
    QCOMPARE(Statistics(), QStringList({ "3", "2", "3", "1,00" }));
    AddRandom(QStringLiteral("5"));
    QCOMPARE(Text("EditPoints"), QStringLiteral("8"));
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9],[0-9][0-9]$"))
                .match(Text("EditAvgRootDist"))
                .hasMatch());
}

void TMainTest::aTinyWindowNeverGivesANegativeSize_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("area");
    // The window cannot be narrower than the column; then the drawing area is 0 or 1 pixel wide
    // and the bevel alone fills it.
    QTest::newRow("as narrow as the column") << QSize(169, 400) << QSize(0, 398);
    QTest::newRow("one pixel more") << QSize(170, 400) << QSize(0, 398);
    QTest::newRow("two pixels more") << QSize(171, 400) << QSize(0, 398);
    QTest::newRow("three pixels more") << QSize(172, 400) << QSize(1, 398);
    QTest::newRow("one pixel high") << QSize(400, 1) << QSize(229, 0);
}

void TMainTest::aTinyWindowNeverGivesANegativeSize()
{
    QFETCH(QSize, window);
    QFETCH(QSize, area);
    FForm->resize(window);
    QTRY_COMPARE(FForm->size(), window);
    QCOMPARE(Control<QWidget>("PaintBox1")->size(), area);
    QCOMPARE(Control<QWidget>("PaintBox2")->size(), area);

    // Random points lie within the area, on its edge when it has no width or height.
    AddRandom(QStringLiteral("20"));
    QVERIFY(FMessages.isEmpty());
    QCOMPARE(Text("EditPoints"), QStringLiteral("23"));
    for (const TVector& Point : testing::VisitedPoints(*PointSet)) {
        if (Point.X() == 250 || Point.X() == 300)
            continue; // the seeds
        QVERIFY2(Point.X() >= 0 && Point.X() <= area.width() && Point.Y() >= 0
                && Point.Y() <= area.height(),
            qPrintable(QStringLiteral("(%1, %2)").arg(Point.X()).arg(Point.Y())));
    }
    (void)Dots(); // painting the tiny area fails nothing
    QVERIFY(FMessages.isEmpty());
}

void TMainTest::aDrawingAreaWithoutSizeIsRefused()
{
    Control<QCheckBox>("CheckBox1")->click();
    Control<QWidget>("PaintBox1")->resize(0, 0);
    Control<QCheckBox>("CheckBox1")->click(); // shown again, it would take the area's size
    Control<QCheckBox>("CheckBox1")->click();
    Control<QWidget>("PaintBox1")->resize(0, 0);
    AddRandom(QStringLiteral("5"));
    QCOMPARE(FMessages, QStringList { "The drawing area has no size, so no points can be added." });
    QCOMPARE(Text("EditPoints"), QStringLiteral("3"));
    // A zero count is still fine.
    AddRandom(QStringLiteral("0"));
    QCOMPARE(FMessages.size(), 1);
}

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    return quorlane::testing::RunWindowTests<quorlane::TMainTest>(AArgc, AArgv);
}

#include "MainTest.moc"
