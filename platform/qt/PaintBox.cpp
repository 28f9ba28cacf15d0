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
