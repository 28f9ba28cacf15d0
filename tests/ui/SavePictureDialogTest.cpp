// "Save Picture…" through the file dialog, answered as a user answers it: what it proposes, the
// question before a file is replaced, and the folder it opens in next.

#include "tests/ui/PictureFixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <optional>
#include <utility>

namespace quorlane {

namespace {

using testing::Contents;

// The environment variable set to AValue (or removed, when AValue is null) while this lives.
class TEnvironmentVariable final {
public:
    TEnvironmentVariable(const char* AName, const QByteArray& AValue)
        : FName(AName)
        , FWasSet(qEnvironmentVariableIsSet(AName))
        , FOld(qgetenv(AName))
    {
        if (AValue.isNull())
            qunsetenv(AName);
        else
            qputenv(AName, AValue);
    }
    ~TEnvironmentVariable()
    {
        if (FWasSet)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }
    TEnvironmentVariable(const TEnvironmentVariable&) = delete;
    TEnvironmentVariable& operator=(const TEnvironmentVariable&) = delete;

private:
    const char* FName;
    bool FWasSet;
    QByteArray FOld;
};

// Answers the next file dialog when it shows, as a user would: notes what it proposes, then types
// AName and accepts, or cancels when AName is empty.
class TFileDialogAnswer final : public QObject {
public:
    struct TProposal {
        QString Title;
        QString Folder;
        QStringList Files;
        QStringList Filters;
        QString Filter; // the one chosen
        bool ForSaving;
        QString Suffix;
    };

    // AFilter: the index of the format to choose with the keys in the dialog's type box first.
    explicit TFileDialogAnswer(QString AName, int AFilter = 0)
        : FName(std::move(AName))
        , FFilter(AFilter)
    {
        qApp->installEventFilter(this);
    }
    ~TFileDialogAnswer() override { qApp->removeEventFilter(this); }

    [[nodiscard]] const std::optional<TProposal>& Seen() const noexcept { return FSeen; }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        auto* Dialog = qobject_cast<QFileDialog*>(AWatched);
        if (Dialog == nullptr || AEvent->type() != QEvent::Show || FSeen)
            return false;
        FSeen = TProposal { Dialog->windowTitle(), Dialog->directory().absolutePath(),
            Dialog->selectedFiles(), Dialog->nameFilters(), Dialog->selectedNameFilter(),
            Dialog->acceptMode() == QFileDialog::AcceptSave, Dialog->defaultSuffix() };
        QMetaObject::invokeMethod(
            Dialog,
            [Dialog, Name = FName, Filter = FFilter] {
                auto* Types = Dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                if (Types == nullptr) {
                    qWarning("the dialog has no type box");
                    Dialog->reject();
                    return;
                }
                for (int I = 0; I < Filter; ++I)
                    QTest::keyClick(Types, Qt::Key_Down);
                if (Name.isEmpty()) {
                    Dialog->reject();
                    return;
                }
                auto* Box = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (Box == nullptr) {
                    qWarning("the dialog has no file name box");
                    Dialog->reject();
                    return;
                }
                Box->clear();
                // A path is pasted: typed, it would open the completer's list of the folder, which
                // takes the Return.
                if (Name.contains(QLatin1Char('/')))
                    Box->insert(Name);
                else
                    QTest::keyClicks(Box, Name);
                QTest::keyClick(Box, Qt::Key_Return);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QString FName;
    int FFilter;
    std::optional<TProposal> FSeen;
};

// Answers the dialogs of a save in turn as they show, one answer each: for a file dialog the name
// to paste and accept (empty: Cancel), for a question "Yes" or "No". Notes what each showed: a
// file dialog as "dialog: <its accessible description>", a question as "box: <text>" and its
// default button.
class TSaveAnswers final : public QObject {
public:
    explicit TSaveAnswers(QStringList AAnswers)
        : FAnswers(std::move(AAnswers))
    {
        qApp->installEventFilter(this);
    }
    ~TSaveAnswers() override { qApp->removeEventFilter(this); }

    [[nodiscard]] const QStringList& Seen() const noexcept { return FSeen; }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() != QEvent::Show || !AWatched->isWidgetType()
            || !static_cast<QWidget*>(AWatched)->isWindow())
            return false;
        if (auto* Dialog = qobject_cast<QFileDialog*>(AWatched)) {
            Answer(Dialog);
        } else if (auto* Question = qobject_cast<QMessageBox*>(AWatched)) {
            const QString Reply = Next();
            FSeen << QStringLiteral("box: ") + Question->text() + QStringLiteral(" [")
                    + (Question->defaultButton() != nullptr ? Question->defaultButton()->text()
                                                            : QString())
                          .remove(QLatin1Char('&'))
                    + QLatin1Char(']');
            QMetaObject::invokeMethod(
                Question,
                [this, Question, Reply] {
                    auto* From = qobject_cast<QFileDialog*>(Question->parentWidget());
                    Question
                        ->button(Reply == QLatin1String("Yes") ? QMessageBox::Yes : QMessageBox::No)
                        ->click();
                    // No leaves the dialog the question came from: it is answered next.
                    if (Reply != QLatin1String("Yes") && From != nullptr)
                        Answer(From);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QString Next() { return FAnswers.isEmpty() ? QString() : FAnswers.takeFirst(); }

    void Answer(QFileDialog* ADialog)
    {
        const QString Name = Next();
        FSeen << QStringLiteral("dialog: ") + ADialog->accessibleDescription();
        QMetaObject::invokeMethod(
            ADialog,
            [ADialog, Name] {
                auto* Box = ADialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (Name.isEmpty() || Box == nullptr) {
                    ADialog->reject();
                    return;
                }
                Box->clear();
                Box->insert(Name);
                QTest::keyClick(Box, Qt::Key_Return);
            },
            Qt::QueuedConnection);
    }

    QStringList FAnswers;
    QStringList FSeen;
};

} // namespace

class TSavePictureDialogTest : public QObject, private testing::TPictureFixture {
    Q_OBJECT

private slots:
    void init() { Start(); }
    void cleanup() { Finish(); }

    void theFileDialogProposesAPngInThePicturesFolder_data();
    void theFileDialogProposesAPngInThePicturesFolder();
    void theDialogAsksBeforeReplacingAndKeepsTheLastGoodFolder();
};

void TSavePictureDialogTest::theFileDialogProposesAPngInThePicturesFolder_data()
{
    QTest::addColumn<bool>("PicturesFolder");
    QTest::addColumn<int>("Filter"); // the format chosen: PNG, JPEG, BMP
    QTest::addColumn<QString>("Typed"); // empty: Cancel; "~/" stands for the home folder
    QTest::addColumn<QString>("Proposed"); // relative to the home folder
    QTest::addColumn<QString>("Saved"); // relative to the home folder; empty: nothing
    QTest::newRow("a pictures folder") << true << 0 << "slide"
                                       << "Pictures/quorlane.png"
                                       << "Pictures/slide.png";
    QTest::newRow("no pictures folder") << false << 0 << "slide.png"
                                        << "quorlane.png"
                                        << "slide.png";
    QTest::newRow("cancelled") << true << 0 << ""
                               << "Pictures/quorlane.png"
                               << "";
    QTest::newRow("BMP chosen") << true << 2 << "slide"
                                << "Pictures/quorlane.png"
                                << "Pictures/slide.bmp";
    QTest::newRow("another folder") << true << 0 << "~/Elsewhere/slide.png"
                                    << "Pictures/quorlane.png"
                                    << "Elsewhere/slide.png";
}

void TSavePictureDialogTest::theFileDialogProposesAPngInThePicturesFolder()
{
    QFETCH(bool, PicturesFolder);
    QFETCH(int, Filter);
    QFETCH(QString, Typed);
    QFETCH(QString, Proposed);
    QFETCH(QString, Saved);
    MakeAPattern();
    // A home of its own, without a desktop's folder settings. Qt's own dialog stands in for the
    // desktop's, which a headless run does not have.
    const QDir Home(FFolder->path());
    const TEnvironmentVariable HomeVariable("HOME", Home.path().toLocal8Bit());
    const TEnvironmentVariable Config("XDG_CONFIG_HOME", Home.filePath(".config").toLocal8Bit());
    if (Typed.startsWith(QStringLiteral("~/")))
        Typed = Home.filePath(Typed.sliced(2));
    QVERIFY(Home.mkdir(QStringLiteral("Elsewhere")));
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    const auto Native
        = qScopeGuard([] { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false); });
    if (PicturesFolder)
        QVERIFY(Home.mkdir(QStringLiteral("Pictures")));

    const TFileDialogAnswer Answer(Typed, Filter);
    SaveWithCtrlS();
    QVERIFY(Answer.Seen());
    const TFileDialogAnswer::TProposal& Seen = *Answer.Seen();
    QCOMPARE(Seen.Title, QStringLiteral("Save Picture"));
    QVERIFY(Seen.ForSaving);
    QCOMPARE(Seen.Files, QStringList { Home.filePath(Proposed) });
    QCOMPARE(Seen.Folder, QFileInfo(Home.filePath(Proposed)).absolutePath());
    QCOMPARE(Seen.Filters,
        QStringList({ QStringLiteral("PNG images (*.png)"),
            QStringLiteral("JPEG images (*.jpg *.jpeg)"), QStringLiteral("BMP images (*.bmp)") }));
    QCOMPARE(Seen.Filter, Seen.Filters.constFirst());
    QCOMPARE(Seen.Suffix, QStringLiteral("png"));
    QVERIFY(FMessages.isEmpty());

    QStringList Expected { QStringLiteral("Elsewhere folder") };
    if (PicturesFolder)
        Expected << QStringLiteral("Pictures folder");
    if (!Saved.isEmpty()) {
        QVERIFY(SavedAsShown(Home.filePath(Saved), Saved.endsWith(".bmp") ? "BMP" : "PNG"));
        Expected << Saved + ' ' + QString::number(QFileInfo(Home.filePath(Saved)).size());
        // For the rest of the run the dialog opens in the folder of the last save. (The offscreen
        // platform leaves the closed dialog the active window, where a window manager gives the
        // activation back to the window.)
        FForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
        const TFileDialogAnswer Again(QString {});
        SaveWithCtrlS();
        QVERIFY(Again.Seen());
        QCOMPARE(Again.Seen()->Folder, QFileInfo(Home.filePath(Saved)).absolutePath());
    }
    Expected.sort();
    // Nothing else: no settings file of the dialog's history and view.
    QCOMPARE(Contents(Home.path()), Expected);
}

// The question is the program's own box, read in full by a screen reader; the dialog names its
// folder, and a failed save leaves the next dialog where the last good one saved.
void TSavePictureDialogTest::theDialogAsksBeforeReplacingAndKeepsTheLastGoodFolder()
{
    MakeAPattern();
    const QDir Home(FFolder->path());
    const TEnvironmentVariable HomeVariable("HOME", Home.path().toLocal8Bit());
    const TEnvironmentVariable Config("XDG_CONFIG_HOME", Home.filePath(".config").toLocal8Bit());
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    const auto Native
        = qScopeGuard([] { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false); });
    QVERIFY(Home.mkdir(QStringLiteral("Pictures")));
    QVERIFY(Home.mkdir(QStringLiteral("Elsewhere")));
    const QString Pictures = Home.filePath(QStringLiteral("Pictures"));
    const QString Old = QDir(Pictures).filePath(QStringLiteral("old\u202e.png"));
    {
        QFile File(Old);
        QVERIFY(File.open(QIODevice::WriteOnly));
        QVERIFY(File.write("old") == 3);
    }
    const QString Folder = QStringLiteral("dialog: Folder ") + QDir::toNativeSeparators(Pictures);
    // The bidi override in the name is shown as U+FFFD, as in every box of the program.
    const QString Question
        = QStringLiteral("box: 'old\ufffd.png' already exists. Do you want to replace it? [No]");
    const auto Activate = [this] {
        // The offscreen platform leaves a closed dialog the active window.
        FForm->activateWindow();
        return QTest::qWaitForWindowActive(FForm.get());
    };

    {
        // No leaves the dialog open, at the same name; then Cancel.
        const TSaveAnswers Answers({ Old, QStringLiteral("No"), QString() });
        SaveWithCtrlS();
        QCOMPARE(Answers.Seen(), QStringList({ Folder, Question, Folder }));
        QFile File(Old);
        QVERIFY(File.open(QIODevice::ReadOnly));
        QCOMPARE(File.readAll(), QByteArray("old"));
    }
    QVERIFY(Activate());
    {
        const TSaveAnswers Answers({ Old, QStringLiteral("Yes") });
        SaveWithCtrlS();
        QCOMPARE(Answers.Seen(), QStringList({ Folder, Question }));
        QVERIFY(SavedAsShown(Old));
    }
    QVERIFY(Activate());
    {
        // A save that fails, in another folder.
        const TSaveAnswers Answers({ Home.filePath(QStringLiteral("Elsewhere/slide.gif")) });
        SaveWithCtrlS();
        QCOMPARE(FMessages.size(), 1);
        QVERIFY2(FMessages.front().startsWith(QStringLiteral("Cannot save the picture")),
            qPrintable(FMessages.front()));
        FMessages.clear();
    }
    QVERIFY(Activate());
    {
        const TSaveAnswers Answers({ QString() });
        SaveWithCtrlS();
        QCOMPARE(Answers.Seen(), QStringList { Folder });
    }
    QVERIFY(FMessages.isEmpty());
}

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    return quorlane::testing::RunWindowTests<quorlane::TSavePictureDialogTest>(AArgc, AArgv);
}

#include "SavePictureDialogTest.moc"
