/*
 * Finds web links in a plain note and builds its short preview. findLinks matches a link prefix up
 * to white space, trims its end with endWithoutJunk, and drops a match with nothing past its
 * prefix. linkAt and noteSegments work from those ranges. linkUrl turns a link's text into the URL
 * that openLink sends to the host's URL channel. buildNotePreview cuts the note by lines, words
 * and length.
 */
#include "domain/note_links.h"

#include "engine/channel_client.h"
#include "engine/channels.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace {

// Unicode properties, so that \S also stops at a no-break space and the other Unicode spaces.
const QRegularExpression& linkPattern()
{
    static const QRegularExpression pattern(QStringLiteral("(?:https?://|www\\.)\\S+"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression& whiteSpaceRun()
{
    static const QRegularExpression pattern(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

constexpr char16_t kOpeners[] = u"([{<";
constexpr char16_t kClosers[] = u")]}>";
constexpr int kPairs = 4;

bool isSentenceEnd(QChar c)
{
    return QStringView(u".,;:!?'\"").contains(c);
}

int pairOf(QChar c, const char16_t* chars)
{
    for (int i = 0; i < kPairs; ++i) {
        if (c.unicode() == chars[i])
            return i;
    }
    return -1;
}

// The end of a matched link once the characters that end a sentence rather than the link are dropped
// from its end, one at a time: punctuation, or a closer that the link (as shortened so far) holds more
// of than of its opener. The counts are taken once and follow the shortening, so a link followed by
// many closers costs one pass.
int endWithoutJunk(QStringView text, int start, int end)
{
    // The openers and closers of each pair inside the whole match, counted before any trimming.
    int openers[kPairs] = {};
    int closers[kPairs] = {};
    for (const QChar c : text.mid(start, end - start)) {
        if (const int i = pairOf(c, kOpeners); i >= 0)
            ++openers[i];
        else if (const int j = pairOf(c, kClosers); j >= 0)
            ++closers[j];
    }
    while (end > start) {
        const QChar c = text[end - 1];
        if (!isSentenceEnd(c)) {
            const int i = pairOf(c, kClosers);
            if (i < 0 || openers[i] >= closers[i])
                break;
            // The dropped closer no longer counts, so the next closer is weighed against the
            // shortened link.
            --closers[i];
        }
        --end;
    }
    return end;
}

QStringList wordsOf(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return {};
    return trimmed.split(whiteSpaceRun());
}

} // namespace

QList<LinkRange> findLinks(const QString& text)
{
    QList<LinkRange> links;
    QRegularExpressionMatchIterator it = linkPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const int start = int(match.capturedStart());
        const int end = endWithoutJunk(text, start, int(match.capturedEnd()));
        const QStringView found = QStringView(text).mid(start, int(match.capturedLength()));
        const int prefix = found.startsWith(u"www.", Qt::CaseInsensitive) ? 4 : int(found.indexOf(u"://")) + 3;
        if (end - start > prefix)
            links.append({start, end});
    }
    return links;
}

std::optional<LinkRange> linkAt(const QString& text, int offset)
{
    for (const LinkRange& link : findLinks(text)) {
        if (link.start <= offset && offset <= link.end)
            return link;
    }
    return std::nullopt;
}

std::optional<QString> linkUrl(const QString& link)
{
    QString text = link;
    if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        text.prepend(QLatin1String("https://"));
    const QUrl url(text, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

QCoro::Task<bool> openLink(QString link)
{
    const std::optional<QString> url = linkUrl(link);
    if (!url)
        co_return false;
    engine::ValueMap args{{QStringLiteral("url"), *url}};
    try {
        const engine::Value answer = co_await engine::ChannelClient::invoke(engine::channels::UrlLauncher,
                                                                            QStringLiteral("openUrl"), std::move(args));
        // The host's answer, read as a bool, decides the result.
        co_return answer.toBool();
    } catch (...) {
        co_return false;
    }
}

QString buildNotePreview(const QString& note)
{
    constexpr int maxLines = 3;
    constexpr int maxWords = 20;
    constexpr int maxLength = 100;

    const QString text = note.trimmed();
    if (text.isEmpty())
        return {};
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList kept;
    int wordCount = 0;
    for (const QString& line : lines) {
        if (kept.size() >= maxLines || wordCount >= maxWords)
            break;
        const QStringList words = wordsOf(line);
        // Example: after two lines of 9 words, a third line of 5 keeps only its first 2 words,
        // joined by single spaces, and ends the preview.
        if (wordCount + words.size() > maxWords) {
            kept.append(words.mid(0, maxWords - wordCount).join(QLatin1Char(' ')));
            break;
        }
        // A line that fits is kept as written, spacing included; a blank line uses up one of the 3
        // lines but no words.
        kept.append(line);
        wordCount += int(words.size());
    }
    QString preview = kept.join(QLatin1Char('\n'));
    bool cut = false;
    // The 100-unit limit applies after the line and word cuts.
    if (preview.size() > maxLength) {
        preview.truncate(maxLength);
        // Never half of a surrogate pair.
        if (preview.back().isHighSurrogate())
            preview.chop(1);
        cut = true;
    }
    // The marker depends on the note as a whole: more than 3 lines, more than 20 words in the
    // trimmed note, or a length cut.
    if (lines.size() > maxLines || text.split(whiteSpaceRun()).size() > maxWords || cut)
        preview += QStringLiteral(" \u2026 more");
    return preview;
}

QList<NoteSegment> noteSegments(const QString& shownText, const QString& fullNote)
{
    // Texts of the full note's links; a link of the shown text counts only when its exact text is
    // among them.
    QSet<QString> fullLinks;
    for (const LinkRange& link : findLinks(fullNote))
        fullLinks.insert(link.textIn(fullNote));

    QList<NoteSegment> segments;
    int plainFrom = 0;
    for (const LinkRange& link : findLinks(shownText)) {
        const QString linkText = link.textIn(shownText);
        // A shortened link is skipped here, so its text stays inside the surrounding plain piece.
        if (!fullLinks.contains(linkText))
            continue;
        if (link.start > plainFrom)
            segments.append({shownText.mid(plainFrom, link.start - plainFrom), false});
        segments.append({linkText, true});
        plainFrom = link.end;
    }
    // Text after the last kept link, or the whole text when no link was kept.
    if (plainFrom < shownText.size())
        segments.append({shownText.mid(plainFrom), false});
    return segments;
}
