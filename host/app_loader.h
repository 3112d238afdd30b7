#pragma once

#include "engine/c_boundary.h"

#include <QLibrary>
#include <QString>
#include <QStringList>

#include <stdexcept>

// The app library could not be found, loaded or started; the message says which file and why.
class AppLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit AppLoadError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// Hands the host the app library's start function.
class AppLoader {
public:
    virtual ~AppLoader() = default;
    // Throws AppLoadError.
    virtual BwAppStartFn load() = 0;
};

// Loads libbrambleworx_app.so next to the executable or in ../lib.
class LibraryAppLoader : public AppLoader {
public:
    // Empty: the folder of the running executable.
    explicit LibraryAppLoader(QString programFolder = {});

    BwAppStartFn load() override;
    // Only once every object of the library is gone (after the application object itself).
    void unload();

    // The places searched, in order.
    QStringList candidates() const;

    static constexpr const char* kLibraryFileName = "libbrambleworx_app.so";

private:
    QString m_programFolder;
    QLibrary m_library;
};
