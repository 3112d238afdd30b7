#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A semantic version ("2.1.0", "3.0.0-beta.2+77"), read strictly: three numbers without leading zeros,
// an optional pre-release after "-" and build metadata after "+". Precedence ignores the metadata and
// puts a pre-release before its release.
struct SemanticVersion {
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;
    QStringList preRelease;

    // Nothing for a text that is not a semantic version.
    static std::optional<SemanticVersion> parse(const QString& text);

    // Negative, zero or positive as this version comes before, alongside or after other.
    int compare(const SemanticVersion& other) const;
};
