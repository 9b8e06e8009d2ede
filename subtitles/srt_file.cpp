// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "srt_file.h"

#include "srt_file_platform.h"
#include "srt_text.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <algorithm>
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

// Qt leaves some failures with only the default "Unknown error" (a write cut short, a temporary name too long for
// the file system); the system's reason is still in errno then.
QString reason_of(const QFileDevice &file, int error_number)
{
    static const QString unknown = QFile().errorString();
    QString reason = file.errorString();
    if (reason == unknown && error_number != 0)
        reason = QString::fromLocal8Bit(std::strerror(error_number));
    return reason;
}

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
// may never end. The message of an open that found something else there, or nothing.
QString refusal(const QString &path, const platform::Opened &opened)
{
    if (opened.kind.isEmpty())
        return QStringLiteral("%1: %2").arg(path, opened.reason);
    return QStringLiteral("%1: is %2, not a file").arg(path, opened.kind);
}

// A digest of a stream of bytes that does not depend on how the stream was cut into pieces: blocks of a fixed size
// go through Qt's hash one after another, each seeded with the value of those before.
class ContentDigest
{
public:
    void add(QByteArrayView bytes)
    {
        while (!bytes.isEmpty()) {
            if (filled == 0 && bytes.size() >= block) {
                value = qHashBits(bytes.data(), size_t(block), value);
                bytes = bytes.sliced(block);
                continue;
            }
            const qsizetype take = qMin(block - filled, bytes.size());
            std::memcpy(buffer.data() + filled, bytes.data(), size_t(take));
            filled += take;
            bytes = bytes.sliced(take);
            if (filled == block) {
                value = qHashBits(buffer.constData(), size_t(block), value);
                filled = 0;
            }
        }
    }
    size_t result() const { return qHashBits(buffer.constData(), size_t(filled), value); }

private:
    static constexpr qsizetype block = 64 * 1024;
    QByteArray buffer = QByteArray(block, Qt::Uninitialized);
    qsizetype filled = 0;
    size_t value = 0;
};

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

// Whether sample reads as text in units of width bytes (2 or 4) in the given byte order: every unit a character,
// none of them NUL or a control character that SRT text never holds (all below U+0020 but tab, LF and CR), and line
// ends in the shape of text: more than half of the sample's LF and CR bytes are line ends of the wide reading. In wide
// text each line end takes one such byte and NULs beside it; UTF-8 text reads so only where a stray NUL happens to
// stand beside a line feed, which leaves all its other line feeds ordinary characters of the wide reading.
bool reads_as_wide_text(QByteArrayView sample, int width, bool big_endian)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(sample.data());
    const qsizetype units = sample.size() / width;
    qsizetype line_ends = 0;
    bool after_high_surrogate = false;
    for (qsizetype i = 0; i < units; ++i) {
        char32_t c = 0;
        for (int k = 0; k < width; ++k)
            c = (c << 8) | bytes[i * width + (big_endian ? k : width - 1 - k)];
        const bool low = c >= 0xDC00 && c <= 0xDFFF;
        if (after_high_surrogate != low)
            return false;
        after_high_surrogate = false;
        if (low)
            continue;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (width == 4)
                return false;
            after_high_surrogate = true;
        } else if (c > 0x10FFFF) {
            return false;
        } else if (c < 0x20) {
            if (c != u'\n' && c != u'\r' && c != u'\t')
                return false;
            line_ends += c != u'\t' ? 1 : 0;
        }
    }
    // A high surrogate at the very end has its partner beyond the sample.
    const qsizetype line_end_bytes =
        std::count_if(sample.begin(), sample.end(), [](char c) { return c == '\n' || c == '\r'; });
    return line_ends > 0 && 2 * line_ends > line_end_bytes;
}

// UTF-32 or UTF-16 without a byte-order mark, whatever the script of its text.
QString wide_encoding(QByteArrayView sample)
{
    for (const int width : {4, 2}) {
        for (const bool big_endian : {false, true}) {
            if (reads_as_wide_text(sample, width, big_endian))
                return width == 4 ? QStringLiteral("UTF-32") : QStringLiteral("UTF-16");
        }
    }
    return {};
}

// The NUL bytes of the sample when they fill more than half of its even or of its odd places, else 0: no text file
// looks so, while a stray NUL or two in UTF-8 text comes nowhere near that.
qsizetype mostly_nul(QByteArrayView sample)
{
    qsizetype nuls[2] = {};
    for (qsizetype i = 0; i < sample.size(); ++i)
        nuls[i % 2] += sample[i] == '\0' ? 1 : 0;
    const qsizetype places[2] = {(sample.size() + 1) / 2, sample.size() / 2};
    const bool mostly = 2 * nuls[0] > places[0] || (places[1] > 0 && 2 * nuls[1] > places[1]);
    return mostly ? nuls[0] + nuls[1] : 0;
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

// A file that was within the limit when it was opened and held more when it was read: another program is still
// writing it.
FileResult grew_past_limit(const QString &path, const QString &while_it_was)
{
    return failure(QStringLiteral("%1: the file grew past the limit of %2 bytes (%3 MiB) while it was %4")
                       .arg(path)
                       .arg(max_file_size)
                       .arg(max_file_size / (1024 * 1024))
                       .arg(while_it_was));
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

// The first piece tells a file in another encoding, by a byte-order mark of UTF-16 or UTF-32 or by the shape of
// mark-less text of those, and a file that is no text at all: valid UTF-8 in which NULs fill the start. bad is the
// piece's first invalid byte, or -1.
std::optional<QString> foreign_encoding(const QString &path, QByteArrayView bytes, qsizetype bad)
{
    const QString marked = encoding_from_bom(bytes);
    if (!marked.isEmpty())
        return QStringLiteral("%1 is %2 encoded; only UTF-8 is read").arg(path, marked);
    const QByteArrayView sample = bytes.first(qMin(bytes.size(), encoding_sample));
    const QString unmarked = wide_encoding(sample);
    if (!unmarked.isEmpty())
        return QStringLiteral("%1 looks %2 encoded; only UTF-8 is read").arg(path, unmarked);
    const qsizetype nuls = bad < 0 || bad >= sample.size() ? mostly_nul(sample) : 0;
    if (nuls > 0) {
        return QStringLiteral("%1: %2 of its first %3 bytes are NUL, which SRT text never holds; it is not a text file")
            .arg(path)
            .arg(nuls)
            .arg(sample.size());
    }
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

// The text of the open file of size bytes, decoded a piece at a time, each piece checked as it comes; digest takes
// every byte read, and read how many there were.
FileResult decode_utf8(QFile &file, const QString &path, qint64 size, ContentDigest &digest, qint64 &read)
{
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
            return grew_past_limit(path, QStringLiteral("read"));
        digest.add(bytes.last(got));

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
    read = offset + carried;
    text.truncate(decoded);
    // Text outside ASCII takes fewer code units than bytes; what the file's size reserved beyond that goes back.
    if (text.capacity() - decoded > decoded / 4)
        text.squeeze();
    return success(std::move(text));
}

FileResult read_checked(const QString &path)
{
    QFile file;
    const platform::Opened opened = platform::open_for_reading(path, file);
    if (!opened.ok)
        return failure(refusal(path, opened));
    const qint64 size = file.size();
    if (size > max_file_size)
        return too_large(path, size);
    FileStamp stamp;
    stamp.modified = file.fileTime(QFileDevice::FileModificationTime);
    ContentDigest digest;
    qint64 read = 0;
    FileResult result = decode_utf8(file, path, size, digest, read);
    if (!result.ok)
        return result;
    unify_line_ends(result.text);
    stamp.path = path;
    stamp.size = read;
    stamp.digest = digest.result();
    stamp.whole = true;
    stamp.blank = trimmed(result.text).isEmpty();
    result.stamp = std::move(stamp);
    return result;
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

namespace {

// How often a save looks again at a file that another program keeps changing before it gives up.
constexpr int replace_attempts = 5;

// exchange_files by three renames, where the system has no exchange of its own: not one step, but the same outcome.
platform::Exchange exchange_by_renames(const QString &first, const QString &second, QString &reason)
{
    const QString aside = first + QStringLiteral(".old");
    QFile::remove(aside);
    if (!QFile::rename(second, aside))
        return QFileInfo::exists(second) ? (reason = QStringLiteral("cannot move it aside"), platform::Exchange::failed)
                                         : platform::Exchange::nothing_at;
    if (!QFile::rename(first, second) || !QFile::rename(aside, first)) {
        reason = QStringLiteral("cannot put the new file in its place");
        return platform::Exchange::failed;
    }
    return platform::Exchange::done;
}

platform::Exchange exchange(const QString &first, const QString &second, QString &reason)
{
    const platform::Exchange done = platform::exchange_files(first, second, reason);
    return done == platform::Exchange::unsupported ? exchange_by_renames(first, second, reason) : done;
}

// Whether what was replaced is what the check saw: another program may have written it, or put another file there,
// between the look and the exchange.
bool same_file(const FileStamp &seen, const FileStamp &replaced)
{
    if (seen.path.isEmpty() || replaced.path.isEmpty())
        return seen.path.isEmpty() == replaced.path.isEmpty();
    return seen.size == replaced.size && seen.modified == replaced.modified && seen.whole == replaced.whole &&
           seen.digest == replaced.digest;
}

// The message of a save refused because something other than a regular file stands at path, else empty.
QString no_regular_file(const QString &path)
{
    QFile probe;
    const platform::Opened opened = platform::open_for_reading(path, probe);
    if (opened.ok || opened.kind.isEmpty())
        return {};
    return QStringLiteral("%1: is %2, not a file; it is left as it is").arg(path, opened.kind);
}

// Opens file, a new temporary file beside target, and writes bytes to it with the permissions (and the owner) of the
// file at target, synced to the disk; the failure to report, naming path, when it cannot.
std::optional<FileResult> write_beside(QTemporaryFile &file, const QString &path, const QString &target,
                                       const QFileInfo &existing, QByteArrayView bytes)
{
    const auto failed = [&file, &path](int error_number) {
        return failure(QStringLiteral("%1: %2").arg(path, reason_of(file, error_number)));
    };
    errno = 0;
    // No fallback to writing in place: a write cut short there would leave neither the old text nor the new. Qt may
    // open the file without a name and give it one only when asked: a name too long for the folder fails then.
    if (!file.open() || file.fileName().isEmpty()) {
        const int error_number = errno;
        const QString folder = QFileInfo(target).absolutePath();
        if ((error_number == EACCES || error_number == EPERM || error_number == EROFS) && QFileInfo(folder).isDir()) {
            // A file that is there is replaced whole or not at all; a new one was never there to keep.
            QString message = QStringLiteral("%1: the folder %2 takes no new file (%3)")
                                  .arg(path, folder, QString::fromLocal8Bit(std::strerror(error_number)));
            if (existing.exists())
                message += QStringLiteral(", and the file is only ever replaced whole; it is left as it was");
            FileResult refused = failure(message);
            refused.folder_refused = true;
            return refused;
        }
        return failed(error_number);
    }
    if (existing.exists()) {
        platform::set_owner(file.handle(), existing.ownerId(), existing.groupId());
        if (!file.setPermissions(existing.permissions() & carried_permissions))
            return failed(errno);
    } else if (!file.setPermissions(platform::new_file_permissions())) {
        // A temporary file is the user's alone; the new file is made as an ordinary open would make it.
        return failed(errno);
    }
    errno = 0;
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush() ||
        !platform::sync_to_disk(int(file.handle())))
        return failed(errno);
    return std::nullopt;
}

// Puts the file at written_at in target's place, after a look at what stands there that may_replace approves; a file
// that another program changed after that look is put back and looked at again. The failure to report, naming path,
// or the refusal of may_replace, when it is not in place.
std::optional<FileResult> put_in_place(const QString &path, const QString &target, const QString &written_at,
                                       const ReplaceCheck &may_replace)
{
    for (int attempt = 0; attempt < replace_attempts; ++attempt) {
        const FileStamp there = look_at_file(target);
        if (const QString refused = no_regular_file(target); !refused.isEmpty())
            return failure(refused);
        if (may_replace && !may_replace(there)) {
            FileResult declined = failure(QString());
            declined.declined = true;
            return declined;
        }
        QString reason;
        const platform::Exchange done = exchange(written_at, target, reason);
        if (done == platform::Exchange::failed)
            return failure(QStringLiteral("%1: %2").arg(path, reason));
        if (done == platform::Exchange::nothing_at) {
            // Nothing there: the new file takes the name unless something appeared there meanwhile, which is then
            // looked at as any file would be.
            if (there.path.isEmpty() && QFile::rename(written_at, target))
                return std::nullopt;
            continue;
        }
        // What stood there now has the temporary name: the same file as the look saw, or put back.
        if (same_file(there, look_at_file(written_at)))
            return std::nullopt;
        if (exchange(written_at, target, reason) != platform::Exchange::done)
            return failure(QStringLiteral("%1: another program changed the file while it was saved, and it could not "
                                          "be put back (%2); what it wrote is in %3")
                               .arg(path, reason, written_at));
    }
    return failure(QStringLiteral("%1: another program keeps changing the file; it is left as it is").arg(path));
}

} // namespace

FileResult write_srt_file(const QString &path, QStringView text, QStringView line_end, const ReplaceCheck &may_replace)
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
    const QString target = existing.exists() ? existing.canonicalFilePath() : path;
    if (const QString refused = no_regular_file(target); !refused.isEmpty())
        return failure(refused);
    std::optional<QTemporaryFile> file(std::in_place, target + QStringLiteral(".XXXXXX"));
    if (std::optional<FileResult> failed = write_beside(*file, path, target, existing, bytes))
        return std::move(*failed);
    FileStamp stamp;
    stamp.modified = file->fileTime(QFileDevice::FileModificationTime);
    const QString written_at = file->fileName();
    // Windows renames no file that a QTemporaryFile still holds, closed or not: the object goes before the renames,
    // and what ends under the temporary name (the replaced file, or the new one not put in place) is removed here.
    file->setAutoRemove(false);
    file.reset();
    std::optional<FileResult> failed = put_in_place(path, target, written_at, may_replace);
    QFile::remove(written_at);
    if (failed)
        return std::move(*failed);

    ContentDigest digest;
    digest.add(bytes);
    stamp.path = path;
    stamp.size = bytes.size();
    stamp.digest = digest.result();
    stamp.whole = true;
    stamp.blank = trimmed(text).isEmpty();
    FileResult result = success();
    result.stamp = std::move(stamp);
    return result;
}

QString backup_path_for(const QString &path)
{
    static const QString suffix = QStringLiteral(".srt");
    if (!QFileInfo(path).fileName().endsWith(suffix))
        return {};
    return path.chopped(suffix.size()) + QStringLiteral(".bak.srt");
}

FileResult copy_file_preserving(QFile &input, const QString &source, const QString &target)
{
    const QFileInfo target_info(target);
    if (target_info.exists() || target_info.isSymLink())
        return failure(QStringLiteral("%1: already exists").arg(target));
    // Taken before the copy, which reads the source and so may move its access time.
    const QDateTime accessed = input.fileTime(QFileDevice::FileAccessTime);
    const QDateTime modified = input.fileTime(QFileDevice::FileModificationTime);
    const QFileDevice::Permissions permissions = input.permissions() & carried_permissions;

    const QString partial = target + QStringLiteral(".partial");
    const QFileInfo partial_info(partial);
    if ((partial_info.isFile() || partial_info.isSymLink()) && !QFile::remove(partial))
        return failure(QStringLiteral("%1: cannot remove what an earlier copy left there").arg(partial));
    // Unbuffered, so that a write fails where it fails, not in a flush at the end; NewOnly, so that nothing that
    // appeared at the temporary name meanwhile is written through.
    QFile copy(partial);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return failure(QStringLiteral("%1: %2").arg(target, copy.errorString()));
    const auto fail = [&copy, &partial](const QString &message) {
        copy.close();
        QFile::remove(partial);
        return failure(message);
    };
    QByteArray chunk(read_chunk, Qt::Uninitialized);
    qint64 copied = 0;
    for (qint64 got; (got = input.read(chunk.data(), read_chunk)) != 0;) {
        if (got < 0)
            return fail(QStringLiteral("%1: %2").arg(source, input.errorString()));
        if (copied + got > max_file_size)
            return fail(grew_past_limit(source, QStringLiteral("copied to its backup")).error);
        errno = 0;
        if (copy.write(chunk.constData(), got) != got)
            return fail(QStringLiteral("%1: %2").arg(target, reason_of(copy, errno)));
        copied += got;
    }
    // The copy may carry read-only bits: the times go first, through the handle open for writing.
    if (!copy.setFileTime(accessed, QFileDevice::FileAccessTime) ||
        !copy.setFileTime(modified, QFileDevice::FileModificationTime) || !copy.setPermissions(permissions))
        return fail(QStringLiteral("%1: %2").arg(target, copy.errorString()));
    errno = 0;
    if (!platform::sync_to_disk(int(copy.handle())))
        return fail(QStringLiteral("%1: %2").arg(target, reason_of(copy, errno)));
    copy.close();
    // QFile's rename never replaces: a backup that appeared meanwhile is kept.
    if (!copy.rename(target))
        return fail(QStringLiteral("%1: %2").arg(target, copy.errorString()));
    return success();
}

BackupResult make_backup_once(const QString &path)
{
    BackupResult result;
    // The file is judged by what the open found, and copied from that same open: a file swapped for a named pipe
    // meanwhile cannot hold the copy.
    QFile input;
    const platform::Opened opened = platform::open_for_reading(path, input);
    if (!opened.ok) {
        result.error = refusal(path, opened);
        return result;
    }
    // Nothing of a file that the read refuses is copied: a film picked by mistake would otherwise be copied whole.
    const qint64 size = input.size();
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
    const FileResult copied = copy_file_preserving(input, path, backup);
    result.ok = copied.ok;
    result.error = copied.error;
    if (copied.ok)
        result.path = backup;
    return result;
}

FileStamp look_at_file(const QString &path)
{
    FileStamp stamp;
    QFile file;
    if (!platform::open_for_reading(path, file).ok)
        return stamp;
    stamp.size = file.size();
    stamp.modified = file.fileTime(QFileDevice::FileModificationTime);
    stamp.path = path;
    if (stamp.size > max_file_size)
        return stamp;

    ContentDigest digest;
    QStringDecoder decoder(QStringDecoder::Utf8);
    bool blank = true;
    QByteArray chunk(read_chunk, Qt::Uninitialized);
    qint64 total = 0;
    for (qint64 got; (got = file.read(chunk.data(), read_chunk)) != 0;) {
        total += got;
        if (got < 0 || total > max_file_size)
            return stamp;
        const QByteArrayView bytes(chunk.constData(), got);
        digest.add(bytes);
        if (blank) {
            const QString decoded = decoder.decode(bytes);
            blank = !decoder.hasError() && trimmed(decoded).isEmpty();
        }
    }
    // A sequence cut off by the end of the file is no white space: a line feed after it makes the decoder say so.
    if (blank) {
        const QString rest = decoder.decode(QByteArrayView("\n"));
        blank = !decoder.hasError() && trimmed(rest).isEmpty();
    }
    stamp.size = total;
    stamp.digest = digest.result();
    stamp.whole = true;
    stamp.blank = blank;
    return stamp;
}

QStringList changes_between(const FileStamp &seen, const FileStamp &now)
{
    QStringList changes;
    if (seen.path.isEmpty() || now.path.isEmpty())
        return changes;
    const auto when = [](const QDateTime &time) {
        return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    };
    if (now.size != seen.size)
        changes << QStringLiteral("its size went from %1 to %2 bytes").arg(seen.size).arg(now.size);
    if (now.modified != seen.modified)
        changes
            << QStringLiteral("its modification time went from %1 to %2").arg(when(seen.modified), when(now.modified));
    if (changes.isEmpty() && seen.whole && now.whole && now.digest != seen.digest)
        changes << QStringLiteral("its content differs, at the same size and modification time");
    return changes;
}

} // namespace srt
