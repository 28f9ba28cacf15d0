// The main window worked with keys alone: every command, the sliders and the read-outs.

#include "tests/ui/AccessibilityFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>

#include <utility>

namespace quorlane {

// Moves the focus with TabTo, acts with Press, and checks the result in the widgets' values, texts
// and visibility. Press is given no widget, so each test first makes sure where the focus is; a
// failed QVERIFY or QCOMPARE leaves the test before a key can go to the wrong control. The tests
// with a _data partner run once per row, with init and cleanup around each row, so the expected
// slider values count from the starting position and not from the previous row.
class TKeyboardTest : public QObject, private testing::TAccessibilityFixture {
    Q_OBJECT

private slots:
    void init() { Start(); }
    void cleanup() { Finish(); }

    void everyCommandWorksFromTheKeyboard();
    void slidersMoveWithTheirKeys_data();
    void slidersMoveWithTheirKeys();
    void readOutsResetWithDeleteOrEscape_data();
    void readOutsResetWithDeleteOrEscape();
};

void TKeyboardTest::everyCommandWorksFromTheKeyboard()
{
    QCOMPARE(Focused(), QStringLiteral("ClearButton"));
    QVERIFY(TabTo(QStringLiteral("EditAddPoints")));
    // Tabbing in selects the count, and Delete edits a box that is not read-only.
    QCOMPARE(
        Control<QLineEdit>(QStringLiteral("EditAddPoints"))->selectedText(), QStringLiteral("100"));
    Press(Qt::Key_Delete);
    QCOMPARE(Text(QStringLiteral("EditAddPoints")), QString());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("25"));
    // One step back from the box has to land on AddButton, so this also fixes the order of the two
    // in the tab chain.
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(Focused(), QStringLiteral("AddButton"));
    Press(Qt::Key_Space);
    // 25 points on top of the 3 already in the set give 28.
    QCOMPARE(Text(QStringLiteral("EditPoints")), QStringLiteral("28"));

    QVERIFY(TabTo(QStringLiteral("CheckBox1")));
    Press(Qt::Key_Space);
    QVERIFY(!Control<QCheckBox>(QStringLiteral("CheckBox1"))->isChecked());
    QVERIFY(!Control(QStringLiteral("PaintBox1"))->isVisible());
    // The focus is still on the check box, so a second Space brings the layer back without another
    // TabTo.
    Press(Qt::Key_Space);
    QVERIFY(Control(QStringLiteral("PaintBox1"))->isVisible());
    QVERIFY(TabTo(QStringLiteral("CheckBox2")));
    Press(Qt::Key_Space);
    QVERIFY(!Control(QStringLiteral("PaintBox2"))->isVisible());

    // Clearing comes last, while the read-out still stands at 28, so the 0 shows that the button
    // worked.
    QVERIFY(TabTo(QStringLiteral("ClearButton")));
    Press(Qt::Key_Space);
    QCOMPARE(Text(QStringLiteral("EditPoints")), QStringLiteral("0"));
}

void TKeyboardTest::slidersMoveWithTheirKeys_data()
{
    // The columns have to match the QFETCH names and types in the test. Keys are stored as int,
    // hence the cast in each row.
    QTest::addColumn<QString>("Slider");
    QTest::addColumn<QString>("ReadOut");
    QTest::addColumn<int>("Key");
    QTest::addColumn<int>("Value");
    const QString XBar = QStringLiteral("TrackBarX");
    const QString YBar = QStringLiteral("TrackBarY");
    const QString AngleBar = QStringLiteral("TrackBarAngle");
    // Value is the slider's position after one press from 0: arrows move by 1, Page keys by 10,
    // and Home and End go to the ends of the range, -300 and 300.
    QTest::newRow("X, Right") << XBar << "EditX" << int(Qt::Key_Right) << 1;
    QTest::newRow("X, Left") << XBar << "EditX" << int(Qt::Key_Left) << -1;
    QTest::newRow("X, PageUp") << XBar << "EditX" << int(Qt::Key_PageUp) << 10;
    QTest::newRow("X, PageDown") << XBar << "EditX" << int(Qt::Key_PageDown) << -10;
    QTest::newRow("X, Home") << XBar << "EditX" << int(Qt::Key_Home) << -300;
    QTest::newRow("X, End") << XBar << "EditX" << int(Qt::Key_End) << 300;
    // The vertical slider has its minimum at the top: Down and PageDown move down, to larger
    // values.
    QTest::newRow("Y, Down") << YBar << "EditY" << int(Qt::Key_Down) << 1;
    QTest::newRow("Y, Up") << YBar << "EditY" << int(Qt::Key_Up) << -1;
    QTest::newRow("Y, PageDown") << YBar << "EditY" << int(Qt::Key_PageDown) << 10;
    QTest::newRow("Y, PageUp") << YBar << "EditY" << int(Qt::Key_PageUp) << -10;
    QTest::newRow("Y, Home") << YBar << "EditY" << int(Qt::Key_Home) << -300;
    QTest::newRow("Y, End") << YBar << "EditY" << int(Qt::Key_End) << 300;
    QTest::newRow("Angle, Right") << AngleBar << "EditAngle" << int(Qt::Key_Right) << 1;
    // The angle's page step is 5, not the 10 of the other two sliders, and its range ends at 45.
    QTest::newRow("Angle, PageDown") << AngleBar << "EditAngle" << int(Qt::Key_PageDown) << -5;
    QTest::newRow("Angle, End") << AngleBar << "EditAngle" << int(Qt::Key_End) << 45;
}

void TKeyboardTest::slidersMoveWithTheirKeys()
{
    QFETCH(QString, Slider);
    QFETCH(QString, ReadOut);
    QFETCH(int, Key);
    QFETCH(int, Value);
    QVERIFY(TabTo(Slider));
    Press(Key);
    // The slider, its read-out and its accessible value are checked separately, as any of them
    // could lag behind the others.
    QCOMPARE(Control<QSlider>(Slider)->value(), Value);
    QCOMPARE(Text(ReadOut), QString::number(Value));
    // What a screen reader announces for the slider.
    QCOMPARE(QAccessible::queryAccessibleInterface(Control(Slider))
                 ->valueInterface()
                 ->currentValue()
                 .toInt(),
        Value);
}

void TKeyboardTest::readOutsResetWithDeleteOrEscape_data()
{
    QTest::addColumn<QString>("Slider");
    QTest::addColumn<QString>("ReadOut");
    QTest::addColumn<int>("Key");
    // Three pairs with two keys each give six rows, named like "EditAngle, Delete". The names stay
    // plain C strings because addRow formats them with %s.
    for (const auto& [Slider, ReadOut] : { std::pair { "TrackBarAngle", "EditAngle" },
             std::pair { "TrackBarX", "EditX" }, std::pair { "TrackBarY", "EditY" } }) {
        QTest::addRow("%s, Delete", ReadOut) << Slider << ReadOut << int(Qt::Key_Delete);
        QTest::addRow("%s, Escape", ReadOut) << Slider << ReadOut << int(Qt::Key_Escape);
    }
}

void TKeyboardTest::readOutsResetWithDeleteOrEscape()
{
    QFETCH(QString, Slider);
    QFETCH(QString, ReadOut);
    QFETCH(int, Key);
    QVERIFY(TabTo(Slider));
    // Moves the slider off 0 first; otherwise the reset would have nothing to undo and the test
    // would pass without it.
    Press(Qt::Key_End);
    QVERIFY(Text(ReadOut) != QStringLiteral("0"));
    QVERIFY(TabTo(ReadOut));
    Press(Key);
    // The key is pressed in the read-out, yet the slider itself has to return to 0, not just the
    // text.
    QCOMPARE(Control<QSlider>(Slider)->value(), 0);
    QCOMPARE(Text(ReadOut), QStringLiteral("0"));
    // The reset must not move the focus, so a keyboard user stays where they were.
    QCOMPARE(Focused(), ReadOut);
}

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    return quorlane::testing::RunWindowTests<quorlane::TKeyboardTest>(AArgc, AArgv);
}

#include "KeyboardTest.moc"
