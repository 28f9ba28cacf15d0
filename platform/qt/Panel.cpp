/*
 * Marking a child, resizing the panel and showing a child all end in AlignClient, which sets the
 * geometry; the panel learns of the showing as its children's event filter. Painting first clears
 * the abort flag, so a failure silences only the rest of its own repaint.
 */
#include "platform/qt/Panel.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace quorlane {

TPanel::TPanel(QWidget* AParent)
    : QWidget(AParent)
{
    // The fill and the bevel cover every pixel: nothing need be painted beneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanel::SetClientAligned(QWidget* AChild)
{
    Q_ASSERT(AChild->parentWidget() == this);
    FClientAligned.append(AChild);
    AChild->installEventFilter(this);
    AlignClient(AChild);
}

void TPanel::AlignClient(QWidget* AChild)
{
    // True also while the panel itself is hidden, so children get their size before the window
    // first appears.
    if (AChild->isVisibleTo(this))
        AChild->setGeometry(Inside());
}

void TPanel::paintEvent(QPaintEvent* AEvent)
{
    // Parent before children: every repaint of the area starts here.
    FRepaintAborted = false;
    QPainter Painter(this);
    // At 100 by 50 the fill is limited to 98 by 48 from (1, 1).
    Painter.fillRect(AEvent->rect() & Inside(), palette().color(backgroundRole()));
    if (width() < 1 || height() < 1)
        return;
    const QColor Light = palette().color(QPalette::Light);
    const QColor Dark = palette().color(QPalette::Dark);
    Painter.fillRect(0, 0, width(), 1, Light);
    Painter.fillRect(0, 0, 1, height(), Light);
    // Drawn after the light lines, the dark ones take the top-right and bottom-left corner pixels.
    Painter.fillRect(width() - 1, 0, 1, height(), Dark);
    Painter.fillRect(0, height() - 1, width(), 1, Dark);
}

void TPanel::resizeEvent(QResizeEvent* AEvent)
{
    QWidget::resizeEvent(AEvent);
    for (QWidget* Child : std::as_const(FClientAligned))
        AlignClient(Child);
}

bool TPanel::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::Show) {
        if (auto* Child = qobject_cast<QWidget*>(AWatched); FClientAligned.contains(Child))
            AlignClient(Child);
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

} // namespace quorlane
