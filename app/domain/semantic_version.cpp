/*
 * Parses and orders semantic versions. parse cuts off the build metadata after the first "+" and
 * checks it, then takes the pre-release after the first "-" that is left, then requires exactly
 * three dot-separated numbers. The anonymous helpers do the character checks for all three parts.
 * compare ranks major, minor and patch as numbers, then the pre-release identifiers one by one.
 * Metadata is checked but never kept, so it cannot affect order.
 */
#include "domain/semantic_version.h"

#include <QRegularExpression>

namespace {

bool isNumeric(const QString& identifier)
{
    // An empty text passes this loop, so callers that need digits also check for emptiness.
    for (const QChar c : identifier) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// A decimal number without a leading zero that fits 64 bits.
std::optional<qint64> number(const QString& text)
{
    // Only a lone "0" may start with zero, so "0" passes and "01" does not.
    if (text.isEmpty() || !isNumeric(text) || (text.size() > 1 && text.front() == u'0'))
        return std::nullopt;
    bool ok = false;
    // toLongLong clears ok when the digits exceed qint64, as "9223372036854775808" does, and that
    // becomes nothing.
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

bool isIdentifier(const QString& identifier)
{
    // The pattern needs at least one character, so the empty identifier that "a..b" or a trailing
    // "." splits into fails.
    static const QRegularExpression allowed(QStringLiteral("^[0-9A-Za-z-]+$"));
    return allowed.match(identifier).hasMatch();
}

} // namespace

std::optional<SemanticVersion> SemanticVersion::parse(const QString& text)
{
    QString rest = text;
    const qsizetype plus = rest.indexOf(u'+');
    if (plus >= 0) {
        const QStringList metadata = rest.mid(plus + 1).split(u'.');
        for (const QString& identifier : metadata) {
            if (!isIdentifier(identifier))
                return std::nullopt;
        }
        // Metadata is dropped before the "-" search, so "1.0.0+build-7" has no pre-release.
        rest.truncate(plus);
    }
    SemanticVersion version;
    const qsizetype dash = rest.indexOf(u'-');
    if (dash >= 0) {
        // Only the first "-" splits: "1.0.0-rc-1" has the single identifier "rc-1".
        version.preRelease = rest.mid(dash + 1).split(u'.');
        for (const QString& identifier : version.preRelease) {
            // A numeric identifier must also be a number without leading zero, so "alpha.01" fails
            // while "alpha.0a" passes.
            if (!isIdentifier(identifier) || (isNumeric(identifier) && !number(identifier)))
                return std::nullopt;
        }
        rest.truncate(dash);
    }
    const QStringList parts = rest.split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    const auto major = number(parts[0]);
    const auto minor = number(parts[1]);
    const auto patch = number(parts[2]);
    if (!major || !minor || !patch)
        return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

int SemanticVersion::compare(const SemanticVersion& other) const
{
    // Parts compare as numbers, so 1.10.0 comes after 1.9.0.
    for (const auto& [a, b] : {std::pair{major, other.major}, {minor, other.minor}, {patch, other.patch}}) {
        if (a != b)
            return a < b ? -1 : 1;
    }
    // A version without a pre-release ranks after one with it: 1 - 0 = 1; both empty gives 0.
    if (preRelease.isEmpty() || other.preRelease.isEmpty())
        return int(preRelease.isEmpty()) - int(other.preRelease.isEmpty());
    for (qsizetype i = 0; i < preRelease.size() && i < other.preRelease.size(); ++i) {
        const QString& a = preRelease[i];
        const QString& b = other.preRelease[i];
        const bool aNumeric = isNumeric(a);
        const bool bNumeric = isNumeric(b);
        if (aNumeric && bNumeric) {
            const qint64 x = a.toLongLong();
            const qint64 y = b.toLongLong();
            if (x != y)
                return x < y ? -1 : 1;
        } else if (aNumeric != bNumeric) {
            // Numeric identifiers rank before alphanumeric ones: "1" before "alpha".
            return aNumeric ? -1 : 1;
        } else if (const int c = QString::compare(a, b, Qt::CaseSensitive); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    if (preRelease.size() == other.preRelease.size())
        return 0;
    // When all shared identifiers are equal, the longer list ranks after: "alpha" before
    // "alpha.1".
    return preRelease.size() < other.preRelease.size() ? -1 : 1;
}
