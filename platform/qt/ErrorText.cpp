#include "platform/qt/ErrorText.h"

#include "platform/Errors.h"

#include <new>

namespace quorlane {

namespace {

constexpr char16_t ReplacementCharacter = 0xFFFD;

// The characters that change the direction of the text after them: LRE, RLE, PDF, LRO, RLO,
// LRI, RLI, FSI, PDI, and the marks LRM, RLM and ALM.
[[nodiscard]] constexpr bool IsBidiControl(char16_t AChar) noexcept
{
    return (AChar >= 0x202A && AChar <= 0x202E) || (AChar >= 0x2066 && AChar <= 0x2069)
        || AChar == 0x200E || AChar == 0x200F || AChar == 0x061C;
}

// Appends AChar as the user is to see it.
void AppendVisible(QString& AText, QChar AChar)
{
    const char16_t Code = AChar.unicode();
    // C0 controls have their symbols from U+2400 on, DEL at U+2421.
    if (Code < 0x20)
        AText += QChar(char16_t(0x2400 + Code));
    else if (Code == 0x7F)
        AText += QChar(char16_t(0x2421));
    // A C1 control is what ESC and a character from "@" to "_" stand for: so it shows, ESC as its
    // symbol.
    else if (Code >= 0x80 && Code <= 0x9F) {
        AText += QChar(char16_t(0x241B));
        AText += QChar(char16_t(Code - 0x40));
    } else if (IsBidiControl(Code))
        AText += QChar(ReplacementCharacter);
    else
        AText += AChar;
}

} // namespace

QString MessageOf(std::exception_ptr AError)
{
    try {
        std::rethrow_exception(AError);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const TError& E) {
        // The whole message: what() would end at a NUL in the user's text.
        return QString::fromStdString(E.Message());
    } catch (const std::exception& E) {
        return QString::fromUtf8(E.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString BoxText(const QString& AMessage)
{
    if (!AMessage.isEmpty() && AMessage.back() > QLatin1Char('.'))
        return AMessage + QLatin1Char('.');
    return AMessage;
}

QString ShownText(const QString& ABoxText)
{
    QString Text = ABoxText;
    if (Text.size() > MaxShownLength) {
        qsizetype HeadEnd = MaxShownLength / 2;
        qsizetype TailStart = Text.size() - MaxShownLength / 2;
        if (Text[HeadEnd - 1].isHighSurrogate())
            --HeadEnd;
        if (Text[TailStart].isLowSurrogate())
            ++TailStart;
        Text = Text.first(HeadEnd) + QChar(0x2026) + Text.sliced(TailStart);
    }
    QString Shown;
    Shown.reserve(Text.size() + Text.size() / MaxShownLine);
    qsizetype Run = 0; // characters since the last place where a line may break
    for (const QChar Typed : Text) {
        // A run without a space cannot be wrapped, and would make the box wider than the screen.
        // A zero-width space lets the label wrap there; a line break would make the text two
        // lines, and Orca reads no more of a message box than a text of one line.
        if (Run >= MaxShownLine && !Typed.isLowSurrogate()) {
            Shown += QChar(0x200B);
            Run = 0;
        }
        const qsizetype Before = Shown.size();
        AppendVisible(Shown, Typed);
        Run = Shown.back().isSpace() ? 0 : Run + (Shown.size() - Before);
    }
    return Shown;
}

QString TerminalText(const QString& AText)
{
    QString Shown;
    Shown.reserve(AText.size());
    for (const QChar Typed : AText)
        AppendVisible(Shown, Typed);
    return Shown;
}

} // namespace quorlane
