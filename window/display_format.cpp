#include "display_format.h"

#include <QRegularExpression>

Qt::TextFormat display_text_format(QStringView text)
{
    static const QRegularExpression srt_tag(
        QStringLiteral(R"(<(?:/?[ibus]\s*|font(?:\s+(?:color|size|face)\s*=\s*(?:"[^"<>]*"|'[^'<>]*'|[^\s"'<>]+))*\s*)"
                       R"(|/font\s*)>)"),
        QRegularExpression::CaseInsensitiveOption);

    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        if (!srt_tag.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
                 .hasMatch())
            return Qt::PlainText;
    }
    return Qt::AutoText;
}
