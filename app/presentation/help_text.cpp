/*
 * Builds the help page's Markdown text. helpMarkdown fills the built-in template's placeholders
 * and caches the result. helpMarkdownWithVersion works on whatever help text it is given, adds an
 * optional version line and strips white space from the start. The second does not read the
 * first's cache, so it can be given any text.
 */
#include "presentation/help_text.h"

#include "operations/default_lists.h"

namespace {

// {site} and {support} stand for the addresses. A bullet's further paragraphs are indented under it, so
// that they belong to it without bullets of their own.
const char kHelpTemplate[] = R"md(# The Brambleworx

The Brambleworx helps you organise your tasks, appointments, notes and goals, each in lists of the type that suits them. Think of it as a to-do list, a notepad and a calendar in one.

For detailed help, answers to frequent questions and support, visit our web site at <{site}>.

## 📂 List Types

- **To-Do Lists**: tasks and appointments, with deadlines if you want them.

  The list keeps itself in order, so the most urgent items stand at the top. An item with a deadline or an appointment time rises as that time approaches.

  Give a task a time to complete and it moves up early enough to leave you the time to do it. You can also set alarms to go off as the deadline approaches.

  When you have finished an item, tick the check box at its right to mark it as done.

- **Bucket Lists**: long-term goals and life milestones.

  Give each item a priority, and the list keeps the most pressing ones at the top. Bucket items have no deadlines, times to complete or alarms.

- **Memo Lists**: notes without any structure.

  Keep the things you need to look up here: your car's registration number, the code of a wireless network, emergency phone numbers, key codes, books to read or programmes to watch.

  Drag the items up and down to put them in the order you like, and make an entry bold to use it as a subtitle.

## ⚙️ Features

- **Many lists**: make as many lists of each type as you need, for example separate to-do lists for work and for home.
- **Done page**: a completed bucket item, task, appointment or memo moves to its list's done page, where items are sorted by the date you completed them. Open it with the done icon at the right of the top bar.
- **Import and export**: on the settings page you can save all your lists to a backup file, and import it on the same device after an upgrade or on another device. You can also export the completed items of every type to an iCalendar file (".ics", for calendar applications), an RTF file (".rtf", for word processors) or plain text.
- **Sync across devices**: with an account you can share and synchronise your lists between several devices, such as a phone, a desktop and a laptop.

## ❓ Need More Help?

More help is waiting on our web site at <{site}>, and you can write to our support team at {support}.
)md";

} // namespace

QString helpMarkdown()
{
    // A function-local static, so the replacements run on the first call only and later calls
    // return the same string. Each replace changes every occurrence, and {site} appears twice in
    // the template.
    static const QString text = QString::fromUtf8(kHelpTemplate)
                                    .replace(QStringLiteral("{site}"), QLatin1String(kProductWebSite))
                                    .replace(QStringLiteral("{support}"), QLatin1String(kSupportAddress));
    return text;
}

QString helpMarkdownWithVersion(const QString& help, const std::optional<VersionLine>& version)
{
    QString text = help;
    // The help is expected to end with a line end, so the text reads "\n\n---". A "---" directly
    // under a paragraph line would turn that line into a heading instead of drawing a rule. For
    // version "2.1.0" and build "42" the last line is "_Version 2.1.0 (Build 42)_".
    if (version)
        text += QStringLiteral("\n---\n\n_Version ") + version->version + QStringLiteral(" (Build ")
                + version->buildNumber + QStringLiteral(")_");
    // Only leading white space is skipped, so trailing line ends stay as they are; text made only
    // of white space gives an empty string.
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return text.mid(start);
}
