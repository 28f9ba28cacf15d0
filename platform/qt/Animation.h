#pragma once

// Animations of black-and-white pictures, as GIF files: what the sweep of a slider is kept in.
//
// WriteAnimation encodes AFrameCount frames, AFrame(0) to AFrame(AFrameCount - 1), asked for one
// at a time as they are written, into ADevice: a GIF89a that loops forever, each frame shown for
// ADelay hundredths of a second. Every frame must have the first one's size, at most 65535 pixels
// each way, and only black and white pixels (as the drawing area's pictures have): the palette
// has those two colours, and a third index for a transparent pixel. The first frame is written
// whole; each later one only as the rectangle in which it differs from the one before, encoded by
// giflib twice, in its colours and with its long runs of unchanged pixels transparent, and the
// shorter kept: a decoder (a browser, Qt's reader, ImageMagick, Pillow) composes exactly the
// frames given, each over the one before. It returns false with the reason in AError when a frame
// does not fit these rules or the device refuses a write (which is then the device's to tell); the
// bytes written until then are of no use.
//
// SaveAnimation writes the same into a file by the save rules of SaveFile (SaveFile.h): a regular
// file through a synced temporary file that replaces the target once complete, a device or FIFO
// written into, the ending signals held meanwhile, nothing left behind and an old file kept on a
// failure, a cancel (AProgress returns false; it is asked again and again, at least once per
// frame) or such a signal; ABeforeCommit as SaveFile's. The errors read
// "Cannot save the animation to '<file>': <reason>". The name's suffix must be ".gif", in any
// case, or none, which means GIF too; CheckAnimationName raises the error for any other, and
// SaveAnimation does so before anything is written.
//
// AskAnimationFileName asks for a GIF file's name in the save dialog (AskSaveFileName in
// SaveDialog.h), as AskPictureFileName asks for a picture's.

#include "platform/qt/SaveFile.h"

#include <QImage>
#include <QString>

#include <functional>

class QIODevice;
class QWidget;

namespace quorlane {

// The frame AIndex of an animation; may raise, which ends the writing with that error.
using TFrameSource = std::function<QImage(int AIndex)>;

[[nodiscard]] bool WriteAnimation(
    QIODevice& ADevice, int AFrameCount, int ADelay, const TFrameSource& AFrame, QString& AError);

void CheckAnimationName(const QString& AFileName);

bool SaveAnimation(const QString& AFileName, int AFrameCount, int ADelay,
    const TFrameSource& AFrame, const TSaveProgress& AProgress = {},
    const std::function<void()>& ABeforeCommit = {});

[[nodiscard]] QString AskAnimationFileName(
    QWidget* AParent, const QString& ATitle, const QString& AProposedName);

} // namespace quorlane
