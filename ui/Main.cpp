#include "Main.h"

#include "Application.h"
#include "Checked.h"
#include "Convert.h"
#include "Format.h"
#include "Picture.h"
#include "Random.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QSignalBlocker>

#include <cmath>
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

// The form was laid out for a window font whose text is 13 pixels high.
constexpr int DesignTextHeight = 13;

// "Add Random" looks at the clock and its progress once per batch of this many points, so that
// the check costs nothing next to the adding itself.
constexpr std::int32_t ProgressBatch = 4096;

void ScaleGeometry(QWidget* AWidget, int AMultiplier, int ADivider)
{
    const QRect G = AWidget->geometry();
    AWidget->setGeometry(G.x() * AMultiplier / ADivider, G.y() * AMultiplier / ADivider,
        G.width() * AMultiplier / ADivider, G.height() * AMultiplier / ADivider);
}

// "MS Sans Serif" at 11 pixels, or the closest the system has: a condensed sans serif keeps the
// captions within the boxes laid out for it.
QFont WindowFont()
{
    QFont Font;
    Font.setFamilies({ QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
        QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans") });
    Font.setStyleHint(QFont::SansSerif);
    Font.setStretch(QFont::SemiCondensed);
    Font.setPixelSize(11);
    return Font;
}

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

void SetDrawingDefaults(TCanvas& ACanvas)
{
    ACanvas.SetBrushStyle(TBrushStyle::Solid);
    ACanvas.SetBrushColor(clBlack);
    ACanvas.SetPenColor(clBlack);
    ACanvas.SetPenWidth(1);
}

} // namespace

void DrawOriginal(const TVector& AVector)
{
    AVector.Draw(Form1->PaintBox1->Canvas(), 0, 0, 0, 0, 0);
}

void DrawTransformed(const TVector& AVector)
{
    AVector.Draw(Form1->PaintBox2->Canvas(), XShift, YShift, CenterX, CenterY, Angle);
}

TForm1::TForm1(QWidget* AParent)
    : QWidget(AParent)
    , FFileNameQuery([this] {
        return AskPictureFileName(
            this, QStringLiteral("Save Picture"), QStringLiteral("quorlane.png"));
    })
{
    setFont(WindowFont());
    setupUi(this);
    // Screen readers read a control's hint as its description.
    for (QWidget* Control : Panel1->findChildren<QWidget*>())
        if (!Control->toolTip().isEmpty())
            Control->setAccessibleDescription(Control->toolTip());
    move(203, 110);
    ScaleToFont();
    AutoSizeLabels();
    Panel2->setAutoFillBackground(false);
    QPalette White = Panel2->palette();
    White.setColor(QPalette::Window, Qt::white);
    Panel2->setPalette(White);
    Panel2->SetClientAligned(PaintBox1);
    Panel2->SetClientAligned(PaintBox2);
    Form1 = this;
    CreatePictureMenu();
    ConnectHandlers();
    Application().Guard([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::ScaleToFont()
{
    const int TextHeight = QFontMetrics(font()).height();
    if (TextHeight == DesignTextHeight || TextHeight <= 0)
        return;
    // Positions and sizes grow or shrink with the text, as they were laid out for 13 pixels.
    for (QWidget* Child : findChildren<QWidget*>())
        ScaleGeometry(Child, TextHeight, DesignTextHeight);
    Panel1->setFixedWidth(Panel1->width());
    resize(width() * TextHeight / DesignTextHeight, height() * TextHeight / DesignTextHeight);
}

void TForm1::AutoSizeLabels()
{
    // A label is as wide as its caption; a right-justified one keeps its right edge.
    for (QLabel* Label : Panel1->findChildren<QLabel*>()) {
        const QRect Old = Label->geometry();
        const QFontMetrics Metrics(Label->font());
        const int Width = Metrics.horizontalAdvance(Label->text());
        const int Left
            = (Label->alignment() & Qt::AlignRight) ? Old.right() + 1 - Width : Old.left();
        Label->setGeometry(Left, Old.top(), Width, Metrics.height());
    }
}

// The drawing area's menu. The area takes the focus by click only, so that Tab runs through the
// controls alone; with the focus there, the Menu key opens the menu and Ctrl+C copies the picture.
void TForm1::CreatePictureMenu()
{
    Panel2->setFocusPolicy(Qt::ClickFocus);
    Panel2->setContextMenuPolicy(Qt::CustomContextMenu);
    FPictureMenu = new QMenu(this);
    FPictureMenu->setObjectName(QStringLiteral("PictureMenu"));
    FCopyPicture = FPictureMenu->addAction(QStringLiteral("&Copy Picture"));
    FCopyPicture->setObjectName(QStringLiteral("CopyPicture"));
    // Only while the area has the focus: in a box, Ctrl+C copies the box's text.
    FCopyPicture->setShortcuts(QKeySequence::Copy);
    FCopyPicture->setShortcutContext(Qt::WidgetShortcut);
    Panel2->addAction(FCopyPicture);
    FSavePicture = FPictureMenu->addAction(QStringLiteral("&Save Picture…"));
    FSavePicture->setObjectName(QStringLiteral("SavePicture"));
    FSavePicture->setShortcuts(QKeySequence::Save);
    FSavePicture->setShortcutContext(Qt::WindowShortcut);
    addAction(FSavePicture);
    // Not every platform turns the Menu key into a request for the menu, and none turns Shift+F10.
    FPictureMenuKey = new QAction(Panel2);
    FPictureMenuKey->setObjectName(QStringLiteral("PictureMenuKey"));
    FPictureMenuKey->setShortcuts(
        { QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10) });
    FPictureMenuKey->setShortcutContext(Qt::WidgetShortcut);
    Panel2->addAction(FPictureMenuKey);
}

template <typename TForm, typename... TArgs> auto TForm1::Guarded(void (TForm::*AHandler)(TArgs...))
{
    return [this, AHandler](TArgs... AArgs) {
        Application().Guard([&] { (this->*AHandler)(std::forward<TArgs>(AArgs)...); });
    };
}

void TForm1::ConnectHandlers()
{
    connect(AddButton, &QPushButton::clicked, this, Guarded(&TForm1::AddButtonClick));
    connect(ClearButton, &QPushButton::clicked, this, Guarded(&TForm1::ClearButtonClick));
    // A slider reports every step of the user's action and once more when the action ends.
    connect(TrackBarAngle, &QSlider::valueChanged, this, Guarded(&TForm1::TrackBarAngleChange));
    connect(TrackBarAngle, &QSlider::sliderReleased, this, Guarded(&TForm1::TrackBarAngleChange));
    connect(TrackBarX, &QSlider::valueChanged, this, Guarded(&TForm1::TrackBarXChange));
    connect(TrackBarX, &QSlider::sliderReleased, this, Guarded(&TForm1::TrackBarXChange));
    connect(TrackBarY, &QSlider::valueChanged, this, Guarded(&TForm1::TrackBarYChange));
    connect(TrackBarY, &QSlider::sliderReleased, this, Guarded(&TForm1::TrackBarYChange));
    connect(EditAngle, &TEdit::DblClick, this, Guarded(&TForm1::EditAngleDblClick));
    connect(EditX, &TEdit::DblClick, this, Guarded(&TForm1::EditXDblClick));
    connect(EditY, &TEdit::DblClick, this, Guarded(&TForm1::EditYDblClick));
    // Delete or Escape in a read-out is the keyboard's way to the same reset.
    connect(EditAngle, &TEdit::ResetKeyPress, this, Guarded(&TForm1::EditAngleDblClick));
    connect(EditX, &TEdit::ResetKeyPress, this, Guarded(&TForm1::EditXDblClick));
    connect(EditY, &TEdit::ResetKeyPress, this, Guarded(&TForm1::EditYDblClick));
    connect(CheckBox1, &QCheckBox::toggled, this, Guarded(&TForm1::CheckBox1Click));
    connect(CheckBox2, &QCheckBox::toggled, this, Guarded(&TForm1::CheckBox2Click));
    connect(
        Panel2, &QWidget::customContextMenuRequested, this, Guarded(&TForm1::Panel2ContextPopup));
    // The keys ask for the menu as the platform's own Menu key does: at the area's centre.
    connect(FPictureMenuKey, &QAction::triggered, Panel2, [this] {
        const QPoint Centre = Panel2->Inside().center();
        QContextMenuEvent Request(QContextMenuEvent::Keyboard, Centre, Panel2->mapToGlobal(Centre));
        QCoreApplication::sendEvent(Panel2, &Request);
    });
    connect(FCopyPicture, &QAction::triggered, this, Guarded(&TForm1::CopyPictureClick));
    connect(FSavePicture, &QAction::triggered, this, Guarded(&TForm1::SavePictureClick));
    // Paint boxes run their handler inside the guard themselves.
    PaintBox1->SetOnPaint([this] { PaintBox1Paint(); });
    PaintBox2->SetOnPaint([this] { PaintBox2Paint(); });
}

void TForm1::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    ClearButton->setFocus(Qt::ActiveWindowFocusReason);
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
    PointSet = std::make_unique<TPointSet>();
    // The paint box still has its size from the form: the window is not laid out yet.
    const int Width = PaintBox1->width();
    const int Height = PaintBox1->height();
    CenterX = Width / 2;
    CenterY = Height / 2;
    PointSet->Add({ static_cast<double>(CenterX), static_cast<double>(CenterY) });
    PointSet->Add({ CenterX + Width / 10.0, static_cast<double>(CenterY) });
    PointSet->Add({ static_cast<double>(CenterX), CenterY + Height / 10.0 });
    UpdateStatistics();
}

void TForm1::UpdateStatistics()
{
    const std::int32_t Count = PointSet->Count();
    EditPoints->setText(QString::fromStdString(IntToStr(Count)));
    const auto MinHeight = static_cast<std::int32_t>(std::ceil(std::log2(Count + 1.0)));
    EditMinHeight->setText(QString::fromStdString(IntToStr(MinHeight)));
    EditHeight->setText(QString::fromStdString(IntToStr(TreeHeight(PointSet.get()))));
    // The separator is read at every refresh, so a change of the user's locale shows next time.
    const std::string Separator = QLocale().decimalPoint().toStdString();
    EditAvgRootDist->setText(
        QString::fromStdString(FormatFixed2(AverageRootDistance(PointSet.get()), Separator)));
}

void TForm1::AddButtonClick()
{
    const std::int32_t Added = StrToInt(EditAddPoints->text().toStdString());
    if (Added < 0)
        throw TError("The number of points to add cannot be negative");
    const std::int32_t Target = CheckedAdd(Added, PointSet->Count());
    const int Width = PaintBox1->width();
    const int Height = PaintBox1->height();
    // Every point of an area without size is (0, 0): the count could never grow by more than one.
    if (Added > 0 && Width == 0 && Height == 0)
        throw TError("The drawing area has no size, so no points can be added");
    AddRandomPoints(Target, Width, Height);
    // The window is going: nothing is left to show.
    if (FCloseRequested)
        return;
    UpdateStatistics();
    PaintBox1->update();
    PaintBox2->update();
}

// Adds random points until the set holds ATarget. Once that has taken longer than the progress
// delay, a progress dialog shows how far it got, and the pending events are handled once per
// batch: the window repaints, Cancel is seen, and so is a close of the window, which ends the add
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
    // Declared before the dialog, so that the controls come back once it has gone.
    std::optional<TDisabledScope> Disabled;
    std::unique_ptr<QProgressDialog> Progress;
    for (;;) {
        for (std::int32_t I = 0; I != ProgressBatch && PointSet->Count() < ATarget; ++I) {
            const double X = Random() * AWidth;
            const double Y = Random() * AHeight;
            PointSet->Add({ X, Y });
        }
        if (PointSet->Count() >= ATarget)
            return;
        if (!Progress && std::chrono::milliseconds(Clock.elapsed()) >= FProgressDelay) {
            Progress = std::make_unique<QProgressDialog>(QStringLiteral("Adding random points…"),
                QStringLiteral("Cancel"), 0, ATarget - Start, this);
            Progress->setWindowTitle(Application().Title());
            Progress->setMinimumDuration(0);
            Disabled.emplace(*Panel1);
            Progress->show();
        }
        if (Progress) {
            Progress->setValue(PointSet->Count() - Start);
            QCoreApplication::processEvents();
            if (Progress->wasCanceled() || FCloseRequested)
                return;
        }
    }
}

void TForm1::ClearButtonClick()
{
    PointSet->Clear();
    UpdateStatistics();
    PaintBox1->update();
    PaintBox2->update();
}

void TForm1::TrackBarAngleChange()
{
    EditAngle->setText(QString::fromStdString(IntToStr(TrackBarAngle->value())));
    PaintBox2->update();
}

void TForm1::TrackBarXChange()
{
    EditX->setText(QString::fromStdString(IntToStr(TrackBarX->value())));
    PaintBox2->update();
}

void TForm1::TrackBarYChange()
{
    EditY->setText(QString::fromStdString(IntToStr(TrackBarY->value())));
    PaintBox2->update();
}

void TForm1::EditAngleDblClick()
{
    ResetSlider(*TrackBarAngle, &TForm1::TrackBarAngleChange);
}
void TForm1::EditXDblClick()
{
    ResetSlider(*TrackBarX, &TForm1::TrackBarXChange);
}
void TForm1::EditYDblClick()
{
    ResetSlider(*TrackBarY, &TForm1::TrackBarYChange);
}

void TForm1::ResetSlider(QSlider& ASlider, void (TForm1::*AChange)())
{
    if (ASlider.value() == 0)
        return;
    {
        // Through the signal, the change handler would be a second command, and refused.
        const QSignalBlocker Quiet(ASlider);
        ASlider.setValue(0);
    }
    (this->*AChange)();
}

void TForm1::CheckBox1Click()
{
    PaintBox1->setVisible(CheckBox1->isChecked());
}
void TForm1::CheckBox2Click()
{
    PaintBox2->setVisible(CheckBox2->isChecked());
}

void TForm1::PaintBox1Paint()
{
    if (!CheckBox1->isChecked())
        return;
    SetDrawingDefaults(PaintBox1->Canvas());
    PointSet->Visit(DrawOriginal);
}

void TForm1::PaintBox2Paint()
{
    if (!CheckBox2->isChecked())
        return;
    SetDrawingDefaults(PaintBox2->Canvas());
    XShift = TrackBarX->value();
    YShift = TrackBarY->value();
    CenterX = PaintBox2->width() / 2;
    CenterY = PaintBox2->height() / 2;
    Angle = TrackBarAngle->value();
    PointSet->Visit(DrawTransformed);
}

void TForm1::Panel2ContextPopup(const QPoint& APosition)
{
    // Where the platform also sends the Menu key as a request, the key asks twice.
    if (!FPictureMenu->isVisible())
        FPictureMenu->popup(Panel2->mapToGlobal(APosition));
}

QImage TForm1::Picture()
{
    const QRect Inside = Panel2->Inside();
    if (Inside.isEmpty())
        throw TError("The drawing area has no size, so it has no picture");
    // The bevel is the panel's border, not part of the picture: without it the picture's pixels
    // are the points' own coordinates.
    return GrabPicture(*Panel2, Inside);
}

void TForm1::CopyPictureClick()
{
    QGuiApplication::clipboard()->setImage(Picture());
}

void TForm1::SavePictureClick()
{
    // Taken first, so that an area without size is reported before the user picks a name.
    const QImage Image = Picture();
    const QString FileName = FFileNameQuery();
    if (!FileName.isEmpty())
        SavePicture(Image, FileName);
}

} // namespace quorlane
