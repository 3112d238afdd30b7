/*
 * Stands in for the file panels while the object lives: construction installs it as the FilePanels
 * in use and destruction installs null. Each openFile or saveFile call records its arguments as an
 * Asked entry, then takes the front of one answer queue shared by both kinds of panel. An empty
 * queue yields nullopt, which reads as a cancelled panel.
 */
#pragma once

// File panels for tests: installs itself, answers with queued paths (cancelled when the queue is empty)
// and records every panel asked for.
//
//   QueuedFilePanels panels;
//   panels.queue(dir.filePath("backup.json"));
//   runTask(BackupManager::restoreBackupFile(&page, db));
//   EXPECT_EQ(panels.asked().front().groups.front().filter(), "Backup (*.json)");

#include "services/files/file_panels.h"

#include <deque>

class QueuedFilePanels : public FilePanels {
public:
    struct Asked {
        bool save = false;
        QString title;
        QString folder;
        QString suggestedName;
        std::vector<FileGroup> groups;
    };

    QueuedFilePanels() { FilePanels::install(this); }
    ~QueuedFilePanels() override { FilePanels::install(nullptr); }

    // A queued nullopt cancels just that one panel, and the answers queued after it stay for later
    // panels.
    void queue(std::optional<QString> path) { m_answers.push_back(std::move(path)); }
    const std::vector<Asked>& asked() const { return m_asked; }

    QCoro::Task<std::optional<QString>> openFile(QString title, QString folder, std::vector<FileGroup> groups) override
    {
        // An open panel records an empty suggestedName, so entries of both kinds share one shape
        // in asked().
        m_asked.push_back(Asked{false, title, folder, QString(), groups});
        co_return next();
    }

    QCoro::Task<std::optional<QString>> saveFile(QString title, QString folder, QString suggestedName,
                                                 std::vector<FileGroup> groups) override
    {
        m_asked.push_back(Asked{true, title, folder, suggestedName, groups});
        co_return next();
    }

private:
    std::optional<QString> next()
    {
        if (m_answers.empty())
            return std::nullopt;
        std::optional<QString> answer = std::move(m_answers.front());
        m_answers.pop_front();
        return answer;
    }

    std::deque<std::optional<QString>> m_answers;
    std::vector<Asked> m_asked;
};
