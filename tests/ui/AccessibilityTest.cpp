// The main window as assistive technology and the keyboard meet it: what the accessibility
// interfaces report for every control, and every command worked with keys alone.

#include "platform/qt/Application.h"
#include "tests/ui/WindowFixture.h"
#include "ui/Main.h"

#include <QAccessible>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <chrono>
#include <private/qguiapplication_p.h>
#include <utility>

namespace quorlane {

namespace {

// The events the window sends to assistive technology while it lives, as a platform's bridge
// receives them; the platform is told that assistive technology listens, as a screen reader does.
class TEventLog {
public:
    struct TEvent {
        QAccessible::Event Type;
        QObject* Object; // for comparison only: it may have gone since
        QAccessible::Role Role;
        QString Name;
        QVariant Value;
        qint64 At; // milliseconds since the log began
    };

    TEventLog()
    {
        FLog = this;
        FClock.start();
        FPrevious = QAccessible::installUpdateHandler(&Record);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    }
    ~TEventLog()
    {
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        QAccessible::installUpdateHandler(FPrevious);
        FLog = nullptr;
    }
    TEventLog(const TEventLog&) = delete;
    TEventLog& operator=(const TEventLog&) = delete;

    [[nodiscard]] const QList<TEvent>& Events() const noexcept { return FEvents; }
    void Clear() { FEvents.clear(); }
    // The messages announced so far.
    [[nodiscard]] QStringList Announced() const
    {
        QStringList Messages;
        for (const TEvent& Event : FEvents)
            if (Event.Type == QAccessible::ObjectShow && Event.Role == QAccessible::Notification)
                Messages.append(Event.Name);
        return Messages;
    }
    [[nodiscard]] qint64 Elapsed() const { return FClock.elapsed(); }

private:
    static void Record(QAccessibleEvent* AEvent)
    {
        QAccessibleInterface* Interface = AEvent->accessibleInterface();
        TEvent Event { AEvent->type(), AEvent->object(), QAccessible::NoRole, {}, {},
            FLog->FClock.elapsed() };
        if (Interface != nullptr) {
            Event.Role = Interface->role();
            Event.Name = Interface->text(QAccessible::Name);
        }
        if (AEvent->type() == QAccessible::ValueChanged)
            Event.Value = static_cast<QAccessibleValueChangeEvent*>(AEvent)->value();
        FLog->FEvents.append(Event);
    }

    static inline TEventLog* FLog = nullptr;
    QAccessible::UpdateHandler FPrevious = nullptr;
    QElapsedTimer FClock;
    QList<TEvent> FEvents;
};

} // namespace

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
    void theWindowTellsItsKeyUntilTheFirstKey_data();
    void theWindowTellsItsKeyUntilTheFirstKey();
    void boxesReportTheirTextAsOneRun();
    void tabbingThroughABoxTellsNoSelectionChange();
    void commandsAnnounceTheirResult_data();
    void commandsAnnounceTheirResult();
    void aLongAddReportsItsProgressAFewTimesASecondAndItsEnd();
    void aLongAddsDialogCancelsByItsKeysOnly_data();
    void aLongAddsDialogCancelsByItsKeysOnly();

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

void TAccessibilityTest::controlsHaveTheirNamesAndDescriptions()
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
void TAccessibilityTest::theWindowHasTheWindowRoleAndItsDesktopEntry()
{
    QCOMPARE(QAccessible::queryAccessibleInterface(FForm.get())->role(), QAccessible::Window);
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.quorlane.Quorlane"));
}

// The window tells of F10 as it first shows; after the first key (a shortcut too) it is told by
// its name alone, as it comes back from every dialog.
void TAccessibilityTest::theWindowTellsItsKeyUntilTheFirstKey_data()
{
    QTest::addColumn<int>("Key");
    QTest::newRow("Tab") << int(Qt::Key_Tab);
    QTest::newRow("F10, a shortcut") << int(Qt::Key_F10);
}

void TAccessibilityTest::theWindowTellsItsKeyUntilTheFirstKey()
{
    QFETCH(int, Key);
    QCOMPARE(
        Read(FForm.get(), QAccessible::Description), QStringLiteral("F10 opens the picture menu."));
    Press(Key);
    QCOMPARE(Read(FForm.get(), QAccessible::Description), QString());
    if (QWidget* Popup = QApplication::activePopupWidget())
        Popup->close();
}

void TAccessibilityTest::boxesReportTheirTextAsOneRun()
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

void TAccessibilityTest::tabbingThroughABoxTellsNoSelectionChange()
{
    TEventLog Log;
    QVERIFY(TabTo(QStringLiteral("EditAddPoints")));
    auto* Box = Control<QLineEdit>(QStringLiteral("EditAddPoints"));
    QCOMPARE(Box->selectedText(), QStringLiteral("100"));
    // The selection is there for the reader to read with the box.
    int Start = -1;
    int End = -1;
    QAccessible::queryAccessibleInterface(Box)->textInterface()->selection(0, &Start, &End);
    QCOMPARE(std::pair(Start, End), std::pair(0, 3));
    Press(Qt::Key_Tab);
    QCOMPARE(Focused(), QStringLiteral("CheckBox1"));
    QVERIFY(!Box->hasSelectedText());
    bool Focus = false;
    for (const TEventLog::TEvent& Event : Log.Events()) {
        Focus = Focus || (Event.Type == QAccessible::Focus && Event.Object == Box);
        QVERIFY2(!(Event.Type == QAccessible::TextSelectionChanged && Event.Object == Box),
            "the selection of a box tabbed through was told as a change");
    }
    QVERIFY(Focus);
    // Within the box, the selection is told as it changes.
    QVERIFY(TabTo(QStringLiteral("EditAddPoints")));
    Log.Clear();
    Press(Qt::Key_End);
    QVERIFY(std::any_of(Log.Events().begin(), Log.Events().end(), [Box](const auto& AEvent) {
        return AEvent.Type == QAccessible::TextSelectionChanged && AEvent.Object == Box;
    }));
}

void TAccessibilityTest::commandsAnnounceTheirResult_data()
{
    QTest::addColumn<QString>("Control");
    QTest::addColumn<int>("Key");
    QTest::addColumn<QString>("Announced");
    QTest::newRow("Add Random") << "AddButton" << int(Qt::Key_Space) << "103 points";
    QTest::newRow("Clear All") << "ClearButton" << int(Qt::Key_Space) << "0 points";
    QTest::newRow("Delete in the X read-out")
        << "EditX" << int(Qt::Key_Delete) << "X Shift in pixels 0";
    QTest::newRow("Escape in the angle read-out")
        << "EditAngle" << int(Qt::Key_Escape) << "Angle in degrees 0";
    QTest::newRow("Ctrl+Shift+C") << "EditAddPoints"
                                  << QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_C).toCombined()
                                  << "Picture copied.";
    QTest::newRow("Ctrl+S") << "EditAddPoints" << QKeyCombination(Qt::CTRL, Qt::Key_S).toCombined()
                            << "Saved picture\u202e.png.";
}

void TAccessibilityTest::commandsAnnounceTheirResult()
{
    QFETCH(QString, Control);
    QFETCH(int, Key);
    QFETCH(QString, Announced);
    QVERIFY(TabTo(QStringLiteral("TrackBarX")));
    Press(Qt::Key_End);
    QVERIFY(TabTo(QStringLiteral("TrackBarAngle")));
    Press(Qt::Key_Home);
    QVERIFY(TabTo(Control));
    QTemporaryDir Folder;
    QVERIFY(Folder.isValid());
    // The name as the user chose it, a bidi control too: the announcement is no box.
    FForm->SetFileNameQuery(
        [&Folder] { return Folder.filePath(QStringLiteral("picture\u202e.png")); });
    TEventLog Log;
    const auto PressKey = [Key] {
        Press(
            Key & ~Qt::KeyboardModifierMask, Qt::KeyboardModifiers(Key & Qt::KeyboardModifierMask));
    };
    PressKey();
    // Heard where the focus is: the focus stays.
    QTRY_COMPARE(Log.Announced(), QStringList { Announced });
    QCOMPARE(Focused(), Control);
    // Again, the same message is a new announcement.
    if (Key == Qt::Key_Space || (Key & Qt::KeyboardModifierMask) != 0) {
        PressKey();
        QTRY_COMPARE(Log.Announced().size(), 2);
    }
}

void TAccessibilityTest::aLongAddReportsItsProgressAFewTimesASecondAndItsEnd()
{
    FForm->SetProgressDelay(std::chrono::milliseconds(0));
    TEventLog Log;
    AddRandom(QStringLiteral("4000000"));
    QCOMPARE(Text(QStringLiteral("EditPoints")), QStringLiteral("4000003"));
    QList<qint64> Updates;
    int Last = -1;
    for (const TEventLog::TEvent& Event : Log.Events()) {
        // The dialog and its bar are gone: only what was recorded is read.
        if (Event.Type != QAccessible::ValueChanged || Event.Role != QAccessible::ProgressBar)
            continue;
        Updates.append(Event.At);
        // Each update shows a new percentage.
        const int Percent = static_cast<int>(Event.Value.toLongLong() * 100 / 4'000'000);
        QVERIFY2(Percent != Last, qPrintable(QString::number(Percent)));
        Last = Percent;
    }
    QVERIFY(!Updates.isEmpty());
    for (qsizetype I = 1; I < Updates.size(); ++I)
        QVERIFY2(Updates[I] - Updates[I - 1] >= 250,
            qPrintable(QStringLiteral("%1 ms apart").arg(Updates[I] - Updates[I - 1])));
    // The quarters reached while the dialog showed are told as they come, once each, in order.
    QStringList Quarters = Log.Announced();
    QVERIFY(!Quarters.isEmpty());
    QVERIFY2(QStringList({ QStringLiteral("25 percent"), QStringLiteral("50 percent"),
                             QStringLiteral("75 percent") })
                 .join(QLatin1Char('|'))
                 .endsWith(Quarters.join(QLatin1Char('|'))),
        qPrintable(Quarters.join(QLatin1Char('|'))));
    // The count is told once the window is active again, after it has told of its focus; the
    // offscreen platform leaves the closed dialog active, where a window manager activates the
    // window.
    QVERIFY(Log.Announced() == Quarters || FForm->isActiveWindow());
    FForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    const QStringList All = Quarters << QStringLiteral("4000003 points");
    QTRY_COMPARE(Log.Announced(), All);
}

void TAccessibilityTest::aLongAddsDialogCancelsByItsKeysOnly_data()
{
    QTest::addColumn<QString>("Way");
    QTest::addColumn<bool>("Cancels");
    // Return and Enter (a screen reader's Where Am I on the keypad) go to the focused Cancel.
    QTest::newRow("Return") << "Return" << false;
    QTest::newRow("Enter") << "Enter" << false;
    QTest::newRow("Space") << "Space" << true;
    QTest::newRow("Escape") << "Escape" << true;
    QTest::newRow("closing the dialog") << "close" << true;
}

void TAccessibilityTest::aLongAddsDialogCancelsByItsKeysOnly()
{
    QFETCH(QString, Way);
    QFETCH(bool, Cancels);
    FForm->SetProgressDelay(std::chrono::milliseconds(0));
    TEventLog Log;
    // While the add runs, its dialog is worked from a timer, once it has shown with its Cancel
    // focused and a percentage told to Where Am I.
    QString Described;
    bool Pressed = false;
    QTimer Worker;
    connect(&Worker, &QTimer::timeout, this, [&] {
        auto* Cancel = QApplication::focusWidget();
        if (Pressed || Cancel == nullptr
            || qobject_cast<QProgressDialog*>(Cancel->window()) == nullptr)
            return;
        auto* Button = qobject_cast<QPushButton*>(Cancel);
        QVERIFY(Button != nullptr && !Button->isDefault() && !Button->autoDefault());
        Described = Read(Button, QAccessible::Description);
        Pressed = true;
        if (Way == QStringLiteral("close"))
            Button->window()->close();
        else
            QTest::keyClick(Button,
                Way == QStringLiteral("Return")      ? Qt::Key_Return
                    : Way == QStringLiteral("Enter") ? Qt::Key_Enter
                    : Way == QStringLiteral("Space") ? Qt::Key_Space
                                                     : Qt::Key_Escape,
                Way == QStringLiteral("Enter") ? Qt::KeypadModifier : Qt::NoModifier);
    });
    Worker.start(20);
    // Long enough for the timer to come while the dialog shows, whatever the machine.
    AddRandom(QStringLiteral("4000000"));
    Worker.stop();
    QVERIFY(Pressed);
    QVERIFY2(
        QRegularExpression(QStringLiteral("^\\d+ percent done\\.$")).match(Described).hasMatch(),
        qPrintable(Described));
    const qint64 Points = Text(QStringLiteral("EditPoints")).toLongLong();
    QCOMPARE(Points < 4'000'003, Cancels);
    FForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    const QString Count = QString::number(Points) + QStringLiteral(" points");
    QTRY_COMPARE(Log.Announced().value(Log.Announced().size() - 1),
        Cancels ? QStringLiteral("Cancelled: ") + Count : Count);
}

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    return quorlane::testing::RunWindowTests<quorlane::TAccessibilityTest>(AArgc, AArgv);
}

#include "AccessibilityTest.moc"
