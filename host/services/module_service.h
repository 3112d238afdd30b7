#pragma once

#include "engine/native_service.h"

#include <QLibrary>
#include <QString>

#include <memory>

// A service whose implementation lives in a module of its own (audio, the keyring), loaded at its first
// call: start-up maps none of the libraries behind it. A module that cannot be loaded answers every
// call with "unavailable" and says why.
class ModuleService : public engine::NativeService {
public:
    // moduleFileName: e.g. "libbrambleworx_audio.so", looked for in folder (empty: beside the program,
    // or in ../lib); option: handed to the module's factory.
    ModuleService(QString moduleFileName, qint64 option, QString folder = {});
    ~ModuleService() override;

    void handle(const engine::MethodCall& call, engine::Responder respond) override;

    bool isLoaded() const { return m_service != nullptr; }
    // The module's service once loaded, else null.
    engine::NativeService* loaded() const { return m_service.get(); }

private:
    // Loads the module once; on failure keeps the reason and tries again at the next call.
    bool ensureLoaded();

    QString m_moduleFileName;
    qint64 m_option;
    QString m_folder;
    QLibrary m_library;
    std::unique_ptr<engine::NativeService> m_service;
    QString m_failure;
};
