#pragma once

// The file a picture is kept in: the formats the program writes (PNG, JPEG, BMP, told by the file
// name's suffix), the sizes each can hold, the save itself, and the dialog that asks for the name.

#include "platform/qt/SaveFile.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

namespace quorlane {

// Writes AImage by the save rules of SaveFile, in the format that the file name's suffix names, in
// any case: PNG (".png", and a name without a suffix), JPEG (".jpg", ".jpeg") or BMP (".bmp"). An
// unknown suffix, and a size that the format cannot hold (PictureSizeProblem), raise SaveFile's
// error, "Cannot save the picture to '<file>': <reason>", before anything is written. AProgress,
// ABeforeCommit and the result are SaveFile's.
bool SavePicture(const QImage& AImage, const QString& AFileName,
    const TSaveProgress& AProgress = {}, const std::function<void()>& ABeforeCommit = {});

// Why the format of AFileName's suffix cannot hold a picture of ASize pixels: PNG at most 1000000
// pixels wide and high, JPEG 65500, BMP a file of at most 2^31 - 1 bytes; an empty text when it
// can. An unknown suffix raises SavePicture's error. Can be asked before the picture is made.
[[nodiscard]] QString PictureSizeProblem(const QString& AFileName, const QSize& ASize);

// Raises SavePicture's error for a size that AFileName's format cannot hold, or for an unknown
// suffix; returns when SavePicture could write such a picture there.
void CheckPictureFile(const QString& AFileName, const QSize& ASize);

// Asks for the name of a picture file in the save dialog (AskSaveFileName), offering the formats
// above, PNG first: the one chosen unless the user picks another, and the suffix a name typed
// without one gets.
[[nodiscard]] QString AskPictureFileName(
    QWidget* AParent, const QString& ATitle, const QString& AProposedName);

} // namespace quorlane
