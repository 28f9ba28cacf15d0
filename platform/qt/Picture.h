#pragma once

// The picture of a widget as it is shown, and the file it is kept in: what "Copy Picture" and
// "Save Picture…" hand on.
//
// GrabPicture renders part of a widget with its visible children into an opaque image at the
// widget's device pixel ratio: at a scale of 2 the image has twice the part's size in pixels, one
// pixel for every device pixel of the screen. It is rendered as part of the whole window, so that
// at a fractional scale (1.25, 1.5), where the part starts inside a device pixel, its pixels are
// those the window shows there, and not those of the part drawn on its own. What no widget paints
// is white. The image's resolution is 96 dots per inch times the ratio, so that a document places
// it at the size it has on the screen. An empty part gives a null image; an image that cannot be
// allocated raises "Out of memory".
//
// BlankPicture is the white image such a picture starts from, ASize logical pixels at ARatio device
// pixels to each, with that resolution; the same null image and error for an empty or huge size.
//
// SavePicture writes an image in the format that the file name's suffix names, in any case: PNG
// (".png", and a name without a suffix), JPEG (".jpg", ".jpeg") or BMP (".bmp"). A regular file,
// or a name that is not there yet, is written through a temporary file beside the target, which is
// synced to the disk before it replaces the target, and the folder is synced after, so that a
// power cut leaves the old picture or the new one. The temporary file has no name where the file
// system allows it; elsewhere it is named after the target with a random suffix, the target's name
// shortened where the whole would not fit the file system's longest name. A target that is no
// regular file is never replaced: a device (/dev/null), a FIFO, and a name of a file the process
// holds open (/dev/stdout, /dev/fd/N) are written into, as a shell's redirection writes into them,
// so that what went out before a failure stays there; a FIFO that no one reads yet is waited for,
// as a shell waits; a socket or a folder is refused. While it writes, the signals of
// EndSignals.h are held: one that comes abandons the save, removes what the save made, and then
// ends the program. When the save fails it raises TError with the message "Cannot save the
// picture to '<file>': <reason>", and leaves nothing behind: no temporary file, no partial file,
// and a file that was there before stays as it was; an unknown suffix, and a size that the format
// cannot hold (PictureSizeProblem), are such failures, before anything is written. AProgress, when
// given, is called again and again as the file is written, and once more after the sync; when it
// returns false the save is cancelled, with nothing left behind as on a failure, and SavePicture
// returns false. ABeforeCommit, when given, is called last, just before the picture takes the
// target's place; what it raises abandons the save in the same way. SavePicture returns true once
// the picture is in place.
//
// SaveFile is that save for a file of any kind, under the same rules: AEncode writes the whole
// file into the device it is given and returns false, with the reason in its text, when it
// cannot; AWhat names the kind of file in the message ("Cannot save the animation to ...").
// AskSaveFileName is AskPictureFileName's dialog for the kinds of file given, the first proposed.
//
// PictureSizeProblem says why the format of AFileName's suffix cannot hold a picture of ASize
// pixels: PNG at most 1000000 pixels wide and high, JPEG 65500, BMP a file of at most 2^31 - 1
// bytes; an empty text when it can. CheckPictureFile raises SavePicture's error for such a size or
// for an unknown suffix; both can be asked before the picture is made.
//
// AskPictureFileName asks for the name of a picture file in the standard file dialog, offering the
// formats above (PNG first, the one chosen unless the user picks another) and proposing a name in
// the folder of the last picture saved in this run (KeepPictureFolder), or at first in the user's
// pictures folder (the home folder when there is none); a name typed without a suffix gets the
// chosen format's. The dialog's accessible description names its folder, which a screen reader
// tells as it opens. A file of the chosen name that exists is replaced only when the user answers
// Yes to the program's own question box, asked over the dialog; No leaves the user in it. It
// returns the chosen name, or an empty text when the user cancels. KeepPictureFolder notes the
// folder of a picture saved, so that a save that failed does not move the next dialog to where it
// failed. Nothing of the dialog is kept between runs: Qt's file dialog would keep its history and
// view in a settings file, and the program keeps no settings, so settings of the user's scope are
// not stored while the program runs.

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>

class QIODevice;
class QWidget;

namespace quorlane {

[[nodiscard]] QImage GrabPicture(QWidget& AWidget, const QRect& AArea);
[[nodiscard]] QImage BlankPicture(const QSize& ASize, qreal ARatio);

// Returns whether the save is to go on.
using TSaveProgress = std::function<bool()>;

bool SavePicture(const QImage& AImage, const QString& AFileName,
    const TSaveProgress& AProgress = {}, const std::function<void()>& ABeforeCommit = {});

[[nodiscard]] QString PictureSizeProblem(const QString& AFileName, const QSize& ASize);
void CheckPictureFile(const QString& AFileName, const QSize& ASize);

using TFileEncoder = std::function<bool(QIODevice& ADevice, QString& AError)>;

bool SaveFile(const QString& AFileName, const QString& AWhat, const TFileEncoder& AEncode,
    const TSaveProgress& AProgress = {}, const std::function<void()>& ABeforeCommit = {});

struct TFileKind {
    QString Filter; // as the file dialog shows it: "GIF animations (*.gif)"
    QString Suffix; // what a name typed without one gets
};

[[nodiscard]] QString AskSaveFileName(QWidget* AParent, const QString& ATitle,
    const QString& AProposedName, const QList<TFileKind>& AKinds);

[[nodiscard]] QString AskPictureFileName(
    QWidget* AParent, const QString& ATitle, const QString& AProposedName);
void KeepPictureFolder(const QString& AFileName);

} // namespace quorlane
