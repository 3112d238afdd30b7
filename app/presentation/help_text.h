#pragma once

// The help page's text: the built-in help in Markdown and the version line below it.

#include <QString>

#include <optional>

// Where the help sends users who want a person to answer.
inline constexpr char kSupportAddress[] = "support@brambleworx.example";

// The built-in help: one level-1 heading, an introduction, then "List Types", "Features" and "Need More
// Help?" as level-2 headings. It ends with a line end, so that what follows it starts a block of its own.
QString helpMarkdown();

// The running application's version and build number.
struct VersionLine {
    QString version;
    QString buildNumber;
};

// What the help page shows: the help text, a rule and the italic line "Version 2.1.0 (Build 42)", with
// the white space at its start removed. Without a version, the help text alone.
QString helpMarkdownWithVersion(const QString& help, const std::optional<VersionLine>& version);
