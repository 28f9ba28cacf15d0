// The drawing area's picture, copied and saved as a user does it: through the area's menu (opened
// by mouse and by keys), the shortcuts and the file dialog, with the files a real folder can hold
// in the way. Run as it is and with QT_SCALE_FACTOR at 1.25, 1.5 and 2: the picture has the
// screen's device pixels at every scale, compared with what the window's backing store holds.

#include "platform/qt/Application.h"
#include "platform/qt/Panel.h"
#include "tests/support/SamePixels.h"
#include "tests/ui/WindowFixture.h"
#include "ui/LayerPaint.h"
#include "ui/Main.h"

#include <QAccessible>
#include <QBackingStore>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <qpa/qplatformbackingstore.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quorlane {

namespace {

using testing::SamePixels;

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

// While this lives, no file of the process can grow beyond ABytes: a write past that fails as it
// fails on a full disk, after the file has been opened and partly written. (A full disk itself
// cannot be had here without mounting a file system.)
class TFileSizeLimit final {
public:
    explicit TFileSizeLimit(rlim_t ABytes)
    {
        // Without this the kernel ends the process at the first write past the limit.
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit Limit = FOld;
        Limit.rlim_cur = ABytes;
        FSet = setrlimit(RLIMIT_FSIZE, &Limit) == 0;
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

    [[nodiscard]] bool IsSet() const noexcept { return FSet; }

private:
    rlimit FOld {};
    void (*FOldHandler)(int) = nullptr;
    bool FSet = false;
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

// The files and folders under AFolder, hidden ones too, each with its size.
QStringList Contents(const QString& AFolder)
{
    QStringList Result;
    QDirIterator Entries(AFolder,
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    const QDir Root(AFolder);
    while (Entries.hasNext()) {
        const QFileInfo Entry(Entries.next());
        Result << QStringLiteral("%1 %2").arg(Root.relativeFilePath(Entry.filePath()),
            Entry.isDir() ? QStringLiteral("folder") : QString::number(Entry.size()));
    }
    Result.sort();
    return Result;
}

int CountOf(const QImage& AImage, QRgb AColour)
{
    int Count = 0;
    for (int Y = 0; Y < AImage.height(); ++Y)
        for (int X = 0; X < AImage.width(); ++X)
            Count += AImage.pixel(X, Y) == AColour ? 1 : 0;
    return Count;
}

// What stands in the way of a save, besides the files in the folder.
enum class TObstacle { None, ReadOnlyFolder, SizeLimit };

} // namespace

} // namespace quorlane

Q_DECLARE_METATYPE(quorlane::TObstacle)

namespace quorlane {

class TPictureTest : public QObject, private testing::TWindowFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void theSavedFileIsThePictureAsShown_data();
    void theSavedFileIsThePictureAsShown();
    void copyPutsThePictureOnTheClipboard();
    void theScreenShowsTheLayersAfterEveryChange();
    void theShortcutsLeaveTheCountBoxItsOwnCopy();
    void theMenuOpensByMouseAndByKeys_data();
    void theMenuOpensByMouseAndByKeys();
    void theWindowsKeysReachThePictureWithoutTheArea();
    void theFileDialogProposesAPngInThePicturesFolder_data();
    void theFileDialogProposesAPngInThePicturesFolder();
    void theDialogAsksBeforeReplacingAndKeepsTheLastGoodFolder();
    void theSuffixChoosesTheFormat_data();
    void theSuffixChoosesTheFormat();
    void aTargetThatCannotBeWrittenIsReportedAndLeavesNothing_data();
    void aTargetThatCannotBeWrittenIsReportedAndLeavesNothing();
    void anAreaWithoutSizeHasNoPicture();

private:
    [[nodiscard]] TPanel* Area() const { return Control<TPanel>(QStringLiteral("Panel2")); }
    // What the screen shows of the drawing area inside its one-pixel bevel: the device pixels of
    // the window's backing store that the inside paints.
    [[nodiscard]] QImage Shown() const;
    // The drawing area's inside in the window's device pixels.
    [[nodiscard]] QRect InsideOnScreen() const;
    // Whether AFile holds, in AFormat, the picture as it is shown; the first difference is
    // reported as a warning.
    [[nodiscard]] bool SavedAsShown(const QString& AFile, const char* AFormat = "PNG") const;
    // Points over the whole area, and the transformed layer turned and shifted off the original.
    void MakeAPattern();
    // "Save Picture…" saves to AFileName from now on, without a dialog.
    void AnswerWith(const QString& AFileName);
    void PressOnArea(Qt::MouseButton AButton);
    [[nodiscard]] static QMenu* OpenMenu();
    void SaveWithCtrlS() const;

    std::unique_ptr<QTemporaryDir> FFolder;
    int FAsked = 0;
};

void TPictureTest::init()
{
    QVERIFY(Open());
    // The scale the run was started with.
    QCOMPARE(FForm->devicePixelRatioF(), qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble());
    FFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(FFolder->isValid());
    FAsked = 0;
}

void TPictureTest::cleanup()
{
    while (QWidget* Popup = QApplication::activePopupWidget())
        Popup->close();
    Close();
    FFolder.reset();
}

QImage TPictureTest::Shown() const
{
    // The window's backing store, in device pixels: what the window system puts on the screen,
    // once what is waiting to be painted has been painted.
    FForm->repaint();
    const QImage Window = FForm->backingStore()->handle()->toImage();
    const qreal Ratio = FForm->devicePixelRatioF();
    if (Window.size() != (QSizeF(FForm->size()) * Ratio).toSize()) {
        qWarning("grabbed %dx%d of a window of %dx%d at %g", Window.width(), Window.height(),
            FForm->width(), FForm->height(), Ratio);
        return {};
    }
    return Window.copy(InsideOnScreen());
}

QRect TPictureTest::InsideOnScreen() const
{
    // The device pixels whose centres lie inside: those the raster engine fills for it.
    const qreal Ratio = FForm->devicePixelRatioF();
    const QRect Inside(
        Area()->mapTo(FForm.get(), Area()->Inside().topLeft()), Area()->Inside().size());
    const auto First = [Ratio](int ALogical) { return qCeil(ALogical * Ratio - 0.5); };
    return QRect(QPoint(First(Inside.left()), First(Inside.top())),
        QPoint(
            First(Inside.left() + Inside.width()) - 1, First(Inside.top() + Inside.height()) - 1));
}

bool TPictureTest::SavedAsShown(const QString& AFile, const char* AFormat) const
{
    QImage Saved;
    if (!Saved.load(AFile, AFormat)) {
        qWarning("%s holds no %s picture", qPrintable(AFile), AFormat);
        return false;
    }
    return SamePixels(Saved, Shown());
}

void TPictureTest::MakeAPattern()
{
    AddRandom(QStringLiteral("400"));
    Control<QSlider>(QStringLiteral("TrackBarAngle"))->setValue(7);
    Control<QSlider>(QStringLiteral("TrackBarX"))->setValue(13);
    Control<QSlider>(QStringLiteral("TrackBarY"))->setValue(-9);
}

void TPictureTest::AnswerWith(const QString& AFileName)
{
    FForm->SetFileNameQuery([this, AFileName] {
        ++FAsked;
        return AFileName;
    });
}

void TPictureTest::PressOnArea(Qt::MouseButton AButton)
{
    // Through the window, as the window system delivers a click: that is where a right button
    // press becomes a request for a context menu.
    const QPoint Place = Area()->mapTo(FForm.get(), QPoint(120, 90));
    QTest::mouseClick(FForm->windowHandle(), AButton, Qt::NoModifier, Place);
}

QMenu* TPictureTest::OpenMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

void TPictureTest::SaveWithCtrlS() const
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
}

void TPictureTest::theSavedFileIsThePictureAsShown_data()
{
    QTest::addColumn<bool>("Original");
    QTest::addColumn<bool>("Transformed");
    QTest::addColumn<QSize>("Window"); // empty: as it opens
    QTest::newRow("both layers") << true << true << QSize();
    QTest::newRow("the original layer") << true << false << QSize();
    QTest::newRow("the transformed layer") << false << true << QSize();
    QTest::newRow("neither layer") << false << false << QSize();
    QTest::newRow("both layers in a window larger than the screen")
        << true << true << QSize(1900, 1300);
}

void TPictureTest::theSavedFileIsThePictureAsShown()
{
    QFETCH(bool, Original);
    QFETCH(bool, Transformed);
    QFETCH(QSize, Window);
    if (!Window.isEmpty()) {
        FForm->resize(Window);
        QTRY_COMPARE(Area()->Inside().size(), Window - QSize(169 + 2, 2));
    }
    MakeAPattern();
    Control<QCheckBox>(QStringLiteral("CheckBox1"))->setChecked(Original);
    Control<QCheckBox>(QStringLiteral("CheckBox2"))->setChecked(Transformed);
    const QString File = FFolder->filePath(QStringLiteral("quorlane.png"));
    AnswerWith(File);
    SaveWithCtrlS();
    QCOMPARE(FAsked, 1);
    QVERIFY(FMessages.isEmpty());

    QVERIFY(SavedAsShown(File));
    QImage Saved;
    QVERIFY(Saved.load(File, "PNG"));
    const qreal Ratio = FForm->devicePixelRatioF();
    QCOMPARE(Saved.size(), InsideOnScreen().size());
    // The bevel is not in the picture: its pixels are the points' coordinates, so the seed point
    // (250, 250) of the original layer is the dot at (249, 249) to (250, 250).
    const int Middle = qFloor(250 * Ratio);
    const int Corner = qFloor(249.5 * Ratio);
    QCOMPARE(Saved.pixel(Middle, Middle) == qRgb(0, 0, 0), Original);
    if (qFloor(Ratio) == Ratio)
        QCOMPARE(Saved.pixel(Corner, Corner) == qRgb(0, 0, 0), Original);
    // Every pixel is black or white; white where no layer draws.
    const int BlackCount = CountOf(Saved, qRgb(0, 0, 0));
    QCOMPARE(BlackCount + CountOf(Saved, qRgb(255, 255, 255)), Saved.width() * Saved.height());
    QCOMPARE(BlackCount > 0, Original || Transformed);
    // A document places the picture at the size it has on the screen.
    QCOMPARE(Saved.dotsPerMeterX(), qRound(96 / 0.0254 * Ratio));
    // Nothing but the picture is left in the folder.
    QCOMPARE(Contents(FFolder->path()),
        QStringList { "quorlane.png " + QString::number(QFileInfo(File).size()) });
}

void TPictureTest::copyPutsThePictureOnTheClipboard()
{
    MakeAPattern();
    QClipboard* Clipboard = QGuiApplication::clipboard();
    Clipboard->setText(QStringLiteral("before"));
    QCOMPARE(Clipboard->text(), QStringLiteral("before"));

    PressOnArea(Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), Area());
    QTest::keyClick(Area(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(SamePixels(Clipboard->image(), Shown()));
    QVERIFY(Clipboard->text().isEmpty());
    QVERIFY(FMessages.isEmpty());
}

// What the window keeps between repaints (the original layer's picture, the panel and that layer's
// box painting nothing beneath them) never leaves the screen behind: after every kind of change
// the backing store shows the layers painted afresh.
void TPictureTest::theScreenShowsTheLayersAfterEveryChange()
{
    AddRandom(QStringLiteral("3000"));
    auto* Original = Control<QCheckBox>(QStringLiteral("CheckBox1"));
    auto* Transformed = Control<QCheckBox>(QStringLiteral("CheckBox2"));
    auto* AngleSlider = Control<QSlider>(QStringLiteral("TrackBarAngle"));
    auto* Box = Control(QStringLiteral("PaintBox2"));
    const QSize Size = FForm->size();
    const std::vector<std::pair<const char*, std::function<void()>>> Changes {
        { "the first paint", [] {} },
        { "the angle moved", [&] { AngleSlider->setValue(7); } },
        { "the shifts moved",
            [&] {
                Control<QSlider>(QStringLiteral("TrackBarX"))->setValue(13);
                Control<QSlider>(QStringLiteral("TrackBarY"))->setValue(-9);
            } },
        { "the original layer hidden", [&] { Original->click(); } },
        { "the angle moved without it", [&] { AngleSlider->setValue(-20); } },
        { "the original layer shown", [&] { Original->click(); } },
        { "the transformed layer hidden", [&] { Transformed->click(); } },
        { "points added without it", [&] { AddRandom(QStringLiteral("500")); } },
        { "the transformed layer shown", [&] { Transformed->click(); } },
        { "both hidden", [&] { Original->click(), Transformed->click(); } },
        { "both shown", [&] { Original->click(), Transformed->click(); } },
        { "points added", [&] { AddRandom(QStringLiteral("500")); } },
        { "cleared and refilled",
            [&] {
                ClearAll();
                AddRandom(QStringLiteral("3503"));
            } },
        { "resized", [&] { FForm->resize(Size + QSize(130, 70)); } },
        { "and back", [&] { FForm->resize(Size); } },
        { "a part repainted", [&] { Box->repaint(QRect(40, 30, 101, 77)); } },
        { "two parts repainted",
            [&] { Box->repaint(QRegion(10, 10, 50, 40) + QRegion(200, 150, 60, 90)); } },
    };
    // At a whole scale, the layers painted afresh (no picture kept) at a scale of 1, each logical
    // pixel a block of device pixels; at a fractional one, where every dot is drawn through the
    // painter, the picture copied.
    const qreal Ratio = FForm->devicePixelRatioF();
    const auto Afresh = [&] {
        auto* Area = Control(QStringLiteral("PaintBox1"));
        QImage Image(Area->size(), QImage::Format_RGB32);
        Image.fill(Qt::white);
        QPainter Painter(&Image);
        TQtCanvas Canvas;
        Canvas.Begin(Painter, Image.width(), Image.height());
        if (Original->isChecked())
            PaintOriginalLayer(Canvas);
        if (Transformed->isChecked())
            PaintTransformedLayer(Canvas, Control<QSlider>(QStringLiteral("TrackBarX"))->value(),
                Control<QSlider>(QStringLiteral("TrackBarY"))->value(), Image.width(),
                Image.height(), AngleSlider->value());
        Canvas.End();
        Painter.end();
        return Image.scaled(
            Image.size() * qRound(Ratio), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    };
    QClipboard* Clipboard = QGuiApplication::clipboard();
    for (const auto& [Name, Change] : Changes) {
        Change();
        QCoreApplication::processEvents();
        const QImage Screen = FForm->backingStore()->handle()->toImage().copy(InsideOnScreen());
        if (qFloor(Ratio) == Ratio) {
            QVERIFY2(SamePixels(Screen, Afresh()), Name);
            continue;
        }
        Clipboard->clear();
        FForm->findChild<QAction*>(QStringLiteral("CopyPicture"))->trigger();
        QVERIFY2(SamePixels(Screen, Clipboard->image()), Name);
    }
    QCOMPARE(PointSet->Count(), 3503);
    QVERIFY(FMessages.isEmpty());
}

void TPictureTest::theShortcutsLeaveTheCountBoxItsOwnCopy()
{
    MakeAPattern();
    auto* Count = Control<QLineEdit>(QStringLiteral("EditAddPoints"));
    QTest::mouseClick(Count, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), Count);
    Count->selectAll();
    QClipboard* Clipboard = QGuiApplication::clipboard();
    Clipboard->clear();
    QTest::keyClick(Count, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(Clipboard->text(), QStringLiteral("400"));
    QVERIFY(Clipboard->image().isNull());

    // Ctrl+S saves from anywhere in the window, the count box too.
    const QString File = FFolder->filePath(QStringLiteral("from-the-box.png"));
    AnswerWith(File);
    QTest::keyClick(Count, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(FAsked, 1);
    QCOMPARE(Count->text(), QStringLiteral("400"));
    QVERIFY(SavedAsShown(File));
    QVERIFY(FMessages.isEmpty());
}

void TPictureTest::theMenuOpensByMouseAndByKeys_data()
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

void TPictureTest::theMenuOpensByMouseAndByKeys()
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

void TPictureTest::theWindowsKeysReachThePictureWithoutTheArea()
{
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
    Clipboard->clear();
    QTest::keyClick(Menu, Qt::Key_Return);
    QVERIFY(SamePixels(Clipboard->image(), Shown()));
    QCOMPARE(OpenMenu(), nullptr);
    FForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));

    // A right click opens it with no item chosen, as menus do for the mouse.
    PressOnArea(Qt::RightButton);
    Menu = OpenMenu();
    QVERIFY(Menu != nullptr);
    QCOMPARE(Menu->activeAction(), nullptr);
    QTest::keyClick(Menu, Qt::Key_Escape);
    QVERIFY(FMessages.isEmpty());
}

void TPictureTest::theFileDialogProposesAPngInThePicturesFolder_data()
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

void TPictureTest::theFileDialogProposesAPngInThePicturesFolder()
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
void TPictureTest::theDialogAsksBeforeReplacingAndKeepsTheLastGoodFolder()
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

void TPictureTest::theSuffixChoosesTheFormat_data()
{
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QByteArray>("Format"); // as the file's content shows it; empty: refused
    QTest::newRow("picture.png") << "picture.png" << QByteArray("png");
    QTest::newRow("PICTURE.PNG") << "PICTURE.PNG" << QByteArray("png");
    QTest::newRow("picture (no suffix)") << "picture" << QByteArray("png");
    QTest::newRow("picture.jpg") << "picture.jpg" << QByteArray("jpeg");
    QTest::newRow("picture.Jpeg") << "picture.Jpeg" << QByteArray("jpeg");
    QTest::newRow("picture.bmp") << "picture.bmp" << QByteArray("bmp");
    QTest::newRow("picture.BMP") << "picture.BMP" << QByteArray("bmp");
    QTest::newRow("picture.gif") << "picture.gif" << QByteArray();
    QTest::newRow("picture.png.txt") << "picture.png.txt" << QByteArray();
}

void TPictureTest::theSuffixChoosesTheFormat()
{
    QFETCH(QString, Name);
    QFETCH(QByteArray, Format);
    MakeAPattern();
    const QString File = FFolder->filePath(Name);
    AnswerWith(File);
    SaveWithCtrlS();
    QCOMPARE(FAsked, 1);
    if (Format.isEmpty()) {
        QCOMPARE(FMessages,
            QStringList { QStringLiteral("Cannot save the picture to '%1': a name ending in "
                                         "\".%2\" names no picture format this program writes; "
                                         "use .png, .jpg, .jpeg or .bmp.")
                              .arg(QDir::toNativeSeparators(File), QFileInfo(Name).suffix()) });
        QVERIFY(Contents(FFolder->path()).isEmpty());
        return;
    }
    QVERIFY(FMessages.isEmpty());
    // By its content, not by its name.
    QFile Content(File);
    QVERIFY(Content.open(QIODevice::ReadOnly));
    QCOMPARE(QImageReader::imageFormat(&Content), Format);
    Content.close();
    const QImage Saved(File, Format.constData());
    const qreal Ratio = FForm->devicePixelRatioF();
    QCOMPARE(Saved.size(), InsideOnScreen().size());
    if (Format == "jpeg") {
        // Lossy, but the seed point's dot is still dark.
        const int Middle = qFloor(250 * Ratio);
        QVERIFY(qGray(Saved.pixel(Middle, Middle)) < 128);
    } else {
        QVERIFY(SavedAsShown(File, Format.constData()));
    }
    QCOMPARE(Contents(FFolder->path()),
        QStringList { Name + ' ' + QString::number(QFileInfo(File).size()) });
}

void TPictureTest::aTargetThatCannotBeWrittenIsReportedAndLeavesNothing_data()
{
    QTest::addColumn<QString>("Target"); // in the test's folder
    QTest::addColumn<QString>("Reason");
    QTest::addColumn<TObstacle>("Obstacle");
    // The system's own words, in the language of the user's locale.
    QTest::newRow("a folder that does not exist")
        << "missing/quorlane.png" << qt_error_string(ENOENT) << TObstacle::None;
    QTest::newRow("a folder that is a file")
        << "notes.txt/quorlane.png" << qt_error_string(ENOTDIR) << TObstacle::None;
    QTest::newRow("a folder in the file's place")
        << "folder.png" << qt_error_string(EISDIR) << TObstacle::None;
    QTest::newRow("a folder without write permission")
        << "locked/quorlane.png" << qt_error_string(EACCES) << TObstacle::ReadOnlyFolder;
    QTest::newRow("no room for a new file")
        << "quorlane.png" << qt_error_string(EFBIG) << TObstacle::SizeLimit;
    QTest::newRow("no room to replace an older picture")
        << "older.png" << qt_error_string(EFBIG) << TObstacle::SizeLimit;
}

void TPictureTest::aTargetThatCannotBeWrittenIsReportedAndLeavesNothing()
{
    QFETCH(QString, Target);
    QFETCH(QString, Reason);
    QFETCH(TObstacle, Obstacle);
    MakeAPattern();
    const QDir Folder(FFolder->path());
    QFile Notes(Folder.filePath(QStringLiteral("notes.txt")));
    QVERIFY(Notes.open(QIODevice::WriteOnly) && Notes.write("notes") == 5);
    Notes.close();
    QVERIFY(Folder.mkpath(QStringLiteral("folder.png/inside")));
    QFile Older(Folder.filePath(QStringLiteral("older.png")));
    QVERIFY(Older.open(QIODevice::WriteOnly) && Older.write("older") == 5);
    Older.close();
    QVERIFY(Folder.mkdir(QStringLiteral("locked")));
    QVERIFY(QFile::setPermissions(
        Folder.filePath(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const auto Unlock = qScopeGuard([&] {
        QFile::setPermissions(Folder.filePath(QStringLiteral("locked")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    if (Obstacle == TObstacle::ReadOnlyFolder && geteuid() == 0)
        QSKIP("permissions do not stop the superuser");
    const QStringList Before = Contents(Folder.path());

    const QString File = Folder.filePath(Target);
    AnswerWith(File);
    {
        // Small enough that the picture is cut short while it is written.
        const auto Limit
            = Obstacle == TObstacle::SizeLimit ? std::make_unique<TFileSizeLimit>(256) : nullptr;
        QVERIFY(!Limit || Limit->IsSet());
        SaveWithCtrlS();
    }
    QCOMPARE(FAsked, 1);
    QCOMPARE(FMessages,
        QStringList { QStringLiteral("Cannot save the picture to '%1': %2.")
                          .arg(QDir::toNativeSeparators(File), Reason) });
    QCOMPARE(Contents(Folder.path()), Before);
    QFile Kept(Folder.filePath(QStringLiteral("older.png")));
    QVERIFY(Kept.open(QIODevice::ReadOnly));
    QCOMPARE(Kept.readAll(), QByteArray("older"));

    // The program goes on: the next save works.
    AnswerWith(Folder.filePath(QStringLiteral("next.png")));
    SaveWithCtrlS();
    QVERIFY(SavedAsShown(Folder.filePath(QStringLiteral("next.png"))));
    QCOMPARE(FMessages.size(), 1);
}

void TPictureTest::anAreaWithoutSizeHasNoPicture()
{
    // The smallest window leaves the drawing area no inside: the column keeps its width.
    FForm->resize(1, 1);
    QTRY_VERIFY(Area()->Inside().isEmpty());
    AnswerWith(FFolder->filePath(QStringLiteral("quorlane.png")));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    SaveWithCtrlS();
    FForm->findChild<QAction*>(QStringLiteral("CopyPicture"))->trigger();
    const QString Message = QStringLiteral("The drawing area has no size, so it has no picture.");
    QCOMPARE(FMessages, QStringList({ Message, Message }));
    // Refused before a name was asked for, and the clipboard keeps what it had.
    QCOMPARE(FAsked, 0);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QVERIFY(Contents(FFolder->path()).isEmpty());
}

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    return quorlane::testing::RunWindowTests<quorlane::TPictureTest>(AArgc, AArgv);
}

#include "PictureTest.moc"
