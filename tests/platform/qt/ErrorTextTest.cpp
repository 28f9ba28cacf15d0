/*
 * Checks three steps that turn an error into text for the user: reading the message of a caught
 * exception, closing it with a full stop, and replacing characters that could reorder or hide
 * parts of it. The first two are tested with plain calls. The replacement runs over a table of
 * named cases, each pairing a text with what must be shown, and a last test holds the terminal's
 * variant to the same marks.
 */
#include "platform/qt/ErrorText.h"

#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <new>
#include <ostream>

namespace quorlane {
namespace {

using namespace Qt::StringLiterals;

TEST(ErrorText, AppendsAFullStopOnlyAfterCharactersThatSortAfterIt)
{
    // The last character decides: 'w' (U+0077) and 'e' sort after the full stop (U+002E) and get
    // one, while '.', ')' (U+0029) and '-' (U+002D) do not and stay as they are.
    EXPECT_EQ(BoxText(QStringLiteral("Integer overflow")), QStringLiteral("Integer overflow."));
    EXPECT_EQ(BoxText(QStringLiteral("'abc' is not a valid integer value")),
        QStringLiteral("'abc' is not a valid integer value."));
    EXPECT_EQ(BoxText(QStringLiteral("Done.")), QStringLiteral("Done."));
    EXPECT_EQ(
        BoxText(QStringLiteral("x (Main.cpp, line 3)")), QStringLiteral("x (Main.cpp, line 3)"));
    EXPECT_EQ(BoxText(QStringLiteral("ends in a dash -")), QStringLiteral("ends in a dash -"));
    // An empty text has no last character to compare and must stay empty instead of becoming a
    // lone full stop.
    EXPECT_EQ(BoxText(QString()), QString());
}

TEST(ErrorText, TellsTheMessageOfEveryKindOfError)
{
    // The exception is read inside the handler because std::current_exception() is null once
    // handling has ended. A callable that throws nothing yields an empty text, which matches none
    // of the messages expected below.
    const auto Message = [](auto AThrow) {
        try {
            AThrow();
        } catch (...) {
            return MessageOf(std::current_exception());
        }
        return QString();
    };
    EXPECT_EQ(Message([] { RaiseRangeError(); }), QStringLiteral("Range check error"));
    EXPECT_EQ(Message([] { throw std::bad_alloc(); }), QStringLiteral("Out of memory"));
    // The bytes C3 A4 are one 'ä' in UTF-8, so this fails if the message is decoded as Latin-1,
    // which would give two characters.
    EXPECT_EQ(Message([] { throw TConvertError("'\xC3\xA4' is not a valid integer value"); }),
        QStringLiteral("'ä' is not a valid integer value"));
    // An int has no what() to ask, so a fixed text has to stand in.
    EXPECT_EQ(Message([] { throw 42; }), QStringLiteral("Unknown error"));
}

struct TShownCase {
    // Also becomes the end of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* Name;
    QString Text;
    QString Shown;
};

// GoogleTest finds this by argument-dependent lookup and so prints a case by its name instead of
// dumping the object's bytes.
void PrintTo(const TShownCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class ShownTextTest : public testing::TestWithParam<TShownCase> { };

TEST_P(ShownTextTest, ShowsWhatCouldReorderOrHideTheMessageAsAVisibleMark)
{
    EXPECT_EQ(ShownText(GetParam().Text), GetParam().Shown);
}

// Begins with the quote that closes the value, so the cases using it also show that the text after
// a mark is left alone.
const QString Invalid = QStringLiteral("' is not a valid integer value.");

// clang-format off
INSTANTIATE_TEST_SUITE_P(ErrorText, ShownTextTest, testing::Values(
    TShownCase { "RLO", u"'\u202E52"_s + Invalid, u"'\uFFFD52"_s + Invalid },
    TShownCase { "embeddings_and_PDF", u"'\u202A1\u202B2\u202C3\u202D4"_s + Invalid,
        u"'\uFFFD1\uFFFD2\uFFFD3\uFFFD4"_s + Invalid },
    TShownCase { "isolates", u"'\u20661\u20672\u20683\u2069"_s + Invalid,
        u"'\uFFFD1\uFFFD2\uFFFD3\uFFFD"_s + Invalid },
    TShownCase { "LRM_RLM_ALM", u"'\u200E1\u200F2\u061C3"_s + Invalid,
        u"'\uFFFD1\uFFFD2\uFFFD3"_s + Invalid },
    TShownCase { "save_to_a_name_with_RLO",
        u"Cannot save the picture to '/tmp/\u202Egnp.txt': Permission denied."_s,
        u"Cannot save the picture to '/tmp/\uFFFDgnp.txt': Permission denied."_s },
    // Right-to-left letters and the joiners they need stay as typed.
    TShownCase { "Hebrew", u"'\u05E9\u05DC\u05D5\u05DD"_s + Invalid,
        u"'\u05E9\u05DC\u05D5\u05DD"_s + Invalid },
    TShownCase { "Arabic_with_ZWJ_and_Arabic_digits", u"'\u0645\u200D\u0631\u0662\u0665"_s + Invalid,
        u"'\u0645\u200D\u0631\u0662\u0665"_s + Invalid },
    TShownCase { "C0_and_DEL", u"'\u0000\t\u007F"_s + Invalid, u"'\u2400\u2409\u2421"_s + Invalid },
    // A C1 control is ESC and the character it stands for: CSI is "ESC [", NEL "ESC E".
    TShownCase { "C1_CSI_NEL_and_APC", u"'\u009B2J\u0085\u009F"_s + Invalid,
        u"'\u241B[2J\u241BE\u241B_"_s + Invalid }),
    [](const testing::TestParamInfo<TShownCase>& AInfo) { return std::string(AInfo.param.Name); });
// clang-format on

// On a terminal the same marks, and nothing shortened or broken: the terminal wraps the line.
TEST(TerminalText, ShowsControlsAndBidiControlsAsMarksAndKeepsEverythingElse)
{
    // 300 letters without a space, so that any shortening or inserted line break would show in the
    // comparison.
    const QString Long = QString(300, QLatin1Char('b'));
    // C0 controls map to U+2400 plus their code, so ESC (1B) gives U+241B and BEL (07) U+2407.
    // U+009B alone becomes two characters, the ESC mark and '['.
    EXPECT_EQ(TerminalText(u"\u001B]0;X\u0007\u001B[2J\u202E\u009B\u007F"_s + Long),
        u"\u241B]0;X\u2407\u241B[2J\uFFFD\u241B[\u2421"_s + Long);
    // The emoji lies beyond U+FFFF and is held as two surrogates, neither of which may be taken
    // for something to replace.
    EXPECT_EQ(TerminalText(u"\u05E9\u0645\u200D\u0662 \U0001F600"_s),
        u"\u05E9\u0645\u200D\u0662 \U0001F600"_s);
}

} // namespace
} // namespace quorlane
