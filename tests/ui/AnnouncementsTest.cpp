// What the main window tells assistive technology as it is worked: the events its commands, its
// boxes and a long add send, as a platform's bridge receives them.

#include "tests/ui/AccessibilityFixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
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

class TAnnouncementsTest : public QObject, private testing::TAccessibilityFixture {
    Q_OBJECT

private slots:
    void init() { Start(); }
    void cleanup() { Finish(); }

    void tabbingThroughABoxTellsNoSelectionChange();
    void commandsAnnounceTheirResult_data();
    void commandsAnnounceTheirResult();
    void aLongAddReportsItsProgressAFewTimesASecondAndItsEnd();
    void aLongAddsDialogCancelsByItsKeysOnly_data();
    void aLongAddsDialogCancelsByItsKeysOnly();
};

void TAnnouncementsTest::tabbingThroughABoxTellsNoSelectionChange()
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

void TAnnouncementsTest::commandsAnnounceTheirResult_data()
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

void TAnnouncementsTest::commandsAnnounceTheirResult()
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

void TAnnouncementsTest::aLongAddReportsItsProgressAFewTimesASecondAndItsEnd()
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

void TAnnouncementsTest::aLongAddsDialogCancelsByItsKeysOnly_data()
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

void TAnnouncementsTest::aLongAddsDialogCancelsByItsKeysOnly()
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
    return quorlane::testing::RunWindowTests<quorlane::TAnnouncementsTest>(AArgc, AArgv);
}

#include "AnnouncementsTest.moc"
