#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

// The save dialog failed, or the file could not be written: the message says which and why.
class SaveFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Asks for a path through the host's save panel, offering the suggested name in the downloads folder (the
// home folder without one) and one file type labelled with the MIME type and the name's extension; then
// writes content there, all or nothing, replacing a file of that name. The path written, or none when the
// user cancelled. Throws SaveFileError.
QCoro::Task<std::optional<QString>> saveFileWithDialog(QByteArray content, QString mimeType, QString suggestedName);
