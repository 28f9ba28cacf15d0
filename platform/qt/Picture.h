#pragma once

// The picture of a widget as it is shown: what "Copy Picture" hands on and "Save Picture…" keeps
// (PictureFile.h).

#include <QImage>
#include <QRect>
#include <QSize>

class QWidget;

namespace quorlane {

// Renders AArea of AWidget with its visible children into an opaque image at the widget's device
// pixel ratio: at a scale of 2 the image has twice the part's size in pixels, one pixel for every
// device pixel of the screen. It is rendered as part of the whole window, so that at a fractional
// scale (1.25, 1.5), where the part starts inside a device pixel, its pixels are those the window
// shows there, and not those of the part drawn on its own. What no widget paints is white. The
// image's resolution is 96 dots per inch times the ratio, so that a document places it at the size
// it has on the screen. An empty part gives a null image; an image that cannot be allocated raises
// "Out of memory".
[[nodiscard]] QImage GrabPicture(QWidget& AWidget, const QRect& AArea);

// The white image such a picture starts from: ASize logical pixels at ARatio device pixels to
// each, with GrabPicture's resolution; a null image for an empty size, "Out of memory" for one
// that cannot be allocated.
[[nodiscard]] QImage BlankPicture(const QSize& ASize, qreal ARatio);

} // namespace quorlane
