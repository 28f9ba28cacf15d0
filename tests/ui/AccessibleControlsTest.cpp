// The main window as a screen reader reads it: what the accessibility interfaces report for every
// control and for the window itself.

#include "tests/ui/AccessibilityFixture.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSet>

namespace quorlane {

class TAccessibleControlsTest : public QObject, private testing::TAccessibilityFixture {
    Q_OBJECT

private slots:
    void init() { Start(); }
    void cleanup() { Finish(); }

    void controlsHaveTheirNamesAndDescriptions_data();
    void controlsHaveTheirNamesAndDescriptions();
    void focusableControlsHaveDistinctNames();
    void readOnlyBoxesRefuseAScreenReadersText_data();
    void readOnlyBoxesRefuseAScreenReadersText();
    void theWindowHasTheWindowRoleAndItsDesktopEntry();
    void theWindowTellsItsKeyUntilTheFirstKey_data();
    void theWindowTellsItsKeyUntilTheFirstKey();
    void boxesReportTheirTextAsOneRun();
};

void TAccessibleControlsTest::controlsHaveTheirNamesAndDescriptions_data()
{
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QString>("Description");
    QTest::addColumn<QString>("Label"); // the label beside an edit box
    QTest::addColumn<QString>("ToolTip");

    struct TRow {
        const char* Control;
        const char* Name;
        const char* Description;
        const char* Label;
    };
    // A read-out's hint names the mouse's way to reset it; a screen reader hears the keys too.
    const char* const Reset = "Double Click, Delete or Escape to Reset";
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
            << QString::fromLatin1(Row.Label)
            << (Row.Description == Reset ? QStringLiteral("Double Click to Reset")
                                         : QString::fromLatin1(Row.Description));
}

void TAccessibleControlsTest::controlsHaveTheirNamesAndDescriptions()
{
    QFETCH(QString, Name);
    QFETCH(QString, Description);
    QFETCH(QString, Label);
    QFETCH(QString, ToolTip);
    QWidget* Widget = Control(QString::fromLatin1(QTest::currentDataTag()));
    QCOMPARE(Read(Widget, QAccessible::Name), Name);
    QCOMPARE(Read(Widget, QAccessible::Description), Description);
    // The hint a mouse user reads is the description a screen reader user hears.
    QCOMPARE(Widget->toolTip(), ToolTip);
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
    // A screen reader speaks the label for the box: it says the box's name.
    QCOMPARE(Read(Caption, QAccessible::Name), Name);
}

void TAccessibleControlsTest::focusableControlsHaveDistinctNames()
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

void TAccessibleControlsTest::readOnlyBoxesRefuseAScreenReadersText_data()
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

void TAccessibleControlsTest::readOnlyBoxesRefuseAScreenReadersText()
{
    QFETCH(QString, Box);
    QFETCH(QString, Path);
    QFETCH(bool, Editable);
    const QString Before = Text(Box);
    const QStringList Shown = Statistics();
    QAccessibleInterface* Edit = QAccessible::queryAccessibleInterface(Control(Box));
    QCOMPARE(Edit->state().readOnly, !Editable);
    QAccessibleEditableTextInterface* Editing = Edit->editableTextInterface();
    // A read-only box offers no editable text: an edit over AT-SPI then fails, as it should, where
    // Qt would answer it with success.
    QCOMPARE(Editing != nullptr, Editable);
    QString Expected = QStringLiteral("999");
    if (!Editing && Path != QStringLiteral("value")) {
        Expected = Before;
    } else if (Path == QStringLiteral("replace")) {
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
void TAccessibleControlsTest::theWindowHasTheWindowRoleAndItsDesktopEntry()
{
    QCOMPARE(QAccessible::queryAccessibleInterface(FForm.get())->role(), QAccessible::Window);
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.quorlane.Quorlane"));
}

// The window tells of F10 as it first shows; after the first key (a shortcut too) it is told by
// its name alone, as it comes back from every dialog.
void TAccessibleControlsTest::theWindowTellsItsKeyUntilTheFirstKey_data()
{
    QTest::addColumn<int>("Key");
    QTest::newRow("Tab") << int(Qt::Key_Tab);
    QTest::newRow("F10, a shortcut") << int(Qt::Key_F10);
}

void TAccessibleControlsTest::theWindowTellsItsKeyUntilTheFirstKey()
{
    QFETCH(int, Key);
    QCOMPARE(
        Read(FForm.get(), QAccessible::Description), QStringLiteral("F10 opens the picture menu."));
    Press(Key);
    QCOMPARE(Read(FForm.get(), QAccessible::Description), QString());
    if (QWidget* Popup = QApplication::activePopupWidget())
        Popup->close();
}

void TAccessibleControlsTest::boxesReportTheirTextAsOneRun()
{
    // A screen reader joins the runs of text attributes into the line it speaks.
    auto* Box = Control<QLineEdit>(QStringLiteral("EditAddPoints"));
    for (const QString& Text : { QStringLiteral("100"), QStringLiteral("-44"),
             QStringLiteral("1.00"), QStringLiteral("0"), QString() }) {
        Box->setText(Text);
        QAccessibleTextInterface* Runs
            = QAccessible::queryAccessibleInterface(Box)->textInterface();
        QVERIFY(Runs != nullptr);
        QCOMPARE(Runs->characterCount(), Text.size());
        for (int Offset = 0; Offset < std::max<int>(1, Text.size()); ++Offset) {
            int Start = -1;
            int End = -1;
            QCOMPARE(Runs->attributes(Offset, &Start, &End), QString());
            QCOMPARE(Start, 0);
            QCOMPARE(End, Text.size());
            QCOMPARE(Runs->text(Start, End), Text);
        }
    }
}

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    return quorlane::testing::RunWindowTests<quorlane::TAccessibleControlsTest>(AArgc, AArgv);
}

#include "AccessibleControlsTest.moc"
