#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

// The seam for the platform's open and save panels. By default they are the host's; tests install
// panels that hand back chosen paths and record what was asked.
class FilePanels {
public:
    // One group of file types in a panel, shown as "Backup (*.json)".
    struct FileGroup {
        QString label;
        QStringList extensions;
        // The host's filter text.
        QString filter() const;
    };

    virtual ~FilePanels() = default;
    // The chosen file, or nothing when cancelled. The panel starts in folder (empty: where the platform
    // likes).
    virtual QCoro::Task<std::optional<QString>> openFile(QString title, QString folder,
                                                         std::vector<FileGroup> groups) = 0;
    // The chosen path, or nothing when cancelled; the panel starts in folder with suggestedName.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString title, QString folder, QString suggestedName,
                                                         std::vector<FileGroup> groups) = 0;

    // The installed panels; the host's when none are installed.
    static FilePanels& instance();
    static void install(FilePanels* panels);
};
