// SPDX-FileCopyrightText: 2026 Corvaine
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench_document.h"

#include "srt_parser.h"

#include <QHash>

#include <cstdint>

namespace bench {

namespace {

// splitmix64: small, fast and the same on every platform.
class Random
{
public:
    explicit Random(std::uint64_t seed) : state(seed) {}

    // Steps the state by an odd constant, wrapping modulo 2^64, so it passes through every 64-bit
    // value before repeating; the shifts and multiplications then scatter its bits.
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [low, high].
    int between(int low, int high) { return low + int(next() % std::uint64_t(high - low + 1)); }

private:
    // Advances once per draw, so adding, dropping or reordering a draw changes everything
    // generated after it.
    std::uint64_t state;
};

// Mostly English, with about one word in eight outside ASCII: accents, German, Spanish, Greek, Cyrillic and
// typographic punctuation, so that UTF-8 files hold two- and three-byte sequences.
const char16_t *const words[] = {
    u"the",    u"and",   u"you",    u"what",   u"there",  u"never",  u"know",   u"think",  u"tonight",
    u"where",  u"have",  u"going",  u"right",  u"back",   u"would",  u"could",  u"maybe",  u"something",
    u"tell",   u"about", u"really", u"little", u"house",  u"before", u"after",  u"again",  u"nothing",
    u"always", u"look",  u"come",   u"with",   u"from",   u"your",   u"this",   u"that",   u"they",
    u"time",   u"here",  u"want",   u"need",   u"please", u"sorry",  u"okay",   u"still",  u"every",
    u"café",   u"naïve", u"déjà",   u"über",   u"Straße", u"mañana", u"señor",  u"façade", u"crème",
    u"Ελλάδα", u"ночь",  u"привет", u"—",      u"…",      u"«oui»",  u"Zürich", u"São",    u"Ærø",
};
constexpr int word_count = int(sizeof(words) / sizeof(words[0]));

QString generate_line(Random &random)
{
    const int target = random.between(20, 45);
    QString line;
    while (line.size() < target) {
        if (!line.isEmpty())
            line.append(u' ');
        line.append(QString::fromUtf16(words[random.between(0, word_count - 1)]));
    }
    // The last word can overshoot: 44 characters, a space and "something" make 54, cut here to 45,
    // perhaps inside a word. Each word's characters take one UTF-16 unit, so no surrogate pair is
    // split.
    if (line.size() > 45)
        line.truncate(45);
    // The cut may fall right after a separator, leaving 44 characters and a space.
    while (line.endsWith(u' '))
        line.chop(1);
    return line;
}

} // namespace

QList<SubtitleEntry> generate_entries(int count)
{
    // Seeded afresh on each call, so a shorter document is also the beginning of a longer one.
    Random random(0x4C7972616E64656Cull);
    QList<SubtitleEntry> entries;
    entries.reserve(count);
    // 64-bit, since an entry takes 4.2 s on average with its gap: a million reach about 4.2
    // billion ms, beyond a 32-bit int.
    qint64 time = 0;
    for (int i = 0; i < count; ++i) {
        const qint64 start = time + random.between(100, 1500);
        const qint64 end = start + random.between(800, 6000);
        time = end;
        QString text = generate_line(random);
        const int lines = random.between(1, 3);
        for (int l = 1; l < lines; ++l) {
            text.append(u'\n');
            text.append(generate_line(random));
        }
        entries.emplace_back(i + 1, start, end, std::move(text));
    }
    return entries;
}

QList<SubtitleEntry> entries_found_at_zero(int count, int target)
{
    QList<SubtitleEntry> entries = generate_entries(count);
    // Needs 0 <= target < count. The other entries start at 100 ms or later, so only this one
    // covers 0; its number and place in the list stay.
    entries[target].start_time = 0;
    entries[target].end_time = 2000;
    return entries;
}

QList<SubtitleEntry> compact_entries(int count)
{
    QList<SubtitleEntry> entries = generate_entries(count);
    for (SubtitleEntry &entry : entries)
        entry.text = entry.text.section(u'\n', 0, 0).left(16).trimmed();
    // Trimmed last, as the cut at 16 can leave a space at the end.
    return entries;
}

const QString &document(int count)
{
    static QHash<int, QString> cache;
    auto it = cache.find(count);
    if (it == cache.end())
        it = cache.insert(count, SRTParser::to_string(generate_entries(count)));
    // Refers into the hash, so use it before asking for a new count, whose insertion may move the
    // stored values.
    return *it;
}

const QByteArray &document_utf8(int count)
{
    static QHash<int, QByteArray> cache;
    auto it = cache.find(count);
    // The first call for a count also fills the cache of document(), so both encodings stay in
    // memory.
    if (it == cache.end())
        it = cache.insert(count, document(count).toUtf8());
    return *it;
}

} // namespace bench
