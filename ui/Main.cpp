#include "ui/Main.h"

#include "platform/Convert.h"
#include "platform/qt/Animation.h"
#include "platform/qt/Announcer.h"
#include "platform/qt/Application.h"
#include "platform/qt/FormLoading.h"
#include "platform/qt/Picture.h"
#include "platform/qt/PictureFile.h"
#include "platform/qt/SaveDialog.h"
#include "ui/Commands.h"
#include "ui_Main.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTimer>

#include <optional>
#include <utility>

namespace quorlane {

TForm1* Form1 = nullptr;

namespace {

// While the progress shows, the pending events are handled at least this often. A screen reader
// asks the program about every event one call at a time, and each call waits for this; the
// window would otherwise answer a few calls per batch of thousands of points, and the dialog
// would be spoken seconds after it appeared.
constexpr std::chrono::milliseconds EventInterval { 1 };
// The shortest time between two updates of the progress shown.
constexpr std::chrono::milliseconds ProgressInterval { 250 };
// How long a menu opened by a key waits for the window system's activation before it chooses its
// first item all the same.
constexpr std::chrono::milliseconds FirstItemFallback { 300 };

// Keeps a widget and its children disabled while it lives; then the window's focus goes back
// where it was.
class TDisabledScope {
public:
    explicit TDisabledScope(QWidget& AWidget)
        : FWidget(AWidget)
        , FFocus(AWidget.window()->focusWidget())
    {
        FWidget.setEnabled(false);
    }
    ~TDisabledScope()
    {
        FWidget.setEnabled(true);
        if (FFocus)
            FFocus->setFocus(Qt::OtherFocusReason);
    }
    TDisabledScope(const TDisabledScope&) = delete;
    TDisabledScope& operator=(const TDisabledScope&) = delete;

private:
    QWidget& FWidget;
    QPointer<QWidget> FFocus;
};

// The whole percent that APart is of AWhole, as a progress bar shows it.
int Percent(std::int32_t APart, std::int32_t AWhole)
{
    return static_cast<int>(std::int64_t { APart } * 100 / AWhole);
}

// The progress dialog of a long command ("Add Random", a save), with Cancel. The command calls
// Continue again and again; once it has run for the delay, the dialog shows and the window's
// controls are disabled until the dialog has gone, and the pending events are handled at least
// every EventInterval: the window repaints, and Cancel and a close of the window are seen.
//
// The dialog is not modal: a window blocked by a modal one never hears of the window manager's
// close. The application's guard refuses any other command meanwhile.
//
// For a screen reader: Cancel has the focus but is not the dialog's default button, so that Return
// and Enter (Orca's Where Am I on the keypad) do not cancel; Space on it, Escape and closing the
// dialog do. A command with a total is told at each quarter, and the Cancel button's description
// holds the percentage, which Where Am I reads.
class TProgress {
public:
    // ATotal 0 shows a busy bar.
    TProgress(QWidget& AWindow, TAnnouncer& AAnnouncer, QWidget& AControls, QString AText,
        std::int32_t ATotal, std::chrono::milliseconds ADelay)
        : FWindow(AWindow)
        , FAnnouncer(AAnnouncer)
        , FControls(AControls)
        , FText(std::move(AText))
        , FTotal(ATotal)
        , FDelay(ADelay)
    {
        FClock.start();
    }
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;

    // Whether the command is to go on, after ADone of the total. AEveryTime handles the pending
    // events at every call once the dialog shows, whatever the interval: a save's calls are few,
    // and its last one, after the sync, must see a close that came during it.
    [[nodiscard]] bool Continue(std::int32_t ADone, bool AEveryTime = false)
    {
        if (!FDialog) {
            if (std::chrono::milliseconds(FClock.elapsed()) < FDelay)
                return true;
            Show(ADone);
        }
        Update(ADone);
        if (!AEveryTime && FHandled.elapsed() < EventInterval.count())
            return true;
        QCoreApplication::processEvents();
        FHandled.start();
        return !FDialog->wasCanceled();
    }

private:
    void Show(std::int32_t ADone)
    {
        FDialog = std::make_unique<QProgressDialog>(FText, QString(), 0, FTotal, &FWindow);
        FDialog->setWindowTitle(Application().Title());
        FDialog->setMinimumDuration(0);
        auto* Cancel = new QPushButton(QStringLiteral("Cancel"));
        Cancel->setObjectName(QStringLiteral("ProgressCancel"));
        Cancel->setAutoDefault(false);
        Cancel->setDefault(false);
        // Takes the button, and gives Escape to it.
        FDialog->setCancelButton(Cancel);
        FCancel = Cancel;
        // What was reached before the dialog is told with it, not as news over it.
        const int Reached = FTotal == 0 ? 0 : Percent(ADone, FTotal);
        FQuarter = Reached / 25;
        Describe(Reached);
        FDisabled.emplace(FControls);
        FDialog->setValue(ADone);
        FDialog->show();
        FShown.start();
        FHandled.start();
    }

    void Update(std::int32_t ADone)
    {
        if (FTotal == 0)
            return;
        // Only when the percentage shown changes, and a few times a second: every change of the
        // bar is an event for assistive technology, and a flood of them keeps a screen reader from
        // saying anything else, the dialog and its Cancel included.
        const int Now = Percent(ADone, FTotal);
        if (Now != Percent(FDialog->value(), FTotal)
            && FShown.elapsed() >= ProgressInterval.count()) {
            FDialog->setValue(ADone);
            FShown.start();
            Describe(Now);
        }
        // A quarter is told once, the last one reached, and only one reached while the dialog
        // shows; the whole is told by the command's result.
        const int Quarter = Now / 25;
        if (Quarter > FQuarter && Quarter < 4) {
            FQuarter = Quarter;
            FAnnouncer.AnnounceNow(QStringLiteral("%1 percent").arg(Quarter * 25));
        }
    }

    void Describe(int APercent)
    {
        if (FTotal != 0)
            FCancel->setAccessibleDescription(QStringLiteral("%1 percent done.").arg(APercent));
    }

    QWidget& FWindow;
    TAnnouncer& FAnnouncer;
    QWidget& FControls;
    QString FText;
    std::int32_t FTotal;
    std::chrono::milliseconds FDelay;
    QElapsedTimer FClock;
    // Since the progress was last shown, and since the events were last handled.
    QElapsedTimer FShown;
    QElapsedTimer FHandled;
    int FQuarter = 0;
    // Declared before the dialog, so that the controls come back once it has gone.
    std::optional<TDisabledScope> FDisabled;
    std::unique_ptr<QProgressDialog> FDialog;
    QPushButton* FCancel = nullptr;
};

} // namespace

TForm1::TForm1(QWidget* AParent)
    : QWidget(AParent)
    , FUi(std::make_unique<Ui::TForm1>())
    , FFileNameQuery([this] {
        return AskPictureFileName(
            this, QStringLiteral("Save Picture"), QStringLiteral("quorlane.png"));
    })
    , FAnimationQuery([this](std::int32_t ACurrentAngle) -> std::optional<TAnimationRequest> {
        const std::optional<TSweep> Sweep = AskAngleSweep(this, ACurrentAngle);
        if (!Sweep)
            return std::nullopt;
        // A range the sweep refuses is told before the user picks a name.
        CheckSweep(*Sweep);
        const QString FileName = AskAnimationFileName(
            this, QStringLiteral("Save Animation"), QStringLiteral("quorlane.gif"));
        if (FileName.isEmpty())
            return std::nullopt;
        return TAnimationRequest { *Sweep, FileName };
    })
{
    LoadForm(*this, *FUi);
    // The hint a mouse user reads names the double-click; a screen reader user hears the keys too.
    for (QLineEdit* ReadOut : { FUi->EditAngle, FUi->EditX, FUi->EditY })
        ReadOut->setAccessibleDescription(
            QStringLiteral("Double Click, Delete or Escape to Reset"));
    // Before the window is first shown, which is when the window system hears of it: the desktop
    // entry that the compositor and the task bar match the window to, with its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quorlane.Quorlane"));
    move(203, 110);
    FUi->Panel2->setAutoFillBackground(false);
    QPalette Background = FUi->Panel2->palette();
    Background.setColor(QPalette::Window, Qt::white);
    FUi->Panel2->setPalette(Background);
    FUi->Panel2->SetClientAligned(FUi->PaintBox1);
    FUi->Panel2->SetClientAligned(FUi->PaintBox2);
    // The original layer's paint writes every pixel of its box, the white ones too: nothing need
    // be painted under it.
    FUi->PaintBox1->setAttribute(Qt::WA_OpaquePaintEvent);
    Form1 = this;
    FAnnouncer = new TAnnouncer(this);
    CreatePictureMenu();
    ConnectHandlers();
    Application().Guard([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

// The drawing area's menu. The area takes the focus by click only, so that Tab runs through the
// controls alone; with the focus there, the Menu key opens the menu and Ctrl+C copies the picture.
// From anywhere in the window, F10 opens the menu and Ctrl+Shift+C copies the picture, so that the
// picture is reached without a mouse and without a screen reader's focus on the area.
void TForm1::CreatePictureMenu()
{
    FUi->Panel2->setFocusPolicy(Qt::ClickFocus);
    FUi->Panel2->setContextMenuPolicy(Qt::CustomContextMenu);
    FPictureMenu = new QMenu(this);
    FPictureMenu->setObjectName(QStringLiteral("PictureMenu"));
    FCopyPicture = FPictureMenu->addAction(QStringLiteral("&Copy Picture"));
    FCopyPicture->setObjectName(QStringLiteral("CopyPicture"));
    // In a box, Ctrl+C copies the box's text: the window's key has Shift too.
    FCopyPicture->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    FCopyPicture->setShortcutContext(Qt::WindowShortcut);
    addAction(FCopyPicture);
    FCopyPictureInArea = new QAction(FUi->Panel2);
    FCopyPictureInArea->setObjectName(QStringLiteral("CopyPictureInArea"));
    FCopyPictureInArea->setShortcuts(QKeySequence::Copy);
    FCopyPictureInArea->setShortcutContext(Qt::WidgetShortcut);
    FUi->Panel2->addAction(FCopyPictureInArea);
    FSavePicture = FPictureMenu->addAction(QStringLiteral("&Save Picture…"));
    FSavePicture->setObjectName(QStringLiteral("SavePicture"));
    FSavePicture->setShortcuts(QKeySequence::Save);
    FSavePicture->setShortcutContext(Qt::WindowShortcut);
    addAction(FSavePicture);
    FSaveAnimation = FPictureMenu->addAction(QStringLiteral("Save &Animation…"));
    FSaveAnimation->setObjectName(QStringLiteral("SaveAnimation"));
    // Not every platform turns the Menu key into a request for the menu, and none turns Shift+F10.
    FPictureMenuKey = new QAction(FUi->Panel2);
    FPictureMenuKey->setObjectName(QStringLiteral("PictureMenuKey"));
    FPictureMenuKey->setShortcuts(
        { QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10) });
    FPictureMenuKey->setShortcutContext(Qt::WidgetShortcut);
    FUi->Panel2->addAction(FPictureMenuKey);
    FPictureMenuWindowKey = new QAction(this);
    FPictureMenuWindowKey->setObjectName(QStringLiteral("PictureMenuWindowKey"));
    FPictureMenuWindowKey->setShortcut(QKeySequence(Qt::Key_F10));
    FPictureMenuWindowKey->setShortcutContext(Qt::WindowShortcut);
    addAction(FPictureMenuWindowKey);
    // What a screen reader tells of the window as it first shows, for the picture that Tab does
    // not reach. Told once: the first key the user presses ends it (eventFilter), and the window
    // coming back from a dialog is told by its name alone.
    setAccessibleDescription(QStringLiteral("F10 opens the picture menu."));
    QCoreApplication::instance()->installEventFilter(this);
    // Opened by a key, the menu starts at its first item, which a screen reader then speaks. Set
    // once the window system has activated the menu: the activation has the reader present the
    // window, which would otherwise come after the item and bury it.
    FPictureMenu->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if ((AEvent->type() == QEvent::KeyPress || AEvent->type() == QEvent::ShortcutOverride)
        && !accessibleDescription().isEmpty()) {
        QCoreApplication::instance()->removeEventFilter(this);
        setAccessibleDescription(QString());
    }
    // A key that comes before the menu is activated (a quick Return after F10; on Wayland the
    // popup is never activated and the fallback is late) acts from the first item, as it would
    // once that is chosen.
    if (AWatched == FPictureMenu && AEvent->type() == QEvent::KeyPress
        && std::exchange(FFirstItemPending, false) && FPictureMenu->activeAction() == nullptr)
        FPictureMenu->setActiveAction(FCopyPicture);
    if (AWatched == FPictureMenu && AEvent->type() == QEvent::WindowActivate
        && std::exchange(FFirstItemPending, false)) {
        // After the window's own events for the activation.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (FPictureMenu->isVisible() && FPictureMenu->activeAction() == nullptr)
                    FPictureMenu->setActiveAction(FCopyPicture);
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

template <typename TForm, typename... TArgs> auto TForm1::Guarded(void (TForm::*AHandler)(TArgs...))
{
    return [this, AHandler](TArgs... AArgs) {
        Application().Guard([&] { (this->*AHandler)(std::forward<TArgs>(AArgs)...); });
    };
}

template <typename TForm> auto TForm1::Following(const QObject* AControl, void (TForm::*AHandler)())
{
    return [this, AControl, AHandler] {
        Application().GuardOrDefer(AControl, [this, AHandler] { (this->*AHandler)(); });
    };
}

void TForm1::ConnectHandlers()
{
    connect(FUi->AddButton, &QPushButton::clicked, this, Guarded(&TForm1::AddButtonClick));
    connect(FUi->ClearButton, &QPushButton::clicked, this, Guarded(&TForm1::ClearButtonClick));
    // A slider reports every step of the user's action and once more when the action ends.
    connect(FUi->TrackBarAngle, &QSlider::valueChanged, this,
        Following(FUi->TrackBarAngle, &TForm1::TrackBarAngleChange));
    connect(FUi->TrackBarAngle, &QSlider::sliderReleased, this,
        Following(FUi->TrackBarAngle, &TForm1::TrackBarAngleChange));
    connect(FUi->TrackBarX, &QSlider::valueChanged, this,
        Following(FUi->TrackBarX, &TForm1::TrackBarXChange));
    connect(FUi->TrackBarX, &QSlider::sliderReleased, this,
        Following(FUi->TrackBarX, &TForm1::TrackBarXChange));
    connect(FUi->TrackBarY, &QSlider::valueChanged, this,
        Following(FUi->TrackBarY, &TForm1::TrackBarYChange));
    connect(FUi->TrackBarY, &QSlider::sliderReleased, this,
        Following(FUi->TrackBarY, &TForm1::TrackBarYChange));
    connect(FUi->EditAngle, &TEdit::DblClick, this, Guarded(&TForm1::EditAngleDblClick));
    connect(FUi->EditX, &TEdit::DblClick, this, Guarded(&TForm1::EditXDblClick));
    connect(FUi->EditY, &TEdit::DblClick, this, Guarded(&TForm1::EditYDblClick));
    // Delete or Escape in a read-out is the keyboard's way to the same reset.
    connect(FUi->EditAngle, &TEdit::ResetKeyPress, this, Guarded(&TForm1::EditAngleDblClick));
    connect(FUi->EditX, &TEdit::ResetKeyPress, this, Guarded(&TForm1::EditXDblClick));
    connect(FUi->EditY, &TEdit::ResetKeyPress, this, Guarded(&TForm1::EditYDblClick));
    connect(FUi->CheckBox1, &QCheckBox::toggled, this,
        Following(FUi->CheckBox1, &TForm1::CheckBox1Click));
    connect(FUi->CheckBox2, &QCheckBox::toggled, this,
        Following(FUi->CheckBox2, &TForm1::CheckBox2Click));
    connect(FUi->Panel2, &QWidget::customContextMenuRequested, this,
        Guarded(&TForm1::Panel2ContextPopup));
    connect(FPictureMenuKey, &QAction::triggered, this, [this] { RequestPictureMenu(); });
    connect(FPictureMenuWindowKey, &QAction::triggered, this, [this] { RequestPictureMenu(); });
    connect(FCopyPicture, &QAction::triggered, this, Guarded(&TForm1::CopyPictureClick));
    connect(FCopyPictureInArea, &QAction::triggered, this, Guarded(&TForm1::CopyPictureClick));
    connect(FSavePicture, &QAction::triggered, this, Guarded(&TForm1::SavePictureClick));
    connect(FSaveAnimation, &QAction::triggered, this, Guarded(&TForm1::SaveAnimationClick));
    // Paint boxes run their handler inside the guard themselves.
    FUi->PaintBox1->SetOnPaint([this] { PaintBox1Paint(); });
    FUi->PaintBox2->SetOnPaint([this] { PaintBox2Paint(); });
}

void TForm1::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    FUi->ClearButton->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm1::closeEvent(QCloseEvent* AEvent)
{
    if (FAdding) {
        // The add sees this at its next batch and returns; the close is carried out after it.
        FCloseRequested = true;
        AEvent->ignore();
        return;
    }
    FCloseRequested = false;
    QWidget::closeEvent(AEvent);
}

void TForm1::FormCreate()
{
    // The paint box still has its size from the form: the window is not laid out yet.
    SeedPointSet(FUi->PaintBox1->width(), FUi->PaintBox1->height());
    UpdateStatistics();
}

void TForm1::UpdateStatistics()
{
    // Shown before the average is worked out: when that overflows, the other three still tell
    // the set as it is, beside the error.
    const TStatistics Shown = CountStatistics();
    FUi->EditPoints->setText(QString::fromStdString(Shown.Points));
    FUi->EditMinHeight->setText(QString::fromStdString(Shown.MinHeight));
    FUi->EditHeight->setText(QString::fromStdString(Shown.Height));
    // The separator is read at every refresh, so a change of the user's locale shows next time.
    FUi->EditAvgRootDist->setText(
        QString::fromStdString(AverageStatistic(QLocale().decimalPoint().toStdString())));
}

void TForm1::AddButtonClick()
{
    const int Width = FUi->PaintBox1->width();
    const int Height = FUi->PaintBox1->height();
    const std::int32_t Target = AddTarget(FUi->EditAddPoints->text().toStdString(), Width, Height);
    const bool Finished = AddShowingProgress(Target, Width, Height);
    // The window is going: nothing is left to show.
    if (FCloseRequested)
        return;
    UpdateStatistics();
    AnnouncePoints(Finished ? QString() : QStringLiteral("Cancelled: "));
    FUi->PaintBox1->update();
    FUi->PaintBox2->update();
}

// Adds random points until the set holds ATarget, in steps (TRandomAdd), with the progress
// dialog, which is looked at once per step. A close of the window ends the add as Cancel does and
// is carried out as soon as the add is over (also when an error ends it).
bool TForm1::AddShowingProgress(std::int32_t ATarget, int AWidth, int AHeight)
{
    FAdding = true;
    const auto Done = qScopeGuard([this] {
        FAdding = false;
        if (FCloseRequested)
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
    const std::int32_t Start = PointSet->Count();
    TProgress Progress(*this, *FAnnouncer, *FUi->Panel1, QStringLiteral("Adding random points…"),
        ATarget - Start, FProgressDelay);
    TRandomAdd Adding(ATarget, AWidth, AHeight);
    for (;;) {
        if (Adding.Step())
            return true;
        if (!Progress.Continue(PointSet->Count() - Start) || FCloseRequested)
            return false;
    }
}

void TForm1::ClearButtonClick()
{
    ClearPoints();
    UpdateStatistics();
    AnnouncePoints(QString());
    FUi->PaintBox1->update();
    FUi->PaintBox2->update();
}

void TForm1::TrackBarAngleChange()
{
    FUi->EditAngle->setText(QString::fromStdString(IntToStr(FUi->TrackBarAngle->value())));
    FUi->PaintBox2->update();
}

void TForm1::TrackBarXChange()
{
    FUi->EditX->setText(QString::fromStdString(IntToStr(FUi->TrackBarX->value())));
    FUi->PaintBox2->update();
}

void TForm1::TrackBarYChange()
{
    FUi->EditY->setText(QString::fromStdString(IntToStr(FUi->TrackBarY->value())));
    FUi->PaintBox2->update();
}

void TForm1::EditAngleDblClick()
{
    ResetSlider(*FUi->TrackBarAngle, *FUi->EditAngle, &TForm1::TrackBarAngleChange);
}
void TForm1::EditXDblClick()
{
    ResetSlider(*FUi->TrackBarX, *FUi->EditX, &TForm1::TrackBarXChange);
}
void TForm1::EditYDblClick()
{
    ResetSlider(*FUi->TrackBarY, *FUi->EditY, &TForm1::TrackBarYChange);
}

void TForm1::ResetSlider(QSlider& ASlider, const QLineEdit& AReadOut, void (TForm1::*AChange)())
{
    if (ASlider.value() == 0)
        return;
    {
        // Through the signal, the change handler would be a second command, and refused.
        const QSignalBlocker Quiet(ASlider);
        ASlider.setValue(0);
    }
    (this->*AChange)();
    // The read-out keeps the focus; its new value is heard without moving it.
    FAnnouncer->Announce(AReadOut.accessibleName() + QLatin1Char(' ') + AReadOut.text());
}

void TForm1::AnnouncePoints(const QString& APrefix)
{
    const QString Count = FUi->EditPoints->text();
    FAnnouncer->Announce(APrefix + Count
        + (Count == QLatin1String("1") ? QStringLiteral(" point") : QStringLiteral(" points")));
}

void TForm1::CheckBox1Click()
{
    FUi->PaintBox1->setVisible(FUi->CheckBox1->isChecked());
    if (!FUi->CheckBox1->isChecked())
        FOriginalPicture.Forget();
}
void TForm1::CheckBox2Click()
{
    FUi->PaintBox2->setVisible(FUi->CheckBox2->isChecked());
    if (!FUi->CheckBox2->isChecked())
        FTransformedPicture.Forget();
}

void TForm1::PaintBox1Paint()
{
    // The box may still show while its hiding waits for another command: white, as beneath it.
    if (!FUi->CheckBox1->isChecked()) {
        FUi->PaintBox1->Canvas().Fill(White);
        return;
    }
    // The transformed layer's paint follows in the same repaint and writes both at once.
    const bool Covered = FUi->PaintBox2->isVisible() && FUi->CheckBox2->isChecked();
    PaintOriginalLayer(FUi->PaintBox1->Canvas(), FOriginalPicture, !Covered);
}

void TForm1::PaintBox2Paint()
{
    if (!FUi->CheckBox2->isChecked())
        return;
    TLayerPicture* Under = FUi->PaintBox1->isVisible() ? &FOriginalPicture : nullptr;
    PaintTransformedLayer(FUi->PaintBox2->Canvas(), FTransformedPicture, Under,
        FUi->TrackBarX->value(), FUi->TrackBarY->value(), FUi->PaintBox2->width(),
        FUi->PaintBox2->height(), FUi->TrackBarAngle->value());
}

// The keys ask for the menu as the platform's own Menu key does: at the area's centre.
void TForm1::RequestPictureMenu()
{
    const QPoint Centre = FUi->Panel2->Inside().center();
    QContextMenuEvent Request(
        QContextMenuEvent::Keyboard, Centre, FUi->Panel2->mapToGlobal(Centre));
    FMenuByKey = true;
    QCoreApplication::sendEvent(FUi->Panel2, &Request);
    FMenuByKey = false;
}

void TForm1::Panel2ContextPopup(const QPoint& APosition)
{
    // Where the platform also sends the Menu key as a request, the key asks twice.
    if (FPictureMenu->isVisible())
        return;
    FPictureMenu->popup(FUi->Panel2->mapToGlobal(APosition));
    // Opened by a key, the menu starts at its first item (eventFilter); the keys go on from there.
    if (!FMenuByKey)
        return;
    FFirstItemPending = true;
    // A platform that activates no popup gets it a moment later all the same.
    QTimer::singleShot(FirstItemFallback, this, [this] {
        if (!std::exchange(FFirstItemPending, false))
            return;
        if (FPictureMenu->isVisible() && FPictureMenu->activeAction() == nullptr)
            FPictureMenu->setActiveAction(FCopyPicture);
    });
}

QImage TForm1::Picture()
{
    const QRect Inside = FUi->Panel2->Inside();
    CheckPictureSize(Inside.width(), Inside.height());
    // The bevel is the panel's border, not part of the picture: without it the picture's pixels
    // are the points' own coordinates.
    return GrabPicture(*FUi->Panel2, Inside);
}

void TForm1::CopyPictureClick()
{
    QGuiApplication::clipboard()->setImage(Picture());
    FAnnouncer->Announce(QStringLiteral("Picture copied."));
}

// A save that takes longer than the progress delay (a huge window) shows a busy progress dialog
// with Cancel, as "Add Random" does; Cancel, or closing the window, leaves no file and the old one
// as it was.
void TForm1::SavePictureClick()
{
    // Taken first, so that an area without size is reported before the user picks a name.
    const QImage Image = Picture();
    const QString FileName = FFileNameQuery();
    if (FileName.isEmpty())
        return;
    TProgress Progress(
        *this, *FAnnouncer, *FUi->Panel1, QStringLiteral("Saving the picture…"), 0, FProgressDelay);
    // A closed window ends the save as Cancel does: the user is leaving.
    if (!SavePicture(Image, FileName, [&] { return Progress.Continue(0, true) && isVisible(); }))
        return;
    KeepPictureFolder(FileName);
    FAnnouncer->Announce(QStringLiteral("Saved %1.").arg(QFileInfo(FileName).fileName()));
}

// The angle swept over the range the user chose, the rest as the area shows it: each frame is
// the area's picture at a scale of 1 with the angle at that value, as `--render` gives it after
// the same commands. A long one shows its progress frame by frame, with Cancel, as a long save
// does, and the same rules hold: the column disabled, other commands refused, Cancel or the
// window's close leaving no file and the old one as it was.
void TForm1::SaveAnimationClick()
{
    // Taken first, so that an area without size is reported before the user is asked anything.
    const QRect Inside = FUi->Panel2->Inside();
    CheckPictureSize(Inside.width(), Inside.height());
    const TView View { Inside.width(), Inside.height(), FUi->TrackBarAngle->value(),
        FUi->TrackBarX->value(), FUi->TrackBarY->value(), FUi->CheckBox1->isChecked(),
        FUi->CheckBox2->isChecked() };
    const std::optional<TAnimationRequest> Request = FAnimationQuery(View.Angle);
    if (!Request)
        return;
    TProgress Progress(*this, *FAnnouncer, *FUi->Panel1, QStringLiteral("Saving the animation…"),
        FrameCount(Request->Sweep), FProgressDelay);
    // A closed window ends the save as Cancel does: the user is leaving.
    if (!SaveSweep(View, Request->Sweep, Request->FileName,
            [&](int ADone, int) { return Progress.Continue(ADone, true) && isVisible(); }))
        return;
    KeepPictureFolder(Request->FileName);
    FAnnouncer->Announce(QStringLiteral("Saved %1.").arg(QFileInfo(Request->FileName).fileName()));
}

} // namespace quorlane
