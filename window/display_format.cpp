// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "display_format.h"

#include <QRegularExpression>

Qt::TextFormat display_text_format(QStringView text)
{
    static const QRegularExpression srt_tag(
        QStringLiteral(R"(<(?:/?[ibus]\s*|font(?:\s+(?:color|size|face)\s*=\s*(?:"[^"<>]*"|'[^'<>]*'|[^\s"'<>]+))*\s*)"
                       R"(|/font\s*)>)"),
        QRegularExpression::CaseInsensitiveOption);

    // Qt's rich-text layout is slow on many tags and slows down steeply with nesting: 10,000 nested <b> hold the
    // window for seconds, 10,000 in a row for more than one. An SRT entry holds a few tags nested two or three deep,
    // so a text with far more shows literally.
    constexpr int deepest_nesting = 16;
    constexpr int most_tags = 64;
    int depth = 0;
    int tags = 0;
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        const QRegularExpressionMatch tag =
            srt_tag.matchView(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
#else
        const QRegularExpressionMatch tag =
            srt_tag.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
#endif
        if (!tag.hasMatch())
            return Qt::PlainText;
        if (++tags > most_tags)
            return Qt::PlainText;
        if (text.at(at + 1) == u'/')
            depth = qMax(0, depth - 1);
        else if (++depth > deepest_nesting)
            return Qt::PlainText;
    }
    return Qt::AutoText;
}

QString shortened_for_display(const QString &text)
{
    if (text.size() <= display_line_length)
        return text;
    qsizetype cut = display_line_length;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    const qsizetype tag = text.lastIndexOf(u'<', cut - 1);
    if (tag >= 0 && text.indexOf(u'>', tag) >= cut)
        cut = tag;
    return text.first(cut) + QChar(0x2026);
}
