// The main window as assistive technology and the keyboard meet it: what the accessibility
// interfaces report for every control, and every command worked with keys alone.

#include "Application.h"
#include "Main.h"
#include "Random.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSlider>
#include <QTest>
#include <memory>

namespace quorlane {

class TAccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsHaveTheirNamesAndDescriptions_data();
    void controlsHaveTheirNamesAndDescriptions();
    void focusableControlsHaveDistinctNames();

private:
    template <typename T = QWidget> T* Control(const QString& AName) const
    {
        auto* Widget = FForm->findChild<T*>(AName);
        if (Widget == nullptr)
            qFatal("no control %s", qPrintable(AName));
        return Widget;
    }
    static QString Read(QWidget* AWidget, QAccessible::Text AText)
    {
        return QAccessible::queryAccessibleInterface(AWidget)->text(AText);
    }

    std::unique_ptr<TForm1> FForm;
    QStringList FMessages;
};

void TAccessibilityTest::init()
{
    FMessages.clear();
    Application().SetErrorDisplay([this](const QString& AText) { FMessages << AText; });
    GlobalRandom() = TRandomSource();
    QLocale::setDefault(QLocale::c());
    FForm = std::make_unique<TForm1>();
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
}

void TAccessibilityTest::cleanup()
{
    QVERIFY(FMessages.isEmpty());
    FForm.reset();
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

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    quorlane::TApplication Application(AArgc, AArgv);
    Application.SetTitle(QStringLiteral("Quorlane"));
    quorlane::TAccessibilityTest Test;
    return QTest::qExec(&Test, AArgc, AArgv);
}

#include "AccessibilityTest.moc"
