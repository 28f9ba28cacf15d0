#pragma once

// The picture of a widget as it is shown, and the file it is kept in: what "Copy Picture" and
// "Save Picture…" hand on.
//
// GrabPicture renders part of a widget with its visible children into an opaque image at the
// widget's device pixel ratio: at a scale of 2 the image has twice the part's size in pixels, one
// pixel for every device pixel of the screen. What no widget paints is white. The image's
// resolution is 96 dots per inch times the ratio, so that a document places it at the size it has
// on the screen. An empty part gives a null image; an image that cannot be allocated raises
// "Out of memory".
//
// BlankPicture is the white image such a picture starts from, ASize logical pixels at ARatio device
// pixels to each, with that resolution; the same null image and error for an empty or huge size.
//
// SavePicture writes an image as PNG through a temporary file beside the target, which replaces
// the target only once it is complete. When that fails it raises TError with the message
// "Cannot save the picture to '<file>': <reason>", and leaves nothing behind: no temporary file, no
// partial file, and a file that was there before stays as it was.
//
// AskPictureFileName asks for the name of a PNG file in the standard file dialog, proposing a name
// in the user's pictures folder (the home folder when there is none); a name typed without a suffix
// gets ".png". It returns the chosen name, or an empty text when the user cancels.

#include <QImage>
#include <QRect>
#include <QString>

class QWidget;

namespace quorlane {

[[nodiscard]] QImage GrabPicture(QWidget& AWidget, const QRect& AArea);
[[nodiscard]] QImage BlankPicture(const QSize& ASize, qreal ARatio);

void SavePicture(const QImage& AImage, const QString& AFileName);

[[nodiscard]] QString AskPictureFileName(
    QWidget* AParent, const QString& ATitle, const QString& AProposedName);

} // namespace quorlane
