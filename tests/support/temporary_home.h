#pragma once

#include <QByteArray>
#include <QTemporaryDir>

// HOME is a temporary folder of its own while the object lives: where the automatic backups and the
// downloads folder are looked for.
class TemporaryHome : public QTemporaryDir {
public:
    TemporaryHome()
        : m_saved(qgetenv("HOME"))
    {
        qputenv("HOME", path().toUtf8());
    }
    ~TemporaryHome() { qputenv("HOME", m_saved); }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

private:
    QByteArray m_saved;
};
