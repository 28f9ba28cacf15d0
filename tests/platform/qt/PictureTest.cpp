/*
 * Checks that saving an image that cannot be encoded throws an error which names the target file
 * and adds a reason, and that the folder is still empty afterwards.
 */
#include "platform/qt/Picture.h"

#include "platform/Errors.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quorlane {
namespace {

TEST(SavePicture, AnImageThatCannotBeEncodedLeavesNoFile)
{
    const QTemporaryDir Folder;
    ASSERT_TRUE(Folder.isValid());
    const QString File = Folder.filePath(QStringLiteral("quorlane.png"));
    try {
        // A null image has no pixels to encode, while the folder is known to exist.
        SavePicture(QImage(), File);
        FAIL() << "saved a null image";
    } catch (const TError& E) {
        const QString Message = QString::fromUtf8(E.what());
        const QString Start = QStringLiteral("Cannot save the picture to '%1': ").arg(File);
        EXPECT_TRUE(Message.startsWith(Start)) << E.what();
        EXPECT_GT(Message.size(), Start.size()) << "no reason given";
    }
    EXPECT_TRUE(QDir(Folder.path()).isEmpty());
}

} // namespace
} // namespace quorlane
