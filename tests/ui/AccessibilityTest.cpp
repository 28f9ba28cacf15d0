// The main window as assistive technology and the keyboard meet it: what the accessibility
// interfaces report for every control, and every command worked with keys alone.

#include "Application.h"
#include "Main.h"
#include "WindowFixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSlider>
#include <QTest>

#include <utility>

namespace quorlane {

class TAccessibilityTest : public QObject, private testing::TWindowFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsHaveTheirNamesAndDescriptions_data();
    void controlsHaveTheirNamesAndDescriptions();
    void focusableControlsHaveDistinctNames();
    void everyCommandWorksFromTheKeyboard();
    void slidersMoveWithTheirKeys_data();
    void slidersMoveWithTheirKeys();
    void readOutsResetWithDeleteOrEscape_data();
    void readOutsResetWithDeleteOrEscape();
    void readOnlyBoxesRefuseAScreenReadersText_data();
    void readOnlyBoxesRefuseAScreenReadersText();
    void theWindowHasTheWindowRoleAndItsDesktopEntry();

private:
    static QString Read(QWidget* AWidget, QAccessible::Text AText)
    {
        return QAccessible::queryAccessibleInterface(AWidget)->text(AText);
    }
    static QString Focused() { return QApplication::focusWidget()->objectName(); }
    static void Press(int AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(AKey), AModifiers);
    }
    // Presses Tab until AName has the focus, going round the window at most once.
    [[nodiscard]] static bool TabTo(const QString& AName)
    {
        for (int I = 0; I < 16 && Focused() != AName; ++I)
            Press(Qt::Key_Tab);
        return Focused() == AName;
    }
};

void TAccessibilityTest::init()
{
    QVERIFY(Open());
}

void TAccessibilityTest::cleanup()
{
    QVERIFY(FMessages.isEmpty());
    Close();
}

void TAccessibilityTest::controlsHaveTheirNamesAndDescriptions_data()
{
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QString>("Description");
    QTest::addColumn<QString>("Label"); // the label beside an edit box

    struct TRow {
        const char* Control;
        const char* Name;
        const char* Description;
        const char* Label;
    };
    const char* const Reset = "Double Click to Reset";
    for (const TRow& Row : {
             TRow { "ClearButton", "Clear All", "", "" },
             TRow { "AddButton", "Add Random", "", "" },
             TRow { "EditAddPoints", "Points to add", "Number of Points to Add", "Label4" },
             TRow { "CheckBox1", "Show Original Layer", "", "" },
             TRow { "TrackBarX", "X Shift", "Shift distance in X direction", "" },
             TRow { "TrackBarY", "Y Shift", "Shift distance in Y direction", "" },
             TRow {
                 "TrackBarAngle", "Angle", "Angle of rotation around the center (in degrees)", "" },
             TRow { "CheckBox2", "Show Transformed Layer",
                 "Transformation is defined by Angle and X, Y shifts", "" },
             TRow { "EditAngle", "Angle in degrees", Reset, "Label1" },
             TRow { "EditX", "X Shift in pixels", Reset, "Label2" },
             TRow { "EditY", "Y Shift in pixels", Reset, "Label3" },
             TRow { "EditPoints", "Points", "Total Number of Points", "PointsLabel" },
             TRow {
                 "EditHeight", "Height", "Actual height of binary tree with all points", "Label5" },
             TRow { "EditAvgRootDist", "Avg. Root Dist", "Average distance of nodes to the root",
                 "Label6" },
             TRow { "EditMinHeight", "Min. Height",
                 "Minimum height of binary tree holding all points", "Label7" },
             TRow { "Panel2", "Drawing area", "", "" },
             TRow { "PaintBox1", "Original layer", "", "" },
             TRow { "PaintBox2", "Transformed layer", "", "" },
         })
        QTest::newRow(Row.Control)
            << QString::fromLatin1(Row.Name) << QString::fromLatin1(Row.Description)
            << QString::fromLatin1(Row.Label);
}

void TAccessibilityTest::controlsHaveTheirNamesAndDescriptions()
{
    QFETCH(QString, Name);
    QFETCH(QString, Description);
    QFETCH(QString, Label);
    QWidget* Widget = Control(QString::fromLatin1(QTest::currentDataTag()));
    QCOMPARE(Read(Widget, QAccessible::Name), Name);
    QCOMPARE(Read(Widget, QAccessible::Description), Description);
    // The hint a mouse user reads is the description a screen reader user hears.
    QCOMPARE(Widget->toolTip(), Description);
    if (!Description.isEmpty())
        QCOMPARE(Widget->toolTipDuration(), 2500);
    if (Label.isEmpty())
        return;
    // The label beside the box is reported as its label, and the name says what the label says,
    // so that the box can be found by the word a sighted user sees.
    auto* Caption = Control<QLabel>(Label);
    QAccessibleInterface* Box = QAccessible::queryAccessibleInterface(Widget);
    const auto Labels = Box->relations(QAccessible::Label);
    QCOMPARE(Labels.size(), 1);
    QCOMPARE(Labels.front().first->object(), Caption);
    QVERIFY2(Name.startsWith(Caption->text()), qPrintable(Caption->text()));
}

void TAccessibilityTest::focusableControlsHaveDistinctNames()
{
    QSet<QString> Names;
    int Focusable = 0;
    for (QWidget* Widget : FForm->findChildren<QWidget*>()) {
        if ((Widget->focusPolicy() & Qt::TabFocus) == 0)
            continue;
        ++Focusable;
        const QString Name = Read(Widget, QAccessible::Name);
        QVERIFY2(!Name.isEmpty(), qPrintable(Widget->objectName()));
        QVERIFY2(!Names.contains(Name), qPrintable(Name));
        Names.insert(Name);
    }
    QCOMPARE(Focusable, 15);
}

void TAccessibilityTest::everyCommandWorksFromTheKeyboard()
{
    QCOMPARE(Focused(), QStringLiteral("ClearButton"));
    QVERIFY(TabTo(QStringLiteral("EditAddPoints")));
    // Tabbing in selects the count, and Delete edits a box that is not read-only.
    QCOMPARE(
        Control<QLineEdit>(QStringLiteral("EditAddPoints"))->selectedText(), QStringLiteral("100"));
    Press(Qt::Key_Delete);
    QCOMPARE(Text(QStringLiteral("EditAddPoints")), QString());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("25"));
    Press(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(Focused(), QStringLiteral("AddButton"));
    Press(Qt::Key_Space);
    QCOMPARE(Text(QStringLiteral("EditPoints")), QStringLiteral("28"));

    QVERIFY(TabTo(QStringLiteral("CheckBox1")));
    Press(Qt::Key_Space);
    QVERIFY(!Control<QCheckBox>(QStringLiteral("CheckBox1"))->isChecked());
    QVERIFY(!Control(QStringLiteral("PaintBox1"))->isVisible());
    Press(Qt::Key_Space);
    QVERIFY(Control(QStringLiteral("PaintBox1"))->isVisible());
    QVERIFY(TabTo(QStringLiteral("CheckBox2")));
    Press(Qt::Key_Space);
    QVERIFY(!Control(QStringLiteral("PaintBox2"))->isVisible());

    QVERIFY(TabTo(QStringLiteral("ClearButton")));
    Press(Qt::Key_Space);
    QCOMPARE(Text(QStringLiteral("EditPoints")), QStringLiteral("0"));
}

void TAccessibilityTest::slidersMoveWithTheirKeys_data()
{
    QTest::addColumn<QString>("Slider");
    QTest::addColumn<QString>("ReadOut");
    QTest::addColumn<int>("Key");
    QTest::addColumn<int>("Value");
    const QString XBar = QStringLiteral("TrackBarX");
    const QString YBar = QStringLiteral("TrackBarY");
    const QString AngleBar = QStringLiteral("TrackBarAngle");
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
    QTest::newRow("Angle, PageDown") << AngleBar << "EditAngle" << int(Qt::Key_PageDown) << -5;
    QTest::newRow("Angle, End") << AngleBar << "EditAngle" << int(Qt::Key_End) << 45;
}

void TAccessibilityTest::slidersMoveWithTheirKeys()
{
    QFETCH(QString, Slider);
    QFETCH(QString, ReadOut);
    QFETCH(int, Key);
    QFETCH(int, Value);
    QVERIFY(TabTo(Slider));
    Press(Key);
    QCOMPARE(Control<QSlider>(Slider)->value(), Value);
    QCOMPARE(Text(ReadOut), QString::number(Value));
    // What a screen reader announces for the slider.
    QCOMPARE(QAccessible::queryAccessibleInterface(Control(Slider))
                 ->valueInterface()
                 ->currentValue()
                 .toInt(),
        Value);
}

void TAccessibilityTest::readOutsResetWithDeleteOrEscape_data()
{
    QTest::addColumn<QString>("Slider");
    QTest::addColumn<QString>("ReadOut");
    QTest::addColumn<int>("Key");
    for (const auto& [Slider, ReadOut] : { std::pair { "TrackBarAngle", "EditAngle" },
             std::pair { "TrackBarX", "EditX" }, std::pair { "TrackBarY", "EditY" } }) {
        QTest::addRow("%s, Delete", ReadOut) << Slider << ReadOut << int(Qt::Key_Delete);
        QTest::addRow("%s, Escape", ReadOut) << Slider << ReadOut << int(Qt::Key_Escape);
    }
}

void TAccessibilityTest::readOutsResetWithDeleteOrEscape()
{
    QFETCH(QString, Slider);
    QFETCH(QString, ReadOut);
    QFETCH(int, Key);
    QVERIFY(TabTo(Slider));
    Press(Qt::Key_End);
    QVERIFY(Text(ReadOut) != QStringLiteral("0"));
    QVERIFY(TabTo(ReadOut));
    Press(Key);
    QCOMPARE(Control<QSlider>(Slider)->value(), 0);
    QCOMPARE(Text(ReadOut), QStringLiteral("0"));
    QCOMPARE(Focused(), ReadOut);
}

void TAccessibilityTest::readOnlyBoxesRefuseAScreenReadersText_data()
{
    QTest::addColumn<QString>("Box");
    QTest::addColumn<QString>("Path");
    QTest::addColumn<bool>("Editable");
    // SetTextContents, InsertText and DeleteText of AT-SPI's editable text, and the value.
    const QStringList Paths { QStringLiteral("replace"), QStringLiteral("insert"),
        QStringLiteral("delete"), QStringLiteral("value") };
    for (const char* Box : { "EditPoints", "EditMinHeight", "EditHeight", "EditAvgRootDist",
             "EditAngle", "EditX", "EditY", "EditAddPoints" })
        for (const QString& Path : Paths)
            QTest::addRow("%s, %s", Box, qPrintable(Path))
                << QString::fromLatin1(Box) << Path << (qstrcmp(Box, "EditAddPoints") == 0);
}

void TAccessibilityTest::readOnlyBoxesRefuseAScreenReadersText()
{
    QFETCH(QString, Box);
    QFETCH(QString, Path);
    QFETCH(bool, Editable);
    const QString Before = Text(Box);
    const QStringList Shown = Statistics();
    QAccessibleInterface* Edit = QAccessible::queryAccessibleInterface(Control(Box));
    QCOMPARE(Edit->state().readOnly, !Editable);
    QAccessibleEditableTextInterface* Editing = Edit->editableTextInterface();
    QVERIFY(Editing != nullptr);
    QString Expected = QStringLiteral("999");
    if (Path == QStringLiteral("replace")) {
        Editing->replaceText(0, Edit->textInterface()->characterCount(), QStringLiteral("999"));
    } else if (Path == QStringLiteral("insert")) {
        Editing->insertText(0, QStringLiteral("999"));
        Expected = QStringLiteral("999") + Before;
    } else if (Path == QStringLiteral("delete")) {
        Editing->deleteText(0, 1);
        Expected = Before.sliced(1);
    } else {
        Edit->setText(QAccessible::Value, QStringLiteral("999"));
    }
    QCOMPARE(Text(Box), Editable ? Expected : Before);
    QCOMPARE(Edit->text(QAccessible::Value), Text(Box));
    if (!Editable)
        QCOMPARE(Statistics(), Shown);
}

// A screen reader announces a window by its frame; a desktop matches it to its menu entry.
void TAccessibilityTest::theWindowHasTheWindowRoleAndItsDesktopEntry()
{
    QCOMPARE(QAccessible::queryAccessibleInterface(FForm.get())->role(), QAccessible::Window);
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.quorlane.Quorlane"));
}

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    return quorlane::testing::RunWindowTests<quorlane::TAccessibilityTest>(AArgc, AArgv);
}

#include "AccessibilityTest.moc"
