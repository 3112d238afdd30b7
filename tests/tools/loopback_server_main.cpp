// Serves the loopback sync server for trying the app by hand:
//   loopback_sync_server [email password]
// prints the address (and the account's token), then serves until SIGINT or SIGTERM, and at the end
// lists the requests it received.

#include "support/loopback_server.h"

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr); // the server's threads inherit the mask

    LoopbackServer server;
    std::printf("%s\n", server.url().toUtf8().constData());
    if (argc == 3)
        std::printf("token %s\n", server.createAccount(argv[1], argv[2]).c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    for (const auto& request : server.requests())
        std::printf("%s %s\n", request.method.c_str(), request.target.c_str());
    std::printf("%zu requests\n", server.requests().size());
    return 0;
}
