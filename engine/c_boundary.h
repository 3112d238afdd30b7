#pragma once

// The only contract between the host program and the app library. Plain C so that neither side
// depends on the other's C++ layout; every buffer is copied by the receiver before the call returns.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BRAMBLEWORX_ABI_VERSION 1u
#define BRAMBLEWORX_APP_START_SYMBOL "brambleworx_app_start"

enum BwMessageKind {
    // A method call; id 0 asks for no reply.
    BW_MESSAGE_CALL = 0,
    // The reply to the call with the same id, sent in the other direction.
    BW_MESSAGE_REPLY = 1
};

typedef void (*BwSendFn)(void* context, const char* channel, uint32_t kind, uint64_t id, const uint8_t* data,
                         size_t size);

typedef struct BwHostApi {
    uint32_t abiVersion;
    void* context;
    // App to host.
    BwSendFn send;
    // The QWidget that the app's root view is placed in.
    void* contentParent;
} BwHostApi;

typedef struct BwAppApi {
    uint32_t abiVersion;
    void* context;
    // Host to app.
    BwSendFn deliver;
    // Releases the app's objects; the host calls it once, before unloading.
    void (*shutdown)(void* context);
} BwAppApi;

// Exported by the app library. Returns 0 on success; fills *app. Starts the app's main asynchronously.
typedef int (*BwAppStartFn)(const BwHostApi* host, BwAppApi* app);

#ifdef __cplusplus
}
#endif
