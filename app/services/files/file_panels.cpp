/*
 * Implements the file-panel seam. The host's panels send the title, the start folder and the
 * filters over the file_panels channel and turn the reply into a path. install lets another
 * FilePanels take their place for every later instance() call.
 */
#include "services/files/file_panels.h"

#include "engine/channel_client.h"
#include "engine/channels.h"

namespace {

engine::ValueList filters(const std::vector<FilePanels::FileGroup>& groups)
{
    engine::ValueList list;
    for (const FilePanels::FileGroup& group : groups)
        list.push_back(group.filter());
    return list;
}

std::optional<QString> chosenPath(const engine::Value& reply)
{
    // A reply that is not a string, or is an empty string, means the panel was cancelled.
    if (!reply.isString() || reply.toString().isEmpty())
        return std::nullopt;
    return reply.toString();
}

// The host's panels over its file_panels channel.
class HostFilePanels : public FilePanels {
public:
    QCoro::Task<std::optional<QString>> openFile(QString title, QString folder, std::vector<FileGroup> groups) override
    {
        engine::ValueMap args{{QStringLiteral("title"), title},
                              {QStringLiteral("directory"), folder},
                              {QStringLiteral("filters"), filters(groups)}};
        co_return chosenPath(co_await engine::ChannelClient::invoke(engine::channels::FilePanels,
                                                                    QStringLiteral("openFile"), std::move(args)));
    }

    QCoro::Task<std::optional<QString>> saveFile(QString title, QString folder, QString suggestedName,
                                                 std::vector<FileGroup> groups) override
    {
        engine::ValueMap args{{QStringLiteral("title"), title},
                              {QStringLiteral("directory"), folder},
                              {QStringLiteral("suggestedName"), suggestedName},
                              {QStringLiteral("filters"), filters(groups)}};
        co_return chosenPath(co_await engine::ChannelClient::invoke(engine::channels::FilePanels,
                                                                    QStringLiteral("saveFile"), std::move(args)));
    }
};

// install sets this pointer and nothing here deletes it, so installed panels must outlive their
// use through instance().
FilePanels*& installed()
{
    static FilePanels* panels = nullptr;
    return panels;
}

} // namespace

QString FilePanels::FileGroup::filter() const
{
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    // No extensions means every file: a group labelled Text with none shows as Text (*), while
    // Backup with json shows as Backup (*.json).
    if (patterns.isEmpty())
        patterns << QStringLiteral("*");
    return label + QStringLiteral(" (") + patterns.join(u' ') + QStringLiteral(")");
}

FilePanels& FilePanels::instance()
{
    static HostFilePanels host;
    // Installing a null pointer goes back to the host's panels, which are made once on first use.
    return installed() ? *installed() : host;
}

void FilePanels::install(FilePanels* panels)
{
    installed() = panels;
}
