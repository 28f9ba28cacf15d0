/*
 * Checks that a failed save throws an error naming the file and leaves nothing behind, and that
 * the size check reports a problem exactly when a picture exceeds its format's limit. The size
 * check takes just a file name and a size, so the limits are probed without allocating such
 * images. The format follows from the suffix in either case, and a name without one counts as PNG.
 */
#include "platform/qt/PictureFile.h"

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
        SavePicture(QImage(), File);
        // FAIL() records the failure and returns from the test, so the handler below does not
        // swallow it.
        FAIL() << "saved a null image";
    } catch (const TError& E) {
        const QString Message = QString::fromUtf8(E.what());
        const QString Start = QStringLiteral("Cannot save the picture to '%1': ").arg(File);
        EXPECT_TRUE(Message.startsWith(Start)) << E.what();
        EXPECT_GT(Message.size(), Start.size()) << "no reason given";
    }
    // The whole folder is looked at, so a visible leftover under another name fails the test too.
    EXPECT_TRUE(QDir(Folder.path()).isEmpty());
}

struct TLimitCase {
    const char* Name;
    const char* File;
    QSize Size;
    // True when the size check must answer with an empty text.
    bool Fits;
};

void PrintTo(const TLimitCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class PictureSizeProblemTest : public testing::TestWithParam<TLimitCase> { };

// At each format's edge, as its writer has it: libpng's 1000000 pixels a side, libjpeg's 65500,
// and a BMP file (54 bytes of header, rows of 3 bytes a pixel padded to 4) of 2^31 - 1 bytes.
TEST_P(PictureSizeProblemTest, NamesTheFormatsLimit)
{
    // The largest BMP case needs arithmetic wider than 32 bits: its rows take 16777215 * 3 =
    // 50331645 bytes, padded to 50331648, and times 16777215 rows that would wrap to -50331648 and
    // seem to fit.
    const QString Problem
        = PictureSizeProblem(QString::fromLatin1(GetParam().File), GetParam().Size);
    EXPECT_EQ(Problem.isEmpty(), GetParam().Fits) << Problem.toStdString();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Formats, PictureSizeProblemTest, testing::Values(
    TLimitCase { "PNG_1000000_wide", "a.png", QSize(1000000, 1), true },
    TLimitCase { "PNG_1000001_wide", "a.png", QSize(1000001, 1), false },
    TLimitCase { "PNG_1000001_high", "a.PNG", QSize(1, 1000001), false },
    TLimitCase { "no_suffix_is_PNG", "a", QSize(1000001, 1), false },
    TLimitCase { "JPEG_65500_square", "a.jpg", QSize(65500, 65500), true },
    TLimitCase { "JPEG_65501_wide", "a.jpeg", QSize(65501, 1), false },
    TLimitCase { "JPEG_65501_high", "a.JPG", QSize(1, 65501), false },
    // 54 + 65536 * 3 * 10922 = 2147352630; one row more is 2147549238.
    TLimitCase { "BMP_just_below_2GiB", "a.bmp", QSize(65536, 10922), true },
    TLimitCase { "BMP_one_row_beyond", "a.bmp", QSize(65536, 10923), false },
    TLimitCase { "BMP_wide_and_high", "a.bmp", QSize(16777215, 16777215), false }),
    [](const testing::TestParamInfo<TLimitCase>& AInfo) { return std::string(AInfo.param.Name); });
// clang-format on

} // namespace
} // namespace quorlane
