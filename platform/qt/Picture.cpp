#include "platform/qt/Picture.h"

#include "platform/Errors.h"

#include <QPainter>
#include <QWidget>

#include <cmath>

namespace quorlane {

namespace {

// 96 dots per inch, the resolution at which a logical pixel is a pixel.
constexpr double DotsPerMeterAtScale1 = 96 / 0.0254;

// A white image of ASize device pixels; raises "Out of memory" when it cannot be allocated.
QImage WhitePicture(const QSize& ASize)
{
    QImage Image(ASize, QImage::Format_RGB32);
    if (Image.isNull())
        RaiseOutOfMemory();
    Image.fill(Qt::white);
    return Image;
}

// Marks AImage as drawn at ARatio device pixels to each logical one, so that a document places it
// at the size it has on the screen. Set once it is drawn: a painter would scale by the ratio.
void SetScale(QImage& AImage, qreal ARatio)
{
    AImage.setDevicePixelRatio(ARatio);
    const int DotsPerMeter = static_cast<int>(std::lround(DotsPerMeterAtScale1 * ARatio));
    AImage.setDotsPerMeterX(DotsPerMeter);
    AImage.setDotsPerMeterY(DotsPerMeter);
}

} // namespace

QImage BlankPicture(const QSize& ASize, qreal ARatio)
{
    if (ASize.isEmpty())
        return {};
    QImage Image = WhitePicture((QSizeF(ASize) * ARatio).toSize());
    SetScale(Image, ARatio);
    return Image;
}

QImage GrabPicture(QWidget& AWidget, const QRect& AArea)
{
    if (AArea.isEmpty())
        return {};
    const qreal Ratio = AWidget.devicePixelRatioF();
    QWidget& Window = *AWidget.window();
    const QRect InWindow(AWidget.mapTo(&Window, AArea.topLeft()), AArea.size());
    // The window's device pixels that the part paints: those whose centres lie inside it, as the
    // raster engine fills. At a fractional scale the part starts inside a device pixel; drawn on
    // its own it would start on a pixel's edge, and its dots would fall on other pixels than on
    // the screen.
    const auto FirstPixel
        = [Ratio](int ALogical) { return static_cast<int>(std::ceil(ALogical * Ratio - 0.5)); };
    const QPoint Origin(FirstPixel(InWindow.left()), FirstPixel(InWindow.top()));
    const QSize Size(FirstPixel(InWindow.left() + InWindow.width()) - Origin.x(),
        FirstPixel(InWindow.top() + InWindow.height()) - Origin.y());
    QImage Image = WhitePicture(Size);
    {
        // The window's own scale and offsets, in the window's device pixels less a whole number
        // of them: the same arithmetic as the window's backing store, and no buffer besides the
        // image.
        QPainter Painter(&Image);
        Painter.setTransform(QTransform(Ratio, 0, 0, Ratio, -Origin.x(), -Origin.y()));
        Window.render(&Painter, InWindow.topLeft(), QRegion(InWindow), QWidget::DrawChildren);
    }
    SetScale(Image, Ratio);
    return Image;
}

} // namespace quorlane
