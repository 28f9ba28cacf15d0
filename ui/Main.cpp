#include "ui/Main.h"

#include "platform/Convert.h"
#include "platform/qt/Announcer.h"
#include "platform/qt/Application.h"
#include "platform/qt/FormLoading.h"
#include "platform/qt/Picture.h"
#include "ui/Commands.h"
#include "ui_Main.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QSignalBlocker>

#include <optional>

namespace quorlane {

TForm1* Form1 = nullptr;
std::unique_ptr<TPointSet> PointSet = std::make_unique<TPointSet>();
std::int32_t CenterX = 0;
std::int32_t CenterY = 0;
std::int32_t XShift = 0;
std::int32_t YShift = 0;
std::int32_t Angle = 0;

namespace {

// While the progress shows, the pending events are handled at least this often. A screen reader
// asks the program about every event one call at a time, and each call waits for this; the
// window would otherwise answer a few calls per batch of thousands of points, and the dialog
// would be spoken seconds after it appeared.
constexpr std::chrono::milliseconds EventInterval { 1 };
// The shortest time between two updates of the progress shown.
constexpr std::chrono::milliseconds ProgressInterval { 250 };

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

void SetDrawingDefaults(TCanvas& ACanvas)
{
    ACanvas.SetBrushStyle(TBrushStyle::Solid);
    ACanvas.SetBrushColor(Black);
    ACanvas.SetPenColor(Black);
    ACanvas.SetPenWidth(1);
}

} // namespace

TQtCanvas* OriginalCanvas = nullptr;
TQtCanvas::TDotWindow OriginalDots;
TQtCanvas* TransformedCanvas = nullptr;
TQtCanvas::TDotWindow TransformedDots;
TLayerTransform TransformedLayer;

void PrepareOriginalLayer(TQtCanvas& ACanvas)
{
    SetDrawingDefaults(ACanvas);
    OriginalCanvas = &ACanvas;
    OriginalDots = ACanvas.Dots();
}

void PrepareTransformedLayer(TQtCanvas& ACanvas, std::int32_t AXShift, std::int32_t AYShift,
    std::int32_t ACenterX, std::int32_t ACenterY, std::int32_t AAngle)
{
    SetDrawingDefaults(ACanvas);
    TransformedCanvas = &ACanvas;
    TransformedDots = ACanvas.Dots();
    XShift = AXShift;
    YShift = AYShift;
    CenterX = ACenterX;
    CenterY = ACenterY;
    Angle = AAngle;
    const TQtCanvas::TDotWindow& Dots = TransformedDots;
    TransformedLayer = PrepareLayerTransform(XShift, YShift, CenterX, CenterY, Angle, Dots.FirstX,
        Dots.FirstX + static_cast<std::int64_t>(Dots.Columns), Dots.FirstY,
        Dots.FirstY + static_cast<std::int64_t>(Dots.Rows));
}

void DrawOriginalSlowPath(double AX, double AY)
{
    TVector(AX, AY).Draw(*OriginalCanvas, 0, 0, 0, 0, 0);
}

void DrawTransformedSlowPath(double AX, double AY)
{
    TVector(AX, AY).Draw(*TransformedCanvas, XShift, YShift, CenterX, CenterY, Angle);
}

void PaintOriginalLayer(TQtCanvas& ACanvas)
{
    PrepareOriginalLayer(ACanvas);
    PointSet->Visit(DrawOriginal);
}

void PaintTransformedLayer(TQtCanvas& ACanvas, std::int32_t AXShift, std::int32_t AYShift,
    int AWidth, int AHeight, std::int32_t AAngle)
{
    PrepareTransformedLayer(ACanvas, AXShift, AYShift, AWidth / 2, AHeight / 2, AAngle);
    PointSet->Visit(DrawTransformed);
}

TForm1::TForm1(QWidget* AParent)
    : QWidget(AParent)
    , FUi(std::make_unique<Ui::TForm1>())
    , FFileNameQuery([this] {
        return AskPictureFileName(
            this, QStringLiteral("Save Picture"), QStringLiteral("quorlane.png"));
    })
{
    LoadForm(*this, *FUi);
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
    // What a screen reader tells of the window, for the picture that Tab does not reach; kept
    // short, as it is read each time the window comes back.
    setAccessibleDescription(QStringLiteral("F10 opens the picture menu."));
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
    // The separator is read at every refresh, so a change of the user's locale shows next time.
    const TStatistics Shown = Statistics(QLocale().decimalPoint().toStdString());
    FUi->EditPoints->setText(QString::fromStdString(Shown.Points));
    FUi->EditMinHeight->setText(QString::fromStdString(Shown.MinHeight));
    FUi->EditHeight->setText(QString::fromStdString(Shown.Height));
    FUi->EditAvgRootDist->setText(QString::fromStdString(Shown.AvgRootDist));
}

void TForm1::AddButtonClick()
{
    const int Width = FUi->PaintBox1->width();
    const int Height = FUi->PaintBox1->height();
    const std::int32_t Target = AddTarget(FUi->EditAddPoints->text().toStdString(), Width, Height);
    AddRandomPoints(Target, Width, Height);
    // The window is going: nothing is left to show.
    if (FCloseRequested)
        return;
    UpdateStatistics();
    AnnouncePoints();
    FUi->PaintBox1->update();
    FUi->PaintBox2->update();
}

// Adds random points until the set holds ATarget. Once that has taken longer than the progress
// delay, a progress dialog shows how far it got, and the pending events are handled once per
// step: the window repaints, Cancel is seen, and so is a close of the window, which ends the add
// as Cancel does and is carried out as soon as the add is over (also when an error ends it).
//
// The dialog is not modal: a window blocked by a modal one never hears of the window manager's
// close. The controls are disabled instead while it shows, so that no command starts, and the
// application's guard refuses any that comes by another path.
void TForm1::AddRandomPoints(std::int32_t ATarget, int AWidth, int AHeight)
{
    FAdding = true;
    const auto Done = qScopeGuard([this] {
        FAdding = false;
        if (FCloseRequested)
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
    const std::int32_t Start = PointSet->Count();
    QElapsedTimer Clock;
    Clock.start();
    // Since the progress was last shown, and since the events were last handled.
    QElapsedTimer Shown;
    QElapsedTimer Handled;
    // Declared before the dialog, so that the controls come back once it has gone.
    std::optional<TDisabledScope> Disabled;
    std::unique_ptr<QProgressDialog> Progress;
    // The add looks at the clock and its progress once per step, which is short enough for the
    // dialog to answer and long enough for the check to cost nothing next to the adding itself.
    TRandomAdd Adding(ATarget, AWidth, AHeight);
    for (;;) {
        if (Adding.Step())
            return;
        if (!Progress && std::chrono::milliseconds(Clock.elapsed()) >= FProgressDelay) {
            Progress = std::make_unique<QProgressDialog>(QStringLiteral("Adding random points…"),
                QStringLiteral("Cancel"), 0, ATarget - Start, this);
            Progress->setWindowTitle(Application().Title());
            Progress->setMinimumDuration(0);
            Disabled.emplace(*FUi->Panel1);
            Progress->show();
            Shown.start();
            Handled.start();
        }
        if (Progress) {
            // Only when the percentage shown changes, and a few times a second: every change of
            // the bar is an event for assistive technology, and a flood of them keeps a screen
            // reader from saying anything else, the dialog and its Cancel included.
            const std::int32_t Added = PointSet->Count() - Start;
            if (Percent(Added, ATarget - Start) != Percent(Progress->value(), ATarget - Start)
                && Shown.elapsed() >= ProgressInterval.count()) {
                Progress->setValue(Added);
                Shown.start();
            }
            if (Handled.elapsed() < EventInterval.count())
                continue;
            QCoreApplication::processEvents();
            Handled.start();
            if (Progress->wasCanceled() || FCloseRequested)
                return;
        }
    }
}

void TForm1::ClearButtonClick()
{
    ClearPoints();
    UpdateStatistics();
    AnnouncePoints();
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

void TForm1::AnnouncePoints()
{
    const QString Count = FUi->EditPoints->text();
    FAnnouncer->Announce(Count
        + (Count == QLatin1String("1") ? QStringLiteral(" point") : QStringLiteral(" points")));
}

void TForm1::CheckBox1Click()
{
    FUi->PaintBox1->setVisible(FUi->CheckBox1->isChecked());
}
void TForm1::CheckBox2Click()
{
    FUi->PaintBox2->setVisible(FUi->CheckBox2->isChecked());
}

void TForm1::PaintBox1Paint()
{
    if (!FUi->CheckBox1->isChecked())
        return;
    PaintOriginalLayer(FUi->PaintBox1->Canvas());
}

void TForm1::PaintBox2Paint()
{
    if (!FUi->CheckBox2->isChecked())
        return;
    PaintTransformedLayer(FUi->PaintBox2->Canvas(), FUi->TrackBarX->value(),
        FUi->TrackBarY->value(), FUi->PaintBox2->width(), FUi->PaintBox2->height(),
        FUi->TrackBarAngle->value());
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
    // Opened by a key, the menu starts at its first item, which a screen reader then speaks; the
    // keys go on from there.
    if (FMenuByKey)
        FPictureMenu->setActiveAction(FCopyPicture);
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
}

// A save that takes longer than the progress delay (a huge window) shows a busy progress dialog
// with Cancel, as "Add Random" does; Cancel, or closing the window, leaves no file and the old one
// as it was. As there, the dialog is not modal and the column is disabled while it shows, and the
// application's guard refuses any other command.
void TForm1::SavePictureClick()
{
    // Taken first, so that an area without size is reported before the user picks a name.
    const QImage Image = Picture();
    const QString FileName = FFileNameQuery();
    if (FileName.isEmpty())
        return;
    QElapsedTimer Clock;
    Clock.start();
    // Declared before the dialog, so that the controls come back once it has gone.
    std::optional<TDisabledScope> Disabled;
    std::unique_ptr<QProgressDialog> Progress;
    SavePicture(Image, FileName, [&] {
        if (!Progress && std::chrono::milliseconds(Clock.elapsed()) >= FProgressDelay) {
            Progress = std::make_unique<QProgressDialog>(
                QStringLiteral("Saving the picture…"), QStringLiteral("Cancel"), 0, 0, this);
            Progress->setWindowTitle(Application().Title());
            Progress->setMinimumDuration(0);
            Disabled.emplace(*FUi->Panel1);
            Progress->show();
        }
        if (!Progress)
            return true;
        QCoreApplication::processEvents();
        // A closed window ends the save as Cancel does: the user is leaving.
        return !Progress->wasCanceled() && isVisible();
    });
}

} // namespace quorlane
