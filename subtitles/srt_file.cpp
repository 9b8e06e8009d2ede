#include "srt_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>

namespace srt {

namespace {

FileResult failure(QString message)
{
    FileResult result;
    result.error = std::move(message);
    return result;
}

// Offset of the first byte that does not belong to a well-formed UTF-8 sequence (no overlong forms, no surrogates,
// nothing above U+10FFFF), or -1 when all of them do.
qsizetype first_invalid_utf8(const QByteArray &bytes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // Most subtitle text is ASCII: skip it eight bytes at a time.
        if (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, s + i, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return i;
        }
        if (i + length > n)
            return i;
        if (s[i + 1] < low || s[i + 1] > high)
            return i;
        for (int k = 2; k < length; ++k) {
            if (s[i + k] < 0x80 || s[i + k] > 0xBF)
                return i;
        }
        i += length;
    }
    return -1;
}

qsizetype line_number_at(const QByteArray &bytes, qsizetype offset)
{
    qsizetype line = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')))
            ++line;
    }
    return line;
}

// CR LF, lone CR and LF each become one LF; the text only shrinks, so this works in place.
void unify_line_ends(QString &text)
{
    const qsizetype cr = text.indexOf(u'\r');
    if (cr < 0)
        return;
    QChar *data = text.data();
    const qsizetype n = text.size();
    qsizetype out = cr;
    for (qsizetype i = cr; i < n; ++i) {
        if (data[i] == u'\r') {
            data[out++] = u'\n';
            if (i + 1 < n && data[i + 1] == u'\n')
                ++i;
        } else {
            data[out++] = data[i];
        }
    }
    text.truncate(out);
}

QString encoding_from_bom(const QByteArray &bytes)
{
    if (bytes.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4)) ||
        bytes.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4)))
        return QStringLiteral("UTF-32");
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("UTF-16");
    return {};
}

} // namespace

QStringView native_line_end()
{
#ifdef Q_OS_WIN
    return u"\r\n";
#else
    return u"\n";
#endif
}

FileResult read_srt_file(const QString &path)
{
    if (QFileInfo(path).isDir())
        return failure(QStringLiteral("%1: is a folder, not a file").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("%1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failure(QStringLiteral("%1: %2").arg(path, file.errorString()));
    file.close();

    const QString encoding = encoding_from_bom(bytes);
    if (!encoding.isEmpty())
        return failure(QStringLiteral("%1 is %2 encoded; only UTF-8 is read").arg(path, encoding));
    const qsizetype bad = first_invalid_utf8(bytes);
    if (bad >= 0) {
        return failure(QStringLiteral("%1: not valid UTF-8 at byte %2 (line %3)")
                           .arg(path)
                           .arg(bad)
                           .arg(line_number_at(bytes, bad)));
    }

    // A byte-order mark would otherwise make the first block's number line unreadable.
    const qsizetype skip = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    FileResult result;
    result.ok = true;
    // Only that one mark goes: the decoder would otherwise swallow a second one that belongs to the content.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    result.text = decoder.decode(QByteArrayView(bytes).sliced(skip));
    bytes.clear();
    unify_line_ends(result.text);
    return result;
}

FileResult write_srt_file(const QString &path, QStringView text, QStringView line_end)
{
    if (!text.isValidUtf16()) {
        qsizetype at = 0;
        while (at < text.size()) {
            const QChar c = text[at];
            if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
                at += 2;
            else if (c.isSurrogate())
                break;
            else
                ++at;
        }
        return failure(
            QStringLiteral(
                "%1: the text holds a character that has no UTF-8 form (an unpaired surrogate) at position %2")
                .arg(path)
                .arg(at));
    }

    QByteArray bytes = text.toUtf8();
    if (line_end != u"\n")
        bytes.replace('\n', line_end.toUtf8());

    QSaveFile file(path);
    // A folder that cannot take a temporary file is still written to, in place.
    file.setDirectWriteFallback(true);
    // QSaveFile leaves some failures with only the default "Unknown error" (a write cut short, a temporary name too
    // long for the file system); the system's reason is still in errno then.
    const auto failed = [&file, &path]() {
        const int error_number = errno;
        static const QString unknown = QFile().errorString();
        QString reason = file.errorString();
        if (reason == unknown && error_number != 0)
            reason = QString::fromLocal8Bit(std::strerror(error_number));
        return failure(QStringLiteral("%1: %2").arg(path, reason));
    };
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    // commit() does not check the flush of its buffer, so a small write cut short would still replace the file.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return failed();
    if (!file.commit())
        return failure(QStringLiteral("%1: %2").arg(path, file.errorString()));
    FileResult result;
    result.ok = true;
    return result;
}

QString backup_path_for(const QString &path)
{
    static const QString suffix = QStringLiteral(".srt");
    if (!QFileInfo(path).fileName().endsWith(suffix))
        return {};
    return path.chopped(suffix.size()) + QStringLiteral(".bak.srt");
}

FileResult copy_file_preserving(const QString &source, const QString &target)
{
    const QFileInfo target_info(target);
    if (target_info.exists() || target_info.isSymLink())
        return failure(QStringLiteral("%1: already exists").arg(target));
    // Taken before the copy, which reads the source and so may move its access time.
    const QFileInfo source_info(source);
    const QDateTime accessed = source_info.fileTime(QFileDevice::FileAccessTime);
    const QDateTime modified = source_info.fileTime(QFileDevice::FileModificationTime);
    QFile input(source);
    // QFile::copy carries the permission bits over, but not the times.
    if (!input.copy(target))
        return failure(QStringLiteral("%1: %2").arg(target, input.errorString()));

    QFile copy(target);
    // Read-only is enough to set the times, and the copy may carry read-only permission bits.
    if (!copy.open(QIODevice::ReadOnly) || !copy.setFileTime(accessed, QFileDevice::FileAccessTime) ||
        !copy.setFileTime(modified, QFileDevice::FileModificationTime)) {
        const QString reason = copy.errorString();
        copy.close();
        // A backup without the original's times would stand in for the real one from then on.
        QFile::remove(target);
        return failure(QStringLiteral("%1: %2").arg(target, reason));
    }
    FileResult result;
    result.ok = true;
    return result;
}

} // namespace srt
