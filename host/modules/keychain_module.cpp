/*
 * Exports the module's factory: a keyring service answering within timeoutMs milliseconds.
 */
#include "credentials_service.h"
#include "module_entry.h"

#include <chrono>

extern "C" Q_DECL_EXPORT engine::NativeService* brambleworx_make_service(qint64 timeoutMs)
{
    return new CredentialsService(std::chrono::milliseconds(timeoutMs));
}
