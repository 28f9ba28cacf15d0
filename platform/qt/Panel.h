#pragma once

// A panel: a filled area with a raised one-pixel bevel (top and left in the light colour of the
// palette, right and bottom in its dark colour). Child widgets marked with SetClientAligned fill
// the inside of the bevel whenever the panel is resized or they are shown; a hidden one keeps its
// size until it is shown again.
//
// A panel paints every pixel of itself (it is opaque: its parent does not paint beneath it). It
// also remembers whether the current repaint of its area failed, so that the widgets that paint
// over it after the failure leave that repaint alone.

#include <QWidget>

#include <algorithm>

namespace quorlane {

class TPanel : public QWidget {
    Q_OBJECT

public:
    explicit TPanel(QWidget* AParent = nullptr);

    // AChild, a child of this panel, fills the inside of the bevel from now on.
    void SetClientAligned(QWidget* AChild);

    // The inside of the bevel, in the panel's coordinates. A panel narrower or lower than its
    // bevel leaves no inside: its width or height is 0 then, never negative.
    [[nodiscard]] QRect Inside() const
    {
        return { 1, 1, std::max(0, width() - 2), std::max(0, height() - 2) };
    }

    // Starts a repaint of the panel's area, as the panel's own paint does: for an opaque child,
    // under which the panel does not paint.
    void BeginRepaint() noexcept { FRepaintAborted = false; }
    // Ends the current repaint of the panel's area: widgets that paint later in it draw nothing.
    void AbortRepaint() noexcept { FRepaintAborted = true; }
    [[nodiscard]] bool RepaintAborted() const noexcept { return FRepaintAborted; }

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void AlignClient(QWidget* AChild);

    QList<QWidget*> FClientAligned;
    bool FRepaintAborted = false;
};

} // namespace quorlane
