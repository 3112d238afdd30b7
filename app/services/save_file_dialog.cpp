/*
 * Asks the host's save panel for a path, then writes the content there. The request offers the
 * suggested name, a single filter and a start folder. An error from the channel and an error from
 * the write both come back as SaveFileError with the reason. An answer that is not a string, or is
 * empty, is treated as a cancel.
 */
#include "services/save_file_dialog.h"

#include "engine/channel_client.h"
#include "engine/channels.h"
#include "engine/whole_file_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString startFolder()
{
    // Downloads is used only when Qt reports it and it exists as a folder. Otherwise the home
    // folder is used.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir())
        return downloads;
    return QDir::homePath();
}

} // namespace

QCoro::Task<std::optional<QString>> saveFileWithDialog(QByteArray content, QString mimeType, QString suggestedName)
{
    const QString extension = QFileInfo(suggestedName).suffix();
    engine::ValueList filters;
    // The filter label joins the MIME type with the name's extension. For example, "text/csv" and
    // "list.csv" give "text/csv (*.csv)".
    filters.push_back(engine::Value(mimeType + QStringLiteral(" (*.") + extension + QStringLiteral(")")));
    engine::ValueMap args{{QStringLiteral("title"), QStringLiteral("Save")},
                          {QStringLiteral("suggestedName"), suggestedName},
                          {QStringLiteral("filters"), std::move(filters)},
                          {QStringLiteral("directory"), startFolder()}};
    engine::Value answer;
    try {
        answer = co_await engine::ChannelClient::invoke(engine::channels::FilePanels, QStringLiteral("saveFile"),
                                                        std::move(args));
    } catch (const engine::ChannelError& e) {
        throw SaveFileError(std::string("The save dialog could not be shown: ") + e.what());
    }
    if (!answer.isString() || answer.toString().isEmpty())
        co_return std::nullopt;
    const QString path = answer.toString();
    QString error;
    // Nothing is written until the user has chosen a path. A failed write reports the writer's
    // error text.
    if (!engine::writeWholeFile(path, content, &error, engine::FileAccess::Usual))
        throw SaveFileError(error.toStdString());
    co_return path;
}
