/*
 * Exported factory: ignores its integer argument and returns a new AudioService.
 */
#include "audio_service.h"
#include "module_entry.h"

extern "C" Q_DECL_EXPORT engine::NativeService* brambleworx_make_service(qint64)
{
    return new AudioService();
}
