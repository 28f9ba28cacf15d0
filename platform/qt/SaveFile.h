#pragma once

// The rules by which the program saves a file of any kind (a picture, an animation): the old file
// or the new one, never a part, whatever ends the save.

#include <QString>

#include <functional>

class QIODevice;

namespace quorlane {

// Asked again and again while a file is saved; returns whether the save is to go on.
using TSaveProgress = std::function<bool()>;

// Writes the whole file into ADevice; returns false, with the reason in AError, when it cannot.
using TFileEncoder = std::function<bool(QIODevice& ADevice, QString& AError)>;

// Saves what AEncode writes as the file AFileName; AWhat names the kind of file in the errors
// ("picture", "animation").
//
// A regular file, or a name that is not there yet, is written through a temporary file beside the
// target, which is synced to the disk before it replaces the target, and the folder is synced
// after, so that a power cut leaves the old file or the new one. The temporary file has no name
// where the file system allows it; elsewhere it is named after the target with a random suffix,
// the target's name shortened where the whole would not fit the file system's longest name. A
// target that is no regular file is never replaced: a device (/dev/null), a FIFO, and a name of a
// file the process holds open (/dev/stdout, /dev/fd/N) are written into, as a shell's redirection
// writes into them, so that what went out before a failure stays there; a FIFO that no one reads
// yet is waited for, as a shell waits; a socket or a folder is refused.
//
// While it writes, the signals of EndSignals.h are held: one that comes abandons the save, removes
// what the save made, and then ends the program. When the save fails it raises TError with the
// message "Cannot save the <what> to '<file>': <reason>" (RaiseCannotSave), and leaves nothing
// behind: no temporary file, no partial file, and a file that was there before stays as it was.
// AProgress, when given, is called again and again as the file is written, and once more after the
// sync; when it returns false the save is cancelled, with nothing left behind as on a failure, and
// SaveFile returns false. ABeforeCommit, when given, is called last, just before the file takes
// the target's place; what it raises abandons the save in the same way. SaveFile returns true once
// the file is in place.
bool SaveFile(const QString& AFileName, const QString& AWhat, const TFileEncoder& AEncode,
    const TSaveProgress& AProgress = {}, const std::function<void()>& ABeforeCommit = {});

// Raises the TError of a save of AFileName that failed for AReason: "Cannot save the <AWhat> to
// '<file>': <AReason>", the file's name in the system's separators. For the checks a kind of file
// makes before it is saved, so that their errors read as the save's own.
[[noreturn]] void RaiseCannotSave(
    const QString& AFileName, const QString& AWhat, const QString& AReason);

} // namespace quorlane
