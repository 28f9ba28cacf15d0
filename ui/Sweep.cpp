/*
 * Turns a range of slider values into an animation, and paints the picture of a single view. A
 * sweep comes from the command line's text or from a dialog's answers, and neither source checks
 * how its values fit together: the two writers do that with CheckSweep before they derive the
 * frame count, the delay and each frame's view from it. Each frame is then painted from scratch. A
 * view holds no points, so the shared point set must already be filled when painting starts.
 */
#include "ui/Sweep.h"

#include "platform/Convert.h"
#include "platform/Errors.h"
#include "platform/qt/Animation.h"
#include "platform/qt/Picture.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/SaveFile.h"
#include "ui/LayerPaint.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QSpinBox>

#include <algorithm>
#include <array>

namespace quorlane {

namespace {

// Name is the word matched on the command line and the one shown in messages; both bounds belong
// to the range.
struct TSliderInfo {
    TSweptSlider Slider;
    const char* Name;
    std::int32_t Min;
    std::int32_t Max;
};

constexpr std::array Sliders { TSliderInfo {
                                   TSweptSlider::TrackBarAngle, "angle", MinAngle, MaxAngle },
    TSliderInfo { TSweptSlider::TrackBarX, "xshift", MinShift, MaxShift },
    TSliderInfo { TSweptSlider::TrackBarY, "yshift", MinShift, MaxShift } };

const TSliderInfo& InfoOf(TSweptSlider ASlider)
{
    // The result is used without a test for the end, so every TSweptSlider value needs its row in
    // Sliders.
    return *std::find_if(Sliders.begin(), Sliders.end(),
        [ASlider](const TSliderInfo& AInfo) { return AInfo.Slider == ASlider; });
}

[[noreturn]] void Raise(const QString& AMessage)
{
    throw TError(AMessage.toStdString());
}

std::int32_t ReadNumber(const QString& AText)
{
    return StrToInt(AText.toStdString());
}

// The degrees each way from the current angle that the window's question proposes.
constexpr std::int32_t ProposedReach = 10;

} // namespace

QImage PaintView(const TView& AView)
{
    CheckPictureSize(AView.Width, AView.Height);
    // The area's inside as the window shows it at a scale of 1: white, then the layers over it.
    QImage Image = BlankPicture(QSize(AView.Width, AView.Height), 1);
    QPainter Painter(&Image);
    TQtCanvas Canvas;
    if (AView.ShowOriginal) {
        Canvas.Begin(Painter, AView.Width, AView.Height);
        // Ends the canvas when the block closes, also when the layer's paint raises, so that the
        // next layer can begin on the same canvas.
        const auto Done = qScopeGuard([&Canvas] { Canvas.End(); });
        PaintOriginalLayer(Canvas);
    }
    if (AView.ShowTransformed) {
        Canvas.Begin(Painter, AView.Width, AView.Height);
        const auto Done = qScopeGuard([&Canvas] { Canvas.End(); });
        PaintTransformedLayer(
            Canvas, AView.XShift, AView.YShift, AView.Width, AView.Height, AView.Angle);
    }
    return Image;
}

// Reads the form and the numbers only; range, direction and step are left to CheckSweep. The frame
// rate keeps its default, which the command line's own option may replace afterwards.
TSweep ParseSweep(const QString& AText)
{
    const qsizetype Equals = AText.indexOf(QLatin1Char('='));
    // Without "=" the search starts at 0, which does no harm as the next test refuses the text. In
    // "angle=-45..45:5" Equals is 5 and Dots is 9, so From is the three characters "-45" and Rest
    // is "45:5".
    const qsizetype Dots = AText.indexOf(QStringLiteral(".."), Equals + 1);
    if (Equals < 0 || Dots < 0)
        Raise(QStringLiteral("'%1' is not a sweep, such as angle=-10..10 or angle=-45..45:5")
                  .arg(AText));
    const QString Name = AText.left(Equals);
    // The match is exact: another letter case or a space before "=" is refused.
    const auto Info = std::find_if(Sliders.begin(), Sliders.end(),
        [&Name](const TSliderInfo& AInfo) { return Name == QLatin1String(AInfo.Name); });
    if (Info == Sliders.end())
        Raise(QStringLiteral("'%1' is not a slider: angle, xshift or yshift").arg(Name));
    TSweep Sweep;
    Sweep.Slider = Info->Slider;
    Sweep.From = ReadNumber(AText.mid(Equals + 1, Dots - Equals - 1));
    const QString Rest = AText.mid(Dots + 2);
    const qsizetype Colon = Rest.indexOf(QLatin1Char(':'));
    // With no colon, Colon is -1 and left() returns the whole text; the step then keeps its
    // default.
    Sweep.To = ReadNumber(Rest.left(Colon));
    if (Colon >= 0)
        Sweep.Step = ReadNumber(Rest.mid(Colon + 1));
    return Sweep;
}

// The order matters: once both ends are known to lie in the slider's range, the subtraction below
// cannot overflow, and FrameCount and FrameDelay divide by values found here to be 1 or more.
void CheckSweep(const TSweep& ASweep)
{
    const TSliderInfo& Info = InfoOf(ASweep.Slider);
    const QString Range = QStringLiteral("The sweep of %1 from %2 to %3")
                              .arg(QLatin1String(Info.Name))
                              .arg(ASweep.From)
                              .arg(ASweep.To);
    if (ASweep.From < Info.Min || ASweep.From > Info.Max || ASweep.To < Info.Min
        || ASweep.To > Info.Max)
        Raise(Range
            + QStringLiteral(" goes beyond the slider's range, %1 to %2")
                  .arg(Info.Min)
                  .arg(Info.Max));
    if (ASweep.To < ASweep.From)
        Raise(Range + QStringLiteral(" runs backwards: give the smaller value first"));
    if (ASweep.Step < 1)
        Raise(QStringLiteral("A sweep's step must be 1 or more, not %1").arg(ASweep.Step));
    // From 0 to 4 in steps of 5 only the value 0 is reached; from 0 to 5 there are two frames.
    if (ASweep.To - ASweep.From < ASweep.Step)
        Raise(Range
            + QStringLiteral(" in steps of %1 has one frame only: an animation needs two or more")
                  .arg(ASweep.Step));
    if (ASweep.FramesPerSecond < 1 || ASweep.FramesPerSecond > MaxFramesPerSecond)
        Raise(QStringLiteral("The frames per second must be from 1 to %1, not %2")
                  .arg(MaxFramesPerSecond)
                  .arg(ASweep.FramesPerSecond));
}

// The division drops the remainder, so To is shown only when the step meets it: -10 to 10 in steps
// of 3 gives 20 / 3 + 1 = 7 frames, the last at 8.
int FrameCount(const TSweep& ASweep)
{
    // Both ends lie within a slider's range, so the difference cannot overflow.
    return (ASweep.To - ASweep.From) / ASweep.Step + 1;
}

// AFrame counts from 0 to FrameCount - 1, which keeps the value at or below To. Just the swept
// slider is replaced; size, layers and the other sliders stay as in AView.
TView FrameView(const TView& AView, const TSweep& ASweep, int AFrame)
{
    TView View = AView;
    const std::int32_t Value = ASweep.From + AFrame * ASweep.Step;
    switch (ASweep.Slider) {
    case TSweptSlider::TrackBarAngle:
        View.Angle = Value;
        break;
    case TSweptSlider::TrackBarX:
        View.XShift = Value;
        break;
    case TSweptSlider::TrackBarY:
        View.YShift = Value;
        break;
    }
    return View;
}

// The delay in hundredths of a second, rounded to the nearest by adding half the divisor: 15
// frames per second give (100 + 7) / 15 = 7, where plain division would give 6.
int FrameDelay(const TSweep& ASweep)
{
    return (100 + ASweep.FramesPerSecond / 2) / ASweep.FramesPerSecond;
}

bool SaveSweep(const TView& AView, const TSweep& ASweep, const QString& AFileName,
    const TSweepProgress& AProgress, const std::function<void()>& ABeforeCommit)
{
    CheckSweep(ASweep);
    const int Count = FrameCount(ASweep);
    // Shared by the two lambdas below: painting a frame sets it, and the progress call reports it.
    // Both hold references to this function's locals, so they must not be called after it returns.
    int Done = 0;
    TSaveProgress Progress;
    // Without a progress function, Progress stays empty rather than wrapping an empty function,
    // whose call would throw.
    if (AProgress)
        Progress = [&] { return AProgress(Done, Count); };
    return SaveAnimation(
        AFileName, Count, FrameDelay(ASweep),
        [&](int AFrame) {
            QImage Frame = PaintView(FrameView(AView, ASweep, AFrame));
            Done = AFrame + 1;
            return Frame;
        },
        Progress, ABeforeCommit);
}

// A bad sweep raises TError, while a failure of the writing itself comes back through the result
// and AError, so a caller has to handle both.
bool WriteSweep(QIODevice& ADevice, const TView& AView, const TSweep& ASweep, QString& AError)
{
    CheckSweep(ASweep);
    return WriteAnimation(
        ADevice, FrameCount(ASweep), FrameDelay(ASweep),
        [&](int AFrame) { return PaintView(FrameView(AView, ASweep, AFrame)); }, AError);
}

// The boxes limit each value alone: a From above To, or a step too long for the range, can still
// be accepted here and is refused by CheckSweep when the sweep is saved.
std::optional<TSweep> AskAngleSweep(QWidget* AParent, std::int32_t ACurrentAngle)
{
    QDialog Dialog(AParent);
    Dialog.setObjectName(QStringLiteral("SweepDialog"));
    Dialog.setWindowTitle(QStringLiteral("Save Animation"));
    auto* Layout = new QFormLayout(&Dialog);
    Layout->addRow(new QLabel(QStringLiteral("The angle turns in turn to each value of a range, "
                                             "one frame each.")));
    const auto AddBox
        = [&](const QString& AName, const QString& ALabel, int AMin, int AMax, int AValue) {
              auto* Box = new QSpinBox(&Dialog);
              Box->setObjectName(AName);
              // The range goes first, since a new spin box holds 0 to 99 and would turn a negative
              // value into 0.
              Box->setRange(AMin, AMax);
              Box->setValue(AValue);
              Layout->addRow(ALabel, Box);
              return Box;
          };
    // The proposal is cut off at the slider's ends: an angle of 0 proposes -10 to 10, but at the
    // lowest angle From stays there and only To moves away.
    QSpinBox* From = AddBox(QStringLiteral("SweepFrom"), QStringLiteral("&From (degrees):"),
        MinAngle, MaxAngle, std::max(MinAngle, ACurrentAngle - ProposedReach));
    QSpinBox* To = AddBox(QStringLiteral("SweepTo"), QStringLiteral("&To (degrees):"), MinAngle,
        MaxAngle, std::min(MaxAngle, ACurrentAngle + ProposedReach));
    // The longest step is the width of the whole range, the largest that can still give two
    // frames.
    QSpinBox* Step = AddBox(
        QStringLiteral("SweepStep"), QStringLiteral("&Step (degrees):"), 1, MaxAngle - MinAngle, 1);
    QSpinBox* Rate = AddBox(QStringLiteral("SweepFramesPerSecond"),
        QStringLiteral("Frames per &second:"), 1, MaxFramesPerSecond, DefaultFramesPerSecond);
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Dialog);
    Layout->addRow(Buttons);
    QObject::connect(Buttons, &QDialogButtonBox::accepted, &Dialog, &QDialog::accept);
    QObject::connect(Buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
    if (Dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The boxes belong to Dialog and go with it, so their values are copied out before the return.
    return TSweep { TSweptSlider::TrackBarAngle, From->value(), To->value(), Step->value(),
        Rate->value() };
}

} // namespace quorlane
