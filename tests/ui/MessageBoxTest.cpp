// The message box a user gets for what they typed or pasted: the text as typed (never markup,
// control characters visible), the whole message kept, and a box that fits the screen with its
// button in reach, however long the text.

#include "platform/qt/Application.h"
#include "platform/qt/ErrorText.h"
#include "tests/ui/WindowFixture.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <functional>

namespace quorlane {

namespace {

struct TShownBox {
    QString Text;
    Qt::TextFormat Format = Qt::AutoText;
    QRect Frame;
    QRect Button;
    QRect Screen;
};

// Pastes AText into the count box as a user does, through the clipboard.
void Paste(QLineEdit* AEdit, const QString& AText)
{
    AEdit->clear();
    QGuiApplication::clipboard()->setText(AText);
    AEdit->paste();
}

const QString Invalid = QStringLiteral("' is not a valid integer value.");

// Whether the characters of AText from AFrom on stand from left to right, one after the other,
// when the text is laid out as a label lays out a line: in the direction of the window.
bool ReadsLeftToRight(const QString& AText, qsizetype AFrom)
{
    QTextLayout Layout(AText, QApplication::font());
    QTextOption Option;
    Option.setTextDirection(QApplication::layoutDirection());
    Layout.setTextOption(Option);
    Layout.beginLayout();
    QTextLine Line = Layout.createLine();
    Line.setLineWidth(1e6);
    Layout.endLayout();
    for (auto I = int(AFrom); I + 1 < AText.size(); ++I)
        if (Line.cursorToX(I) >= Line.cursorToX(I + 1))
            return false;
    return true;
}

} // namespace

class TMessageBoxTest : public QObject, private testing::TWindowFixture {
    Q_OBJECT

private slots:
    void init() { QVERIFY(Open()); }
    void cleanup() { Close(); }

    void theBoxShowsTheTextAsTyped_data();
    void theBoxShowsTheTextAsTyped();
    void theMessageKeepsTheWholeTextWithANul();
    void aFileNameCannotTurnASaveMessageAround();
    void aHugePasteGivesABoxThatFitsTheScreen_data();
    void aHugePasteGivesABoxThatFitsTheScreen();

private:
    // Runs ACommand (pressing "Add Random" unless told) with the real message box as the error
    // display; the box is read and closed with its OK button from inside its own event loop.
    [[nodiscard]] QList<TShownBox> WithTheRealBox(const std::function<void()>& ACommand = {});
};

QList<TShownBox> TMessageBoxTest::WithTheRealBox(const std::function<void()>& ACommand)
{
    Application().SetErrorDisplay(nullptr);
    QList<TShownBox> Shown;
    QTimer Reader;
    Reader.setInterval(10);
    connect(&Reader, &QTimer::timeout, this, [&Shown] {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (Box == nullptr || !Box->isVisible())
            return;
        QAbstractButton* Ok = Box->button(QMessageBox::Ok);
        Shown.append({ Box->text(), Box->textFormat(), Box->frameGeometry(),
            QRect(Ok->mapToGlobal(QPoint(0, 0)), Ok->size()), Box->screen()->availableGeometry() });
        Ok->click();
    });
    Reader.start();
    if (ACommand)
        ACommand();
    else
        QTest::mouseClick(Control<QPushButton>(QStringLiteral("AddButton")), Qt::LeftButton);
    return Shown;
}

void TMessageBoxTest::theBoxShowsTheTextAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("bold") << "<b>25</b>"
                          << "'<b>25</b>" + Invalid;
    QTest::newRow("entities") << "&lt;25&gt;"
                              << "'&lt;25&gt;" + Invalid;
    QTest::newRow("image") << "<img src=\"x.png\">"
                           << "'<img src=\"x.png\">" + Invalid;
    QTest::newRow("wide table") << "<table width=3000><tr><td>1"
                                << "'<table width=3000><tr><td>1" + Invalid;
    QTest::newRow("NUL") << QStringLiteral("2") + QChar(0) + QStringLiteral("5")
                         << QStringLiteral("'2\u24005") + Invalid;
    QTest::newRow("tab and escape")
        << QStringLiteral("\t25\x1B") << QStringLiteral("'\u240925\u241B") + Invalid;
    // Bidi controls would turn the message around; letters of a right-to-left script stay.
    QTest::newRow("RLO") << QStringLiteral("\u202E52") << QStringLiteral("'\uFFFD52") + Invalid;
    QTest::newRow("RLI unclosed") << QStringLiteral("\u206752")
                                  << QStringLiteral("'\uFFFD52") + Invalid;
    QTest::newRow("Hebrew") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD")
                            << QStringLiteral("'\u05E9\u05DC\u05D5\u05DD") + Invalid;
    QTest::newRow("Arabic") << QStringLiteral("\u0633\u0644\u0627\u0645")
                            << QStringLiteral("'\u0633\u0644\u0627\u0645") + Invalid;
}

void TMessageBoxTest::theBoxShowsTheTextAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Paste(Control<QLineEdit>(QStringLiteral("EditAddPoints")), typed);
    const QList<TShownBox> Boxes = WithTheRealBox();
    QCOMPARE(Boxes.size(), 1);
    QCOMPARE(Boxes[0].Format, Qt::PlainText);
    QCOMPARE(Boxes[0].Text, shown);
    QVERIFY(Boxes[0].Screen.contains(Boxes[0].Frame));
    QVERIFY2(ReadsLeftToRight(Boxes[0].Text, Boxes[0].Text.size() - Invalid.size()),
        qPrintable(Boxes[0].Text));
    QCOMPARE(Text(QStringLiteral("EditPoints")), QStringLiteral("3"));
}

void TMessageBoxTest::theMessageKeepsTheWholeTextWithANul()
{
    const QString Typed = QStringLiteral("2") + QChar(0) + QStringLiteral("5");
    Paste(Control<QLineEdit>(QStringLiteral("EditAddPoints")), Typed);
    QCOMPARE(Text(QStringLiteral("EditAddPoints")), Typed);
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("AddButton")), Qt::LeftButton);
    QCOMPARE(FMessages, QStringList { "'" + Typed + Invalid });
}

void TMessageBoxTest::aFileNameCannotTurnASaveMessageAround()
{
    // A folder that does not exist, so that the save fails with the name in its message.
    const QString Folder = QStringLiteral("/nonexistent-quorlane-folder/");
    FForm->SetFileNameQuery([&Folder] { return Folder + QStringLiteral("\u202Egnp.txt"); });
    const QList<TShownBox> Boxes = WithTheRealBox(
        [this] { FForm->findChild<QAction*>(QStringLiteral("SavePicture"))->trigger(); });
    QCOMPARE(Boxes.size(), 1);
    const QString Start = QStringLiteral("Cannot save the picture to '") + Folder;
    QVERIFY2(Boxes[0].Text.startsWith(Start + QStringLiteral("\uFFFDgnp.txt': ")),
        qPrintable(Boxes[0].Text));
    QVERIFY2(ReadsLeftToRight(Boxes[0].Text, 0), qPrintable(Boxes[0].Text));
}

void TMessageBoxTest::aHugePasteGivesABoxThatFitsTheScreen_data()
{
    QTest::addColumn<QString>("pasted");
    QString Words;
    for (int I = 0; Words.size() < 1 << 20; ++I)
        Words += QString::number(I % 10) + QLatin1Char(' ');
    QTest::newRow("a megabyte with spaces") << Words;
    QTest::newRow("a megabyte without") << QString(1 << 20, QLatin1Char('7'));
    QTest::newRow("many lines") << QStringLiteral("25\n").repeated(20000);
    // Characters outside the basic plane, one of them right where the shown text is cut (fewer
    // than the box keeps, which would cut one itself).
    QTest::newRow("emoji at the cut") << QStringLiteral("\U0001F600").repeated(16000);
}

void TMessageBoxTest::aHugePasteGivesABoxThatFitsTheScreen()
{
    QFETCH(QString, pasted);
    auto* Edit = Control<QLineEdit>(QStringLiteral("EditAddPoints"));
    Paste(Edit, pasted);
    const QString Kept = Edit->text(); // the box keeps at most its maximum length
    QVERIFY(Kept.size() > 10000);

    const QList<TShownBox> Boxes = WithTheRealBox();
    QCOMPARE(Boxes.size(), 1);
    const TShownBox& Box = Boxes[0];
    // Qt centres the box on the window; what matters is that it is no larger than the screen
    // and its button is on it.
    QVERIFY2(Box.Frame.width() <= Box.Screen.width() && Box.Frame.height() <= Box.Screen.height(),
        qPrintable(QStringLiteral("box %1 x %2").arg(Box.Frame.width()).arg(Box.Frame.height())));
    QVERIFY(Box.Screen.contains(Box.Button));
    // Its start and end, an ellipsis between; the places to break a line are the box's own, and
    // none of them is a line break of the text, which a screen reader would not read past.
    QVERIFY(!Box.Text.contains(QLatin1Char('\n')));
    const QString Shown = QString(Box.Text).remove(QChar(0x200B));
    QVERIFY(Shown.size() <= MaxShownLength + 1);
    QVERIFY(Shown.startsWith(
        QLatin1Char('\'') + Kept.first(40).replace(QLatin1Char('\n'), QChar(0x240A))));
    QVERIFY(Shown.endsWith(Kept.last(40).replace(QLatin1Char('\n'), QChar(0x240A)) + Invalid));
    QVERIFY(Shown.contains(QChar(0x2026)));
    QVERIFY(Box.Text.isValidUtf16());

    // The message itself is whole.
    Application().SetErrorDisplay([this](const QString& AText) { MessageShown(AText); });
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("AddButton")), Qt::LeftButton);
    QCOMPARE(FMessages, QStringList { "'" + Kept + Invalid });
}

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    return quorlane::testing::RunWindowTests<quorlane::TMessageBoxTest>(AArgc, AArgv);
}

#include "MessageBoxTest.moc"
