#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Web links in an item's note, found without any markup, and the short preview of a note.

// A link: start (inclusive) and end (exclusive) in UTF-16 code units of the note.
struct LinkRange {
    int start = 0;
    int end = 0;

    int length() const { return end - start; }
    QString textIn(const QString& text) const { return text.mid(start, end - start); }
    bool operator==(const LinkRange&) const = default;
};

// Every "http://", "https://" or "www." (any case) up to the next white space, in text order, without
// the punctuation that ends a sentence and without closers that have no opener inside the link. A bare
// prefix followed by nothing but such punctuation is no link.
QList<LinkRange> findLinks(const QString& text);

// The first link with start <= offset <= end (a caret right after a link is in it).
std::optional<LinkRange> linkAt(const QString& text, int offset);

// The link as the URL that is opened: "https://" put in front of a "www." link. Nothing for a text that
// does not parse as an http or https URL with a host.
std::optional<QString> linkUrl(const QString& link);

// Opens the link in the default browser through the host's URL channel. True when the host opened it;
// an unparsable link, any other scheme or a refused launch gives false. Never throws.
QCoro::Task<bool> openLink(QString link);

// The note preview: at most 3 lines, 20 words and 100 UTF-16 units of the trimmed note, followed by
// " … more" when anything was left out. Empty for a blank note.
QString buildNotePreview(const QString& note);

// A piece of a shown text: plain or a link to open.
struct NoteSegment {
    QString text;
    bool isLink = false;
    bool operator==(const NoteSegment&) const = default;
};

// The shown text cut into plain pieces and links. Only links whose whole text is a link of the full
// note are links; one that the preview shortened stays plain.
QList<NoteSegment> noteSegments(const QString& shownText, const QString& fullNote);
