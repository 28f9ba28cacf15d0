#pragma once

// A paint box: a windowless drawing surface with no background of its own, over whatever lies
// beneath it. At every paint it hands its canvas to the paint handler, inside the application's
// paint guard; when the handler fails, the repaint of the panel beneath (if it is a TPanel) ends
// there. A box marked opaque (Qt::WA_OpaquePaintEvent) must have its handler paint every pixel;
// the panel does not paint beneath it, and its paint starts a repaint of the panel's area.

#include "platform/qt/QtCanvas.h"

#include <QWidget>

#include <functional>

namespace quorlane {

class TPaintBox : public QWidget {
    Q_OBJECT

public:
    using TPaintHandler = std::function<void()>;

    explicit TPaintBox(QWidget* AParent = nullptr);

    // Its own type, so that code drawing on it many times can call it without a virtual call.
    [[nodiscard]] TQtCanvas& Canvas() noexcept { return FCanvas; }

    void SetOnPaint(TPaintHandler AHandler) { FOnPaint = std::move(AHandler); }

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    TQtCanvas FCanvas;
    TPaintHandler FOnPaint;
};

} // namespace quorlane
