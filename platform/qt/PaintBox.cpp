#include "platform/qt/PaintBox.h"

#include "platform/qt/Application.h"
#include "platform/qt/Panel.h"

#include <QPainter>

namespace quorlane {

TPaintBox::TPaintBox(QWidget* AParent)
    : QWidget(AParent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

void TPaintBox::paintEvent(QPaintEvent* /*AEvent*/)
{
    auto* Area = qobject_cast<TPanel*>(parentWidget());
    // Nothing is painted under an opaque box: its paint starts the repaint of what it covers.
    if (Area != nullptr && testAttribute(Qt::WA_OpaquePaintEvent))
        Area->BeginRepaint();
    if (!FOnPaint || (Area != nullptr && Area->RepaintAborted()))
        return;
    QPainter Painter(this);
    FCanvas.Begin(Painter, width(), height());
    const bool Painted = Application().GuardPaint(FOnPaint);
    FCanvas.End();
    if (!Painted && Area != nullptr)
        Area->AbortRepaint();
}

} // namespace quorlane
