// "Copy Picture" by its shortcut: the clipboard holds the picture as the screen shows it, and
// the count box keeps its own copy and paste.

#include "tests/support/SamePixels.h"
#include "tests/ui/PictureFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

namespace quorlane {

namespace {

using testing::SamePixels;

} // namespace

// Sends Ctrl+C with the focus first on the picture area, then in the count box, and reads the
// clipboard to see which of them answered. Qt Test runs init and cleanup around each test, but the
// clipboard outlives both, so each test first puts it in a known state.
class TCopyPictureTest : public QObject, private testing::TPictureFixture {
    Q_OBJECT

private slots:
    void init() { Start(); }
    void cleanup() { Finish(); }

    void copyPutsThePictureOnTheClipboard();
    void theShortcutsLeaveTheCountBoxItsOwnCopy();
};

void TCopyPictureTest::copyPutsThePictureOnTheClipboard()
{
    MakeAPattern();
    QClipboard* Clipboard = QGuiApplication::clipboard();
    // The old text has to be gone after the copy, which shows that the picture replaced the
    // clipboard's contents.
    Clipboard->setText(QStringLiteral("before"));
    QCOMPARE(Clipboard->text(), QStringLiteral("before"));

    PressOnArea(Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), Area());
    QTest::keyClick(Area(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(SamePixels(Clipboard->image(), Shown()));
    QVERIFY(Clipboard->text().isEmpty());
    QVERIFY(FMessages.isEmpty());
}

void TCopyPictureTest::theShortcutsLeaveTheCountBoxItsOwnCopy()
{
    MakeAPattern();
    auto* Count = Control<QLineEdit>(QStringLiteral("EditAddPoints"));
    QTest::mouseClick(Count, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), Count);
    Count->selectAll();
    QClipboard* Clipboard = QGuiApplication::clipboard();
    // Emptied so that a picture left by another test can't fail the null image check below.
    Clipboard->clear();
    QTest::keyClick(Count, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(Clipboard->text(), QStringLiteral("400"));
    QVERIFY(Clipboard->image().isNull());

    // Ctrl+S saves from anywhere in the window, the count box too.
    const QString File = FFolder->filePath(QStringLiteral("from-the-box.png"));
    // Set before the key press, since the file is asked for while keyClick runs.
    AnswerWith(File);
    QTest::keyClick(Count, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(FAsked, 1);
    // The text was selected above, so an "s" typed into the box would have replaced the 400.
    QCOMPARE(Count->text(), QStringLiteral("400"));
    QVERIFY(SavedAsShown(File));
    QVERIFY(FMessages.isEmpty());
}

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    return quorlane::testing::RunWindowTests<quorlane::TCopyPictureTest>(AArgc, AArgv);
}

#include "CopyPictureTest.moc"
