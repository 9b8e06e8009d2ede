// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "srt_file.h"

#include "srt_file_platform.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <new>
#include <optional>

namespace srt {

namespace {

// Read in pieces of this size, each checked before it is decoded, so that an invalid byte ends the read at once.
constexpr qsizetype read_chunk = 1024 * 1024;
// How much of a file's start tells UTF-16 or UTF-32 without a byte-order mark from UTF-8.
constexpr qsizetype encoding_sample = 4096;
// The permission bits a file carries, without the bits Qt adds for the user running the program (root may write
// to a read-only file, so those would make it writable).
constexpr QFileDevice::Permissions carried_permissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
    QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
    QFileDevice::ExeOther;

FileResult failure(QString message)
{
    FileResult result;
    result.error = std::move(message);
    return result;
}

FileResult success(QString text = {})
{
    FileResult result;
    result.ok = true;
    result.text = std::move(text);
    return result;
}

// Only a regular file (after symbolic links) can be read whole: a named pipe waits for a writer, a device or a socket
// may never end. A path where nothing is gets no answer here; the open words that failure.
std::optional<QString> not_a_file(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return std::nullopt;
    if (info.isDir())
        return QStringLiteral("%1: is a folder, not a file").arg(path);
    return QStringLiteral("%1: is %2, not a file").arg(path, platform::special_file_kind(path));
}

// Offset of the first byte that does not belong to a well-formed UTF-8 sequence (no overlong forms, no surrogates,
// nothing above U+10FFFF), or -1 when all of them do. A sequence cut off by the end of bytes counts as invalid.
qsizetype first_invalid_utf8(QByteArrayView bytes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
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

// The line a byte lies on, counted as the reading rules count line ends: CR LF, lone CR and LF each end one.
class LineCount
{
public:
    void add(QStringView text)
    {
        for (QChar c : text)
            step(c.unicode());
    }
    void add(QByteArrayView bytes)
    {
        for (char c : bytes)
            step(char16_t(static_cast<unsigned char>(c)));
    }
    qsizetype line() const { return lines; }

private:
    void step(char16_t c)
    {
        if (c == u'\r' || (c == u'\n' && !after_cr))
            ++lines;
        after_cr = c == u'\r';
    }

    qsizetype lines = 1;
    bool after_cr = false;
};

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

QString encoding_from_bom(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4)) ||
        bytes.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4)))
        return QStringLiteral("UTF-32");
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("UTF-16");
    return {};
}

// UTF-16 or UTF-32 without a byte-order mark passes for UTF-8 while it holds only ASCII, with NUL as every other
// byte or three bytes in four. Text in an SRT file holds no NUL at all, so NULs in more than half of the even or of
// the odd places of a file's start tell such a file apart; a stray NUL or two in UTF-8 text comes nowhere near that.
QString encoding_from_nuls(QByteArrayView sample)
{
    if (sample.size() < 2)
        return {};
    qsizetype places[4] = {};
    qsizetype nuls[4] = {};
    for (qsizetype i = 0; i < sample.size(); ++i) {
        ++places[i % 4];
        if (sample[i] == '\0')
            ++nuls[i % 4];
    }
    const auto mostly_nul = [&](std::initializer_list<int> residues) {
        qsizetype of_places = 0;
        qsizetype of_nuls = 0;
        for (int r : residues) {
            of_places += places[r];
            of_nuls += nuls[r];
        }
        return of_places > 0 && 2 * of_nuls > of_places;
    };
    int nul_residues = 0;
    for (int r = 0; r < 4; ++r)
        nul_residues += mostly_nul({r}) ? 1 : 0;
    if (sample.size() >= 4 && nul_residues >= 3)
        return QStringLiteral("UTF-32");
    if (mostly_nul({0, 2}) || mostly_nul({1, 3}))
        return QStringLiteral("UTF-16");
    return {};
}

// Position of the first code unit that is a surrogate without its partner, which has no UTF-8 form, or -1.
qsizetype first_unpaired_surrogate(QStringView text)
{
    qsizetype at = 0;
    while (at < text.size()) {
        const QChar c = text[at];
        if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
            at += 2;
        else if (c.isSurrogate())
            return at;
        else
            ++at;
    }
    return -1;
}

FileResult too_large(const QString &path, qint64 size)
{
    return failure(QStringLiteral("%1: the file is %2 bytes, more than the limit of %3 bytes (%4 MiB)")
                       .arg(path)
                       .arg(size)
                       .arg(max_file_size)
                       .arg(max_file_size / (1024 * 1024)));
}

// Reads up to size bytes, fewer only at the end of the file; -1 on a read error.
qint64 read_up_to(QFile &file, char *into, qint64 size)
{
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(into + got, size - got);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

// The first piece tells a file in another encoding: a byte-order mark of UTF-16 or UTF-32, or mark-less text of
// those whose NULs give it away. bad is the piece's first invalid byte, or -1.
std::optional<QString> foreign_encoding(const QString &path, QByteArrayView bytes, qsizetype bad)
{
    const QString marked = encoding_from_bom(bytes);
    if (!marked.isEmpty())
        return QStringLiteral("%1 is %2 encoded; only UTF-8 is read").arg(path, marked);
    const QByteArrayView sample = bytes.first(qMin(bytes.size(), encoding_sample));
    const QString unmarked = bad < 0 || bad >= sample.size() ? encoding_from_nuls(sample) : QString();
    if (!unmarked.isEmpty())
        return QStringLiteral("%1 looks %2 encoded; only UTF-8 is read").arg(path, unmarked);
    return std::nullopt;
}

// The failure of an invalid byte at bad of the piece that starts at offset, after the text decoded before it.
FileResult invalid_utf8(const QString &path, QStringView decoded, QByteArrayView bytes, qint64 offset, qsizetype bad)
{
    LineCount lines;
    lines.add(decoded);
    lines.add(bytes.first(bad));
    return failure(
        QStringLiteral("%1: not valid UTF-8 at byte %2 (line %3)").arg(path).arg(offset + bad).arg(lines.line()));
}

FileResult read_checked(const QString &path)
{
    if (const std::optional<QString> refused = not_a_file(path))
        return failure(*refused);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("%1: %2").arg(path, file.errorString()));
    const qint64 size = file.size();
    if (size > max_file_size)
        return too_large(path, size);

    QByteArray chunk(read_chunk, Qt::Uninitialized);
    QString text;
    qsizetype decoded = 0; // code units of text in use
    qint64 offset = 0;     // of chunk's first byte in the file
    qsizetype carried = 0; // bytes of a sequence cut off at the end of the last piece, moved to chunk's start
    // Only the file's first mark goes: the decoder would otherwise swallow a second one that belongs to the content.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    for (bool at_end = false; !at_end;) {
        const qint64 got = read_up_to(file, chunk.data() + carried, read_chunk - carried);
        if (got < 0)
            return failure(QStringLiteral("%1: %2").arg(path, file.errorString()));
        at_end = got < read_chunk - carried;
        const QByteArrayView bytes(chunk.constData(), carried + got);
        if (offset + bytes.size() > max_file_size)
            return too_large(path, offset + bytes.size());

        qsizetype bad = first_invalid_utf8(bytes);
        qsizetype skip = 0;
        if (offset == 0) {
            if (const std::optional<QString> foreign = foreign_encoding(path, bytes, bad))
                return failure(*foreign);
            // A byte-order mark would otherwise make the first block's number line unreadable.
            if (bytes.startsWith("\xEF\xBB\xBF"))
                skip = 3;
        }
        // A sequence cut off by the end of a piece may go on in the next one.
        const bool cut_off = bad >= 0 && !at_end && bytes.size() - bad < 4;
        if (bad >= 0 && !cut_off)
            return invalid_utf8(path, QStringView(text).first(decoded), bytes, offset, bad);
        const qsizetype valid = bad >= 0 ? bad : bytes.size();

        // A code unit takes at least one byte, so the file's size is enough unless the file grows meanwhile. Made to
        // measure the first time: growing by resize would reserve up to twice that.
        if (text.isNull())
            text = QString(qMax(qsizetype(size), valid), Qt::Uninitialized);
        else if (decoded + valid > text.size())
            text.resize(decoded + valid);
        if (valid > skip) {
            const QChar *end = decoder.appendToBuffer(text.data() + decoded, bytes.sliced(skip, valid - skip));
            decoded = end - text.constData();
        }

        carried = bytes.size() - valid;
        std::memmove(chunk.data(), chunk.constData() + valid, size_t(carried));
        offset += valid;
    }
    file.close();
    text.truncate(decoded);
    // Text outside ASCII takes fewer code units than bytes; what the file's size reserved beyond that goes back.
    if (text.capacity() - decoded > decoded / 4)
        text.squeeze();
    unify_line_ends(text);
    return success(std::move(text));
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
    try {
        return read_checked(path);
    } catch (const std::bad_alloc &) {
        // What was read is gone with the unwinding, so there is room again for the message.
        return failure(QStringLiteral("%1: not enough memory to read the file").arg(path));
    }
}

FileResult write_srt_file(const QString &path, QStringView text, QStringView line_end)
{
    const qsizetype unpaired = first_unpaired_surrogate(text);
    if (unpaired >= 0) {
        return failure(
            QStringLiteral(
                "%1: the text holds a character that has no UTF-8 form (an unpaired surrogate) at position %2")
                .arg(path)
                .arg(unpaired));
    }

    QByteArray bytes = text.toUtf8();
    if (line_end != u"\n")
        bytes.replace('\n', line_end.toUtf8());

    // Symbolic links followed: the file that is replaced is the one they lead to.
    const QFileInfo existing(path);
    QSaveFile file(path);
    // QSaveFile leaves some failures with only the default "Unknown error" (a write cut short, a temporary name too
    // long for the file system); the system's reason is still in errno then.
    const auto failed = [&file, &path](int error_number) {
        static const QString unknown = QFile().errorString();
        QString reason = file.errorString();
        if (reason == unknown && error_number != 0)
            reason = QString::fromLocal8Bit(std::strerror(error_number));
        return failure(QStringLiteral("%1: %2").arg(path, reason));
    };
    errno = 0;
    // No fallback to writing in place: a write cut short there would leave neither the old text nor the new.
    if (!file.open(QIODevice::WriteOnly)) {
        const int error_number = errno;
        const QString folder = QFileInfo(existing.exists() ? existing.canonicalFilePath() : path).absolutePath();
        if ((error_number == EACCES || error_number == EPERM || error_number == EROFS) && QFileInfo(folder).isDir()) {
            FileResult refused = failure(
                QStringLiteral("%1: the folder %2 takes no new file (%3), and the file is only ever replaced whole; "
                               "it is left as it was")
                    .arg(path, folder, QString::fromLocal8Bit(std::strerror(error_number))));
            refused.folder_refused = true;
            return refused;
        }
        return failed(error_number);
    }
    if (existing.exists()) {
        platform::set_owner(file.handle(), existing.ownerId(), existing.groupId());
        if (!file.setPermissions(existing.permissions() & carried_permissions))
            return failed(errno);
    }
    // commit() does not check the flush of its buffer, so a small write cut short would still replace the file.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return failed(errno);
    if (!file.commit())
        return failure(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return success();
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
    if (const std::optional<QString> refused = not_a_file(source))
        return failure(*refused);
    const QFileInfo target_info(target);
    if (target_info.exists() || target_info.isSymLink())
        return failure(QStringLiteral("%1: already exists").arg(target));
    // Taken before the copy, which reads the source and so may move its access time.
    const QFileInfo source_info(source);
    const QDateTime accessed = source_info.fileTime(QFileDevice::FileAccessTime);
    const QDateTime modified = source_info.fileTime(QFileDevice::FileModificationTime);
    const QFileDevice::Permissions permissions = source_info.permissions() & carried_permissions;
    QFile input(source);
    if (!input.copy(target))
        return failure(QStringLiteral("%1: %2").arg(target, input.errorString()));

    QFile copy(target);
    // QFile::copy gives the copy the bits of the user running it as well: root's write bit on a read-only file.
    // Read-only is enough to set the times, and the copy may carry read-only permission bits.
    if (!copy.setPermissions(permissions) || !copy.open(QIODevice::ReadOnly) ||
        !copy.setFileTime(accessed, QFileDevice::FileAccessTime) ||
        !copy.setFileTime(modified, QFileDevice::FileModificationTime)) {
        const QString reason = copy.errorString();
        copy.close();
        // A backup without the original's times and bits would stand in for the real one from then on.
        QFile::remove(target);
        return failure(QStringLiteral("%1: %2").arg(target, reason));
    }
    return success();
}

BackupResult make_backup_once(const QString &path)
{
    BackupResult result;
    if (const std::optional<QString> refused = not_a_file(path)) {
        result.error = *refused;
        return result;
    }
    // Nothing of a file that the read refuses is copied: a film picked by mistake would otherwise be copied whole.
    const qint64 size = QFileInfo(path).size();
    if (size > max_file_size) {
        result.error = too_large(path, size).error;
        return result;
    }
    const QString backup = backup_path_for(path);
    const QFileInfo there(backup);
    // A dangling symbolic link counts as something: the copy could only fail on it or write through it.
    if (backup.isEmpty() || there.exists() || there.isSymLink()) {
        result.ok = true;
        return result;
    }
    const FileResult copied = copy_file_preserving(path, backup);
    result.ok = copied.ok;
    result.error = copied.error;
    if (copied.ok)
        result.path = backup;
    return result;
}

} // namespace srt
