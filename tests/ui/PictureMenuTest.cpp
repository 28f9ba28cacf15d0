// The drawing area's menu, opened by mouse, by keys and by a screen reader, and the window's
// keys that reach the picture from any control.

#include "tests/support/SamePixels.h"
#include "tests/ui/PictureFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QLineEdit>
#include <QTest>

namespace quorlane {

namespace {

using testing::SamePixels;

} // namespace

class TPictureMenuTest : public QObject, private testing::TPictureFixture {
    Q_OBJECT

private slots:
    void init() { Start(); }
    void cleanup() { Finish(); }

    void theMenuOpensByMouseAndByKeys_data();
    void theMenuOpensByMouseAndByKeys();
    void theWindowsKeysReachThePictureWithoutTheArea();
};

void TPictureMenuTest::theMenuOpensByMouseAndByKeys_data()
{
    QTest::addColumn<int>("Key"); // 0: a right click
    QTest::addColumn<int>("Modifiers");
    QTest::addColumn<bool>(
        "ScreenReader"); // the area focused by its accessible action, not a click
    QTest::newRow("right click") << 0 << 0 << false;
    QTest::newRow("Menu key") << int(Qt::Key_Menu) << 0 << false;
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << false;
    QTest::newRow("a screen reader's focus, then Shift+F10")
        << int(Qt::Key_F10) << int(Qt::ShiftModifier) << true;
}

void TPictureMenuTest::theMenuOpensByMouseAndByKeys()
{
    QFETCH(int, Key);
    QFETCH(int, Modifiers);
    QFETCH(bool, ScreenReader);
    MakeAPattern();
    const auto Open = [&] {
        if (Key == 0) {
            PressOnArea(Qt::RightButton);
            return;
        }
        if (ScreenReader) {
            QAccessibleActionInterface* Actions
                = QAccessible::queryAccessibleInterface(Area())->actionInterface();
            QVERIFY(Actions != nullptr);
            Actions->doAction(QAccessibleActionInterface::setFocusAction());
        } else {
            PressOnArea(Qt::LeftButton);
        }
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(Key),
            static_cast<Qt::KeyboardModifiers>(Modifiers));
    };

    // Elsewhere in the window the key is the control's own.
    if (Key != 0) {
        auto* Button = Control(QStringLiteral("ClearButton"));
        Button->setFocus();
        QTest::keyClick(
            Button, static_cast<Qt::Key>(Key), static_cast<Qt::KeyboardModifiers>(Modifiers));
        QCOMPARE(OpenMenu(), nullptr);
    }

    Open();
    QCOMPARE(QApplication::focusWidget(), Area());
    QMenu* Menu = OpenMenu();
    QVERIFY(Menu != nullptr);
    QAccessibleInterface* Items = QAccessible::queryAccessibleInterface(Menu);
    QCOMPARE(Items->role(), QAccessible::PopupMenu);
    QCOMPARE(Items->childCount(), 3);
    QAccessibleInterface* Copy = Items->child(0);
    QAccessibleInterface* Save = Items->child(1);
    QAccessibleInterface* Animate = Items->child(2);
    QCOMPARE(Copy->role(), QAccessible::MenuItem);
    QCOMPARE(Copy->text(QAccessible::Name), QStringLiteral("Copy Picture"));
    QCOMPARE(Save->text(QAccessible::Name), QStringLiteral("Save Picture…"));
    QCOMPARE(Animate->text(QAccessible::Name), QStringLiteral("Save Animation…"));
    QVERIFY(!Copy->state().disabled && !Save->state().disabled && !Animate->state().disabled);
    QCOMPARE(Save->text(QAccessible::Accelerator),
        QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText));

    // A screen reader presses "Copy Picture".
    QClipboard* Clipboard = QGuiApplication::clipboard();
    Clipboard->clear();
    Copy->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(SamePixels(Clipboard->image(), Shown()));
    QTest::keyClick(Menu, Qt::Key_Escape);
    QCOMPARE(OpenMenu(), nullptr);
    // The offscreen platform leaves the closed menu the active window, where a window manager
    // gives the activation back to the window.
    FForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));

    // The keyboard chooses "Save Picture…" by its underlined letter.
    Open();
    QCOMPARE(OpenMenu(), Menu);
    const QString File = FFolder->filePath(QStringLiteral("menu.png"));
    AnswerWith(File);
    QTest::keyClick(Menu, Qt::Key_S);
    QCOMPARE(FAsked, 1);
    QCOMPARE(OpenMenu(), nullptr);
    QVERIFY(SavedAsShown(File));
    QVERIFY(FMessages.isEmpty());
}

void TPictureMenuTest::theWindowsKeysReachThePictureWithoutTheArea()
{
    // Return in the open menu copies the picture and closes the menu; the window is active
    // again after, as a window manager makes it.
    const auto ReturnCopiesAndClosesTheMenu = [this](QMenu& AMenu) {
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&AMenu, Qt::Key_Return);
        QVERIFY(SamePixels(QGuiApplication::clipboard()->image(), Shown()));
        QCOMPARE(OpenMenu(), nullptr);
        FForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    };
    MakeAPattern();
    QClipboard* Clipboard = QGuiApplication::clipboard();
    auto* Count = Control<QLineEdit>(QStringLiteral("EditAddPoints"));
    Count->setFocus();
    Clipboard->clear();
    QTest::keyClick(Count, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(SamePixels(Clipboard->image(), Shown()));
    QCOMPARE(Count->text(), QStringLiteral("400"));

    // F10 opens the menu from a button, at its first item, so that a screen reader speaks it and
    // Return copies.
    auto* Button = Control(QStringLiteral("ClearButton"));
    Button->setFocus();
    QTest::keyClick(Button, Qt::Key_F10);
    QMenu* Menu = OpenMenu();
    QVERIFY(Menu != nullptr);
    // Chosen once the window system has activated the menu.
    QTRY_COMPARE(Menu->activeAction(), FForm->findChild<QAction*>(QStringLiteral("CopyPicture")));
    ReturnCopiesAndClosesTheMenu(*Menu);
    if (QTest::currentTestFailed())
        return;

    // Return pressed at once after F10, before the window system has activated the menu (on
    // Wayland it never does), still copies: the key acts from the first item.
    Button->setFocus();
    QTest::keyClick(Button, Qt::Key_F10);
    Menu = OpenMenu();
    QVERIFY(Menu != nullptr);
    ReturnCopiesAndClosesTheMenu(*Menu);
    if (QTest::currentTestFailed())
        return;

    // A right click opens it with no item chosen, as menus do for the mouse.
    PressOnArea(Qt::RightButton);
    Menu = OpenMenu();
    QVERIFY(Menu != nullptr);
    QCOMPARE(Menu->activeAction(), nullptr);
    QTest::keyClick(Menu, Qt::Key_Escape);
    QVERIFY(FMessages.isEmpty());
}

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    return quorlane::testing::RunWindowTests<quorlane::TPictureMenuTest>(AArgc, AArgv);
}

#include "PictureMenuTest.moc"
